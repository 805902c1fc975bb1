// Code page 932, UTF-8 and 1252 conversions, lead bytes and character
// scanning, driven through the Windows functions.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class CodePage : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        SetLastError(0xBEEF);
    }
};

// Converts with a buffer large enough; fails the test when the conversion
// fails.
std::u16string ToWide(UINT cp, const std::string& bytes, DWORD flags = 0) {
    WCHAR buf[256];
    const int n = MultiByteToWideChar(cp, flags, bytes.data(), int(bytes.size()), buf, 256);
    EXPECT_GT(n, 0) << "error " << GetLastError();
    return std::u16string(buf, size_t(n > 0 ? n : 0));
}

std::string ToBytes(UINT cp, const std::u16string& text, BOOL* usedDefault = nullptr,
                    LPCSTR defaultChar = nullptr) {
    char buf[256];
    const int n =
        WideCharToMultiByte(cp, 0, text.data(), int(text.size()), buf, 256, defaultChar, usedDefault);
    EXPECT_GT(n, 0) << "error " << GetLastError();
    return std::string(buf, size_t(n > 0 ? n : 0));
}

TEST_F(CodePage, TheAnsiCodePageIs932) {
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_EQ(GetOEMCP(), 932u);
    for (UINT cp : {932u, 1252u, 65001u})
        EXPECT_TRUE(IsValidCodePage(cp)) << cp;
    for (UINT cp : {0u, 437u, 949u})
        EXPECT_FALSE(IsValidCodePage(cp)) << cp;

    CPINFO info;
    ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
    EXPECT_EQ(info.MaxCharSize, 2u);
    EXPECT_EQ(info.DefaultChar[0], '?');
    const BYTE leadRanges[MAX_LEADBYTES] = {0x81, 0x9F, 0xE0, 0xFC};
    EXPECT_EQ(std::memcmp(info.LeadByte, leadRanges, MAX_LEADBYTES), 0);
    ASSERT_TRUE(GetCPInfo(CP_UTF8, &info));
    EXPECT_EQ(info.MaxCharSize, 4u);
    EXPECT_EQ(info.LeadByte[0], 0);

    EXPECT_FALSE(GetCPInfo(949, &info));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// Characters that convert both ways unchanged: ASCII (backslash and tilde stay
// themselves), kanji, half-width katakana, the NEC row 13, the IBM extensions,
// the Windows forms of the JIS symbols, the user-defined area, and the single
// bytes that only Windows' table assigns.
TEST_F(CodePage, Cp932RoundTrips) {
    struct Case {
        const char16_t* text;
        const char* bytes;
    };
    static const Case cases[] = {
        {u"A\\~", "A\\~"},
        {u"日本語", "\x93\xFA\x96\x7B\x8C\xEA"},
        {u"表示", "\x95\x5C\x8E\xA6"}, // trail byte 0x5C
        {u"ｶﾀｶﾅ", "\xB6\xC0\xB6\xC5"},
        {u"①Ⅰ№㈱", "\x87\x40\x87\x54\x87\x82\x87\x8A"},
        {u"纊ⅰ￤髙", "\xFA\x5C\xFA\x40\xFA\x55\xFB\xFC"},
        {u"～＼∥－￢", "\x81\x60\x81\x5F\x81\x61\x81\x7C\x81\xCA"},
        {u"\uE000\uE757", "\xF0\x40\xF9\xFC"},
        {u"\u0080\uF8F0\uF8F1\uF8F3", "\x80\xA0\xFD\xFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToWide(932, c.bytes), c.text) << c.bytes;
        EXPECT_EQ(ToBytes(CP_ACP, c.text), c.bytes);
    }
}

// A character with two codes reads from both and is written with the code
// Windows writes: NEC-selected IBM extensions yield to the IBM extensions,
// otherwise the lowest code (JIS row 2, then NEC row 13) wins.
TEST_F(CodePage, Cp932DuplicatesWriteTheWindowsCode) {
    struct Case {
        const char* other;
        char16_t ch;
        const char* written;
    };
    static const Case cases[] = {
        {"\xED\x40", u'纊', "\xFA\x5C"}, {"\xEE\xEF", u'ⅰ', "\xFA\x40"},  {"\xFA\x4A", u'Ⅰ', "\x87\x54"},
        {"\x87\x9A", u'∵', "\x81\xE6"},  {"\xEE\xF9", u'￢', "\x81\xCA"}, {"\xFA\x59", u'№', "\x87\x82"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToWide(932, c.other), std::u16string(1, c.ch)) << c.written;
        EXPECT_EQ(ToWide(932, c.written), std::u16string(1, c.ch)) << c.written;
        EXPECT_EQ(ToBytes(932, std::u16string(1, c.ch)), c.written);
    }
}

// Over the whole table: every double-byte code reads as one character, that
// character is written back as a code that reads as the same character, and
// no character is ever written with a NEC-selected IBM code.
TEST_F(CodePage, Cp932TableIsConsistent) {
    int characters = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsDBCSLeadByte(BYTE(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            const char code[2] = {char(lead), char(trail)};
            WCHAR w[2];
            const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, code, 2, w, 2);
            if (n == 0) continue; // an unassigned pair
            ASSERT_EQ(n, 1);
            ++characters;
            char back[4];
            BOOL usedDefault = TRUE;
            ASSERT_EQ(WideCharToMultiByte(932, 0, w, 1, back, 4, nullptr, &usedDefault), 2)
                << lead << " " << trail;
            EXPECT_FALSE(usedDefault);
            EXPECT_FALSE(BYTE(back[0]) == 0xED || BYTE(back[0]) == 0xEE);
            WCHAR again;
            ASSERT_EQ(MultiByteToWideChar(932, 0, back, 2, &again, 1), 1);
            EXPECT_EQ(again, w[0]);
        }
    }
    // JIS X 0208 as Windows has it, NEC row 13, both IBM sets and the
    // user-defined area.
    EXPECT_EQ(characters, 9795 - 128 - 63);
}

TEST_F(CodePage, SizeIsProbedWithZeroDestination) {
    const char sjis[] = "a\x93\xFA\x96\x7B"; // "a日本"
    WCHAR wide[8];
    std::fill(std::begin(wide), std::end(wide), u'#');
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, sjis, -1, wide, 0), 4); // the terminator counts
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, sjis, 5, nullptr, 0), 3);
    EXPECT_EQ(wide[0], u'#');
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, sjis, -1, wide, 4), 4);
    EXPECT_EQ(std::u16string(wide), u"a日本");

    char bytes[8];
    std::fill(std::begin(bytes), std::end(bytes), '#');
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a日本", -1, bytes, 0, nullptr, nullptr), 6);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a日本", 3, nullptr, 0, nullptr, nullptr), 5);
    EXPECT_EQ(bytes[0], '#');
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a日本", -1, bytes, 6, nullptr, nullptr), 6);
    EXPECT_STREQ(bytes, sjis);
    EXPECT_EQ(GetLastError(), 0xBEEFu); // success leaves the last error alone
}

// A destination too small fails; the whole characters that fit stay written
// and a double-byte character is never split.
TEST_F(CodePage, ShortDestinationFailsAfterTheCharactersThatFit) {
    char bytes[8];
    std::fill(std::begin(bytes), std::end(bytes), '#');
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"日本語", -1, bytes, 5, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(bytes, 5), "\x93\xFA\x96\x7B#");

    // Room for the text but not for the terminator.
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"日本語", -1, bytes, 6, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

    WCHAR wide[4] = {u'#', u'#', u'#', u'#'};
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x93\xFA\x96\x7B\x8C\xEA", -1, wide, 2), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::u16string(wide, 3), u"日本#");

    // A surrogate pair is written whole or not at all.
    WCHAR one[2] = {u'#', u'#'};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xF0\xA0\xAE\xB7", 4, one, 1), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(one[0], u'#');
}

TEST_F(CodePage, UnmappableCharactersBecomeTheDefaultCharacter) {
    BOOL used = TRUE;
    EXPECT_EQ(ToBytes(CP_ACP, u"abc", &used), "abc");
    EXPECT_FALSE(used);
    // No best fit: é, the yen sign and the euro sign have no code in 932.
    EXPECT_EQ(ToBytes(CP_ACP, u"caf\u00E9 \u00A5\u20AC", &used), "caf? ??");
    EXPECT_TRUE(used);
    used = FALSE;
    EXPECT_EQ(ToBytes(932, u"\u00E9", &used, "*"), "*");
    EXPECT_TRUE(used);
    EXPECT_EQ(ToBytes(932, u"x\u00E9", nullptr, "\x81\x45"), "x\x81\x45"); // a double-byte default
    EXPECT_EQ(ToBytes(932, u"\xD842\xDFB7", nullptr), "??");               // one per code unit
    // Accepted flags change nothing here.
    char out[8];
    EXPECT_EQ(WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS | WC_COMPOSITECHECK, u"\u00E9", 1, out, 8,
                                  nullptr, &used),
              1);
    EXPECT_EQ(out[0], '?');
}

// Invalid 932 sequences read as U+30FB unless MB_ERR_INVALID_CHARS asks to
// fail; a lead byte followed by what cannot be a trail byte leaves that byte
// to be read on its own, so the terminator survives.
TEST_F(CodePage, InvalidSequences) {
    struct Case {
        const char* bytes;
        int length;
        const char16_t* lenient;
    };
    static const Case cases[] = {
        {"\x81\x20z", 3, u"\u30FB z"}, // impossible trail byte
        {"\x85\x40z", 3, u"\u30FBz"},  // unassigned pair
        {"A\x81", 2, u"A\u30FB"},      // lead byte at the end
        {"\x81", -1, u"\u30FB\0"},     // lead byte before the terminator
        {"\xA0", 1, u"\uF8F0"},        // single bytes outside the standard table
        {"\xFD", 1, u"\uF8F1"},        {"a\xFE", 2, u"a\uF8F2"}, {"\xFF", 1, u"\uF8F3"},
    };
    for (const Case& c : cases) {
        const std::u16string expected(c.lenient,
                                      c.length < 0 ? 2 : std::char_traits<char16_t>::length(c.lenient));
        WCHAR buf[8];
        const int n = MultiByteToWideChar(932, 0, c.bytes, c.length, buf, 8);
        EXPECT_EQ(std::u16string(buf, size_t(n > 0 ? n : 0)), expected) << c.bytes;
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, c.bytes, c.length, buf, 8), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
        EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, c.bytes, c.length, nullptr, 0), 0);
    }
}

TEST_F(CodePage, Utf8) {
    EXPECT_EQ(ToWide(CP_UTF8, "\xE6\x97\xA5\xE6\x9C\xAC"), u"日本");
    EXPECT_EQ(ToBytes(CP_UTF8, u"日本"), "\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(ToWide(CP_UTF8, "\xF0\xA0\xAE\xB7"), u"\U00020BB7");
    EXPECT_EQ(ToBytes(CP_UTF8, u"\U00020BB7"), "\xF0\xA0\xAE\xB7");
    // Ill-formed input: one U+FFFD per maximal subpart.
    EXPECT_EQ(ToWide(CP_UTF8, "a\xC3"), u"a\uFFFD");
    EXPECT_EQ(ToWide(CP_UTF8, "\xE6\x97z\xC0\xAF"), u"\uFFFDz\uFFFD\uFFFD");
    EXPECT_EQ(ToWide(CP_UTF8, "\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD"); // an encoded surrogate
    EXPECT_EQ(ToBytes(CP_UTF8, std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");

    WCHAR w[4];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC3", 2, w, 4), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
    char b[8];
    const WCHAR lone[] = {0xDC00, 0};
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, b, 8, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
}

TEST_F(CodePage, Cp1252) {
    EXPECT_EQ(ToWide(1252, "caf\xE9 \x80\x81"), u"caf\u00E9 \u20AC\u0081");
    EXPECT_EQ(ToBytes(1252, u"caf\u00E9 \u20AC"), "caf\xE9 \x80");
    BOOL used = FALSE;
    EXPECT_EQ(ToBytes(1252, u"日", &used), "?");
    EXPECT_TRUE(used);
}

TEST_F(CodePage, BadArgumentsFail) {
    struct Case {
        const char* what;
        std::function<int()> call;
        DWORD error;
    };
    static WCHAR w[4];
    static char b[4];
    static BOOL used;
    const Case cases[] = {
        {"null source", [] { return MultiByteToWideChar(932, 0, nullptr, 1, w, 4); },
         ERROR_INVALID_PARAMETER},
        {"empty source", [] { return MultiByteToWideChar(932, 0, "a", 0, w, 4); }, ERROR_INVALID_PARAMETER},
        {"negative size", [] { return MultiByteToWideChar(932, 0, "a", 1, w, -1); }, ERROR_INVALID_PARAMETER},
        {"null destination", [] { return MultiByteToWideChar(932, 0, "a", 1, nullptr, 4); },
         ERROR_INVALID_PARAMETER},
        {"unknown code page", [] { return MultiByteToWideChar(949, 0, "a", 1, w, 4); },
         ERROR_INVALID_PARAMETER},
        {"the destination is the source",
         [] {
             alignas(WCHAR) char both[8] = "abc";
             return MultiByteToWideChar(932, 0, both, 3, reinterpret_cast<LPWSTR>(both), 4);
         },
         ERROR_INVALID_PARAMETER},
        {"the wide destination is the source",
         [] {
             WCHAR both[4] = u"abc";
             return WideCharToMultiByte(932, 0, both, 3, reinterpret_cast<LPSTR>(both), 8, nullptr, nullptr);
         },
         ERROR_INVALID_PARAMETER},
        {"both compositions",
         [] { return MultiByteToWideChar(932, MB_PRECOMPOSED | MB_COMPOSITE, "a", 1, w, 4); },
         ERROR_INVALID_FLAGS},
        {"UTF-8 and MB_PRECOMPOSED",
         [] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, w, 4); }, ERROR_INVALID_FLAGS},
        {"null wide source", [] { return WideCharToMultiByte(932, 0, nullptr, 1, b, 4, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"empty wide source", [] { return WideCharToMultiByte(932, 0, u"a", 0, b, 4, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"WC_ERR_INVALID_CHARS for 932",
         [] { return WideCharToMultiByte(932, WC_ERR_INVALID_CHARS, u"a", 1, b, 4, nullptr, nullptr); },
         ERROR_INVALID_FLAGS},
        {"UTF-8 with a default", [] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, b, 4, "?", nullptr); },
         ERROR_INVALID_PARAMETER},
        {"UTF-8 with a used flag",
         [] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, b, 4, nullptr, &used); },
         ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

// A destination is only limited by its declared size: one that would reach
// into the source if it were filled, but ends before it with what the
// conversion writes, works.
TEST_F(CodePage, ADestinationDeclaredLargerThanNeededMayReachTheSource) {
    alignas(WCHAR) char area[32] = {};
    std::memcpy(area + 16, "abc", 4);
    EXPECT_EQ(MultiByteToWideChar(932, 0, area + 16, -1, reinterpret_cast<LPWSTR>(area), 16), 4);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(area)), u"abc");

    WCHAR wide[16] = {};
    std::memcpy(wide + 8, u"xyz", 8);
    EXPECT_EQ(WideCharToMultiByte(932, 0, wide + 8, -1, reinterpret_cast<LPSTR>(wide), 32, nullptr, nullptr),
              4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(wide)), "xyz");
}

TEST_F(CodePage, LeadBytes) {
    for (int b = 0; b < 256; ++b) {
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(bool(IsDBCSLeadByte(BYTE(b))), lead) << b;
        EXPECT_EQ(bool(IsDBCSLeadByteEx(932, BYTE(b))), lead) << b;
    }
    EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x81));
    EXPECT_FALSE(IsDBCSLeadByteEx(CP_UTF8, 0xE6));
}

// CharNextA and CharPrevA step over whole characters of mixed text, whatever
// the trail byte looks like; a lead byte before the terminator is one
// character and the scan never passes the terminator.
TEST_F(CodePage, CharacterScanningOverMixedText) {
    const char text[] = "a\x93\xFA\xB1\x95\x5C\x83\x61z\x81"; // a 日 ｱ 表 ヂ z, lone lead byte
    const std::vector<int> starts = {0, 1, 3, 4, 6, 8, 9};
    std::vector<int> forward;
    for (LPCSTR p = text; *p; p = CharNextA(p))
        forward.push_back(int(p - text));
    EXPECT_EQ(forward, starts);
    LPCSTR end = text + sizeof text - 1;
    EXPECT_EQ(CharNextA(end), end);

    std::vector<int> backward;
    for (LPCSTR p = end; p > text;) {
        p = CharPrevA(text, p);
        backward.insert(backward.begin(), int(p - text));
    }
    EXPECT_EQ(backward, starts);
    EXPECT_EQ(CharPrevA(text, text), text);

    // In code page 1252 every byte is a character.
    EXPECT_EQ(CharNextExA(1252, text + 1, 0), text + 2);
    EXPECT_EQ(CharNextExA(932, text + 1, 0), text + 3);
    EXPECT_EQ(CharPrevExA(1252, text, text + 3, 0), text + 2);

    const WCHAR wide[] = u"日本";
    EXPECT_EQ(CharNextW(wide), wide + 1);
    EXPECT_EQ(CharNextW(wide + 2), wide + 2);
    EXPECT_EQ(CharPrevW(wide, wide + 2), wide + 1);
    EXPECT_EQ(CharPrevW(wide, wide), wide);
}

} // namespace
