// The settings text: a context exported into a file of the simulated machine
// and read back byte for byte; the reader's treatment of hand-made and
// malformed files; guarded (multi-line) texts.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <cstring>
#include <string>

#include "settings/drv_devmode.h"
#include "settings/setting_blocks.h"
#include "settings/support/printer_fixture.h"
#include "support/machine_file.h"
#include "settings/ui_context.h"
#include "settings/ui_context_params.h"
#include "settings/ui_settings_text.h"

namespace {

// These tests check the text format from both sides. Whole exports and single WriteSettingsValue
// or WriteMultiLineValue calls are compared with literal file bytes, and hand-made bytes are put
// on the simulated disk and read through OpenSettingsFile and the value readers. The fixture's
// Read joins the steps a lookup needs: write the bytes, open the file, find the key's levels, set
// the section number, read, close. The reader is given "error" as its default, which keeps a
// missing key apart from one that is present but empty.
constexpr char16_t kPrinter[] = u"QR-586 Settings Text";
constexpr char16_t kFile[] = u"C:\\WINDOWS\\TEMP\\set.vsf";
// Key ids are numbered apart from parameter ids: Copies is key 2 here but parameter 1 in
// SetCurrent.
constexpr WORD kCopiesKey = 2;
// A text of several lines, each written under its own number with a guard in front.
constexpr WORD kCommentKey = 246;
// A text of one line with a guard at both ends.
constexpr WORD kListNameKey = 256;

using machine::ReadMachineFile;
using machine::WriteMachineFile;

// Adds a clean settings file path and two helpers to a base fixture that supplies the open
// context.
class SettingsTextTest : public settingstest::OpenContextTest {
  protected:
    SettingsTextTest() : OpenContextTest(kPrinter) {}
    void SetUp() override {
        OpenContextTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before going on.
        if (HasFatalFailure()) return;
        CreateDirectoryW(u"C:\\WINDOWS\\TEMP", nullptr);
        // The tests share one path; a file left there would mix with what the next test writes.
        DeleteFileW(kFile);
    }
    // The value of a key of its own section in a file of `bytes`, or
    // "error" when the reader counts it as missing.
    std::u16string Read(const std::string& bytes, WORD keyId, const char16_t* keyName) {
        // Replaces the file, so a caller may pass bytes it has just read from the same path.
        EXPECT_TRUE(WriteMachineFile(kFile, bytes));
        SETTINGS_FILE* file = OpenSettingsFile(context, kFile);
        // Differs from "error", so a file that could not be opened is not taken for a missing key.
        if (file == nullptr) return u"<no file>";
        KEY_LEVELS levels{};
        EXPECT_EQ(FindKeyLevels(keyId, &levels, context), 1);
        // FindKeyLevels gives the row of the section; the number of the section within its kind is
        // filled in by the caller, here the first one of that row.
        levels.sectionNumber = context->pKeyEntries[levels.sectionRow].firstIndex;
        WCHAR value[kSettingsValueChars] = {};
        ReadSettingsValue(&levels, keyId, context->pKeyEntries[levels.sectionRow].sectionName, keyName,
                          u"error", value, kSettingsValueChars, file);
        CloseSettingsFile(file);
        return value;
    }
    void SetCurrent(WORD paramId, SHORT value) {
        ASSERT_EQ(SetParameter(paramId, &value, sizeof value, kWidthI16, context, kParamCurrent), 0);
    }
};

// The section names of a file, in order.
std::string Sections(const std::string& bytes) {
    // Looks for a bracket after a CR LF, so the header on the very first line is not listed. That
    // is why the expected list of the export starts behind the title section.
    std::string out;
    for (size_t at = 0; (at = bytes.find("\r\n[", at)) != std::string::npos; at += 3)
        out += bytes.substr(at + 3, bytes.find(']', at) - at - 3) + "\n";
    return out;
}

TEST_F(SettingsTextTest, AnExportIsTheWorkedExampleByteForByte) {
    SetCurrent(1, 2); // Copies
    FAXCOVER_BLOCK* cover = context->pBlockSet->faxCover;
    // Comes out as the line "999=2" in front of the numbered lines of the comment.
    cover->LineNum = 2;
    // The tab is there on purpose: the file must show a blank in its place, "1=* after five".
    std::memcpy(cover->Text, u"Call me\r\n\tafter five", sizeof u"Call me\r\n\tafter five");
    FORM_BLOCK* form = context->pBlockSet->form;
    // Cleared so that the export shows an empty value as "CreateFileName=", a key with nothing
    // behind it, and does not leave the line out.
    std::memset(form->CreateFileName, 0, sizeof form->CreateFileName);
    std::memcpy(form->PrintFileName, u"D:\\Forms\\Letter.vfo", sizeof u"D:\\Forms\\Letter.vfo");
    form->FormListNum = 1;
    std::memcpy(form->formList[0], u"D:\\Forms\\Letter.vfo", sizeof u"D:\\Forms\\Letter.vfo");
    WATERMARK_BLOCK* marks = context->pBlockSet->waterMark;
    marks->WMarkListNum = 1;
    // The fields not set afterwards have to be 0, because the expected text contains "0=0" for the
    // angle.
    std::memset(&marks->list[0], 0, sizeof marks->list[0]);
    std::memcpy(marks->list[0].text, u"SAMPLE", sizeof u"SAMPLE");
    std::memcpy(marks->list[0].font, u"Arial", sizeof u"Arial");
    marks->list[0].size = 72;

    ASSERT_EQ(ExportSettingsFile(context, kFile), 1);
    std::string file = ReadMachineFile(kFile);
    // rfind with position 0 ties the text to the start of the file, so nothing may come before the
    // title section.
    EXPECT_EQ(file.rfind("[QR_SETTING LIBRARY UIPARAM]\r\n"
                         "Copies=2\r\nlpOrientation=1\r\nlpMediaSize=9\r\nZoomCheck=0\r\nZoom=100\r\n",
                         0),
              0u)
        << file.substr(0, 200);
    // One unbroken piece, so it also proves that no other key or section stands between these.
    EXPECT_NE(file.find("[Faxcoversheet Comment]\r\n999=2\r\n0=*Call me\r\n1=* after five\r\n"
                        "[Overlays]\r\nCreateFileName=\r\nPrintFileName=D:\\Forms\\Letter.vfo\r\n"
                        "[Overlay File]\r\nFormListNum=1\r\n0=D:\\Forms\\Letter.vfo\r\n"
                        "[Watermark]\r\nWMarkListNum=1\r\n[Watermark String]\r\n0=SAMPLE\r\n"
                        "[Watermark Font]\r\n0=Arial\r\n[Watermark Size]\r\n0=72\r\n"
                        "[Watermark Angle]\r\n0=0\r\n"),
              std::string::npos)
        << file;
    EXPECT_EQ(Sections(file),
              "Faxcoversheet Subject\nFaxcoversheet Fixedform\nFaxcoversheet Pagenum\n"
              "Faxcoversheet Style\nFaxcoversheet A4PFix\nFaxcoversheet Filename\n"
              "Faxcoversheet Xposition\nFaxcoversheet Yposition\nFaxcoversheet Zoom\n"
              "Faxcover ReceiptCompany1\nFaxcover ReceiptCompany2\nFaxcover ReceiptName\n"
              "Faxcover ReceiptFaxnum\nFaxcover SenderCompany1\nFaxcover SenderCompany2\n"
              "Faxcover SenderName\nFaxcover SenderTelnum\nFaxcover SenderFaxnum\n"
              "Faxcover SenderEmail\nFaxcoversheet Comment\nOverlays\nOverlay File\nWatermark\n"
              "Watermark String\nWatermark Font\nWatermark Size\nWatermark Angle\n"
              "Watermark Style\nWatermark SelectColor\nWatermark Color(Thickness)\n"
              "Watermark Center(X)\nWatermark Center(Y)\n");
    // Every line ends with CR LF; no raw setting and no key without a setting.
    for (size_t at = 0; (at = file.find('\n', at)) != std::string::npos; ++at)
        ASSERT_EQ(file[at - 1], '\r') << at;
    EXPECT_EQ(file.find("pagenumStr"), std::string::npos);
    // The first "FileName=" must be the tail of "CreateFileName=", 6 characters in. A key called
    // just FileName in an earlier section would be found sooner and break this.
    EXPECT_EQ(file.find("FileName="), file.find("CreateFileName=") + 6);
    EXPECT_EQ(file.find("InterSheetListData"), std::string::npos); // switched off
    EXPECT_EQ(file.find("lpUDPaperType"), std::string::npos);      // switched off
}

TEST_F(SettingsTextTest, ValuesAreInTheAnsiCodePage) {
    WATERMARK_BLOCK* marks = context->pBlockSet->waterMark;
    marks->WMarkListNum = 1;
    std::memcpy(marks->list[0].text, u"社外秘", sizeof u"社外秘");
    ASSERT_EQ(ExportSettingsFile(context, kFile), 1);
    std::string file = ReadMachineFile(kFile);
    // Three characters at two bytes each in the code page, six bytes in all.
    EXPECT_NE(file.find("[Watermark String]\r\n0=\x8E\xD0\x8A\x4F\x94\xE9\r\n"), std::string::npos);
    EXPECT_EQ(Read(file, 296, u"0"), u"社外秘");
}

TEST_F(SettingsTextTest, HowTheReaderFindsAValue) {
    // Ends with its CR LF, so a case can append key lines directly; the case with text after the
    // header takes these 2 characters off first.
    const std::string head = "[QR_SETTING LIBRARY UIPARAM]\r\n";
    struct Case {
        const char* what;
        std::string file;
        // What Read returns. An empty string means the key was found without a value, "error" that
        // it was not found. A line that starts exactly with "Copies=" wins over other spellings
        // and keeps its blanks, so "Copies= 5" gives " 5". A line that matches only without regard
        // to case or blanks is trimmed, so "Copies = 5" gives "5".
        std::u16string value;
    } const cases[] = {
        {"plain", head + "lpOrientation=2\r\nCopies=5\r\n", u"5"},
        {"blanks before the key and the header", "  [QR_SETTING LIBRARY UIPARAM]\r\n   Copies=5\r\n", u"5"},
        {"blanks around the =", head + "Copies = 5\r\n", u"5"},
        {"a tab before the =", head + "Copies\t= 5\r\n", u"5"},
        {"blank after the =", head + "Copies= 5\r\n", u" 5"},
        {"nothing after the =", head + "Copies=\r\n", u""},
        {"the key alone", head + "Copies\r\n", u""},
        {"blank after the ]", "[QR_SETTING LIBRARY UIPARAM] \r\nCopies=5\r\n", u"5"},
        {"line feeds alone", "[QR_SETTING LIBRARY UIPARAM]\nCopies=5\n", u"5"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + head + "Copies=5\r\n", u"5"},
        {"UTF-8 text after the mark", "\xEF\xBB\xBF" + head + "Copies=caf\xC3\xA9\r\n", u"caf\u00E9"},
        {"text after a header", head.substr(0, head.size() - 2) + " x\r\nCopies=5\r\n", u"error"},
        {"key line without CR", head + "Copies=5\nZoom=100\r\n", u"5"},
        {"keys of the same length before it", head + "Copiez=4\r\ncopies=3\r\nCopies=5\r\n", u"5"},
        {"last line without line end", head + "Copies=5", u"error"},
        {"case differs", head + "copies=5\r\n", u"5"},
        {"a common writer's line", head + "copies = 5\r\n", u"5"},
        {"case, tabs and blanks around name and value", head + " \tCOPIES\t=\t5 \t\r\n", u"5"},
        {"the first line without case wins", head + "COPIES=3\r\ncopies=4\r\n", u"3"},
        {"the line as written wins over one before it", head + "COPIES=3\r\nCopies=5\r\n", u"5"},
        {"a comment line names no key", head + ";copies=5\r\n", u"error"},
        {"without case, only in its own section", "[Other]\r\ncopies=1\r\n" + head + "Zoom=1\r\n", u"error"},
        {"another section", "[Other]\r\nCopies=1\r\n" + head + "Copies=5\r\n", u"5"},
        {"the section ends at the next [", head + "[Other]\r\nCopies=1\r\n", u"error"},
        {"first section wins", head + "Zoom=1\r\n" + head + "Copies=6\r\n", u"error"},
        {"first key wins", head + "Copies=5\r\nCopies=6\r\n", u"5"},
        {"comment and empty lines", head + ";note\r\n\r\nCopies=5\r\n", u"5"},
        {"1023 characters", head + "Copies=" + std::string(1023, '7') + "\r\n", std::u16string(1023, u'7')},
        {"1024 characters", head + "Copies=" + std::string(1024, '7') + "\r\n", u"error"},
        {"an over-long key line", head + std::string(20000, 'C') + "=1\r\nCopies=5\r\n", u"5"},
        {"a value with '=' in it", head + "Copies=5=6\r\n", u"5=6"},
    };
    // Each case goes through a file of its own making, as Read overwrites the path every time.
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.file, kCopiesKey, u"Copies"), c.value) << c.what;
    // No file, an empty file: no SETTINGS_FILE.
    EXPECT_EQ(OpenSettingsFile(context, u"C:\\WINDOWS\\TEMP\\none.vsf"), nullptr);
    // A file of no bytes is treated like one that does not exist; the caller gets null in both
    // cases and has nothing to close.
    ASSERT_TRUE(WriteMachineFile(kFile, ""));
    EXPECT_EQ(OpenSettingsFile(context, kFile), nullptr);
}

TEST_F(SettingsTextTest, GuardedTextsAreWrittenAndReadLineByLine) {
    // Looked up once for the table at the end of this test; Read does its own lookup.
    KEY_LEVELS levels{};
    ASSERT_EQ(FindKeyLevels(kCommentKey, &levels, context), 1);
    // Writes the text into a file that does not exist yet and returns the bytes, so the comparison
    // sees this one section only. Reading back is left to Read.
    auto roundTrip = [&](WORD keyId, const char16_t* section, const char16_t* key, const char16_t* text) {
        DeleteFileW(kFile);
        EXPECT_TRUE(WriteMultiLineValue(keyId, section, key, text, kFile));
        std::string bytes = ReadMachineFile(kFile);
        return bytes;
    };
    // The worked example's comment: tabs become blanks, lines are numbered.
    std::string file = roundTrip(kCommentKey, u"Faxcoversheet Comment", u"0", u"Call me\r\n\tafter five");
    EXPECT_EQ(file, "[Faxcoversheet Comment]\r\n0=*Call me\r\n1=* after five\r\n");
    // The guard is taken off again, but the tab stays a blank: the conversion happens on writing
    // and is not undone.
    EXPECT_EQ(Read(file, kCommentKey, u"0"), u"Call me\r\n after five");
    // An empty comment is the single key "0" with "*", and reads back empty.
    file = roundTrip(kCommentKey, u"Faxcoversheet Comment", u"0", u"");
    EXPECT_EQ(file, "[Faxcoversheet Comment]\r\n0=*\r\n");
    // Empty, not "error": the lone guard is what tells an empty comment from a missing one.
    EXPECT_EQ(Read(file, kCommentKey, u"0"), u"");
    // A carriage return alone breaks the line too, so nothing after it is lost.
    file = roundTrip(kCommentKey, u"Faxcoversheet Comment", u"0", u"one\rtwo\nthree");
    EXPECT_EQ(file, "[Faxcoversheet Comment]\r\n0=*one\r\n1=*two\r\n2=*three\r\n");
    // The lines are joined with CR LF whatever broke them before, so this text grows from 13 to 15
    // characters.
    EXPECT_EQ(Read(file, kCommentKey, u"0"), u"one\r\ntwo\r\nthree");
    // Written over a longer comment, the old lines past the new ones go.
    EXPECT_TRUE(WriteMultiLineValue(kCommentKey, u"Faxcoversheet Comment", u"0", u"only", kFile));
    // The write above did not go through roundTrip, so the three lines of the previous comment
    // were still in the file; keys 1 and 2 have to be gone now.
    file = ReadMachineFile(kFile);
    EXPECT_EQ(file, "[Faxcoversheet Comment]\r\n0=*only\r\n");
    EXPECT_EQ(Read(file, kCommentKey, u"0"), u"only");
    // A name is guarded on both sides; a line break keeps only its last line.
    file = roundTrip(kListNameKey, u"ISListName", u"Name1", u"first\r\nsecond");
    // The guards keep blanks at either end visible, and with one key for the name there is no
    // place for a second line.
    EXPECT_EQ(file, "[ISListName]\r\nName1=*second*\r\n");
    EXPECT_EQ(Read(file, kListNameKey, u"Name1"), u"second");

    const std::string head = "[Faxcoversheet Comment]\r\n";
    struct Case {
        const char* what;
        std::string file;
        // The first character of a line is dropped whatever it is, so "0=xa" gives "a". In the
        // last case 600 characters, a line break and 100 more would need 702, which the buffer
        // cannot hold; that line is left out, and the short "z" after it still fits at 603.
        std::u16string value;
    } const cases[] = {
        {"no first line", head + "1=*b\r\n", u"error"},
        {"lines stop at the first gap", head + "0=*a\r\n1=*b\r\n3=*d\r\n", u"a\r\nb"},
        {"guards are taken off unseen", head + "0=xa\r\n1=yb\r\n", u"a\r\nb"},
        {"a line shorter than its guard", head + "0=*a\r\n1=\r\n2=*c\r\n", u"a\r\nc"},
        {"an over-long line ends the text", head + "0=*a\r\n1=*" + std::string(1100, 'x') + "\r\n2=*c\r\n",
         u"a"},
        {"a line that does not fit is passed over",
         head + "0=*" + std::string(600, 'x') + "\r\n1=*" + std::string(100, 'y') + "\r\n2=*z\r\n",
         std::u16string(600, u'x') + u"\r\nz"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(WriteMachineFile(kFile, c.file));
        SETTINGS_FILE* opened = OpenSettingsFile(context, kFile);
        ASSERT_NE(opened, nullptr);
        // Set by hand, since this loop calls the reader directly and not through Read.
        levels.sectionNumber = 1;
        // Room for 640 characters and the terminator, the limit the case with the 600-character
        // line depends on.
        WCHAR value[641] = {};
        ReadMultiLineValue(&levels, kCommentKey, u"Faxcoversheet Comment", u"0", u"error", value, 641,
                           opened);
        CloseSettingsFile(opened);
        EXPECT_EQ(std::u16string(value), c.value) << c.what;
    }
}

TEST_F(SettingsTextTest, APlainValueNeverAddsLinesToTheFile) {
    // The text tries to bring a header of its own. Only the part before the line break may reach
    // the file, or the value would open a second title section. The key id says how the text is
    // treated; section and key name are passed separately.
    ASSERT_TRUE(WriteSettingsValue(kCopiesKey, u"Watermark String", u"0",
                                   u"A\r\n[QR_SETTING LIBRARY UIPARAM]", kFile));
    EXPECT_EQ(ReadMachineFile(kFile), "[Watermark String]\r\n0=A\r\n");
    // The three kinds seen in this file: 0 for plain values, 2 for numbered lines with a guard in
    // front, 4 for a single line guarded at both ends.
    EXPECT_EQ(GetKeyTextType(kCopiesKey), 0);
    EXPECT_EQ(GetKeyTextType(kCommentKey), 2);
    EXPECT_EQ(GetKeyTextType(kListNameKey), 4);
    // The comment is the kind that carries its line count, the 999 line of a full export.
    EXPECT_EQ(IsLineCountedKey(kCommentKey), 1);
    EXPECT_EQ(IsTabToSpaceKey(kListNameKey), 0);
}

TEST_F(SettingsTextTest, AFailedWriteIsReported) {
    // Makes the very first write fail, so the function has to pass the failure on to its caller
    // and not return true for a value that did not reach the file.
    w32test::FailNth(w32test::Fault::FileWrite, 1);
    EXPECT_FALSE(WriteSettingsValue(kCopiesKey, u"QR_SETTING LIBRARY UIPARAM", u"Copies", u"2", kFile));
}

} // namespace
