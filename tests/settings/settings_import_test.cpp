// Setting sets exported into a file of the simulated machine, imported into
// a fresh context and copied between contexts by selection group; files
// made by hand (or damaged) imported as a table of cases.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>

#include "settings/drv_devmode.h"
#include "settings/setting_blocks.h"
#include "settings/support/printer_fixture.h"
#include "support/machine_file.h"
#include "settings/ui_context.h"
#include "settings/ui_context_lifecycle.h"
#include "settings/ui_context_params.h"
#include "settings/ui_settings_text.h"
#include "support/field_text.h"

namespace {

// Each test starts with one context built from the printer's stored devmode, fills it through
// SetParameter or by writing straight into its blocks, and moves the set through a file or a
// direct copy. Results are read back with GetParameter and FieldText. Where the whole set must
// survive, a second export is compared with the first byte for byte, which also covers values that
// no single check names. A second context is built from the same devmode, so a value that differs
// from that start must have travelled.
constexpr char16_t kPrinter[] = u"QR-586 Settings Import";
constexpr char16_t kFile[] = u"C:\\WINDOWS\\TEMP\\a.vsf";
constexpr char16_t kSecondFile[] = u"C:\\WINDOWS\\TEMP\\b.vsf";

using machine::ReadMachineFile;
using machine::WriteMachineFile;

using fields::FieldText;

// The lines of a section of a file, up to the next section.
std::string SectionBody(const std::string& file, const std::string& name) {
    // The closing bracket and line end belong to the search, so "Watermark" does not stop at
    // "[Watermark String]".
    size_t at = file.find("[" + name + "]\r\n");
    if (at == std::string::npos) return "<missing>";
    // Skips the two brackets and the CR LF: 4 characters more than the name.
    at += name.size() + 4;
    // Starts at the header's own CR LF, so an empty section followed directly by another header is
    // seen as ending there and gives "". Otherwise the + 2 below keeps the CR LF of the last line
    // in the result.
    size_t end = file.find("\r\n[", at - 2);
    return file.substr(at, end == std::string::npos ? std::string::npos : end + 2 - at);
}

// Owns up to two contexts over the printer and library handles of the base fixture. SetUp makes
// the first one; a test that needs a second puts it into other, and TearDown releases both.
class SettingsImportTest : public settingstest::OpenPrinterTest {
  protected:
    SettingsImportTest() : OpenPrinterTest(kPrinter) {}
    void SetUp() override {
        OpenPrinterTest::SetUp();
        // The result is not checked, because the call also fails when the directory is already
        // there.
        CreateDirectoryW(u"C:\\WINDOWS\\TEMP", nullptr);
        // Must come before NewContext, which copies dm into every context it makes.
        ASSERT_EQ(LoadStoredDevmode(printer, &dm, kPrinter, lib), 1);
        context = NewContext();
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override {
        // The contexts were created with lib and printer of the base fixture, so they go before
        // its TearDown. In a test without a second context, other is still null here.
        DestroyUiContext(&other);
        DestroyUiContext(&context);
        OpenPrinterTest::TearDown();
    }
    UI_CONTEXT* NewContext() {
        // CreateUiContext gets a pointer to this local copy, so dm stays as loaded and later
        // contexts start from the same values.
        alignas(8) DRV_DEVMODE copy = dm;
        UI_CONTEXT* created = nullptr;
        // EXPECT rather than ASSERT, since a fatal check can only be used in a function returning
        // void. On failure the caller gets whatever created holds, which is why SetUp tests for
        // null.
        EXPECT_EQ(CreateUiContext(lib, &created, &copy, nullptr, printer), 1);
        return created;
    }
    static SHORT Get(UI_CONTEXT* from, WORD paramId, int mode = kParamCurrent) {
        // Starts at 0 so that a failed read, which is recorded but does not stop the test, still
        // returns a defined value.
        SHORT value = 0;
        LONG size = sizeof value;
        EXPECT_EQ(GetParameter(paramId, &value, &size, kWidthI16, nullptr, nullptr, nullptr, from, mode), 0);
        return value;
    }
    static void Set(UI_CONTEXT* into, WORD paramId, SHORT value) {
        // A fatal failure here leaves only this helper; the calling test runs on with the value
        // unset.
        ASSERT_EQ(SetParameter(paramId, &value, sizeof value, kWidthI16, into, kParamCurrent), 0);
    }
    // Writes entry n and sets the count to n + 1, so entries have to be added in the order 0, 1,
    // and so on. Adding entry 0 after entry 1 would cut the list back to one.
    static void AddWatermark(UI_CONTEXT* into, int n, const char16_t* text, DWORD size) {
        WATERMARK_BLOCK* marks = into->pBlockSet->waterMark;
        // Clears style, colours and centre as well, so the fields not set below export as zeros
        // and not as leftovers.
        std::memset(&marks->list[n], 0, sizeof marks->list[n]);
        // Copies the terminator too, in bytes of two per character: "COPY" takes (4 + 1) * 2 = 10.
        // The text has to fit its field, as nothing here checks the length.
        std::memcpy(marks->list[n].text, text, (std::char_traits<char16_t>::length(text) + 1) * 2);
        std::memcpy(marks->list[n].font, u"Arial", sizeof u"Arial");
        marks->list[n].size = size;
        marks->list[n].angle = 450;
        marks->WMarkListNum = static_cast<WORD>(n + 1);
    }

    // Template for every context of a test; filled once in SetUp and not changed afterwards.
    alignas(8) DRV_DEVMODE dm{};
    UI_CONTEXT* context = nullptr;
    UI_CONTEXT* other = nullptr;
};

TEST_F(SettingsImportTest, ASetSurvivesExportAndImportIntoAFreshContext) {
    Set(context, 1, 5);  // Copies
    Set(context, 2, 2);  // lpOrientation
    Set(context, 37, 1); // Watermark_Use
    Set(context, 51, 1); // CoverSheet (fax transmission: selection group 0)
    context->bWatermarkCurrent = 1;
    std::memcpy(context->szSenderID, u"03-1234", sizeof u"03-1234");
    AddWatermark(context, 0, u"社外秘", 72);
    AddWatermark(context, 1, u"COPY", 48);
    FORM_BLOCK* form = context->pBlockSet->form;
    form->FormListNum = 3;
    // The comma joins the copy and the digit into one loop body. Character 10 of "D:\Forms\F0.vfo"
    // is the 0, so adding i gives F0, F1 and F2.
    for (int i = 0; i < 3; ++i)
        std::memcpy(form->formList[i], u"D:\\Forms\\F0.vfo", sizeof u"D:\\Forms\\F0.vfo"),
            form->formList[i][10] += i;
    // No check below names this field; only the comparison of the two exported files covers it.
    std::memcpy(form->PrintFileName, u"D:\\Forms\\F2.vfo", sizeof u"D:\\Forms\\F2.vfo");
    FAXCOVER_BLOCK* cover = context->pBlockSet->faxCover;
    // Matches the three lines of the text, the second of which is empty. The blank line has to
    // come back too, or the text would shrink to two lines.
    cover->LineNum = 3;
    std::memcpy(cover->Text, u"一行目\r\n\r\nthird", sizeof u"一行目\r\n\r\nthird");
    std::memcpy(cover->SenderName, u"山田", sizeof u"山田");
    cover->Zoom = 80;

    ASSERT_EQ(ExportSettingsFile(context, kFile), 1);
    std::string file = ReadMachineFile(kFile);
    // Two watermarks: the count and the keys "0" and "1" in each of the
    // nine watermark sections.
    EXPECT_EQ(SectionBody(file, "Watermark"), "WMarkListNum=2\r\n");
    // Each section is a column of the same table, so all of them must hold exactly the rows 0 and
    // 1.
    for (const char* section : {"Watermark String", "Watermark Font", "Watermark Size", "Watermark Angle",
                                "Watermark Style", "Watermark SelectColor", "Watermark Color(Thickness)",
                                "Watermark Center(X)", "Watermark Center(Y)"}) {
        std::string body = SectionBody(file, section);
        // rfind with position 0 is a test for the start of the string: key 0 has to be the first
        // line.
        EXPECT_EQ(body.rfind("0=", 0), 0u) << section;
        EXPECT_NE(body.find("\r\n1="), std::string::npos) << section;
        EXPECT_EQ(body.find("\r\n2="), std::string::npos) << section;
    }
    EXPECT_EQ(SectionBody(file, "Watermark Size"), "0=72\r\n1=48\r\n");

    // Made from the untouched dm, so it holds none of the changes made to context above.
    other = NewContext();
    ASSERT_EQ(ImportSettingsFile(other, kFile), 1);
    EXPECT_EQ(Get(other, 1), 5);
    EXPECT_EQ(Get(other, 2), 2);
    EXPECT_EQ(Get(other, 37), 1);
    EXPECT_EQ(Get(other, 51), 1);
    EXPECT_EQ(other->bWatermarkCurrent, 1);
    EXPECT_EQ(FieldText(other->szSenderID, 21), u"03-1234");
    EXPECT_EQ(other->pBlockSet->waterMark->WMarkListNum, 2);
    EXPECT_EQ(FieldText(other->pBlockSet->waterMark->list[0].text, 33), u"社外秘");
    EXPECT_EQ(other->pBlockSet->waterMark->list[1].angle, 450);
    EXPECT_EQ(other->pBlockSet->form->FormListNum, 3);
    EXPECT_EQ(FieldText(other->pBlockSet->form->formList[2], 260), u"D:\\Forms\\F2.vfo");
    EXPECT_EQ(FieldText(other->pBlockSet->faxCover->Text, 641), u"一行目\r\n\r\nthird");
    EXPECT_EQ(FieldText(other->pBlockSet->faxCover->SenderName, 41), u"山田");
    EXPECT_EQ(other->pBlockSet->faxCover->Zoom, 80u);

    // The imported context exports the same file, byte for byte.
    ASSERT_EQ(ExportSettingsFile(other, kSecondFile), 1);
    EXPECT_EQ(ReadMachineFile(kSecondFile), file);
}

TEST_F(SettingsImportTest, HandMadeAndDamagedFiles) {
    const std::string title = "[QR_SETTING LIBRARY UIPARAM]\r\n";
    // Read before the table runs; the checks of repaired values compare with these defaults
    // instead of fixed numbers.
    const SHORT copiesDefault = Get(context, 1, kParamDefault);
    const SHORT orientationDefault = Get(context, 2, kParamDefault);
    struct Case {
        const char* what;
        std::string file;
        std::function<void(UI_CONTEXT*)> check;
    };
    const Case cases[] = {
        {"overlay names without their count", "[Overlay File]\r\n0=A\r\n1=B\r\n2=C\r\n4=E\r\n",
         [](UI_CONTEXT* c) {
             // Without FormListNum the count follows the names: 0, 1 and 2 are there, 3 is
             // missing, so the count is 3 and the name under 4 is not taken.
             EXPECT_EQ(c->pBlockSet->form->FormListNum, 3);
             EXPECT_EQ(FieldText(c->pBlockSet->form->formList[2], 260), u"C");
             EXPECT_EQ(FieldText(c->pBlockSet->form->formList[4], 260), u"");
         }},
        {"a count above the names", "[Overlay File]\r\nFormListNum=5\r\n0=A\r\n1=B\r\n",
         [](UI_CONTEXT* c) {
             // A count within the list's size is kept even though only two names follow; the
             // entries without a line are left empty.
             EXPECT_EQ(c->pBlockSet->form->FormListNum, 5);
             EXPECT_EQ(FieldText(c->pBlockSet->form->formList[1], 260), u"B");
             EXPECT_EQ(FieldText(c->pBlockSet->form->formList[2], 260), u"");
         }},
        {"blanks around the =", title + "Copies = 4\r\n", [](UI_CONTEXT* c) { EXPECT_EQ(Get(c, 1), 4); }},
        {"blanks around a number", title + "Copies= 4 \r\n", [](UI_CONTEXT* c) { EXPECT_EQ(Get(c, 1), 4); }},
        {"a number that does not parse", title + "Copies=4x\r\n",
         [](UI_CONTEXT* c) { EXPECT_EQ(Get(c, 1), 3); }},
        {"an empty number is 0, then repaired", title + "Copies=\r\n",
         [&](UI_CONTEXT* c) { EXPECT_EQ(Get(c, 1), copiesDefault); }},
        {"no value of the list", title + "Copies=2\r\nlpOrientation=77\r\n",
         [&](UI_CONTEXT* c) {
             // Only the value outside its list is repaired; the valid one next to it stays as the
             // file gave it.
             EXPECT_EQ(Get(c, 1), 2);
             EXPECT_EQ(Get(c, 2), orientationDefault);
         }},
        {"an overlay index beyond its range", title + "bOverlayIndex=250\r\n",
         [](UI_CONTEXT* c) { EXPECT_EQ(c->bOverlayIndex, 0); }},
        {"a watermark text longer than its field",
         "[Watermark String]\r\n0=" + std::string(40, 'W') + "\r\n1=short\r\n",
         [](UI_CONTEXT* c) {
             // The field has 33 characters including the terminator, so 32 of the 40 letters are
             // kept.
             EXPECT_EQ(FieldText(c->pBlockSet->waterMark->list[0].text, 33), std::u16string(32, u'W'));
             EXPECT_EQ(FieldText(c->pBlockSet->waterMark->list[1].text, 33), u"");
         }},
        {"more overlay names than the list holds",
         [] {
             // Asks for 500 entries and supplies the 121 names N0 to N120, so both the count and
             // the names go past the end of the list.
             std::string f = "[Overlay File]\r\nFormListNum=500\r\n";
             for (int i = 0; i <= 120; ++i)
                 f += std::to_string(i) + "=N" + std::to_string(i) + "\r\n";
             return f;
         }(),
         [](UI_CONTEXT* c) {
             // The count is held to 100 and the last entry filled is 99; the names from N100 on
             // are dropped.
             EXPECT_EQ(c->pBlockSet->form->FormListNum, 100);
             EXPECT_EQ(FieldText(c->pBlockSet->form->formList[99], 260), u"N99");
         }},
        {"a negative watermark count", "[Watermark]\r\nWMarkListNum=-3\r\n[Watermark String]\r\n0=A\r\n",
         [](UI_CONTEXT* c) {
             // A negative count must come out as 0 and not as a large unsigned number. The name
             // under 0 is then not read, and the text an earlier case put into this entry of the
             // same context must be gone.
             EXPECT_EQ(c->pBlockSet->waterMark->WMarkListNum, 0);
             EXPECT_EQ(FieldText(c->pBlockSet->waterMark->list[0].text, 33), u"");
         }},
        {"inserted-sheet lists while they are switched off",
         "[ISListData 1]\r\nISListNum=2\r\nPage0=1-3\r\n" + title + "InterSheetListData_nCurrent=4\r\n",
         [](UI_CONTEXT* c) {
             EXPECT_EQ(c->pBlockSet->interSheet, nullptr);
             EXPECT_EQ(c->InterSheetListData_nCurrent, 1); // repaired, not imported
         }},
        {"a file that is not there", "",
         [](UI_CONTEXT* c) { EXPECT_EQ(c->pBlockSet->form->FormListNum, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one context, so known values are put in first. They show what an import
        // does with a bad line: "Copies=4x" leaves this 3 in place, while "Copies=" ends at the
        // default.
        Set(context, 1, 3);
        // With 99 here and 4 in the file, the expected 1 can come from neither of them, only from
        // the repair.
        context->InterSheetListData_nCurrent = 99;
        // Shows that the list is reset even when the import returns 0: for the file that is not
        // there the count must be 0, not this 7.
        context->pBlockSet->form->FormListNum = 7;
        // Otherwise the case without a file would import the one written by the case before it.
        DeleteFileW(kFile);
        if (!c.file.empty()) {
            ASSERT_TRUE(WriteMachineFile(kFile, c.file));
        }
        // An empty string in the table stands for no file at all, and that is the one case where
        // the import has to fail. Damaged content still counts as imported.
        EXPECT_EQ(ImportSettingsFile(context, kFile), c.file.empty() ? 0 : 1);
        c.check(context);
    }
}

// A set saved back by other tools (line feeds alone, blanks around the "=",
// a UTF-8 byte-order mark) reads as the set it was; a file cut short or
// holding values that cannot be read says which keys it could not read.
TEST_F(SettingsImportTest, FilesOfOtherToolsReadWholeAndDamageIsNamed) {
    Set(context, 1, 5); // Copies
    Set(context, 2, 2); // lpOrientation
    std::memcpy(context->szSenderID, u"0312", sizeof u"0312");
    AddWatermark(context, 0, u"COPY", 48);
    FAXCOVER_BLOCK* cover = context->pBlockSet->faxCover;
    std::memcpy(cover->Text, u"one\r\n花子", sizeof u"one\r\n花子");
    std::memcpy(cover->SenderName, u"山田 Taro", sizeof u"山田 Taro");
    ASSERT_EQ(ExportSettingsFile(context, kFile), 1);
    const std::string whole = ReadMachineFile(kFile);
    // This offset also serves as a cutting point: "Copies=5\r\n" is 10 characters, so the first
    // copies + 10 bytes end right after that line and lpOrientation is the next key lost.
    const size_t copies = whole.find("Copies=5\r\n");
    ASSERT_NE(copies, std::string::npos);

    // Builds a copy of whole with every occurrence replaced. The search goes on behind the match
    // in whole, so text that was put in is not searched again.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string out;
        for (size_t at = 0;;) {
            size_t next = whole.find(from, at);
            out += whole.substr(at, next == std::string::npos ? std::string::npos : next - at);
            if (next == std::string::npos) return out;
            out += to;
            at = next + from.size();
        }
    };
    std::string spaced;
    // Relies on every line ending with CR LF. If find returned npos, end + 2 would wrap round to 1
    // and the loop would start over without end.
    for (size_t at = 0; at < whole.size();) {
        size_t end = whole.find("\r\n", at);
        std::string line = whole.substr(at, end - at);
        // Headers are copied unchanged. Other lines are split at the first "=", so one inside a
        // value stays in the value.
        size_t equals = line[0] == '[' ? std::string::npos : line.find('=');
        spaced +=
            (equals == std::string::npos ? line : line.substr(0, equals) + " = " + line.substr(equals + 1)) +
            "\r\n";
        at = end + 2;
    }
    // The same file saved as UTF-8 by an editor: not text of the code page,
    // which would read "山田 Taro" as "螻ｱ逕ｰ Taro".
    const auto utf8 = [](const std::string& ansi) {
        // One UTF-16 unit per byte is room enough for the conversion; the resize then cuts to the
        // length really written.
        std::u16string wide(ansi.size(), u'\0');
        wide.resize(size_t(
            MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), wide.data(), int(wide.size()))));
        // A UTF-16 unit needs at most 3 bytes in UTF-8; a surrogate pair takes 4 bytes for its two
        // units.
        std::string out(wide.size() * 3, '\0');
        out.resize(size_t(WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(),
                                              int(out.size()), nullptr, nullptr)));
        return out;
    };
    // The check below makes sure that a strict conversion from the code page rejects these bytes;
    // otherwise the case without a byte-order mark would not tell the two encodings apart.
    const std::string editor = utf8(whole);
    ASSERT_EQ(
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, editor.data(), int(editor.size()), nullptr, 0), 0);
    const size_t taro = whole.find("Taro\r\n");
    ASSERT_NE(taro, std::string::npos);
    // Walks back from "Taro" to the start of its line and takes the key up to the "=", so the
    // expected report name follows the exported file and is not fixed here.
    const size_t keyStart = whole.rfind("\r\n", taro) + 2;
    const std::string senderKey = whole.substr(keyStart, whole.find('=', keyStart) - keyStart);
    // The nearest header before the name; + 3 passes the CR LF and the opening bracket.
    size_t sectionStart = whole.rfind("\r\n[", taro) + 3;
    const std::string senderSection =
        whole.substr(sectionStart, whole.find(']', sectionStart) - sectionStart);
    const std::u16string senderName(senderSection.begin(), senderSection.end());
    // A key outside the title section is reported as section, colon, key, while Copies and
    // lpOrientation appear by their key alone.
    const std::u16string sender = senderName + u":" + std::u16string(senderKey.begin(), senderKey.end());
    // The same file re-saved by a common profile writer: key names in lower
    // case, blanks around the "=".
    std::string lowered;
    for (size_t at = 0; at < whole.size();) {
        size_t end = whole.find("\r\n", at);
        std::string line = whole.substr(at, end - at);
        size_t equals = line[0] == '[' ? std::string::npos : line.find('=');
        if (equals != std::string::npos) {
            std::string key = line.substr(0, equals);
            // Only the key is lowered; the value may hold bytes of double-byte characters that
            // must not change. The cast is needed because tolower is undefined for negative char
            // values.
            for (char& k : key)
                k = char(std::tolower(static_cast<unsigned char>(k)));
            line = key + " = " + line.substr(equals + 1);
        }
        lowered += line + "\r\n";
        at = end + 2;
    }
    // What a value that is no text of its encoding reads as: its bytes
    // converted as the system converts them, the default character in place
    // of what is no text.
    const auto converted = [](UINT codePage, const std::string& bytes) {
        std::u16string wide(bytes.size(), u'\0');
        wide.resize(size_t(MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()), wide.data(),
                                               int(wide.size()))));
        return wide;
    };
    struct Case {
        const char* what;
        std::string file;
        std::u16string unread;   // the report's names
        bool same;               // the set reads as it was exported
        std::u16string senderAs; // else what the sender's name reads as, when it is named
    };
    // "Taro" is searched for again in editor, because the characters before it take more bytes in
    // UTF-8 and the offset from whole does not fit there.
    const Case cases[] = {
        {"as written", whole, u"", true, u""},
        {"UTF-8 without a byte-order mark", editor, u"", true, u""},
        {"a UTF-8 byte-order mark before UTF-8 text", "\xEF\xBB\xBF" + editor, u"", true, u""},
        {"a text that is no text of the code page in a file of neither encoding",
         std::string(whole).replace(taro, 4, "Ta\xFFro"), sender, false,
         u"山田 Ta" + converted(CP_ACP, "\xFF") + u"ro"},
        {"a text that is no UTF-8 behind the mark",
         "\xEF\xBB\xBF" + std::string(editor).replace(editor.find("Taro\r\n"), 4, "Ta\x80ro"), sender, false,
         u"山田 Ta" + converted(CP_UTF8, "\x80") + u"ro"},
        {"line feeds alone", replaced("\r\n", "\n"), u"", true, u""},
        {"blanks around the =", spaced, u"", true, u""},
        {"key names in lower case, blanks around the =", lowered, u"Copies, lpOrientation", true, u""},
        {"a number that does not parse", replaced("Copies=5", "Copies=abc"), u"Copies", false, u""},
        {"a number outside its list", replaced("Copies=5", "Copies=60000"), u"Copies", false, u""},
        {"cut inside the title section", whole.substr(0, copies + 10), u"lpOrientation", false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteMachineFile(kSecondFile, c.file));
        // A new context for each case, so a value left from the case before cannot pass for one
        // that was read.
        DestroyUiContext(&other);
        other = NewContext();
        SETTINGS_IMPORT_REPORT report{};
        // A value no import reports: if the report were left untouched, both the check for 0 and
        // the check for at least 1 would fail.
        report.unread = -1;
        SETTINGS_FILE* opened = OpenSettingsFile(other, kSecondFile);
        ASSERT_NE(opened, nullptr);
        ASSERT_EQ(ImportOpenedSettingsFile(other, opened, &report), 1);
        CloseSettingsFile(opened);
        if (c.unread.empty()) {
            EXPECT_EQ(report.unread, 0) << std::string(report.names, report.names + lstrlenW(report.names));
        } else {
            // A lower bound and a substring search, since a file cut short loses many more keys
            // than the one the table names.
            EXPECT_GE(report.unread, 1);
            const std::u16string names = report.names;
            EXPECT_NE(names.find(c.unread), std::u16string::npos) << std::string(names.begin(), names.end());
        }
        if (!c.senderAs.empty()) {
            EXPECT_TRUE(FieldText(other->pBlockSet->faxCover->SenderName, kFaxCoverFieldChars) == c.senderAs)
                << "read with the default character, not dropped";
        }
        // The export goes to the path the case was read from, so that file is deleted first and
        // the comparison sees only what the export wrote.
        if (c.same) {
            // Read right: the set exports the very file it came from.
            ASSERT_TRUE(DeleteFileW(kSecondFile));
            ASSERT_EQ(ExportSettingsFile(other, kSecondFile), 1);
            EXPECT_TRUE(ReadMachineFile(kSecondFile) == whole);
        }
    }
}

TEST_F(SettingsImportTest, ACopyCarriesOnlyItsSelectionGroup) {
    other = NewContext();
    Set(other, 37, 1); // Watermark_Use: selection group 1
    Set(other, 1, 9);  // Copies: selection group 2
    Set(other, 51, 1); // CoverSheet: selection group 0
    other->bWatermarkFixed = 1;
    other->bWatermarkCurrent = 1;
    std::memcpy(other->szSenderID, u"999", sizeof u"999");
    AddWatermark(other, 0, u"ONE", 30);
    AddWatermark(other, 1, u"TWO", 40);
    // The opposite of each value in other, so any parameter carried over by mistake shows up
    // below.
    Set(context, 37, 0);
    Set(context, 1, 2);
    Set(context, 51, 0);

    // The target comes first, the source second. This group brings the watermark list and the two
    // bWatermark bytes, but not Watermark_Use, which belongs to group 1.
    ASSERT_EQ(CopySettingsGroups(context, other, 4), 1);
    EXPECT_EQ(context->bWatermarkFixed, 1);
    EXPECT_EQ(context->bWatermarkCurrent, 1);
    EXPECT_EQ(context->pBlockSet->waterMark->WMarkListNum, 2);
    EXPECT_EQ(FieldText(context->pBlockSet->waterMark->list[1].text, 33), u"TWO");
    EXPECT_EQ(context->pBlockSet->waterMark->list[1].size, 40u);
    EXPECT_EQ(Get(context, 37), 0);
    EXPECT_EQ(Get(context, 1), 2);
    EXPECT_EQ(Get(context, 51), 0);
    EXPECT_EQ(FieldText(context->szSenderID, 21), u"");

    // Now Watermark_Use follows, while Copies stays 2 and not 9, and CoverSheet stays 0.
    ASSERT_EQ(CopySettingsGroups(context, other, 1), 1);
    EXPECT_EQ(Get(context, 37), 1);
    EXPECT_EQ(Get(context, 1), 2);
    EXPECT_EQ(Get(context, 51), 0);
}

TEST_F(SettingsImportTest, AnExportThatLosesValuesIsNotASuccess) {
    // Nothing to write: the inserted-sheet lists are switched off.
    EXPECT_EQ(ExportSettingsGroups(context, kFile, 5), 0);
    EXPECT_EQ(ReadMachineFile(kFile), "");
    // A write that fails in the middle of the export.
    w32test::FailNth(w32test::Fault::FileWrite, 10);
    // The writes before the tenth succeed, yet the export as a whole has to return 0.
    EXPECT_EQ(ExportSettingsFile(context, kFile), 0);
    // Removes what the broken export left, so the next one starts without a file. Its success
    // shows that the failure did not spoil the context.
    DeleteFileW(kFile);
    EXPECT_EQ(ExportSettingsFile(context, kFile), 1);
    // Refusals.
    EXPECT_EQ(ExportSettingsFile(context, nullptr), 0);
    // The three refusals each pass null in a different place: the file name, the context to import
    // into and the source of a copy.
    EXPECT_EQ(ImportSettingsGroups(nullptr, kFile, 0), 0);
    EXPECT_EQ(CopySettingsGroups(context, nullptr, 1), 0);
}

} // namespace
