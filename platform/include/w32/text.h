// Text services of the simulated machine: code pages (the ANSI and OEM code
// page is 932, Shift-JIS with the NEC and IBM extensions), conversion between
// code-page text and UTF-16, character classification and case mapping, the
// lstr* string functions and the wsprintf formatter.
#pragma once

#include <w32/types.h>

#include <cstdarg>

// Code pages.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
#define CP_UTF7 65000
#define CP_UTF8 65001

// MultiByteToWideChar flags.
#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

// WideCharToMultiByte flags.
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

// Code-page facts (GetCPInfo).
#define MAX_LEADBYTES 12
#define MAX_DEFAULTCHAR 2
typedef struct _cpinfo {
    UINT MaxCharSize;
    BYTE DefaultChar[MAX_DEFAULTCHAR];
    BYTE LeadByte[MAX_LEADBYTES];
} CPINFO, *LPCPINFO;
static_assert(sizeof(CPINFO) == 20);

// Locales and string comparison (CompareStringW). Guarded: the locale names are
// shared with other families.
#ifndef LANG_NEUTRAL
#define LANG_NEUTRAL 0x00
#endif
#ifndef LANG_JAPANESE
#define LANG_JAPANESE 0x11
#endif
#ifndef SUBLANG_DEFAULT
#define SUBLANG_DEFAULT 0x01
#endif
#ifndef SORT_DEFAULT
#define SORT_DEFAULT 0x0
#endif
#ifndef MAKELANGID
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#endif
#ifndef MAKELCID
#define MAKELCID(lgid, srtid) ((DWORD)((((DWORD)((WORD)(srtid))) << 16) | ((DWORD)((WORD)(lgid)))))
#endif
#ifndef LOCALE_USER_DEFAULT
#define LOCALE_USER_DEFAULT 0x0400
#endif
#ifndef LOCALE_SYSTEM_DEFAULT
#define LOCALE_SYSTEM_DEFAULT 0x0800
#endif
#ifndef LOCALE_INVARIANT
#define LOCALE_INVARIANT 0x007f
#endif
#ifndef NORM_IGNORECASE
#define NORM_IGNORECASE 0x00000001
#endif
#ifndef NORM_IGNORENONSPACE
#define NORM_IGNORENONSPACE 0x00000002
#endif
#ifndef NORM_IGNORESYMBOLS
#define NORM_IGNORESYMBOLS 0x00000004
#endif
#ifndef NORM_IGNOREKANATYPE
#define NORM_IGNOREKANATYPE 0x00010000
#endif
#ifndef NORM_IGNOREWIDTH
#define NORM_IGNOREWIDTH 0x00020000
#endif
#ifndef SORT_STRINGSORT
#define SORT_STRINGSORT 0x00001000
#endif
#ifndef CSTR_LESS_THAN
#define CSTR_LESS_THAN 1
#endif
#ifndef CSTR_EQUAL
#define CSTR_EQUAL 2
#endif
#ifndef CSTR_GREATER_THAN
#define CSTR_GREATER_THAN 3
#endif

// The largest output of wsprintfA/W and wvsprintfA/W in characters, the
// terminator included.
#define WSPRINTF_MAX_OUTPUT 1024

// Code pages and conversion.
W32API UINT GetACP(void);
W32API UINT GetOEMCP(void);
W32API BOOL IsValidCodePage(UINT CodePage);
W32API BOOL GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo);
W32API int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar);
W32API int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar);

// Double-byte character scanning.
W32API BOOL IsDBCSLeadByte(BYTE TestChar);
W32API BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);
W32API LPSTR CharNextA(LPCSTR lpsz);
W32API LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);
W32API LPSTR CharNextExA(WORD CodePage, LPCSTR lpCurrentChar, DWORD dwFlags);
W32API LPSTR CharPrevExA(WORD CodePage, LPCSTR lpStart, LPCSTR lpCurrentChar, DWORD dwFlags);
W32API LPWSTR CharNextW(LPCWSTR lpsz);
W32API LPWSTR CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent);

// Case mapping and classification. CharUpperW/CharLowerW take a string, or a
// single character in the low word of the pointer value (high word zero).
W32API LPWSTR CharUpperW(LPWSTR lpsz);
W32API LPWSTR CharLowerW(LPWSTR lpsz);
W32API LPSTR CharUpperA(LPSTR lpsz);
W32API LPSTR CharLowerA(LPSTR lpsz);
W32API DWORD CharUpperBuffW(LPWSTR lpsz, DWORD cchLength);
W32API DWORD CharLowerBuffW(LPWSTR lpsz, DWORD cchLength);
W32API DWORD CharUpperBuffA(LPSTR lpsz, DWORD cchLength);
W32API DWORD CharLowerBuffA(LPSTR lpsz, DWORD cchLength);
W32API BOOL IsCharAlphaW(WCHAR ch);
W32API BOOL IsCharAlphaNumericW(WCHAR ch);
W32API BOOL IsCharUpperW(WCHAR ch);
W32API BOOL IsCharLowerW(WCHAR ch);

// Strings.
W32API int lstrlenA(LPCSTR lpString);
W32API int lstrlenW(LPCWSTR lpString);
W32API LPSTR lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
W32API LPWSTR lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2);
W32API LPSTR lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
W32API LPWSTR lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
W32API LPSTR lstrcatA(LPSTR lpString1, LPCSTR lpString2);
W32API LPWSTR lstrcatW(LPWSTR lpString1, LPCWSTR lpString2);
W32API int lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
W32API int lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
W32API int lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);
W32API int lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);
W32API int CompareStringW(LCID Locale, DWORD dwCmpFlags, LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2,
                          int cchCount2);
W32API int CompareStringA(LCID Locale, DWORD dwCmpFlags, LPCSTR lpString1, int cchCount1, LPCSTR lpString2,
                          int cchCount2);

// Formatting (no floating point; at most WSPRINTF_MAX_OUTPUT characters with
// the terminator).
W32API int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
W32API int WINAPIV wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...);
W32API int wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);
W32API int wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist);

// The generic names of a Unicode build.
#define wsprintf wsprintfW
#define wvsprintf wvsprintfW
#define lstrlen lstrlenW
#define lstrcpy lstrcpyW
#define lstrcpyn lstrcpynW
#define lstrcat lstrcatW
#define lstrcmp lstrcmpW
#define lstrcmpi lstrcmpiW
#define CharNext CharNextW
#define CharPrev CharPrevW
#define CharUpper CharUpperW
#define CharLower CharLowerW
#define CharUpperBuff CharUpperBuffW
#define CharLowerBuff CharLowerBuffW
#define IsCharAlpha IsCharAlphaW
#define IsCharAlphaNumeric IsCharAlphaNumericW
#define CompareString CompareStringW
