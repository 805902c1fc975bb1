/*
 * Tests the text layer that formats printer command lines and hands them to a PDEV's write
 * callback. Formatter tests compare FormatStreamText, called through a variadic helper, and
 * FormatHundredths with exact expected texts. Stream tests install a capturing callback, so each
 * callback call becomes one entry of a shared vector that SetUp empties. The rest cover ANSI and
 * wide text conversion, base names, escape codes and debug lines.
 */
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/pdl/tgcmn/job_state.h"
#include "render/pdl/tgcmn/streamnt.h"
#include "tests/render/support/pdev_fixture.h"

namespace {

std::string Format(int* length, const char* format, ...) {
    char line[STREAM_LINE_SIZE];
    // The filler keeps a missing terminator from going unnoticed: the returned string ends at the
    // first zero byte, and the buffer starts without one.
    memset(line, 'Z', sizeof line);
    va_list args;
    va_start(args, format);
    *length = FormatStreamText(line, format, args);
    va_end(args);
    return line;
}

struct FormatCase {
    const char* format;
    DWORD a, b;
    const char* expected;
};

// %f reads a signed value in units of 1/256 and keeps at most three decimals, without trailing
// zeros: 0x180 is 384/256, so 1.5, and 0x101 is 1.00390625, so 1.004. %X pads to two digits.
constexpr FormatCase kFormatCases[] = {
    {"%X", 0, 0, "00"},
    {"%X", 5, 0, "05"},
    {"%X", 10, 0, "0A"},
    {"%X", 0x1F2E3, 0, "1F2E3"},
    {"%X", 0xFFFFFFFF, 0, "FFFFFFFF"},
    {"%x", 0xabc, 0, "ABC"},
    {"#%X", 0, 0, "#00"},
    {"#%X", 0xFFFFFF, 0, "#FFFFFF"},
    {"%f", 0, 0, "0"},
    {"%f", 0x100, 0, "1"},
    {"%f", 0x180, 0, "1.5"},
    {"%f", 0x1C0, 0, "1.75"},
    {"%f", 0x101, 0, "1.004"},
    {"%f", 0x40, 0, "0.25"},
    {"%f", 0xFF, 0, "0.996"},
    {"%f", static_cast<DWORD>(-0x80), 0, "-0.5"},
    {"%f", 2560, 0, "10"},
    {"%f", 0x80000000, 0, "-8388608"},
    {"%%%f", 0x180, 0, "%1.5"},
    {"%b", 7, 0, "true"},
    {"%b", 0, 0, "false"},
    {"%d", static_cast<DWORD>(-5), 0, "-5"},
    {"%l", 12, 0, "12"},
    {"%d", 0x80000000, 0, "-2147483648"},
    {"%u", 0xFFFFFFFF, 0, "4294967295"},
    {"%c", 0x141, 0, "A"},
    {"%%", 0, 0, "%"},
    {"%q%d", 3, 0, "q3"}, // no conversion: the letter, no argument taken
    {"end%", 0, 0, "end"},
    {"", 0, 0, ""},
    {"rct %d %d;\n", 1, static_cast<DWORD>(-2), "rct 1 -2;\n"},
    {"lnc %%%d %%%f;\n", 1, 2560, "lnc %1 %10;\n"},
};

TEST(Formatter, WritesEachConversionExactly) {
    for (const FormatCase& c : kFormatCases) {
        int length = -1;
        std::string text = Format(&length, c.format, c.a, c.b);
        EXPECT_EQ(text, c.expected) << c.format << " " << c.a;
        EXPECT_EQ(length, static_cast<int>(strlen(c.expected))) << c.format;
    }
}

TEST(Formatter, TextArgumentsAndTheLineBound) {
    int length = 0;
    EXPECT_EQ(Format(&length, "[%s]", "abc"), "[abc]");
    EXPECT_EQ(Format(&length, "%s", ""), "");
    EXPECT_EQ(length, 0);

    std::string longText(300, 'a');
    // The result also counts the exclamation mark that was cut off, so comparing it with the
    // buffer size reveals a cut.
    std::string cut = Format(&length, "%s!", longText.c_str());
    EXPECT_EQ(length, 301); // the whole length, though only 255 bytes are stored
    EXPECT_EQ(cut, std::string(255, 'a'));
}

TEST(Formatter, HundredthsForm) {
    struct Case {
        LONG value;
        const char* expected;
    };
    // The sign is written even when the whole part is zero: -5 gives 0 and 05, so %-0.05. LONG_MIN
    // has no positive counterpart in a LONG, so a plain negation would overflow; its text needs 13
    // characters and the terminator.
    constexpr Case kCases[] = {
        {0, "%0.00"},   {9, "%0.09"},     {10, "%0.10"},      {105, "%1.05"},
        {150, "%1.50"}, {1234, "%12.34"}, {21000, "%210.00"}, {-1, "%-0.01"},
        {-5, "%-0.05"}, {-250, "%-2.50"}, {-406, "%-4.06"},   {LONG_MIN, "%-21474836.48"},
    };
    for (const Case& c : kCases) {
        char text[HUNDREDTHS_TEXT_SIZE];
        EXPECT_STREQ(FormatHundredths(text, c.value), c.expected) << c.value;
    }
}

// Records what reaches the PDEV's write callback.
std::vector<std::string> written;
BOOL CaptureWrite16(PDEV*, const void* bytes, WORD count) {
    written.emplace_back(static_cast<const char*>(bytes), count);
    return TRUE;
}

class Stream : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        written.clear();
        test = std::make_unique<rendertest::TestPdev>();
        pdev = test->pdev;
        pdev->writeCallback = CaptureWrite16;
    }
    std::unique_ptr<rendertest::TestPdev> test;
    PDEV* pdev = nullptr;
};

TEST_F(Stream, FormattedLinesReachTheOutputWhole) {
    EXPECT_EQ(StreamPrintf(pdev, "rct %d %d %d %d;\n", 1, 2, 3, 4), 13);
    // An empty line makes no callback call, so only two entries are expected below; the raw write
    // returns 1 for success, not its byte count.
    EXPECT_EQ(StreamPrintf(pdev, ""), 0);
    EXPECT_EQ(StreamWriteRaw(pdev, "<!", 2), 1);
    EXPECT_EQ(written, (std::vector<std::string>{"rct 1 2 3 4;\n", "<!"}));
    EXPECT_EQ(w32test::DebugOutput(), "");
}

TEST_F(Stream, ALineOf256BytesIsReportedAndNotWritten) {
    // "rem " and 251 letters make 255 bytes, which leaves room for the terminator in 256; with one
    // more letter the line is dropped whole, not cut.
    std::string name(251, 'n');
    EXPECT_EQ(StreamPrintf(pdev, "rem %s", name.c_str()), 255); // 255 bytes still fit
    w32test::ClearDebugOutput();
    name += 'n';
    EXPECT_EQ(StreamPrintf(pdev, "rem %s", name.c_str()), 0);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].size(), 255u);
    std::string report = w32test::DebugOutput();
    // A reverse search from position 0 can match only at the start, so this checks the prefix and
    // leaves the rest open.
    EXPECT_EQ(report.rfind("Assertion failed: streamnt (", 0), 0u) << report;
    EXPECT_EQ(report.back(), '\n');
}

TEST(StreamText, WideToAnsiCutsAtTheSizeOnACharacterBoundary) {
    w32test::StartMachine();
    std::u16string title(300, u'x');
    char out[129];
    memset(out, 'Z', sizeof out);
    WideToAnsi(out, title.c_str(), sizeof out);
    EXPECT_EQ(std::string(out), std::string(128, 'x'));

    char jp[6];
    // The fifth byte could hold only half of the third character, so that character is dropped
    // whole and the zero follows the second.
    WideToAnsi(jp, u"日本語", sizeof jp); // six bytes in code page 932: two characters and a zero fit
    EXPECT_STREQ(jp, "\x93\xFA\x96\x7B");

    char whole[16];
    WideToAnsi(whole, u"abc", 0); // size from the text
    EXPECT_STREQ(whole, "abc");
}

TEST(StreamText, AnsiToWideCutsAtTheSize) {
    w32test::StartMachine();
    WCHAR out[3];
    AnsiToWide(out, "\x93\xFA\x96\x7B\x8C\xEA", 3);
    EXPECT_EQ(std::u16string(out), u"日本");
    WCHAR number[44];
    AnsiToWide(number, "0312345678", 44);
    EXPECT_EQ(std::u16string(number), u"0312345678");
    WCHAR small[2];
    AnsiToWide(small, "abc", 2);
    EXPECT_EQ(std::u16string(small), u"a");
}

TEST(StreamText, BaseNamesEscapesAndDebugLines) {
    w32test::StartMachine();
    EXPECT_STREQ(BaseFileName("pdl\\tgcmn\\streamnt"), "streamnt");
    EXPECT_STREQ(BaseFileName("streamnt"), "streamnt");
    EXPECT_STREQ(BaseFileName("dir\\"), "");
    // 4095 and 4099 lie just outside the accepted range, so both of its ends are pinned.
    for (int code : {4095, 4099, 0, -1})
        EXPECT_EQ(IsPathEscape(code), 0) << code;
    for (int code : {4096, 4097, 4098})
        EXPECT_EQ(IsPathEscape(code), 1) << code;

    w32test::ClearDebugOutput();
    // DebugFailed adds its own ending and line break, while DebugMessage writes the text as given.
    DebugFailed("pdl\\tgcmn\\tgcmnnt", 120, "_bValidatePDEV");
    DebugMessage("customnt\\tvddigfx\\tvddigfx", 7, "no surface\n");
    EXPECT_EQ(w32test::DebugOutput(), "tgcmnnt (120): _bValidatePDEV failed.\ntvddigfx (7): no surface\n");
}

} // namespace
