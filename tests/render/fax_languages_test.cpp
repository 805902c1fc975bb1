// PC faxes against paper jobs in every page language (TVPDL, PCL, PCL XL in
// both its types) and drawing mode, printed the way an application prints
// them (the interface library's document events draw the cover page, the
// printer has its fax unit), each sheet drawn by qrpage on its paper and
// held against another in millimetres: a fax puts the sheets on paper that
// TVPDL's fax does and that the paper job with its settings does, a cover
// sheet adds its own page and no blank one, and an overlay form, whose dots
// are the paper job's, never lands elsewhere on a fax: the fax goes without
// it and the job says so.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "settings/drv_devmode.h"
#include "settings/phonebook_block.h"
#include "tests/render/support/driver_fixture.h"
#include "tests/render/support/ink_cells.h"
#include "tests/render/support/languages_modes.h"
#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"

namespace {

using entrytest::kLanguages;
using entrytest::kModes;
using entrytest::Mode;

constexpr const char* kLanguageNames[] = {"TVPDL", "PCL", "PCL XL 2", "PCL XL 3"};
constexpr DWORD kPhoneListId = 0x5A83;

// What a job is printed with.
struct Job {
    BYTE language = 0;
    Mode mode = kModes[0];
    bool fax = false;
    short resolution = 200; // a fax's lpQuality
    bool cover = false;
    BYTE suppress = 0;
    BYTE layout = 1; // entrytest::SetLayout: 1 one page a sheet, 0 booklet, else N-up
    bool bindMargin = false;
    short duplex = 0;                        // 0 one-sided, else DMDUP_VERTICAL or DMDUP_HORIZONTAL
    bool form = false;                       // printed with the form that FormPath() holds
    bool makeForm = false;                   // lpOverlay 2: the job makes the form FormPath() names
    bool prompt = false;                     // OverlayPrompt: the person is asked before a form prints
    short paper = DMPAPER_JAPANESE_POSTCARD; // small sheets, quickly drawn
};

std::string Describe(const Job& j) {
    std::ostringstream out;
    out << kLanguageNames[j.language] << ", " << j.mode.name;
    out << (j.fax ? ", fax at " + std::to_string(j.resolution) + " dpi" : std::string(", paper"))
        << (j.cover ? ", cover sheet" : "");
    out << ", suppression " << int(j.suppress) << ", layout " << int(j.layout)
        << (j.bindMargin ? ", binding margin" : "")
        << (j.duplex ? ", duplex " + std::to_string(j.duplex) : "") << (j.form ? ", form" : "")
        << (j.makeForm ? ", making the form" : "") << (j.prompt ? ", form prompt" : "");
    return out.str();
}

// A page in millimetres from the page's corner: blank, or a black box and a
// grey one; on the job's paper and orientation, or on its own (the
// application resets the DC for it).
struct PageDrawing {
    bool blank = false;
    RECT box{}, grey{};
    short paper = 0;       // dmPaperSize, 0 the job's
    short orientation = 0; // dmOrientation, 0 the job's
};

int Pixels(HDC dc, double mm) {
    return static_cast<int>(std::lround(mm * GetDeviceCaps(dc, LOGPIXELSY) / 25.4));
}

void FillMillimetres(HDC dc, const RECT& mm, int stock) {
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(stock));
    Rectangle(dc, Pixels(dc, mm.left), Pixels(dc, mm.top), Pixels(dc, mm.right), Pixels(dc, mm.bottom));
}

void Draw(HDC dc, const PageDrawing& d) {
    if (d.blank) return;
    FillMillimetres(dc, d.box, BLACK_BRUSH);
    FillMillimetres(dc, d.grey, GRAY_BRUSH);
}

// The form's drawing: a band across the page, 60 to 70 mm from its top.
constexpr RECT kFormBand = {10, 60, 90, 70};

std::u16string FormPath() {
    WCHAR folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::u16string(folder) + u"faxform.ovl";
}

// The printer given its fax unit where it keeps its installed options
// (without the unit a fax prints on paper), and the phone list of one
// destination that a fax's settings name.
void PrepareFax(HANDLE printer) {
    alignas(8) DRV_DEVMODE stored{};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer, STORED_DEVMODE_VALUE, &type, reinterpret_cast<LPBYTE>(&stored),
                        sizeof stored, &needed) == ERROR_SUCCESS) {
        stored.lpFAXUnit = 2;
        ASSERT_EQ(SetPrinterDataW(printer, STORED_DEVMODE_VALUE, REG_BINARY,
                                  reinterpret_cast<LPBYTE>(&stored), sizeof stored),
                  DWORD(ERROR_SUCCESS));
    }
    WCHAR folder[MAX_PATH] = {}, path[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
    ASSERT_NE(GetTempFileNameW(folder, u"vpb", kPhoneListId, path), 0u);
    PHONEBOOK_BLOCK block{};
    block.count = 1;
    memcpy(block.entries[0].name, "Office", 6);
    memcpy(block.entries[0].faxNumber, "0312345678", 10);
    std::ofstream(w32test::HostPath(path), std::ios::binary)
        .write(reinterpret_cast<const char*>(&block), sizeof block);
}

// A job as the printer received it, and the sheets it ejected, each drawn
// by qrpage on its paper (at the job's resolution).
struct Printed {
    std::string listing;
    int dpi = 600;
    std::vector<pageraster::Bitmap> sheets;
    bool formCalled = false;           // a page calls a macro
    bool formLeftOut = false;          // the job says it left its form out
    bool formNotMade = false;          // the job says it made no form
    std::vector<std::u16string> boxes; // the message boxes the printing showed
    std::string formAfter;             // the form file after the job
};

void Configure(entrytest::JobDevmode& dm, const Job& j, BYTE overlay) {
    dm->lpPDLType = j.language;
    dm->lpGraphicsMode = j.mode.graphics;
    dm->dmPublic.dmColor = j.mode.color;
    dm->dmPublic.dmPaperSize = j.paper;
    entrytest::SetLayout(dm, j.layout, 1);
    dm->PaperLess_Check = j.suppress;
    if (j.bindMargin) {
        dm->BindMargin_Check = 1;
        dm->fMargin = 10;
        dm->bMargin = 10;
        dm->lpBindMargin = 1;
    }
    if (j.duplex) {
        dm->Duplex_Check = 1;
        dm->dmPublic.dmDuplex = j.duplex;
    }
    dm->OverlayPrompt = j.prompt ? 1 : 0;
    if (j.fax) {
        dm->lpOutput = 1;
        dm->lpQuality = j.resolution;
        dm->PhoneListId = kPhoneListId;
        dm->CoverSheet = j.cover ? 1 : 0;
    }
    if (overlay != 1) {
        const std::u16string form = FormPath();
        dm->lpOverlay = overlay;
        memset(dm->szOverlayFile, 0, sizeof dm->szOverlayFile);
        memcpy(dm->szOverlayFile, form.c_str(), (form.size() + 1) * sizeof(WCHAR));
    }
}

// Whether the page is printed one-sided: the last "ppd" in force for it
// (its own, else the set-up before it) says N.
bool OneSided(const std::vector<jobreader::Item>& setup, const jobreader::Page& page) {
    const jobreader::Item* ppd = nullptr;
    for (const std::vector<jobreader::Item>* items : {&setup, &page.items})
        for (const jobreader::Item& item : *items)
            if (item.name == "ppd" && !item.operands.empty()) ppd = &item;
    return ppd && ppd->operands.back() == "N";
}

// Prints the pages with the job's settings on a machine of its own (the
// form's bytes, when the job prints with one, put in place first).
Printed Print(const Job& j, const std::vector<PageDrawing>& pages, const std::string& form = "") {
    Printed out;
    entrytest::PrinterMachine machine;
    if (j.fax) PrepareFax(machine.printer);
    if (j.form || j.makeForm) std::ofstream(w32test::HostPath(FormPath()), std::ios::binary) << form;
    w32test::ClearMessageBoxes();
    entrytest::JobDevmode dm(machine.printer);
    Configure(dm, j, j.form ? 3 : j.makeForm ? 2 : 1);
    HDC dc = CreateDCW(nullptr, entrytest::kPrinter, nullptr, dm.Public());
    EXPECT_NE(dc, nullptr);
    if (!dc) return out;
    DOCINFOW info{sizeof info, u"Fax", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0);
    const short paper = dm->dmPublic.dmPaperSize, orientation = dm->dmPublic.dmOrientation;
    for (const PageDrawing& page : pages) {
        // A page on a paper or in an orientation of its own: the DC is reset
        // for it between pages, as an application does.
        const short pagePaper = page.paper ? page.paper : paper;
        const short pageOrientation = page.orientation ? page.orientation : orientation;
        if (pagePaper != dm->dmPublic.dmPaperSize || pageOrientation != dm->dmPublic.dmOrientation) {
            dm->dmPublic.dmPaperSize = pagePaper;
            dm->dmPublic.dmOrientation = pageOrientation;
            EXPECT_EQ(ResetDCW(dc, dm.Public()), dc);
        }
        EXPECT_GT(StartPage(dc), 0);
        Draw(dc, page);
        EXPECT_GT(EndPage(dc), 0);
    }
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    // The boxes besides a fax's confirmation of its destination.
    for (const auto& box : w32test::MessageBoxes())
        if (box.text.find(u"0312345678") == std::u16string::npos)
            out.boxes.push_back(box.caption + u": " + box.text);
    // The form file as the job left it (the machine goes with its files).
    std::ifstream formFile(w32test::HostPath(FormPath()), std::ios::binary);
    out.formAfter.assign(std::istreambuf_iterator<char>(formFile), {});

    const jobreader::JobFile file = jobreader::ReadJob(w32test::PortBytes(entrytest::kPrinter));
    out.listing = jobreader::Listing(file);
    EXPECT_TRUE(file.problems.empty()) << out.listing;
    if (file.jobs.size() != 1) {
        ADD_FAILURE() << "not one job\n" << out.listing;
        return out;
    }
    const jobreader::Job& job = file.jobs[0];
    pageraster::Options sheet;
    sheet.sheet = true;
    sheet.setup = job.header;
    for (const jobreader::Item& item : job.header)
        if (item.name == "ini" && !item.operands.empty()) out.dpi = std::stoi(item.operands[0]);
    pageraster::Macros macros;
    for (const jobreader::Page& page : job.pages) {
        for (size_t i = 0; i < page.items.size(); ++i) {
            const jobreader::Item& item = page.items[i];
            out.formCalled = out.formCalled || item.name == "mcx";
            out.formLeftOut = out.formLeftOut || item.text.rfind("rem overlay form left out: ", 0) == 0;
            out.formNotMade = out.formNotMade || item.text.rfind("rem overlay form not made: ", 0) == 0;
            if (item.name == "mcr" && i + 1 < page.items.size())
                macros[std::stol(item.operands.at(0))] = page.items[i + 1].text;
        }
        if (page.ejected) {
            std::vector<std::string> notDrawn;
            out.sheets.push_back(pageraster::RenderPage(page, sheet, macros, &notDrawn));
            EXPECT_TRUE(notDrawn.empty()) << "sheet " << out.sheets.size() << ": " << notDrawn.front();
            // The sides the printer has put out: a one-sided page (a fax's
            // cover page in a two-sided job) has a sheet of its own, and
            // the two-sided pages after it begin on the next sheet's front
            // (the side whose PCL origin is not mirrored).
            if (OneSided(sheet.setup, page))
                sheet.sheetsBefore = (sheet.sheetsBefore + 1) / 2 * 2 + 2;
            else
                ++sheet.sheetsBefore;
        }
        sheet.setup.insert(sheet.setup.end(), page.items.begin(), page.items.end());
    }
    return out;
}

// Makes the form in a paper job of the language and mode (PCL makes forms
// in raster mode); its bytes.
std::string MakeForm(const Job& like) {
    Job j;
    j.language = like.language;
    j.mode = like.language == 1 && like.mode.graphics == 2 ? kModes[1] : like.mode;
    entrytest::PrinterMachine machine;
    entrytest::JobDevmode dm(machine.printer);
    Configure(dm, j, 2);
    entrytest::PrintDocument(dm.Public(), u"Form", 1,
                             [](HDC dc, int) { FillMillimetres(dc, kFormBand, BLACK_BRUSH); });
    std::ifstream file(w32test::HostPath(FormPath()), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), {});
    EXPECT_FALSE(bytes.empty()) << "no form made: " << Describe(j);
    return bytes;
}

// The millimetre cells of a sheet that hold ink, rows of `columns`.
std::vector<char> InkCells(const pageraster::Bitmap& b, int dpi, int columns, int rows) {
    std::vector<char> cells(size_t(columns) * rows, 0);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (b.gray[size_t(y) * b.width + x] != pageraster::kWhite) {
                const int c = static_cast<int>(x * 25.4 / dpi), r = static_cast<int>(y * 25.4 / dpi);
                if (c < columns && r < rows) cells[size_t(r) * columns + c] = 1;
            }
    return cells;
}

// Where sheet `a` has ink that sheet `b` has none of within a millimetre
// ("" when none), the sheets drawn at their own resolutions.
std::string InkNotIn(const pageraster::Bitmap& a, int dpiA, const pageraster::Bitmap& b, int dpiB) {
    const int columns = static_cast<int>(std::max(a.width * 25.4 / dpiA, b.width * 25.4 / dpiB)) + 1;
    const int rows = static_cast<int>(std::max(a.height * 25.4 / dpiA, b.height * 25.4 / dpiB)) + 1;
    int c = 0, r = 0;
    if (!inkcells::UnmatchedInk(InkCells(a, dpiA, columns, rows), InkCells(b, dpiB, columns, rows), columns,
                                rows, &c, &r))
        return "";
    return "ink at " + std::to_string(c) + " mm, " + std::to_string(r) + " mm";
}

// The sheets of `got` from its sheet `from` on against those of `want`: as
// many, each of the same size and its ink within a millimetre of the
// other's both ways.
void ExpectSameSheets(const Printed& got, size_t from, const Printed& want, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(got.sheets.size() - std::min(from, got.sheets.size()), want.sheets.size())
        << got.listing << "\nagainst:\n"
        << want.listing;
    for (size_t i = 0; i < want.sheets.size(); ++i) {
        const pageraster::Bitmap &g = got.sheets[from + i], &w = want.sheets[i];
        EXPECT_NEAR(g.width * 25.4 / got.dpi, w.width * 25.4 / want.dpi, 1.0) << "sheet " << i + 1;
        EXPECT_NEAR(g.height * 25.4 / got.dpi, w.height * 25.4 / want.dpi, 1.0) << "sheet " << i + 1;
        const std::string more = InkNotIn(g, got.dpi, w, want.dpi), less = InkNotIn(w, want.dpi, g, got.dpi);
        EXPECT_EQ(more, "") << "sheet " << i + 1 << " has ink the other has not\n" << got.listing;
        EXPECT_EQ(less, "") << "sheet " << i + 1 << " lacks ink the other has\n" << got.listing;
    }
}

// Pages whose boxes lie above the form's band.
PageDrawing Inked(LONG x, LONG y) {
    return {false, RECT{x, y, x + 25, y + 12}, RECT{x + 30, y + 20, x + 45, y + 30}};
}

// ---------------------------------------------------------------------------

class FaxLanguages : public ::testing::TestWithParam<BYTE> {
  protected:
    void TearDown() override { std::remove(w32test::HostPath(FormPath()).c_str()); }
};

// A form made by a paper job holds its 600-dpi dots, and a macro is called
// as recorded: a fax at 200 or 400 dpi goes without the form rather than
// print it three or one and a half times as far down the sheet (or off
// it). Its job records and calls no macro, says that it left the form out,
// and its sheet is the fax's without a form; the paper job prints the form
// where it was made.
TEST_P(FaxLanguages, AFaxGoesWithoutAFormMadeForPaperAndSaysSo) {
    const std::vector<PageDrawing> pages = {Inked(15, 15)};
    for (const Mode& mode : kModes) {
        Job j;
        j.language = GetParam();
        j.mode = mode;
        const std::string form = MakeForm(j);
        j.form = true;
        const Printed paper = Print(j, pages, form);
        ASSERT_EQ(paper.sheets.size(), 1u) << paper.listing;
        const pageraster::Bitmap& p = paper.sheets[0];
        const int mm = paper.dpi * 10 / 254;
        EXPECT_GT(p.InkIn(20 * mm, 61 * mm, 80 * mm, 69 * mm), 0) << "the form on paper\n" << paper.listing;
        for (const short resolution : {200, 400}) {
            j.fax = true;
            j.resolution = resolution;
            j.form = true;
            SCOPED_TRACE(Describe(j));
            const Printed withForm = Print(j, pages, form);
            j.form = false;
            const Printed without = Print(j, pages);
            EXPECT_EQ(withForm.dpi, resolution);
            EXPECT_FALSE(withForm.formCalled) << withForm.listing;
            EXPECT_TRUE(withForm.formLeftOut) << withForm.listing;
            EXPECT_FALSE(without.formLeftOut) << without.listing;
            ExpectSameSheets(withForm, 0, without, "the fax with the form against the fax without one");
            j.fax = false;
        }
    }
}

// With blank pages left out, a cover sheet adds its own page and nothing
// else: a fax of one inked page and two blank ones (at the end, or one
// between two inked pages) sends the cover and its inked pages, each as the
// fax without a cover sheet sends it.
TEST_P(FaxLanguages, ACoverSheetAddsItsOwnPageAndNoBlankOne) {
    const PageDrawing blank{true, {}, {}};
    const std::vector<std::vector<PageDrawing>> documents = {{Inked(15, 15), blank, blank},
                                                             {Inked(15, 15), blank, Inked(40, 30)}};
    for (const Mode& mode : kModes) {
        for (const std::vector<PageDrawing>& pages : documents) {
            Job j;
            j.language = GetParam();
            j.mode = mode;
            j.fax = true;
            j.suppress = 1;
            SCOPED_TRACE(Describe(j) +
                         (pages[2].blank ? ", blank pages at the end" : ", a blank page between"));
            const Printed plain = Print(j, pages);
            ASSERT_EQ(plain.sheets.size(), pages[2].blank ? 1u : 2u) << plain.listing;
            j.cover = true;
            const Printed covered = Print(j, pages);
            ASSERT_FALSE(covered.sheets.empty());
            EXPECT_GT(covered.sheets[0].InkIn(0, 0, covered.sheets[0].width, covered.sheets[0].height), 0)
                << "the cover page";
            ExpectSameSheets(covered, 1, plain, "the pages after the cover");
        }
    }
}

// Layouts and faxes that each once printed the wrong sheets, in every
// language: each job against the job whose sheets it must print (after its
// cover page, when it has one), by the count and the picture of its sheets.
struct SheetCase {
    const char* what;
    Job job, reference;
    std::vector<PageDrawing> pages;
    size_t sheets; // the job's, its cover page's included
    // The form file the job finds: "" none, "own" a form made in the job's
    // language, "other" one of another language, else these bytes.
    std::string form;
};

std::vector<SheetCase> SheetCases() {
    const PageDrawing blank{true, {}, {}};
    auto on = [](PageDrawing d, short paper, short orientation) {
        d.paper = paper;
        d.orientation = orientation;
        return d;
    };
    const Job fax{.fax = true}, cover{.fax = true, .cover = true};
    const Job booklet{.fax = true, .cover = true, .layout = 0}, bookletFax{.fax = true, .layout = 0};
    const Job bound{.bindMargin = true, .duplex = DMDUP_VERTICAL};
    const Job boundFax{.fax = true, .cover = true, .bindMargin = true, .duplex = DMDUP_VERTICAL};
    const Job making{.fax = true, .makeForm = true},
        makingCovered{.fax = true, .cover = true, .makeForm = true};
    const Job prompted{.fax = true, .cover = true, .form = true, .prompt = true};
    const Job withForm{.fax = true, .form = true};
    const Job bookletPaper{.layout = 0}, bookletSuppressed{.suppress = 1, .layout = 0};
    const Job fourUp{.layout = 4, .paper = DMPAPER_A5},
        fourUpSuppressed{.suppress = 1, .layout = 4, .paper = DMPAPER_A5};
    const std::vector<PageDrawing> three = {Inked(15, 15), Inked(40, 30), Inked(20, 50)};
    const std::vector<PageDrawing> two = {Inked(15, 15), Inked(40, 30)};
    const std::vector<PageDrawing> one = {Inked(15, 15)};
    return {
        {"a booklet behind a cover sheet is imposed", booklet, bookletFax, three, 3, ""},
        {"a bound two-sided fax keeps each page's side behind a cover sheet", boundFax, bound, two, 3, ""},
        {"a fax makes no form", making, fax, one, 1, "the form that was there"},
        {"a fax with a cover sheet makes no form", makingCovered, cover, one, 2, "the form that was there"},
        {"a fax asks nothing of the form it leaves out", prompted, cover, one, 2, "own"},
        {"a fax goes without a form of another language", withForm, fax, one, 1, "other"},
        {"a fax goes without a form of no language", withForm, fax, one, 1, "no form at all"},
        {"a booklet keeps its blank side when its pages change paper",
         bookletSuppressed,
         bookletPaper,
         {on(blank, DMPAPER_JAPANESE_POSTCARD, DMORIENT_LANDSCAPE),
          on(Inked(15, 15), DMPAPER_A5, DMORIENT_LANDSCAPE),
          on(blank, DMPAPER_JAPANESE_POSTCARD, DMORIENT_LANDSCAPE)},
         2,
         ""},
        {"a 4-up sheet keeps its inked pages when a blank page on it turns",
         fourUpSuppressed,
         fourUp,
         {on(Inked(15, 15), DMPAPER_A5, DMORIENT_LANDSCAPE),
          on(Inked(40, 30), DMPAPER_A5, DMORIENT_LANDSCAPE), on(blank, DMPAPER_A5, DMORIENT_PORTRAIT),
          on(blank, DMPAPER_A5, DMORIENT_LANDSCAPE)},
         1,
         ""},
    };
}

TEST_P(FaxLanguages, EachLayoutAndFaxPrintsItsSheets) {
    const std::vector<SheetCase> cases = SheetCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const SheetCase& c = cases[i];
        Job j = c.job, reference = c.reference;
        j.language = reference.language = GetParam();
        // The drawing modes go round the cases and the languages.
        j.mode = reference.mode = kModes[(i + GetParam()) % 3];
        SCOPED_TRACE(std::string(c.what) + ": " + Describe(j));
        std::string form = c.form;
        if (form == "own") form = MakeForm(j);
        if (form == "other") form = GetParam() == 0 ? "\x1b&f16Y\n" : "foc 1;\n";
        const Printed printed = Print(j, c.pages, form);
        const Printed wanted = Print(reference, c.pages);
        EXPECT_EQ(printed.sheets.size(), c.sheets) << printed.listing;
        const size_t cover = j.cover && !reference.cover ? 1 : 0;
        ExpectSameSheets(printed, cover, wanted, "against " + Describe(reference));
        for (const std::u16string& box : printed.boxes)
            ADD_FAILURE() << "a question or notice while printing: " << std::string(box.begin(), box.end());
        EXPECT_FALSE(printed.formCalled) << printed.listing;
        EXPECT_EQ(printed.formNotMade, j.makeForm) << printed.listing;
        EXPECT_EQ(printed.formLeftOut, j.form) << printed.listing;
        if (j.makeForm) {
            EXPECT_EQ(printed.formAfter, form) << "the form file";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, FaxLanguages, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<BYTE>& info) {
                             return entrytest::TestName(kLanguageNames[info.param]);
                         });

// Seeded faxes, each with a paper job of the same settings, crossed with
// cover sheets, forms, blank-page suppression, N-up and booklets, binding
// margins and both fax resolutions, in every language: each sheet of a
// language's job is TVPDL's; a fax sends the paper job's sheets (after its
// cover page), and one with a form sends those of the paper job without
// the form, saying it left the form out.
class FaxCross : public ::testing::TestWithParam<int> {
  protected:
    void TearDown() override { std::remove(w32test::HostPath(FormPath()).c_str()); }
};

TEST_P(FaxCross, AFaxPutsThePaperJobsSheetsOnPaperInEveryLanguage) {
    // The layout, the drawing mode and the fax's resolution go round; every
    // layout but 2-up has a cover sheet (the booklet's included), one page a
    // sheet a two-sided job with binding margins behind it; the seed gives
    // the rest two-sided printing, binding margins, suppression, a form to
    // print with or to make (the prompt on or off), and pages blank or on
    // a paper or in an orientation of their own anywhere in the document.
    // Each round has a seed of its own.
    const int round = GetParam();
    std::mt19937 random(0x830A + round);
    constexpr BYTE kLayouts[] = {1, 2, 4, 0};
    constexpr short kPapers[] = {DMPAPER_JAPANESE_POSTCARD, DMPAPER_A5};
    Job base;
    base.mode = kModes[round % 3];
    base.layout = kLayouts[round % 4];
    base.resolution = round % 2 ? 400 : 200;
    base.cover = base.layout != 2;
    base.duplex = round == 0 || random() % 2 ? DMDUP_VERTICAL : 0;
    base.bindMargin = round == 0 || random() % 2 != 0;
    base.suppress = static_cast<BYTE>(random() % 2);
    const int formKind = static_cast<int>(random() % 3); // none, print with, make
    base.form = formKind == 1;
    base.makeForm = formKind == 2;
    base.prompt = random() % 2 != 0;
    std::vector<PageDrawing> pages(2 + random() % 2);
    std::string drawn;
    for (PageDrawing& d : pages) {
        const bool blank = random() % 3 == 0;
        d = blank ? PageDrawing{true, {}, {}}
                  : Inked(10 + static_cast<LONG>(random() % 40), 8 + static_cast<LONG>(random() % 25));
        d.paper = random() % 4 == 0 ? kPapers[random() % 2] : 0;
        d.orientation = random() % 3 == 0 ? DMORIENT_LANDSCAPE : 0;
        drawn += std::string(blank ? "_" : "#") + (d.paper == DMPAPER_A5 ? "5" : "") +
                 (d.orientation ? "L" : "") + " ";
    }
    // Every round turns a page at least.
    if (drawn.find_first_of("5L") == std::string::npos) {
        pages.back().orientation = DMORIENT_LANDSCAPE;
        drawn.insert(drawn.size() - 1, "L");
    }
    SCOPED_TRACE("round " + std::to_string(round) + ": " + Describe(base) + ", pages " + drawn);

    Printed tvpdlFax, tvpdlPaper;
    for (const BYTE language : kLanguages) {
        // The paper job prints with the form or none: one that makes
        // the form prints nothing.
        Job paper = base;
        paper.language = language;
        paper.cover = false;
        paper.makeForm = false;
        // A fax asked to make a form finds one there that it must leave.
        const std::string form = base.form ? MakeForm(paper) : base.makeForm ? "the form that was there" : "";
        Job fax = base;
        fax.language = language;
        fax.fax = true;
        const Printed onPaper = Print(paper, pages, form);
        const Printed faxed = Print(fax, pages, form);
        EXPECT_EQ(faxed.dpi, base.resolution);
        EXPECT_FALSE(faxed.formCalled) << faxed.listing;
        EXPECT_EQ(faxed.formLeftOut, base.form) << faxed.listing;
        EXPECT_EQ(faxed.formNotMade, base.makeForm) << faxed.listing;
        EXPECT_EQ(faxed.formAfter, form) << "the form file";
        for (const std::u16string& box : faxed.boxes)
            ADD_FAILURE() << "the fax asked or told: " << std::string(box.begin(), box.end());
        if (language == 0) {
            tvpdlFax = faxed;
            tvpdlPaper = onPaper;
            // The paper job without its form is what the fax sends.
            Job plain = paper;
            plain.form = false;
            ExpectSameSheets(faxed, base.cover ? 1 : 0, base.form ? Print(plain, pages) : onPaper,
                             "the fax against the paper job");
            continue;
        }
        ExpectSameSheets(onPaper, 0, tvpdlPaper, std::string(kLanguageNames[language]) + " on paper");
        ExpectSameSheets(faxed, 0, tvpdlFax, std::string(kLanguageNames[language]) + " faxed");
    }
}

INSTANTIATE_TEST_SUITE_P(Rounds, FaxCross, ::testing::Range(0, 4));

} // namespace
