// Overlay forms in every page language and drawing mode: a form made in a
// language prints with a job of that language whether its pages are held
// back for blank-page suppression or not, and the job reads whole and puts
// the same sheets on paper either way. A form that cannot take its name
// fails its document with the reason and leaves the form that was there.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/render/support/driver_fixture.h"
#include "tests/support/machine_file.h"
#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"

namespace {

struct Mode {
    const char* name;
    BYTE graphics; // 1 raster, 2 vector
    short color;   // raster: 1 a 1-bit page, 2 a 24-bit one
};
constexpr Mode kModes[] = {{"vector", 2, 1}, {"raster 1-bit", 1, 1}, {"raster 24-bit", 1, 2}};
constexpr const char* kLanguageNames[] = {"TVPDL", "PCL", "PCL XL 2", "PCL XL 3"};

std::u16string FormPath() {
    WCHAR folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::u16string(folder) + u"languages.ovl";
}

// A job DEVMODE of the language and mode on small sheets, with the overlay
// mode (1 none, 2 make the form, 3 print with it) naming FormPath().
void Configure(entrytest::JobDevmode& dm, BYTE language, const Mode& mode, BYTE overlay, BYTE suppress) {
    dm->lpPDLType = language;
    dm->lpGraphicsMode = mode.graphics;
    dm->dmPublic.dmColor = mode.color;
    dm->dmPublic.dmPaperSize = DMPAPER_JAPANESE_POSTCARD;
    dm->PaperLess_Check = suppress;
    dm->lpOverlay = overlay;
    const std::u16string form = FormPath();
    memset(dm->szOverlayFile, 0, sizeof dm->szOverlayFile);
    memcpy(dm->szOverlayFile, form.c_str(), (form.size() + 1) * sizeof(WCHAR));
}

// Page n of a document: blank when `blank`, else its own text and a black
// box.
void DrawPage(HDC dc, int n, bool blank) {
    if (blank) return;
    SetBkMode(dc, TRANSPARENT);
    const std::u16string text = u"Sheet " + std::u16string(1, char16_t(u'1' + n));
    TextOutW(dc, 150, 700 + 60 * n, text.c_str(), static_cast<int>(text.size()));
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 500 + 40 * n, 150, 620 + 40 * n, 260);
}

// The form's own drawing: a grey frame in the sheet's upper left.
void DrawForm(HDC dc) {
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(GRAY_BRUSH));
    Rectangle(dc, 100, 100, 400, 400);
}

// Makes the form from one page in the language and mode; its bytes.
std::string MakeForm(HANDLE printer, BYTE language, const Mode& mode) {
    entrytest::JobDevmode dm(printer);
    Configure(dm, language, mode, 2, 0);
    HDC dc = CreateDCW(nullptr, entrytest::kPrinter, nullptr, dm.Public());
    EXPECT_NE(dc, nullptr);
    if (!dc) return "";
    DOCINFOW info{sizeof info, u"Form", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0);
    EXPECT_EQ(StartPage(dc), 1);
    DrawForm(dc);
    EXPECT_EQ(EndPage(dc), 1);
    EXPECT_EQ(EndDoc(dc), 1);
    DeleteDC(dc);
    return machine::ReadMachineFile(FormPath());
}

// The sheets the printer puts on paper for the pages (the job must read
// without a problem): each ejected page drawn with the macros the pages
// before it and its own recorded.
std::vector<pageraster::Bitmap> Sheets(const std::vector<jobreader::Page>& pages) {
    std::vector<pageraster::Bitmap> sheets;
    pageraster::Macros recorded;
    for (const jobreader::Page& page : pages) {
        if (page.ejected) sheets.push_back(pageraster::RenderPage(page, {}, recorded));
        const jobreader::Item* head = nullptr;
        for (const jobreader::Item& item : page.items) {
            if (head && item.kind == jobreader::ItemKind::Binary)
                recorded[std::stol(head->operands.at(0))] = item.text;
            head = item.name == "mcr" ? &item : nullptr;
        }
    }
    return sheets;
}

// A form made in each language and mode (PCL makes none in vector mode: its
// form is made in raster mode) prints with three pages, the middle one
// blank, held back for suppression and not: both jobs read whole, the form
// is recorded once ahead of the pages, and the suppressed job's sheets are
// the others' without the blank one.
class FormInLanguage : public ::testing::TestWithParam<BYTE> {};

TEST_P(FormInLanguage, PrintsWithAndWithoutSuppression) {
    const bool blank[] = {false, true, false};
    const BYTE language = GetParam();
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(std::string(kLanguageNames[language]) + ", " + mode.name);
        entrytest::PrinterMachine machine;
        const Mode& formMode = language == 1 && mode.graphics == 2 ? kModes[1] : mode;
        const std::string form = MakeForm(machine.printer, language, formMode);
        ASSERT_FALSE(form.empty());

        std::vector<pageraster::Bitmap> plain;
        for (BYTE suppress : {0, 1}) {
            SCOPED_TRACE(suppress ? "suppressed" : "not suppressed");
            entrytest::JobDevmode dm(machine.printer);
            Configure(dm, language, mode, 3, suppress);
            const std::vector<jobreader::Page> pages = entrytest::PrintDocument(
                dm.Public(), u"With form", 3, [&](HDC dc, int p) { DrawPage(dc, p, blank[p]); });
            ASSERT_FALSE(pages.empty());
            // The form's block follows its head, once, before the first
            // page's drawing.
            int recorded = 0;
            for (const jobreader::Page& page : pages)
                for (size_t i = 0; i + 1 < page.items.size(); ++i)
                    if (page.items[i].name == "mcr") {
                        ++recorded;
                        EXPECT_EQ(page.items[i + 1].kind, jobreader::ItemKind::Binary);
                        EXPECT_EQ(page.items[i + 1].text, form);
                    }
            EXPECT_EQ(recorded, 1);
            const std::vector<pageraster::Bitmap> sheets = Sheets(pages);
            if (!suppress) {
                ASSERT_EQ(sheets.size(), 3u);
                for (const pageraster::Bitmap& sheet : sheets)
                    EXPECT_GT(sheet.InkIn(0, 0, sheet.width, sheet.height), 0) << "the form on every sheet";
                plain = sheets;
                continue;
            }
            ASSERT_EQ(sheets.size(), 2u) << "the blank page is left out";
            EXPECT_TRUE(sheets[0].gray == plain[0].gray) << "sheet 1";
            EXPECT_TRUE(sheets[1].gray == plain[2].gray) << "sheet 3";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, FormInLanguage, ::testing::Values(BYTE{0}, BYTE{1}, BYTE{2}, BYTE{3}),
                         [](const ::testing::TestParamInfo<BYTE>& info) {
                             return entrytest::TestName(kLanguageNames[info.param]);
                         });

// Makes a form over the older one at FormPath() and expects the document
// to fail at its end with `error`, leaving the older form and no staging
// file; the spooler is not told of a job printed.
void ExpectFormNotPlaced(HANDLE printer, const std::string& older, DWORD error) {
    entrytest::JobDevmode dm(printer);
    Configure(dm, 0, kModes[0], 2, 0);
    HDC dc = CreateDCW(nullptr, entrytest::kPrinter, nullptr, dm.Public());
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{sizeof info, u"New form", nullptr, nullptr, 0};
    const size_t jobsBefore = w32test::JobsWithoutBytes(entrytest::kPrinter).size();
    ASSERT_GT(StartDocW(dc, &info), 0);
    ASSERT_EQ(StartPage(dc), 1);
    DrawForm(dc);
    ASSERT_EQ(EndPage(dc), 1);
    SetLastError(0);
    EXPECT_LE(EndDoc(dc), 0);
    EXPECT_EQ(GetLastError(), error);
    DeleteDC(dc);
    EXPECT_EQ(machine::ReadMachineFile(FormPath()), older) << "the older form stays whole";
    WCHAR folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((std::u16string(folder) + u"frm*").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "a staging file is left behind";
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    const std::vector<w32test::PrintJob> jobs = w32test::JobsWithoutBytes(entrytest::kPrinter);
    ASSERT_EQ(jobs.size(), jobsBefore + 1);
    EXPECT_NE(jobs.back().state, w32test::PrintJob::State::Printed) << "no form was made";
}

// A form whose name another thread's document holds open while it prints
// with it (open for reading from its start to its end) cannot be replaced;
// the document that tried fails, and the one printing with the form prints
// it whole.
TEST(FormLanguages, AFormHeldOpenByAnotherDocumentIsNotReplaced) {
    entrytest::PrinterMachine machine;
    const std::string older = MakeForm(machine.printer, 0, kModes[0]);
    ASSERT_FALSE(older.empty());
    std::atomic<int> step{0};
    bool printed = false;
    std::thread other([&] {
        entrytest::JobDevmode dm(machine.printer);
        Configure(dm, 0, kModes[0], 3, 0);
        HDC dc = CreateDCW(nullptr, entrytest::kPrinter, nullptr, dm.Public());
        DOCINFOW info{sizeof info, u"With form", nullptr, nullptr, 0};
        const bool started = dc && StartDocW(dc, &info) > 0 && StartPage(dc) == 1;
        step = 1;
        while (step != 2)
            std::this_thread::yield();
        if (started) {
            DrawPage(dc, 0, false);
            printed = EndPage(dc) == 1 && EndDoc(dc) == 1;
        }
        if (dc) DeleteDC(dc);
    });
    while (step != 1)
        std::this_thread::yield();
    ExpectFormNotPlaced(machine.printer, older, ERROR_SHARING_VIOLATION);
    step = 2;
    other.join();
    EXPECT_TRUE(printed);
    const jobreader::JobFile job = jobreader::ReadJob(w32test::PortBytes(entrytest::kPrinter));
    EXPECT_TRUE(job.problems.empty()) << jobreader::Listing(job);
    EXPECT_NE(w32test::PortBytes(entrytest::kPrinter).find(older), std::string::npos)
        << "the job printed with the older form";
}

TEST(FormLanguages, AReadOnlyFormIsNotReplaced) {
    entrytest::PrinterMachine machine;
    const std::string older = MakeForm(machine.printer, 0, kModes[0]);
    ASSERT_FALSE(older.empty());
    ASSERT_TRUE(SetFileAttributesW(FormPath().c_str(), FILE_ATTRIBUTE_READONLY));
    ExpectFormNotPlaced(machine.printer, older, ERROR_ACCESS_DENIED);
    SetFileAttributesW(FormPath().c_str(), FILE_ATTRIBUTE_NORMAL);
}

} // namespace
