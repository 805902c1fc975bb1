// Code pages of the simulated machine and the conversions between code-page
// text and UTF-16.
//
// The ANSI and the OEM code page are 932: Shift-JIS as Windows has it, with the
// NEC row 13, the NEC-selected IBM extensions (lead bytes 0xED, 0xEE), the IBM
// extensions (0xFA to 0xFC) and the user-defined area (0xF0 to 0xF9, mapped to
// U+E000 to U+E757). Besides 932 the machine knows 1252 and UTF-8 (65001).
//
// The single-byte and double-byte tables of 932 and 1252 are built once, at
// first use, from the host's iconv tables ("CP932", "CP1252"), then completed
// where Windows' tables differ from them: in 932 the bytes 0x80, 0xA0, 0xFD,
// 0xFE and 0xFF are characters of their own (U+0080, U+F8F0 to U+F8F3); in 1252
// the five unassigned bytes stand for the control character of the same value.
//
// Conversion rules kept here (Windows' documented behaviour, and where Windows
// leaves a choice, the choice written down):
// - A source length of -1 (any negative length) means: up to and including the
//   terminator, which is converted and counted too. A length of 0 fails with
//   ERROR_INVALID_PARAMETER.
// - A destination size of 0 returns the size needed and writes nothing.
// - A destination too small fails with ERROR_INSUFFICIENT_BUFFER; the whole
//   characters that fit have been written (a double-byte character or a
//   surrogate pair is never split).
// - Text to 932/1252: a character without a code in the code page becomes the
//   default character ('?', or the caller's lpDefaultChar: its first byte, or
//   its first two bytes when the first is a lead byte) and *lpUsedDefaultChar
//   is set. No best-fit mapping is done (as if WC_NO_BEST_FIT_CHARS were always
//   given): U+00E9 and U+00A5 become '?', never 'e' or 0x5C. When one Unicode
//   character has several codes in 932, the code Windows writes is chosen: the
//   lowest code, except that the NEC-selected IBM extensions (0xED40 to 0xEEFC)
//   yield to their IBM-extension twins (U+7E8A gives 0xFA5C, U+2170 0xFA40,
//   U+2160 0x8754, U+2235 0x81E6).
// - 932 to text: a lead byte followed by a valid trail byte (0x40 to 0x7E, 0x80
//   to 0xFC) is one character; when the pair has no character, or the lead byte
//   is the last byte or is followed by a byte that cannot be a trail byte, the
//   sequence is invalid. Without MB_ERR_INVALID_CHARS an invalid sequence gives
//   U+30FB (the code page's Unicode default character) and the conversion goes
//   on: a valid pair is consumed whole; a lead byte with an impossible trail
//   byte is consumed alone, so that the following byte (an ASCII character, the
//   terminator) is still read as itself. With MB_ERR_INVALID_CHARS the call
//   fails with ERROR_NO_UNICODE_TRANSLATION; so do the single bytes 0xA0,
//   0xFD, 0xFE and 0xFF, which only read as their private-use characters
//   without the flag.
// - UTF-8 to text: an ill-formed sequence gives U+FFFD for each maximal
//   subpart; text to UTF-8: a lone surrogate gives U+FFFD. With
//   MB_ERR_INVALID_CHARS / WC_ERR_INVALID_CHARS they fail with
//   ERROR_NO_UNICODE_TRANSLATION.
// - Flags: UTF-8 takes only MB_ERR_INVALID_CHARS / WC_ERR_INVALID_CHARS and no
//   default character (ERROR_INVALID_FLAGS, ERROR_INVALID_PARAMETER); the other
//   code pages take MB_PRECOMPOSED or MB_COMPOSITE (not both), MB_USEGLYPHCHARS,
//   MB_ERR_INVALID_CHARS, and WC_COMPOSITECHECK, WC_DISCARDNS, WC_SEPCHARS,
//   WC_DEFAULTCHAR, WC_NO_BEST_FIT_CHARS (accepted; these code pages hold no
//   composed characters, so they change nothing). A code page the machine does
//   not know fails with ERROR_INVALID_PARAMETER.
// - The destination may lie anywhere but on the source itself (the same
//   address fails with ERROR_INVALID_PARAMETER); its declared size is only a
//   limit.
// - The last error is left alone on success.
#include <w32/text.h>

#include "kernel/kernel_internal.h"

#include <w32/kernel.h>

#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

using w32::kernel::Fail;

namespace {

constexpr UINT kAnsiCodePage = 932;
constexpr char16_t kCp932UnicodeDefault = 0x30FB; // KATAKANA MIDDLE DOT
constexpr char16_t kReplacement = 0xFFFD;
constexpr BYTE kDefaultChar = '?';

bool IsLead932(BYTE b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool IsTrail932(BYTE b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// One code page's tables. `single` maps every byte that is a character on its
// own (a lead byte has `lead` set instead); `pair` maps lead/trail pairs
// (index (lead - 0x80) * 256 + trail, 0 = no character); `toBytes` maps each
// UTF-16 code unit to its code (one byte below 0x100, else lead * 256 + trail;
// 0 = no code, U+0000 is handled apart).
struct CodePageTable {
    UINT codePage = 0;
    bool dbcs = false;
    char16_t single[256] = {};
    bool lead[256] = {};
    std::unique_ptr<char16_t[]> pair;
    std::unique_ptr<uint16_t[]> toBytes;

    bool IsLead(BYTE b) const { return lead[b]; }
};

// Converts one byte sequence with iconv into one UTF-16 unit; 0 when the host
// has no single character for it.
char16_t IconvOne(iconv_t cd, const BYTE* bytes, size_t n) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[2];
    std::memcpy(in, bytes, n);
    char out[8];
    char* ip = in;
    char* op = out;
    size_t il = n, ol = sizeof out;
    if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || il != 0 || op - out != 2) return 0;
    return char16_t(BYTE(out[0]) | (BYTE(out[1]) << 8));
}

// The host's converter from a code page to UTF-16. Without it the machine
// cannot hold its ANSI code page at all: that is a broken host, reported and
// fatal, never a silent mis-conversion.
iconv_t OpenIconv(const char* name) {
    iconv_t cd = iconv_open("UTF-16LE", name);
    if (cd == iconv_t(-1)) {
        std::fprintf(stderr, "w32: the host has no iconv converter for %s (install the i386 gconv modules)\n",
                     name);
        std::abort();
    }
    return cd;
}

// Priority of a 932 code among the codes of one character: lower wins.
uint32_t Rank932(uint16_t code) {
    const bool necSelectedIbm = code >= 0xED00 && code <= 0xEEFF;
    return (necSelectedIbm ? 0x10000u : 0u) + code;
}

void BuildReverse(CodePageTable& t) {
    t.toBytes.reset(new uint16_t[0x10000]());
    auto offer = [&](uint16_t code, char16_t u) {
        if (u == 0) return;
        uint16_t& slot = t.toBytes[u];
        if (slot == 0 || Rank932(code) < Rank932(slot)) slot = code;
    };
    for (int b = 1; b < 256; ++b)
        if (!t.lead[b]) offer(uint16_t(b), t.single[b]);
    if (t.dbcs)
        for (int l = 0x80; l < 0x100; ++l)
            if (t.lead[l])
                for (int tr = 0; tr < 256; ++tr)
                    offer(uint16_t(l << 8 | tr), t.pair[(l - 0x80) * 256 + tr]);
}

std::unique_ptr<CodePageTable> Build932() {
    auto t = std::make_unique<CodePageTable>();
    t->codePage = 932;
    t->dbcs = true;
    t->pair.reset(new char16_t[0x80 * 256]());
    iconv_t cd = OpenIconv("CP932");
    for (int b = 0; b < 256; ++b) {
        if (IsLead932(BYTE(b))) {
            t->lead[b] = true;
            continue;
        }
        const BYTE byte = BYTE(b);
        t->single[b] = b == 0 ? 0 : IconvOne(cd, &byte, 1);
    }
    for (int l = 0x81; l <= 0xFC; ++l) {
        if (!IsLead932(BYTE(l))) continue;
        for (int tr = 0x40; tr <= 0xFC; ++tr) {
            if (!IsTrail932(BYTE(tr))) continue;
            const BYTE bytes[2] = {BYTE(l), BYTE(tr)};
            t->pair[(l - 0x80) * 256 + tr] = IconvOne(cd, bytes, 2);
        }
    }
    iconv_close(cd);
    // Bytes that are characters in Windows' table but not in the host's.
    t->single[0x80] = 0x0080;
    t->single[0xA0] = 0xF8F0;
    t->single[0xFD] = 0xF8F1;
    t->single[0xFE] = 0xF8F2;
    t->single[0xFF] = 0xF8F3;
    BuildReverse(*t);
    return t;
}

std::unique_ptr<CodePageTable> Build1252() {
    auto t = std::make_unique<CodePageTable>();
    t->codePage = 1252;
    iconv_t cd = OpenIconv("CP1252");
    for (int b = 1; b < 256; ++b) {
        const BYTE byte = BYTE(b);
        t->single[b] = IconvOne(cd, &byte, 1);
        if (t->single[b] == 0) t->single[b] = char16_t(b); // 0x81, 0x8D, 0x8F, 0x90, 0x9D
    }
    iconv_close(cd);
    BuildReverse(*t);
    return t;
}

const CodePageTable* Table(UINT codePage) {
    static std::once_flag once932, once1252;
    static std::unique_ptr<CodePageTable> t932, t1252;
    if (codePage == 932) {
        std::call_once(once932, [] { t932 = Build932(); });
        return t932.get();
    }
    if (codePage == 1252) {
        std::call_once(once1252, [] { t1252 = Build1252(); });
        return t1252.get();
    }
    return nullptr;
}

// The table a conversion in the resolved code page `cp` works with: none for
// UTF-8. False after ERROR_INVALID_PARAMETER for a code page without one.
bool ConversionTable(UINT cp, const CodePageTable*& table) {
    table = cp == CP_UTF8 ? nullptr : Table(cp);
    if (cp == CP_UTF8 || table) return true;
    return Fail(ERROR_INVALID_PARAMETER, false);
}

// CP_ACP and the like resolved to a real code page; 0 when unknown.
UINT Resolve(UINT codePage) {
    switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_THREAD_ACP:
        return kAnsiCodePage;
    case 932:
    case 1252:
    case CP_UTF8:
        return codePage;
    default:
        return 0;
    }
}

// Collects converted units: counts them only (capacity 0) or writes them
// while they fit. A unit group (a double-byte character, a surrogate pair)
// goes in whole or not at all.
template <typename T> struct Sink {
    T* dst;
    int capacity;
    int count = 0;
    bool overflow = false;

    bool Put(const T* units, int n) {
        if (capacity == 0) {
            count += n;
            return true;
        }
        if (count + n > capacity) {
            overflow = true;
            return false;
        }
        for (int i = 0; i < n; ++i)
            dst[count + i] = units[i];
        count += n;
        return true;
    }
    bool Put(T unit) { return Put(&unit, 1); }

    // What the conversion returns: the count of units, or 0 after
    // ERROR_NO_UNICODE_TRANSLATION (`result` below zero: input that does not
    // convert) or ERROR_INSUFFICIENT_BUFFER (output that did not fit).
    int Result(int result) const {
        if (result < 0) return Fail(ERROR_NO_UNICODE_TRANSLATION, 0);
        if (overflow) return Fail(ERROR_INSUFFICIENT_BUFFER, 0);
        return count;
    }
};

// Decodes one UTF-8 sequence at s[0..n); returns the bytes consumed and sets
// *cp, or returns the length of the maximal ill-formed subpart with *cp = -1.
int DecodeUtf8(const BYTE* s, int n, int32_t* cp) {
    const BYTE b = s[0];
    if (b < 0x80) {
        *cp = b;
        return 1;
    }
    int need;
    int32_t value;
    BYTE lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        value = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        value = b & 0x0F;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        value = b & 0x07;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        *cp = -1;
        return 1;
    }
    int i = 1;
    for (; i <= need; ++i) {
        if (i >= n || s[i] < lo || s[i] > hi) {
            *cp = -1;
            return i;
        }
        value = (value << 6) | (s[i] & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    *cp = value;
    return i;
}

int ToWide(const CodePageTable* t, UINT codePage, DWORD flags, const BYTE* s, int n, Sink<char16_t>& out) {
    const bool strict = flags & MB_ERR_INVALID_CHARS;
    int i = 0;
    while (i < n) {
        if (codePage == CP_UTF8) {
            int32_t cp;
            const int used = DecodeUtf8(s + i, n - i, &cp);
            if (cp < 0) {
                if (strict) return -1;
                if (!out.Put(kReplacement)) return 0;
            } else if (cp >= 0x10000) {
                const char16_t pair[2] = {char16_t(0xD800 + ((cp - 0x10000) >> 10)),
                                          char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF))};
                if (!out.Put(pair, 2)) return 0;
            } else if (!out.Put(char16_t(cp))) {
                return 0;
            }
            i += used;
            continue;
        }
        const BYTE b = s[i];
        if (!t->IsLead(b)) {
            // Every non-lead byte of 932 and 1252 is a character; those of 932
            // read as private-use characters are invalid to a strict caller.
            if (strict && t->dbcs && t->single[b] >= 0xF8F0 && t->single[b] <= 0xF8F3) return -1;
            if (!out.Put(t->single[b])) return 0;
            ++i;
            continue;
        }
        char16_t u = 0;
        int used = 1;
        if (i + 1 < n && IsTrail932(s[i + 1])) {
            u = t->pair[(b - 0x80) * 256 + s[i + 1]];
            used = 2;
        }
        if (u == 0) {
            if (strict) return -1;
            u = kCp932UnicodeDefault;
        }
        if (!out.Put(u)) return 0;
        i += used;
    }
    return 1;
}

int ToBytes(const CodePageTable* t, UINT codePage, DWORD flags, const char16_t* s, int n, const BYTE* defChar,
            int defLen, bool* usedDefault, Sink<char>& out) {
    int i = 0;
    while (i < n) {
        const char16_t u = s[i];
        if (codePage == CP_UTF8) {
            uint32_t cp = u;
            int used = 1;
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((uint32_t(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                used = 2;
            } else if (u >= 0xD800 && u <= 0xDFFF) {
                if (flags & WC_ERR_INVALID_CHARS) return -1;
                cp = kReplacement;
            }
            char bytes[4];
            int len;
            if (cp < 0x80) {
                bytes[0] = char(cp);
                len = 1;
            } else if (cp < 0x800) {
                bytes[0] = char(0xC0 | (cp >> 6));
                bytes[1] = char(0x80 | (cp & 0x3F));
                len = 2;
            } else if (cp < 0x10000) {
                bytes[0] = char(0xE0 | (cp >> 12));
                bytes[1] = char(0x80 | ((cp >> 6) & 0x3F));
                bytes[2] = char(0x80 | (cp & 0x3F));
                len = 3;
            } else {
                bytes[0] = char(0xF0 | (cp >> 18));
                bytes[1] = char(0x80 | ((cp >> 12) & 0x3F));
                bytes[2] = char(0x80 | ((cp >> 6) & 0x3F));
                bytes[3] = char(0x80 | (cp & 0x3F));
                len = 4;
            }
            if (!out.Put(bytes, len)) return 0;
            i += used;
            continue;
        }
        const uint16_t code = u == 0 ? 0 : t->toBytes[u];
        if (u != 0 && code == 0) {
            *usedDefault = true;
            if (!out.Put(reinterpret_cast<const char*>(defChar), defLen)) return 0;
        } else if (code >= 0x100) {
            const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
            if (!out.Put(bytes, 2)) return 0;
        } else if (!out.Put(char(code))) {
            return 0;
        }
        ++i;
    }
    return 1;
}

} // namespace

W32API UINT GetACP(void) {
    return kAnsiCodePage;
}

W32API UINT GetOEMCP(void) {
    return kAnsiCodePage;
}

W32API BOOL IsValidCodePage(UINT CodePage) {
    return (CodePage == 932 || CodePage == 1252 || CodePage == CP_UTF8) ? TRUE : FALSE;
}

W32API BOOL GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo) {
    const UINT cp = Resolve(CodePage);
    if (cp == 0 || lpCPInfo == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    std::memset(lpCPInfo, 0, sizeof *lpCPInfo);
    lpCPInfo->DefaultChar[0] = kDefaultChar;
    if (cp == 932) {
        lpCPInfo->MaxCharSize = 2;
        const BYTE ranges[] = {0x81, 0x9F, 0xE0, 0xFC};
        std::memcpy(lpCPInfo->LeadByte, ranges, sizeof ranges);
    } else {
        lpCPInfo->MaxCharSize = cp == CP_UTF8 ? 4 : 1;
    }
    return TRUE;
}

W32API int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
    const UINT cp = Resolve(CodePage);
    if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cchWideChar < 0 ||
        (cchWideChar > 0 && lpWideCharStr == nullptr) || cp == 0)
        return Fail(ERROR_INVALID_PARAMETER, 0);
    const DWORD known = cp == CP_UTF8
                            ? DWORD(MB_ERR_INVALID_CHARS)
                            : DWORD(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS);
    if ((dwFlags & ~known) || ((dwFlags & MB_PRECOMPOSED) && (dwFlags & MB_COMPOSITE)))
        return Fail(ERROR_INVALID_FLAGS, 0);
    const int n = cbMultiByte < 0 ? int(std::strlen(lpMultiByteStr)) + 1 : cbMultiByte;
    if (cchWideChar > 0 && static_cast<const void*>(lpWideCharStr) == lpMultiByteStr)
        return Fail(ERROR_INVALID_PARAMETER, 0);
    const CodePageTable* t = nullptr;
    if (!ConversionTable(cp, t)) return 0;
    Sink<char16_t> out{lpWideCharStr, cchWideChar};
    return out.Result(ToWide(t, cp, dwFlags, reinterpret_cast<const BYTE*>(lpMultiByteStr), n, out));
}

W32API int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
    const UINT cp = Resolve(CodePage);
    if (lpWideCharStr == nullptr || cchWideChar == 0 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && lpMultiByteStr == nullptr) || cp == 0)
        return Fail(ERROR_INVALID_PARAMETER, 0);
    if (cp == CP_UTF8) {
        if (dwFlags & ~DWORD(WC_ERR_INVALID_CHARS)) return Fail(ERROR_INVALID_FLAGS, 0);
        if (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr) return Fail(ERROR_INVALID_PARAMETER, 0);
    } else if (dwFlags &
               ~DWORD(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS))
        return Fail(ERROR_INVALID_FLAGS, 0);
    int n = cchWideChar;
    if (n < 0) {
        n = 0;
        while (lpWideCharStr[n] != 0)
            ++n;
        ++n;
    }
    if (cbMultiByte > 0 && static_cast<const void*>(lpMultiByteStr) == lpWideCharStr)
        return Fail(ERROR_INVALID_PARAMETER, 0);
    const CodePageTable* t = nullptr;
    if (!ConversionTable(cp, t)) return 0;
    BYTE defChar[2] = {kDefaultChar, 0};
    int defLen = 1;
    if (lpDefaultChar != nullptr && lpDefaultChar[0] != 0) {
        defChar[0] = BYTE(lpDefaultChar[0]);
        if (t != nullptr && t->IsLead(defChar[0]) && lpDefaultChar[1] != 0) {
            defChar[1] = BYTE(lpDefaultChar[1]);
            defLen = 2;
        }
    }
    bool usedDefault = false;
    Sink<char> out{lpMultiByteStr, cbMultiByte};
    const int r = ToBytes(t, cp, dwFlags, reinterpret_cast<const char16_t*>(lpWideCharStr), n, defChar,
                          defLen, &usedDefault, out);
    if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    return out.Result(r);
}

W32API BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
    const UINT cp = Resolve(CodePage);
    if (cp == 0) return Fail(ERROR_INVALID_PARAMETER);
    return cp == 932 && IsLead932(TestChar) ? TRUE : FALSE;
}

W32API BOOL IsDBCSLeadByte(BYTE TestChar) {
    return IsLead932(TestChar) ? TRUE : FALSE;
}

W32API LPSTR CharNextExA(WORD CodePage, LPCSTR lpCurrentChar, DWORD /*dwFlags*/) {
    if (lpCurrentChar == nullptr || *lpCurrentChar == 0) return const_cast<LPSTR>(lpCurrentChar);
    if (IsDBCSLeadByteEx(CodePage, BYTE(lpCurrentChar[0])) && lpCurrentChar[1] != 0)
        return const_cast<LPSTR>(lpCurrentChar + 2);
    return const_cast<LPSTR>(lpCurrentChar + 1);
}

W32API LPSTR CharNextA(LPCSTR lpsz) {
    return CharNextExA(CP_ACP, lpsz, 0);
}

W32API LPSTR CharPrevExA(WORD CodePage, LPCSTR lpStart, LPCSTR lpCurrentChar, DWORD /*dwFlags*/) {
    if (lpStart == nullptr || lpCurrentChar == nullptr || lpCurrentChar <= lpStart)
        return const_cast<LPSTR>(lpStart);
    LPCSTR p = lpStart;
    while (*p != 0) {
        LPCSTR next = CharNextExA(CodePage, p, 0);
        if (next >= lpCurrentChar) break;
        p = next;
    }
    return const_cast<LPSTR>(p);
}

W32API LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent) {
    return CharPrevExA(CP_ACP, lpszStart, lpszCurrent, 0);
}

W32API LPWSTR CharNextW(LPCWSTR lpsz) {
    if (lpsz == nullptr || *lpsz == 0) return const_cast<LPWSTR>(lpsz);
    return const_cast<LPWSTR>(lpsz + 1);
}

W32API LPWSTR CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent) {
    if (lpszStart == nullptr || lpszCurrent == nullptr || lpszCurrent <= lpszStart)
        return const_cast<LPWSTR>(lpszStart);
    return const_cast<LPWSTR>(lpszCurrent - 1);
}
