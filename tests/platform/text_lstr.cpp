// The lstr* string functions, CompareString and case mapping.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

class Strings : public ::testing::Test {
  protected:
    void SetUp() override { w32test::StartMachine(); }
};

TEST_F(Strings, LengthCopyAndConcatenate) {
    EXPECT_EQ(lstrlenW(u"日本語"), 3);
    EXPECT_EQ(lstrlenA("\x93\xFA\x96\x7B"), 4); // bytes
    EXPECT_EQ(lstrlenW(nullptr), 0);
    EXPECT_EQ(lstrlenA(nullptr), 0);

    WCHAR w[16];
    EXPECT_EQ(lstrcpyW(w, u"用紙"), w);
    EXPECT_EQ(lstrcatW(w, u"サイズ"), w);
    EXPECT_EQ(std::u16string(w), u"用紙サイズ");
    char a[16];
    EXPECT_EQ(lstrcatA(lstrcpyA(a, "ab"), "cd"), a);
    EXPECT_STREQ(a, "abcd");

    // A null argument does nothing and returns null.
    EXPECT_EQ(lstrcpyW(nullptr, u"x"), nullptr);
    EXPECT_EQ(lstrcpyW(w, nullptr), nullptr);
    EXPECT_EQ(lstrcatW(w, nullptr), nullptr);
    EXPECT_EQ(lstrcpyA(a, nullptr), nullptr);
    EXPECT_EQ(std::u16string(w), u"用紙サイズ");
}

// lstrcpyn copies at most n - 1 units and always terminates; n = 0 writes
// nothing.
TEST_F(Strings, CopyWithLimit) {
    struct Case {
        int n;
        const char16_t* expected;
    };
    static const Case cases[] = {{1, u""}, {2, u"日"}, {4, u"日本語"}, {5, u"日本語"}, {100, u"日本語"}};
    for (const Case& c : cases) {
        WCHAR w[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
        EXPECT_EQ(lstrcpynW(w, u"日本語", c.n), w) << c.n;
        EXPECT_EQ(std::u16string(w), c.expected) << c.n;
        const size_t len = std::char_traits<char16_t>::length(c.expected);
        if (len + 1 < 8) {
            EXPECT_EQ(w[len + 1], u'#') << c.n; // nothing after the terminator
        }
    }
    WCHAR w[2] = {u'#', u'#'};
    EXPECT_EQ(lstrcpynW(w, u"abc", 0), w);
    EXPECT_EQ(w[0], u'#');

    char a[8] = "#######";
    EXPECT_EQ(lstrcpynA(a, "abcdef", 4), a);
    EXPECT_STREQ(a, "abc");
    EXPECT_EQ(a[4], '#');
}

// One table for both comparisons: sign of lstrcmpW and of lstrcmpiW. Case
// decides only when the texts are otherwise equal, lower case first; marks
// between 'Z' and 'a' sort before the letters.
TEST_F(Strings, Comparison) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int cmp;
        int cmpi;
    };
    static const Case cases[] = {
        {u"abc", u"abc", 0, 0},       {u"abc", u"ABC", -1, 0},
        {u"ABC", u"abc", 1, 0},       {u"a", u"B", -1, -1},
        {u"B", u"a", 1, 1},           {u"Ab", u"aC", -1, -1},
        {u"_x", u"ax", -1, -1},       {u"abc", u"abcd", -1, -1},
        {u"", u"a", -1, -1},          {u"", u"", 0, 0},
        {u"ａｂ", u"ＡＢ", -1, 0},    {u"ωσ", u"ΩΣ", -1, 0},
        {u"я", u"Я", -1, 0},          {u"é", u"É", -1, 0},
        {u"日本", u"日本語", -1, -1}, {u"\u00FF", u"\u0178", -1, 0},
    };
    auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    for (const Case& c : cases) {
        const std::string what = std::to_string(&c - cases);
        EXPECT_EQ(sign(lstrcmpW(c.a, c.b)), c.cmp) << what;
        EXPECT_EQ(sign(lstrcmpiW(c.a, c.b)), c.cmpi) << what;
        EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, c.a, -1, c.b, -1), c.cmp + 2) << what;
        EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, c.a, -1, c.b, -1), c.cmpi + 2) << what;
    }
    // A null string sorts first.
    EXPECT_EQ(lstrcmpW(nullptr, nullptr), 0);
    EXPECT_LT(lstrcmpW(nullptr, u""), 0);
    EXPECT_GT(lstrcmpiW(u"", nullptr), 0);
}

// ANSI texts compare as characters of code page 932: a trail byte that looks
// like a Latin letter is not folded ("ヂ" is 0x83 0x61, "ア" is 0x83 0x41).
TEST_F(Strings, AnsiComparisonReadsDoubleByteCharacters) {
    EXPECT_NE(lstrcmpiA("\x83\x61", "\x83\x41"), 0);
    EXPECT_EQ(lstrcmpiA("Paper\x83\x61", "PAPER\x83\x61"), 0);
    EXPECT_LT(lstrcmpA("paper", "PAPER"), 0);
    EXPECT_EQ(lstrcmpiA("\x82\x81", "\x82\x60"), 0); // full-width a and A
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, "abcX", 3, "ABCY", 3), CSTR_EQUAL);
}

TEST_F(Strings, CompareStringTakesCountedTexts) {
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"abcdef", 3, u"abc", -1), CSTR_EQUAL);
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"ab\0c", 4, u"ab", 2), CSTR_GREATER_THAN);
    EXPECT_EQ(CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE | NORM_IGNOREWIDTH, u"A", 1, u"b", 1),
              CSTR_LESS_THAN);

    SetLastError(0);
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, nullptr, 1, u"a", 1), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0x80000000, u"a", 1, u"a", 1), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
}

TEST_F(Strings, CaseMapping) {
    struct Case {
        const char16_t* lower;
        const char16_t* upper;
    };
    static const Case cases[] = {
        {u"paper 1-2", u"PAPER 1-2"}, {u"àéîõüÿ", u"ÀÉÎÕÜŸ"}, {u"āăłźž", u"ĀĂŁŹŽ"}, {u"αβγωάώ", u"ΑΒΓΩΆΏ"},
        {u"абвяёђ", u"АБВЯЁЂ"},       {u"ａｚ", u"ＡＺ"},     {u"ⅰⅻ", u"ⅠⅫ"},       {u"日本ｶﾅ", u"日本ｶﾅ"},
    };
    for (const Case& c : cases) {
        std::u16string s(c.lower);
        EXPECT_EQ(CharUpperW(s.data()), s.data());
        EXPECT_EQ(s, c.upper);
        EXPECT_EQ(CharLowerW(s.data()), s.data());
        EXPECT_EQ(s, c.lower);
    }
    // Unchanged by design: sharp s, final sigma upper-cases to sigma.
    std::u16string s = u"ßς";
    CharUpperW(s.data());
    EXPECT_EQ(s, u"ßΣ");

    // A single character in the low word of the pointer.
    EXPECT_EQ(ULONG_PTR(CharUpperW(reinterpret_cast<LPWSTR>(ULONG_PTR(u'q')))), ULONG_PTR(u'Q'));
    EXPECT_EQ(ULONG_PTR(CharLowerW(reinterpret_cast<LPWSTR>(ULONG_PTR(u'Ж')))), ULONG_PTR(u'ж'));

    // Counted buffers go past a terminator.
    WCHAR buf[] = {u'a', 0, u'b', u'c'};
    EXPECT_EQ(CharUpperBuffW(buf, 3), 3u);
    EXPECT_EQ(std::u16string(buf, 4), std::u16string(u"A\0Bc", 4));
}

// ANSI case mapping keeps double-byte characters whole: the trail byte 0x61
// of "ヂ" stays, the full-width letter becomes its full-width partner.
TEST_F(Strings, AnsiCaseMappingReadsDoubleByteCharacters) {
    char s[] = "a\x83\x61z\x82\x81";
    EXPECT_EQ(CharUpperA(s), s);
    EXPECT_STREQ(s, "A\x83\x61Z\x82\x60");
    EXPECT_EQ(CharLowerBuffA(s, 3), 3u);
    EXPECT_STREQ(s, "a\x83\x61Z\x82\x60");
    EXPECT_EQ(ULONG_PTR(CharUpperA(reinterpret_cast<LPSTR>(ULONG_PTR('x')))), ULONG_PTR('X'));
}

TEST_F(Strings, CharacterClasses) {
    for (WCHAR c : {u'a', u'Z', u'é', u'ß', u'Ж', u'日', u'ア', u'ｱ', u'ａ'})
        EXPECT_TRUE(IsCharAlphaW(c)) << int(c);
    for (WCHAR c : {u'1', u' ', u'-', u'、', u'＝'})
        EXPECT_FALSE(IsCharAlphaW(c)) << int(c);
    EXPECT_TRUE(IsCharAlphaNumericW(u'7'));
    EXPECT_TRUE(IsCharAlphaNumericW(u'７'));
    EXPECT_FALSE(IsCharAlphaNumericW(u'_'));
    EXPECT_TRUE(IsCharUpperW(u'Ä'));
    EXPECT_FALSE(IsCharUpperW(u'ä'));
    EXPECT_TRUE(IsCharLowerW(u'ä'));
    EXPECT_FALSE(IsCharLowerW(u'日'));
}

} // namespace
