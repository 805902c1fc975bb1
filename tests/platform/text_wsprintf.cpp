// wsprintfW / wsprintfA format semantics, the output limit and the result.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

namespace {

class Format : public ::testing::Test {
  protected:
    void SetUp() override { w32test::StartMachine(); }
};

struct WideCase {
    const char* format; // for the failure message
    const char16_t* expected;
    std::function<int(LPWSTR)> call;
};

#define WIDE_CASE(expected, fmt, ...)                                                                        \
    WideCase {                                                                                               \
#fmt, expected, [](LPWSTR out) { return wsprintfW(out, fmt __VA_OPT__(, ) __VA_ARGS__); }            \
    }

TEST_F(Format, WideFormats) {
    const char sjis[] = "\x93\xFA\x96\x7B\x8C\xEA"; // 日本語 in code page 932
    static const char* ansi = sjis;
    const WideCase cases[] = {
        WIDE_CASE(u"42", u"%d", 42),
        WIDE_CASE(u"-1 -2147483648", u"%d %i", -1, INT_MIN),
        WIDE_CASE(u"4294967295", u"%u", 0xFFFFFFFFu),
        WIDE_CASE(u"ff FF 0xff 0XFF", u"%x %X %#x %#X", 255, 255, 255, 255),
        WIDE_CASE(u"   42|42   |00042|-0042", u"%5d|%-5d|%05d|%05d", 42, 42, 42, -42),
        WIDE_CASE(u"007|0|  -007", u"%.3d|%.0d|%6.3d", 7, 0, -7),
        WIDE_CASE(u"4464 1", u"%hd %hu", 70000, 65537),
        WIDE_CASE(u"-5 7 a", u"%ld %lu %lx", -5L, 7UL, 10UL),
        WIDE_CASE(u"-9000000000 123456789abc", u"%I64d %I64x", -9000000000LL, 0x123456789abcULL),
        WIDE_CASE(u"-7 fe", u"%I32d %Ix", -7, 254u),
        WIDE_CASE(u"00001234", u"%p", reinterpret_cast<void*>(0x1234)),
        WIDE_CASE(u"A日|b|c|d", u"%c%c|%C|%hc|%lc", u'A', u'日', 'b', 'c', u'd'),
        WIDE_CASE(u"[]", u"[%c]", 0), // a zero character writes nothing
        WIDE_CASE(u"日本語|日本語|日本語|日本語", u"%s|%S|%hs|%ls", u"日本語", ansi, ansi, u"日本語"),
        WIDE_CASE(u"日本|  abc|abc  |", u"%.2s|%5s|%-5s|", u"日本語", u"abc", u"abc"),
        WIDE_CASE(u"日", u"%.1S", ansi),
        WIDE_CASE(u"(null) (null)", u"%s %S", static_cast<LPCWSTR>(nullptr), static_cast<LPCSTR>(nullptr)),
        WIDE_CASE(u"100%", u"%d%%", 100),
        WIDE_CASE(u"f 3", u"%f %d", 3), // no floating point: "f" is written, no argument taken
        WIDE_CASE(u"y", u"%y"),
        WIDE_CASE(u"end", u"end%"),
    };
    for (const WideCase& c : cases) {
        WCHAR out[64];
        std::fill(std::begin(out), std::end(out), u'#');
        const int n = c.call(out);
        EXPECT_EQ(std::u16string(out), c.expected) << c.format;
        EXPECT_EQ(n, int(std::char_traits<char16_t>::length(c.expected))) << c.format;
    }
}

struct AnsiCase {
    const char* format;
    const char* expected;
    std::function<int(LPSTR)> call;
};

#define ANSI_CASE(expected, fmt, ...)                                                                        \
    AnsiCase {                                                                                               \
#fmt, expected, [](LPSTR out) { return wsprintfA(out, fmt __VA_OPT__(, ) __VA_ARGS__); }             \
    }

// In wsprintfA %s and %c are CHAR and %S, %C are WCHAR, written in code page
// 932; the precision counts bytes, and one that ends inside a double-byte
// character keeps its lead byte alone.
TEST_F(Format, AnsiFormats) {
    const AnsiCase cases[] = {
        ANSI_CASE("x=-3 y=0X1F", "x=%d y=%#X", -3, 31),
        ANSI_CASE("abc|\x93\xFA\x96\x7B|\x93\xFA", "%s|%S|%ls", "abc", u"日本", u"日"),
        ANSI_CASE("a\x93\xFA|b", "%c%C|%hc", 'a', u'日', 'b'),
        ANSI_CASE("\x93\xFA\x96|\x93\xFA\x96|\x93\xFA\x96\x7B", "%.3s|%.3S|%.4s", "\x93\xFA\x96\x7B", u"日本",
                  "\x93\xFA\x96\x7B"),
        ANSI_CASE("\x93|\x93|\x93  |a", "%.1s|%.1S|%-3.1s|%.1s", "\x93\xFA", u"日", "\x93\xFA", "ab"),
        ANSI_CASE("  \x93\xFA|?", "%4S|%C", u"日", u'\u00E9'),
    };
    for (const AnsiCase& c : cases) {
        char out[64];
        std::fill(std::begin(out), std::end(out), '#');
        const int n = c.call(out);
        EXPECT_STREQ(out, c.expected) << c.format;
        EXPECT_EQ(n, int(std::strlen(c.expected))) << c.format;
    }
}

// The output stops at 1023 characters and the terminator, whatever the
// arguments ask for; nothing is written past the 1024th character.
TEST_F(Format, OutputIsLimitedTo1024Characters) {
    const std::u16string longText(2000, u'x');
    WCHAR w[1100];
    std::fill(std::begin(w), std::end(w), u'#');
    EXPECT_EQ(wsprintfW(w, u"%s%s", longText.c_str(), u"tail"), 1023);
    EXPECT_EQ(w[1022], u'x');
    EXPECT_EQ(w[1023], 0);
    EXPECT_EQ(w[1024], u'#');

    EXPECT_EQ(wsprintfW(w, u"%2000d", 1), 1023);
    EXPECT_EQ(w[1023], 0);

    // In wsprintfA a double-byte character that does not fit whole is left out.
    const std::string filler(1022, 'a');
    char a[1100];
    std::fill(std::begin(a), std::end(a), '#');
    EXPECT_EQ(wsprintfA(a, "%s%S", filler.c_str(), u"日"), 1022);
    EXPECT_EQ(a[1022], 0);
    EXPECT_EQ(a[1024], '#');
}

int CallV(LPWSTR out, LPCWSTR fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int n = wvsprintfW(out, fmt, args);
    va_end(args);
    return n;
}

TEST_F(Format, VaListForm) {
    WCHAR out[32];
    EXPECT_EQ(CallV(out, u"%s (%d): %s", u"stream", 120, u"x"), 15);
    EXPECT_EQ(std::u16string(out), u"stream (120): x");
}

} // namespace
