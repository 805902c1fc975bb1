// Case mapping and character classes of the simulated machine.
//
// Case pairs are one table of ranges over the Basic Multilingual Plane: Basic
// Latin, Latin-1, Latin Extended-A and Additional, Greek, Cyrillic, Armenian,
// Roman numerals, circled letters and the full-width Latin letters. Mapping is
// one UTF-16 unit to one unit (the simple mapping Windows' CharUpperW and
// CharLowerW do): U+00DF stays, U+00FF becomes U+0178, final sigma U+03C2
// becomes U+03A3. The dotted and dotless i (U+0130, U+0131) and the long s are
// left alone, so every other pair maps both ways.
//
// ANSI text is taken as code page 932: only whole characters change; a trail
// byte that happens to look like a Latin letter is never touched, and a
// double-byte full-width letter becomes its double-byte partner.
#include <w32/text.h>

#include <cstdint>

namespace {

// Upper-case letters first..last (every `step`-th one from first) have their
// lower-case partner at upper + delta.
struct CaseRow {
    char16_t first;
    char16_t last;
    uint8_t step;
    int16_t delta;
};

static constexpr CaseRow kCaseRows[] = {
    {0x0041, 0x005A, 1, 32}, {0x00C0, 0x00D6, 1, 32}, {0x00D8, 0x00DE, 1, 32}, {0x0100, 0x012E, 2, 1},
    {0x0132, 0x0136, 2, 1},  {0x0139, 0x0147, 2, 1},  {0x014A, 0x0176, 2, 1},  {0x0178, 0x0178, 1, -121},
    {0x0179, 0x017D, 2, 1},  {0x0386, 0x0386, 1, 38}, {0x0388, 0x038A, 1, 37}, {0x038C, 0x038C, 1, 64},
    {0x038E, 0x038F, 1, 63}, {0x0391, 0x03A1, 1, 32}, {0x03A3, 0x03AB, 1, 32}, {0x0400, 0x040F, 1, 80},
    {0x0410, 0x042F, 1, 32}, {0x0460, 0x0480, 2, 1},  {0x048A, 0x04BE, 2, 1},  {0x04C1, 0x04CD, 2, 1},
    {0x04D0, 0x052E, 2, 1},  {0x0531, 0x0556, 1, 48}, {0x1E00, 0x1E94, 2, 1},  {0x1EA0, 0x1EFE, 2, 1},
    {0x2160, 0x216F, 1, 16}, {0x24B6, 0x24CF, 1, 26}, {0xFF21, 0xFF3A, 1, 32},
};

bool InRow(const CaseRow& r, char16_t c) {
    return c >= r.first && c <= r.last && (c - r.first) % r.step == 0;
}

char16_t Lower(char16_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
    for (const CaseRow& r : kCaseRows)
        if (InRow(r, c)) return char16_t(c + r.delta);
    return c;
}

char16_t Upper(char16_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c;
    if (c == 0x03C2) return 0x03A3; // final sigma
    for (const CaseRow& r : kCaseRows)
        if (InRow(r, char16_t(c - r.delta))) return char16_t(c - r.delta);
    return c;
}

char16_t Map(char16_t c, bool upper) {
    return upper ? Upper(c) : Lower(c);
}

void MapWide(LPWSTR s, DWORD n, bool upper) {
    for (DWORD i = 0; i < n; ++i)
        s[i] = Map(s[i], upper);
}

// Maps n bytes of code-page-932 text in place, one character at a time.
void MapAnsi(LPSTR s, DWORD n, bool upper) {
    DWORD i = 0;
    while (i < n) {
        const BYTE b = BYTE(s[i]);
        if (b < 0x80) {
            s[i] = char(Map(b, upper));
            ++i;
            continue;
        }
        const int len = (IsDBCSLeadByte(b) && i + 1 < n) ? 2 : 1;
        if (len == 2) {
            WCHAR w;
            if (MultiByteToWideChar(CP_ACP, 0, s + i, 2, &w, 1) == 1) {
                const WCHAR m = Map(w, upper);
                char back[2];
                BOOL usedDefault = FALSE;
                if (m != w && WideCharToMultiByte(CP_ACP, 0, &m, 1, back, 2, nullptr, &usedDefault) == 2 &&
                    !usedDefault) {
                    s[i] = back[0];
                    s[i + 1] = back[1];
                }
            }
        }
        i += DWORD(len);
    }
}

bool IsCjkLetter(char16_t c) {
    return (c >= 0x3041 && c <= 0x3096) || (c >= 0x309D && c <= 0x309F) || (c >= 0x30A1 && c <= 0x30FA) ||
           (c >= 0x30FC && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF66 && c <= 0xFF9D) || c == 0x3005;
}

// CharUpperW and CharLowerW: a text mapped in place, or one character passed
// in the pointer's low word and given back the same way.
LPWSTR MapWideText(LPWSTR lpsz, bool upper) {
    if (IS_INTRESOURCE(lpsz)) return reinterpret_cast<LPWSTR>(ULONG_PTR(Map(WCHAR(LOWORD(lpsz)), upper)));
    for (LPWSTR p = lpsz; *p; ++p)
        *p = Map(*p, upper);
    return lpsz;
}

// CharUpperA and CharLowerA: the same for code-page-932 text; a character
// passed in the low word changes only when it is ASCII.
LPSTR MapAnsiText(LPSTR lpsz, bool upper) {
    if (IS_INTRESOURCE(lpsz)) {
        const BYTE b = LOBYTE(LOWORD(lpsz));
        return reinterpret_cast<LPSTR>(ULONG_PTR(b < 0x80 ? BYTE(Map(b, upper)) : b));
    }
    MapAnsi(lpsz, DWORD(lstrlenA(lpsz)), upper);
    return lpsz;
}

// CharUpperBuff and CharLowerBuff: cch units mapped in place; 0 for null.
template <typename C> DWORD MapBuffer(C* lpsz, DWORD cch, bool upper) {
    if (lpsz == nullptr) return 0;
    if constexpr (sizeof(C) == 1)
        MapAnsi(lpsz, cch, upper);
    else
        MapWide(lpsz, cch, upper);
    return cch;
}

} // namespace

W32API LPWSTR CharUpperW(LPWSTR lpsz) {
    return MapWideText(lpsz, true);
}

W32API LPWSTR CharLowerW(LPWSTR lpsz) {
    return MapWideText(lpsz, false);
}

W32API LPSTR CharUpperA(LPSTR lpsz) {
    return MapAnsiText(lpsz, true);
}

W32API LPSTR CharLowerA(LPSTR lpsz) {
    return MapAnsiText(lpsz, false);
}

W32API DWORD CharUpperBuffW(LPWSTR lpsz, DWORD cchLength) {
    return MapBuffer(lpsz, cchLength, true);
}

W32API DWORD CharLowerBuffW(LPWSTR lpsz, DWORD cchLength) {
    return MapBuffer(lpsz, cchLength, false);
}

W32API DWORD CharUpperBuffA(LPSTR lpsz, DWORD cchLength) {
    return MapBuffer(lpsz, cchLength, true);
}

W32API DWORD CharLowerBuffA(LPSTR lpsz, DWORD cchLength) {
    return MapBuffer(lpsz, cchLength, false);
}

W32API BOOL IsCharUpperW(WCHAR ch) {
    return Lower(ch) != ch ? TRUE : FALSE;
}

W32API BOOL IsCharLowerW(WCHAR ch) {
    return (Upper(ch) != ch || ch == 0x00DF) ? TRUE : FALSE;
}

W32API BOOL IsCharAlphaW(WCHAR ch) {
    return (Upper(ch) != ch || Lower(ch) != ch || ch == 0x00DF || ch == 0x00AA || ch == 0x00BA ||
            IsCjkLetter(ch))
               ? TRUE
               : FALSE;
}

W32API BOOL IsCharAlphaNumericW(WCHAR ch) {
    return ((ch >= '0' && ch <= '9') || (ch >= 0xFF10 && ch <= 0xFF19) || IsCharAlphaW(ch)) ? TRUE : FALSE;
}
