// The lstr* string functions and CompareString of the simulated machine.
//
// Null pointers are taken as Windows takes them: lstrlen of null is 0, a copy
// or concatenation with a null argument does nothing and returns null, and a
// comparison orders a null string before every other string (two nulls are
// equal). Lengths are in characters (W) or bytes (A) without the terminator.
//
// Ordering. The comparisons do not reproduce Windows' linguistic sort tables;
// they give the order an application relies on:
// - case-insensitive comparison (lstrcmpi, NORM_IGNORECASE) compares the texts
//   folded to lower case (CharLowerW's mapping) unit by unit as UTF-16, so
//   "_" and the other ASCII marks between 'Z' and 'a' sort before the letters;
// - case-sensitive comparison (lstrcmp, CompareString without flags) orders by
//   the folded texts first and breaks a tie at the first difference in case,
//   where the lower-case letter comes first: "a" < "A" < "b" < "B", as in
//   Windows, not "A" < "B" < "a".
// ANSI texts are converted from code page 932 and compared as UTF-16.
// CompareString accepts the NORM_* and SORT_STRINGSORT flags; only
// NORM_IGNORECASE changes the result.
#include <w32/text.h>

#include "kernel/kernel_internal.h"

#include <w32/kernel.h>

#include <string>

using w32::kernel::Fail;

namespace {

WCHAR Fold(WCHAR c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? WCHAR(c + 32) : c;
    return WCHAR(LOWORD(CharLowerW(reinterpret_cast<LPWSTR>(ULONG_PTR(c)))));
}

// Compares two counted texts; returns <0, 0 or >0.
int CompareCounted(const WCHAR* a, int na, const WCHAR* b, int nb, bool ignoreCase) {
    int caseTie = 0;
    const int n = na < nb ? na : nb;
    for (int i = 0; i < n; ++i) {
        const WCHAR fa = Fold(a[i]), fb = Fold(b[i]);
        if (fa != fb) return fa < fb ? -1 : 1;
        if (caseTie == 0 && a[i] != b[i]) caseTie = (a[i] == fa) ? -1 : 1; // the lower-case one first
    }
    if (na != nb) return na < nb ? -1 : 1;
    return ignoreCase ? 0 : caseTie;
}

// The length of a text without its terminator; s is not null.
template <typename C> int Length(const C* s) {
    int n = 0;
    while (s[n])
        ++n;
    return n;
}

// lstrcpy: all of `from` with its terminator into `to`; null when either is null.
template <typename C> C* Copy(C* to, const C* from) {
    if (to == nullptr || from == nullptr) return nullptr;
    C* d = to;
    while ((*d++ = *from++) != 0) {
    }
    return to;
}

// lstrcpyn: at most max - 1 units and a terminator (nothing when max <= 0).
template <typename C> C* CopyN(C* to, const C* from, int max) {
    if (to == nullptr || from == nullptr) return nullptr;
    if (max <= 0) return to;
    int i = 0;
    for (; i < max - 1 && from[i]; ++i)
        to[i] = from[i];
    to[i] = 0;
    return to;
}

// lstrcat: `from` after the text in `to`; null when either is null.
template <typename C> C* Concat(C* to, const C* from) {
    if (to == nullptr || from == nullptr) return nullptr;
    Copy(to + Length(to), from);
    return to;
}

int CompareWide(LPCWSTR a, LPCWSTR b, bool ignoreCase) {
    if (a == nullptr || b == nullptr) return (a == b) ? 0 : (a == nullptr ? -1 : 1);
    return CompareCounted(a, Length(a), b, Length(b), ignoreCase);
}

// Code-page-932 text (n bytes, or up to the terminator when n < 0) as UTF-16,
// without a terminator.
std::u16string Widen(LPCSTR s, int n) {
    if (n < 0) n = lstrlenA(s);
    if (n == 0) return {};
    std::u16string w(size_t(n), u'\0');
    const int len = MultiByteToWideChar(CP_ACP, 0, s, n, reinterpret_cast<LPWSTR>(w.data()), n);
    w.resize(size_t(len > 0 ? len : 0));
    return w;
}

int CompareAnsi(LPCSTR a, LPCSTR b, bool ignoreCase) {
    if (a == nullptr || b == nullptr) return (a == b) ? 0 : (a == nullptr ? -1 : 1);
    const std::u16string wa = Widen(a, -1), wb = Widen(b, -1);
    return CompareCounted(reinterpret_cast<const WCHAR*>(wa.data()), int(wa.size()),
                          reinterpret_cast<const WCHAR*>(wb.data()), int(wb.size()), ignoreCase);
}

constexpr DWORD kCompareFlags = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS |
                                NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH | SORT_STRINGSORT;

} // namespace

W32API int lstrlenA(LPCSTR lpString) {
    return lpString == nullptr ? 0 : Length(lpString);
}

W32API int lstrlenW(LPCWSTR lpString) {
    return lpString == nullptr ? 0 : Length(lpString);
}

W32API LPSTR lstrcpyA(LPSTR lpString1, LPCSTR lpString2) {
    return Copy(lpString1, lpString2);
}

W32API LPWSTR lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2) {
    return Copy(lpString1, lpString2);
}

// Copies at most iMaxLength - 1 units and always terminates (iMaxLength >= 1);
// with iMaxLength 0 nothing is written. The cut is by units: a double-byte
// character of code page 932 may be split by lstrcpynA, as on Windows.
W32API LPSTR lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
    return CopyN(lpString1, lpString2, iMaxLength);
}

W32API LPWSTR lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) {
    return CopyN(lpString1, lpString2, iMaxLength);
}

W32API LPSTR lstrcatA(LPSTR lpString1, LPCSTR lpString2) {
    return Concat(lpString1, lpString2);
}

W32API LPWSTR lstrcatW(LPWSTR lpString1, LPCWSTR lpString2) {
    return Concat(lpString1, lpString2);
}

W32API int lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
    return CompareAnsi(lpString1, lpString2, false);
}

W32API int lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
    return CompareAnsi(lpString1, lpString2, true);
}

W32API int lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) {
    return CompareWide(lpString1, lpString2, false);
}

W32API int lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
    return CompareWide(lpString1, lpString2, true);
}

W32API int CompareStringW(LCID /*Locale*/, DWORD dwCmpFlags, LPCWSTR lpString1, int cchCount1,
                          LPCWSTR lpString2, int cchCount2) {
    if (lpString1 == nullptr || lpString2 == nullptr) return Fail(ERROR_INVALID_PARAMETER, 0);
    if (dwCmpFlags & ~kCompareFlags) return Fail(ERROR_INVALID_FLAGS, 0);
    const int n1 = cchCount1 < 0 ? Length(lpString1) : cchCount1;
    const int n2 = cchCount2 < 0 ? Length(lpString2) : cchCount2;
    const int r = CompareCounted(lpString1, n1, lpString2, n2, dwCmpFlags & NORM_IGNORECASE);
    return r < 0 ? CSTR_LESS_THAN : r > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL;
}

W32API int CompareStringA(LCID Locale, DWORD dwCmpFlags, LPCSTR lpString1, int cchCount1, LPCSTR lpString2,
                          int cchCount2) {
    if (lpString1 == nullptr || lpString2 == nullptr) return Fail(ERROR_INVALID_PARAMETER, 0);
    const std::u16string a = Widen(lpString1, cchCount1), b = Widen(lpString2, cchCount2);
    return CompareStringW(Locale, dwCmpFlags, reinterpret_cast<LPCWSTR>(a.data()), int(a.size()),
                          reinterpret_cast<LPCWSTR>(b.data()), int(b.size()));
}
