// The cover-sheet renderer and its image, drawn on a printer DC of the
// stand-in; the image files are the user's, damaged ones included.
#include "ui/support/ui_fixture.h"

#include "settings/driver_services.h"
#include "settings/setting_blocks.h"
#include "tools/jobreader/jobreader.h"
#include "ui/fax/cover_sheet.h"
#include "support/machine_file.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using uitest::kPrinter;

template <typename T> void PutAt(std::string& bytes, size_t offset, T value) {
    std::memcpy(&bytes[offset], &value, sizeof value);
}

// A bitmap file of w × h pixels with the given bits per pixel: file header,
// info header of 40 (or 12) bytes, a full colour table for 8 bits or less,
// the pixel rows.
std::string Bitmap(LONG w, LONG h, WORD bits, DWORD headerSize = 40) {
    const DWORD colors = bits <= 8 ? 1u << bits : 0;
    const DWORD table = colors * (headerSize == 40 ? 4 : 3);
    const DWORD row = (DWORD(w) * bits + 31) / 32 * 4;
    const DWORD offset = 14 + headerSize + table;
    std::string b(offset + row * DWORD(h < 0 ? -h : h), '\0');
    PutAt<WORD>(b, 0, 19778);
    PutAt<DWORD>(b, 2, DWORD(b.size()));
    PutAt<DWORD>(b, 10, offset);
    PutAt<DWORD>(b, 14, headerSize);
    if (headerSize == 40) {
        PutAt<LONG>(b, 18, w);
        PutAt<LONG>(b, 22, h);
        PutAt<WORD>(b, 26, 1);
        PutAt<WORD>(b, 28, bits);
    } else {
        PutAt<WORD>(b, 18, WORD(w));
        PutAt<WORD>(b, 20, WORD(h));
        PutAt<WORD>(b, 22, 1);
        PutAt<WORD>(b, 24, bits);
    }
    for (DWORD i = 0; i < table; ++i)
        b[14 + headerSize + i] = char(i * 7);
    for (size_t i = offset; i < b.size(); ++i)
        b[i] = char(i % 251);
    return b;
}

// A file of an info form (40, 52, 56, 108 or 124 bytes) with the given
// compression: the masks and colour table that follow the header, then the
// pixel bytes (whose count is the header's image size).
std::string Encoded(LONG w, LONG h, WORD bits, DWORD compression, DWORD headerSize, const std::string& table,
                    const std::string& pixels) {
    const DWORD offset = 14 + headerSize + DWORD(table.size());
    std::string b(offset, '\0');
    PutAt<WORD>(b, 0, 19778);
    PutAt<DWORD>(b, 10, offset);
    PutAt<DWORD>(b, 14, headerSize);
    PutAt<LONG>(b, 18, w);
    PutAt<LONG>(b, 22, h);
    PutAt<WORD>(b, 26, 1);
    PutAt<WORD>(b, 28, bits);
    PutAt<DWORD>(b, 30, compression);
    PutAt<DWORD>(b, 34, DWORD(pixels.size()));
    b.replace(14 + headerSize, table.size(), table);
    b += pixels;
    PutAt<DWORD>(b, 2, DWORD(b.size()));
    return b;
}

std::string Dwords(std::initializer_list<DWORD> values) {
    std::string out;
    for (DWORD v : values)
        out.append(reinterpret_cast<const char*>(&v), 4);
    return out;
}

// 16-bit 5-6-5 masked colours (masks after a 40-byte header, inside a
// larger one), and 8-bit and 4-bit runs of a 4 x 2 image.
std::string Masked565(DWORD headerSize) {
    std::string file =
        Encoded(4, 2, 16, BI_BITFIELDS, headerSize,
                headerSize == 40 ? Dwords({0xF800, 0x07E0, 0x001F}) : std::string(), std::string(16, '\x5A'));
    if (headerSize > 40) {
        PutAt<DWORD>(file, 14 + 40, 0xF800);
        PutAt<DWORD>(file, 14 + 44, 0x07E0);
        PutAt<DWORD>(file, 14 + 48, 0x001F);
    }
    return file;
}
const std::string kRuns8 = std::string("\x04\x01\x00\x00\x04\x02\x00\x01", 8);
const std::string kRuns4 = std::string("\x04\x12\x00\x00\x04\x21\x00\x01", 8);
std::string Runs(WORD bits, const std::string& runs = std::string()) {
    const std::string colours(size_t(4) << bits, '\x40');
    return Encoded(4, 2, bits, bits == 8 ? BI_RLE8 : BI_RLE4, 40, colours,
                   runs.empty() ? (bits == 8 ? kRuns8 : kRuns4) : runs);
}

const BYTE* Bytes(const std::string& s) {
    return reinterpret_cast<const BYTE*>(s.data());
}

std::u16string TempPath(const char16_t* name) {
    WCHAR dir[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, dir);
    return std::u16string(dir) + name;
}

using machine::PutMachineFile;

// ---- The image file ------------------------------------------------------------

TEST(CoverImage, HeaderAccessorsOfBothForms) {
    const std::string info8 = Bitmap(3, 2, 8);
    const BYTE* info = Bytes(info8) + 14;
    EXPECT_EQ(DibColorCount(info), 256u);
    EXPECT_EQ(DibPaletteSize(info), 1024u) << "an 8-bit file without a used-colour count";
    EXPECT_EQ(DibBits(info), info + 40 + 1024);
    EXPECT_EQ(DibWidth(info), 3);
    EXPECT_EQ(DibHeight(info), 2);

    const std::string core8 = Bitmap(3, 2, 8, 12);
    const BYTE* core = Bytes(core8) + 14;
    EXPECT_EQ(DibPaletteSize(core), 768u) << "the 12-byte form has three-byte colours";
    EXPECT_EQ(DibBits(core), core + 12 + 768);
    EXPECT_EQ(DibWidth(core), 3);
    EXPECT_EQ(DibHeight(core), 2);

    std::string used = Bitmap(3, 2, 8);
    PutAt<DWORD>(used, 14 + 32, 16);
    EXPECT_EQ(DibColorCount(Bytes(used) + 14), 16u) << "the used-colour count wins";
    EXPECT_EQ(DibColorCount(Bytes(Bitmap(3, 2, 24)) + 14), 0u);
}

// Every file is checked against its own size before a pixel is drawn: a
// header, colour table or pixel rows beyond the file's end, a dimension the
// bytes cannot hold, or a form whose fields are not known, draw nothing.
TEST(CoverImage, DamagedFilesAreRefusedWithoutReadingBeyondThem) {
    auto with = [](std::string b, size_t offset, auto value) {
        PutAt(b, offset, value);
        return b;
    };
    const std::string good = Bitmap(5, 3, 8);
    std::string zeroOffset = good;
    PutAt<DWORD>(zeroOffset, 10, 0);
    struct Case {
        const char* name;
        std::string file;
        bool drawable;
        LONG bitsOffset; // from the file's start, when drawable
    };
    const Case cases[] = {
        {"an 8-bit file", good, true, 14 + 40 + 1024},
        {"a 24-bit file", Bitmap(5, 3, 24), true, 54},
        {"a 1-bit file", Bitmap(9, 2, 1), true, 14 + 40 + 8},
        {"the 12-byte form", Bitmap(5, 3, 8, 12), true, 14 + 12 + 768},
        {"a top-down file", with(Bitmap(5, 3, 24), 22, LONG(-3)), true, 54},
        {"no pixel offset: pixels after the colour table", zeroOffset, true, 14 + 40 + 1024},
        {"not a bitmap", with(good, 0, WORD(0x4D42 + 1)), false, 0},
        {"shorter than the file header", good.substr(0, 12), false, 0},
        {"shorter than its info header", good.substr(0, 30), false, 0},
        {"colour table beyond the end", good.substr(0, 14 + 40 + 500), false, 0},
        {"pixel rows cut short", good.substr(0, good.size() - 1), false, 0},
        {"pixel offset beyond the end", with(good, 10, DWORD(0x7FFFFFF0)), false, 0},
        {"pixel offset inside the headers", with(good, 10, DWORD(20)), false, 0},
        {"height larger than the rows", with(good, 22, LONG(3000)), false, 0},
        {"width that overflows a row", with(Bitmap(5, 3, 32), 18, LONG(0x40000001)), false, 0},
        {"zero width", with(good, 18, LONG(0)), false, 0},
        {"negative width", with(good, 18, LONG(-5)), false, 0},
        {"zero height", with(good, 22, LONG(0)), false, 0},
        {"most negative height", with(good, 22, LONG(0x80000000)), false, 0},
        {"used colours beyond the bit depth", with(good, 14 + 32, DWORD(257)), false, 0},
        {"a huge used-colour count", with(Bitmap(5, 3, 24), 14 + 32, DWORD(0xFFFFFFFF)), false, 0},
        {"three bits per pixel", with(good, 28, WORD(3)), false, 0},
        {"the version-4 header", Encoded(3, 2, 24, BI_RGB, 108, "", std::string(24, '\x11')), true, 14 + 108},
        {"the version-5 header", Encoded(3, 2, 24, BI_RGB, 124, "", std::string(24, '\x11')), true, 14 + 124},
        {"masked colours after the header", Masked565(40), true, 14 + 40 + 12},
        {"masked colours in the version-5 header", Masked565(124), true, 14 + 124},
        {"8-bit runs", Runs(8), true, 14 + 40 + 1024},
        {"4-bit runs", Runs(4), true, 14 + 40 + 64},
        {"runs without their size", with(Runs(8), 14 + 20, DWORD(0)), false, 0},
        {"runs beyond the end", with(Runs(8), 14 + 20, DWORD(9)), false, 0},
        {"top-down runs", with(Runs(8), 22, LONG(-2)), false, 0},
        {"8-bit runs of a 4-bit image", with(Runs(4), 14 + 16, DWORD(BI_RLE8)), false, 0},
        {"masked 24-bit colours", with(Bitmap(5, 3, 24), 14 + 16, DWORD(BI_BITFIELDS)), false, 0},
        {"masks all zero", with(with(with(Masked565(124), 54, DWORD(0)), 58, DWORD(0)), 62, DWORD(0)), false,
         0},
        {"run-length compression without runs", with(good, 14 + 16, DWORD(1)), false, 0},
        {"a compression of its own", with(good, 14 + 16, DWORD(9)), false, 0},
        {"a 108-byte header over a 40-byte layout", with(good, 14, DWORD(108)), false, 0},
        {"a 64-byte header", Encoded(3, 2, 24, BI_RGB, 64, "", std::string(24, '\x11')), false, 0},
        {"a header size of 0", with(good, 14, DWORD(0)), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COVER_IMAGE_LAYOUT layout{};
        ASSERT_EQ(CheckCoverImage(Bytes(c.file), DWORD(c.file.size()), &layout), c.drawable);
        if (!c.drawable) continue;
        EXPECT_EQ(layout.bits - Bytes(c.file), c.bitsOffset);
        EXPECT_EQ(layout.info, Bytes(c.file) + 14);
    }
}

TEST(CoverImage, FilesAreReadWholeOrNotAtAll) {
    w32test::StartMachine();
    // 70,000 bytes: read in pieces of at most 32,767 bytes.
    std::string big(70000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 31 % 253);
    const std::u16string path = TempPath(u"cover-big.bmp");
    PutMachineFile(path, big);
    DWORD size = 0;
    BYTE* image = LoadCoverImageFile(path.c_str(), &size);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(size, big.size());
    EXPECT_EQ(std::memcmp(image, big.data(), big.size()), 0);
    FreeLockedBlock(image);

    // A file another program holds without sharing, a missing file, an
    // empty file and an empty path give nothing.
    HANDLE held =
        CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(LoadCoverImageFile(path.c_str(), &size), nullptr);
    CloseHandle(held);
    DeleteFileW(path.c_str());
    EXPECT_EQ(LoadCoverImageFile(path.c_str(), &size), nullptr);
    const std::u16string empty = TempPath(u"cover-empty.bmp");
    PutMachineFile(empty, "");
    EXPECT_EQ(LoadCoverImageFile(empty.c_str(), &size), nullptr);
    DeleteFileW(empty.c_str());
    EXPECT_EQ(LoadCoverImageFile(u"", &size), nullptr);
}

// ---- The sheet on a printer DC ---------------------------------------------------

class CoverSheet : public uitest::UiLibraryTest {
  protected:
    void SetUp() override {
        UiLibraryTest::SetUp();
        block = AllocFaxCoverBlock();
        ASSERT_NE(block, nullptr);
        SetFaxCoverDefaults(block);
        OpenPage();
    }
    // A new job on a new DC, its first page started, and a fresh state.
    void OpenPage() {
        alignas(8) DRV_DEVMODE dm{};
        ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, kPrinter, &dm.dmPublic, nullptr, DM_OUT_BUFFER),
                  IDOK);
        dc = CreateDCW(nullptr, kPrinter, nullptr, &dm.dmPublic);
        ASSERT_NE(dc, nullptr);
        DOCINFOW doc{sizeof doc, u"Cover", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(dc, &doc), 0);
        ASSERT_GT(StartPage(dc), 0);
        inPage = true;
        state = FAX_COVER_RENDER_STATE{};
        state.dc = dc;
        state.resolution = 200;
        state.zoom = 100;
        state.layoutWidth = 20188;
        state.layoutHeight = 28888;
        state.imageZoom = 100;
        state.resolutionFactor = 100;
        state.block = block;
        state.inner = RECT{100, 100, 1500, 2200};
    }
    void TearDown() override {
        FreeFaxCoverBlock(&block);
        if (dc) {
            if (inPage) EndPage(dc);
            EndDoc(dc);
            DeleteDC(dc);
        }
        UiLibraryTest::TearDown();
    }

    // Ends the page and the job; the page's commands.
    std::vector<std::string> FinishPage() {
        EndPage(dc);
        inPage = false;
        EndDoc(dc);
        DeleteDC(dc);
        dc = nullptr;
        const auto jobs = w32test::Jobs(kPrinter);
        if (jobs.empty()) return {};
        const jobreader::JobFile file = jobreader::ReadJob(jobs.back().bytes);
        if (file.jobs.empty() || file.jobs[0].pages.empty()) return {};
        return jobreader::CommandTexts(file.jobs[0].pages[0]);
    }

    HDC dc = nullptr;
    bool inPage = true;
    FAXCOVER_BLOCK* block = nullptr;
    FAX_COVER_RENDER_STATE state{};
};

// The remarks: each line break starts a line (the carriage return of a pair
// dropped), two in a row leave an empty line of one space's height.
TEST_F(CoverSheet, RemarksTakeOneLinePerLineBreak) {
    const LONG h = CoverFontHeight(16, state.resolution);
    const LONG gap = CoverMils(1969, state.resolution);
    struct Case {
        const char16_t* text;
        LONG lines;
    };
    for (const Case& c : {Case{u"one line", 1}, Case{u"a\r\n\r\nb", 3}, Case{u"a\nb\tc", 2}, Case{u"", 1}}) {
        std::memset(block->Text, 0, sizeof block->Text);
        std::u16string(c.text).copy(block->Text, 640);
        SIZE size{};
        DrawCoverRemarks(&state, 100, 100, &size);
        EXPECT_EQ(size.cy, c.lines * h + gap);
    }
}

// Joint names with 20 destinations draw their texts at half the height.
TEST_F(CoverSheet, ManyJointDestinationsShrinkTheirText) {
    std::vector<FAX_DESTINATION> rows(20);
    for (size_t i = 0; i < rows.size(); ++i)
        std::u16string(u"Name").copy(rows[i].name, 43);
    rows[3].company[0] = 0; // no company: only the name shows
    state.destinations = rows.data();
    state.destinationCount = 20;
    state.flags[kCoverDestDetails] = 1;
    state.flags[kCoverDestName] = 1;
    state.flags[kCoverDestCompany] = 1;
    const LONG h = CoverFontHeight(18, state.resolution);
    const LONG gap = CoverMils(1969, state.resolution);
    for (DWORD end : {5u, 20u}) {
        SCOPED_TRACE(end);
        state.first = 0;
        state.end = end;
        SIZE size{};
        DrawCoverRecipients(&state, 100, 100, &size);
        const LONG lineHeight = end >= 10 ? h * 10 / LONG(end) : h;
        const LONG lines = LONG(end) * lineHeight;
        EXPECT_EQ(size.cy, (lines > h ? lines : h) + gap);
    }
    // Without a destination flag the block is empty.
    state.flags[kCoverDestName] = state.flags[kCoverDestCompany] = 0;
    SIZE size{1, 1};
    DrawCoverRecipients(&state, 100, 100, &size);
    EXPECT_EQ(size.cy, 0);
}

TEST_F(CoverSheet, FormatsFillInOneTextAndRefuseOverlongOnes) {
    WCHAR out[kCoverTextChars + 1];
    EXPECT_TRUE(FormatCoverText(out, u"FAX:%s", u"0312345678"));
    EXPECT_EQ(std::u16string(out), u"FAX:0312345678");
    EXPECT_TRUE(FormatCoverText(out, u"%s%% %s", u"x"));
    EXPECT_EQ(std::u16string(out), u"x% %s") << "only the first %s takes the text";
    EXPECT_FALSE(FormatCoverText(out, u"%s", u""));
    const std::u16string long640(638, u'a');
    EXPECT_TRUE(FormatCoverText(out, u"%s", long640.c_str()));
    EXPECT_FALSE(FormatCoverText(out, u"%s ", (long640 + u"b").c_str())) << "641 characters with the format";
    EXPECT_EQ(out[0], 0);
}

// The image is drawn inside the sheet when its file can be used, and a
// damaged file leaves the sheet as it is.
TEST_F(CoverSheet, TheImageIsDrawnOnlyFromAUsableFile) {
    const std::u16string path = TempPath(u"cover-image.bmp");
    state.flags[kCoverImage] = 1;
    std::u16string(path).copy(state.imagePath, kCoverImagePathChars - 1);
    struct Case {
        const char* name;
        std::string file;
        bool drawn;
    };
    std::string cut = Bitmap(40, 30, 24);
    cut.resize(cut.size() - 100);
    // Every form the platform draws reaches the page: the core header, the
    // version-5 header, masked colours and runs.
    const Case cases[] = {
        {"pixel rows cut short", cut, false},
        {"a usable file", Bitmap(40, 30, 24), true},
        {"the 12-byte form", Bitmap(40, 30, 8, 12), true},
        {"the version-5 header", Encoded(40, 30, 24, BI_RGB, 124, "", std::string(120 * 30, '\x11')), true},
        {"masked colours", Masked565(40), true},
        {"8-bit runs", Runs(8), true},
        {"4-bit runs", Runs(4), true},
    };
    std::vector<size_t> counts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutMachineFile(path, c.file);
        if (!dc) {
            OpenPage();
            state.flags[kCoverImage] = 1;
            std::u16string(path).copy(state.imagePath, kCoverImagePathChars - 1);
        }
        DrawCoverSheet(&state);
        EXPECT_EQ(state.imageLeft, 0);
        counts.push_back(FinishPage().size());
    }
    DeleteFileW(path.c_str());
    ASSERT_EQ(counts.size(), std::size(cases));
    for (size_t i = 1; i < counts.size(); ++i)
        EXPECT_GT(counts[i], counts[0]) << cases[i].name << ": a usable file adds its image";
}

} // namespace
