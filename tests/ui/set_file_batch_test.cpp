// A set file's values gathered in memory and written in one piece give the
// file, byte for byte, that the profile writes give value by value, whatever
// the file held before: files as this driver writes them, files edited by
// hand, damaged ones, other line ends and encodings.
#include "ui/support/sheet_context.h"

#include "settings/profile_batch.h"
#include "settings/registry_access.h"
#include "settings/ui_context.h"
#include "support/fault_sweep.h"
#include "support/machine_file.h"
#include "ui/library/settings_library.h"

#include <w32/testing.h>

#include <memory>
#include <string>

namespace {

using namespace std::string_literals;

constexpr char16_t kBatched[] = u"C:\\batched.vsf";
constexpr char16_t kSingly[] = u"C:\\singly.vsf";

void Put(const std::u16string& path, const std::string* bytes) {
    DeleteFileW(path.c_str());
    if (bytes != nullptr) machine::PutMachineFile(path, *bytes);
}

std::string Utf16(const std::u16string& text, bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t c : text) {
        const char low = char(c & 0xFF), high = char(c >> 8);
        bytes += little ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

class SetFileInOnePiece : public uitest::SheetContextTest {
  protected:
    void SetUp() override {
        uitest::SheetContextTest::SetUp();
        entry_ = std::make_unique<LIBRARY_ENTRY>();
        lstrcpyW(entry_->manufacturer, u"TESSALY VARROW");
        lstrcpyW(entry_->product, u"TESSALY VARROW TVPDL Driver");
        lstrcpyW(entry_->system, u"Windows NT");
        lstrcpyW(entry_->model, u"QR-586");
        lstrcpyW(entry_->version, u"04.04");
        entry_->versionNumber = 1028;
    }

    // What WriteLibraryEntry writes into a working file; the settings (a few
    // hundred values) only where the start is worth their time, else one.
    bool WriteSections(const std::u16string& file, LPCWSTR name, LPCWSTR comment, bool settings) {
        WCHAR text[kLibraryCommentChars + 1];
        lstrcpynW(text, comment, kLibraryCommentChars + 1);
        return WriteStarredValue(u"QR_SETTING LIBRARY NAME", u"name", name, file.c_str()) &&
               WriteCommentSection(u"QR_SETTING LIBRARY COMMENT", text, file.c_str()) &&
               WriteDriverInfoSection(entry_.get(), file.c_str()) &&
               (settings ? WriteUiParamSection(context, file.c_str())
                         : ProfileWriteString(nullptr, u"QR_SETTING LIBRARY UIPARAM", u"Copies", u"2",
                                              file.c_str()));
    }

    // The same writes into two copies of a start, one in one piece: their
    // bytes must agree.
    void ExpectSameBytes(const std::string* start, LPCWSTR name, LPCWSTR comment, bool settings = false) {
        Put(kBatched, start);
        Put(kSingly, start);
        ASSERT_TRUE(WriteSections(kSingly, name, comment, settings));
        ASSERT_EQ(BeginProfileBatch(kBatched), 1);
        const bool written = WriteSections(kBatched, name, comment, settings);
        ASSERT_EQ(EndProfileBatch(1), 1);
        ASSERT_TRUE(written);
        const auto singly = sweep::ReadFileBytes(kSingly), batched = sweep::ReadFileBytes(kBatched);
        ASSERT_TRUE(singly.has_value());
        ASSERT_TRUE(batched.has_value());
        EXPECT_EQ(sweep::FirstDifference(*singly, *batched), "");
    }

    std::unique_ptr<LIBRARY_ENTRY> entry_;
};

TEST_F(SetFileInOnePiece, GivesTheBytesOfTheSingleWrites) {
    // A set as this driver writes it, for the starts that hold one.
    Put(kSingly, nullptr);
    ASSERT_TRUE(WriteSections(kSingly, u"Written", u"two\r\nlines", true));
    const std::string written = *sweep::ReadFileBytes(kSingly);
    std::string edited = written;
    edited.replace(edited.find("version=04.04"), 13, "  VERSION = " + std::string(2000, 'A') + "  ");
    const struct {
        const char* what;
        std::string bytes;
    } starts[] = {
        {"empty", ""},
        {"written by the driver", written},
        {"edited: blanks, another case, a long value", edited},
        {"comments, blank lines, duplicates, keys without '=', other line ends, a NUL, Japanese, no last "
         "line end",
         "; made by hand\r\n\r\n[QR_SETTING LIBRARY NAME]\r\nname\r\n\r\n\r\n"
         "[ qr_setting library comment ]\r\n0=*a*\r\n7=*stale*\r\ncommentX=8\r\n"
         "[QR_SETTING LIBRARY COMMENT]\r\n0=*second section*\r\n[QR_SETTING LIBRARY UIPARAM\r\n"
         "Copies=9\r\nCopies=8\r\n\r\n[QR_SETTING LIBRARY DRIVERINFO]\rmodel=old\nrest=a\0b\r\n"
         "[\x93\xfa\x96\x7b]\r\n\x83\x4c\x81\x5b=\x92\x6c\r\nx=1"s},
        {"UTF-16", Utf16(u"[QR_SETTING LIBRARY NAME]\r\nname=*名前*\r\n[その他]\r\nキー=値\r\n", true)},
        {"UTF-16 big-endian", Utf16(u"[QR_SETTING LIBRARY UIPARAM]\r\nCopies=2\r\n", false)},
        {"UTF-8", "\xEF\xBB\xBF[QR_SETTING LIBRARY NAME]\r\nname=*名前*\r\n[その他]\r\nキー=値\r\n"},
        {"UTF-8 with bytes that are no UTF-8, a character past U+FFFF, a sequence cut at the end",
         "\xEF\xBB\xBF[QR_SETTING LIBRARY "
         "UIPARAM]\r\nCopies=2\x80\xC3(\xFE\r\n\xF0\x9F\x98\x80=1\r\nx=\xE3\x81"},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.what);
        ExpectSameBytes(&start.bytes, u"名前", u"a\r\ncomment", &start == &starts[1] || &start == &starts[3]);
    }
    SCOPED_TRACE("no file yet");
    ExpectSameBytes(nullptr, u"Name", u"", true);
    // Texts the file cannot hold as they are: a line end inside a value, a
    // character the code page lacks, the tab a comment loses.
    ExpectSameBytes(&written, u"two\rlines", u"é and ü\tand\r\n\r\nmore");
    ExpectSameBytes(&written, u"two\r\nlines\r", u"");
    ExpectSameBytes(&starts[4].bytes, u"two\nlines é", u"é");
    ExpectSameBytes(&starts[6].bytes, u"\U0001F600 \xD800 é", u"\xDC00 ü", true);
}

TEST_F(SetFileInOnePiece, AFailedWriteLeavesTheFileAsItWas) {
    const std::string start = "[QR_SETTING LIBRARY NAME]\r\nname=*Old*\r\n";
    Put(kBatched, &start);
    const sweep::MachineState before = sweep::TakeState({{kBatched}, {}, {}});
    ASSERT_EQ(BeginProfileBatch(kBatched), 1);
    EXPECT_EQ(BeginProfileBatch(kSingly), 0) << "one batch at a time";
    ASSERT_TRUE(WriteSections(kBatched, u"New", u"new", false));
    {
        sweep::FailingNth failing(w32test::Fault::FileWrite, 1);
        EXPECT_EQ(EndProfileBatch(1), 0);
    }
    EXPECT_EQ(sweep::Changes(before, sweep::TakeState({{kBatched}, {}, {}})), "");
    // Dropped changes leave it too; a batch of no change writes nothing.
    ASSERT_EQ(BeginProfileBatch(kBatched), 1);
    ASSERT_TRUE(WriteSections(kBatched, u"New", u"new", false));
    EXPECT_EQ(EndProfileBatch(0), 1);
    ASSERT_EQ(BeginProfileBatch(kBatched), 1);
    ASSERT_TRUE(WriteStarredValue(u"QR_SETTING LIBRARY NAME", u"name", u"Old", kBatched));
    {
        sweep::FailingNth failing(w32test::Fault::FileWrite, 1);
        EXPECT_EQ(EndProfileBatch(1), 1);
    }
    EXPECT_EQ(sweep::Changes(before, sweep::TakeState({{kBatched}, {}, {}})), "");
    EXPECT_EQ(EndProfileBatch(1), 0) << "no batch is open";
}

} // namespace
