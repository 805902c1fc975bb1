// Printing from several threads of one process at once: each thread prints
// its own document on its own printer DC, as applications do, and each job
// comes out exactly as the same document printed alone.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "render/customnt/tvddigfx/pdev.h"
#include "tests/render/support/driver_fixture.h"
#include "tests/support/print_document.h"
#include "tools/jobreader/jobreader.h"

namespace {

constexpr int kPages = 2;

std::u16string PrinterName(int n) {
    return u"QR-586 " + std::u16string(1, char16_t(u'1' + n));
}

// The driver's job DEVMODE for the printer, asking for vector output: text
// then goes through the font-substitution list to the printer's own fonts.
std::vector<BYTE> VectorDevmode(const std::u16string& name) {
    std::vector<BYTE> bytes(DRV_DEVMODE_SIZE);
    auto* dm = reinterpret_cast<DRV_DEVMODE*>(bytes.data());
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.c_str(), &printer, nullptr));
    OPTION_LIB lib = OpenOptionLibrary();
    entrytest::PutRenderDefaults(lib, dm, printer, name.c_str());
    CloseOptionLibrary(lib);
    ClosePrinter(printer);
    dm->lpGraphicsMode = 2;
    return bytes;
}

// Document n: text in faces the substitution list maps to device fonts, and
// figures with solid, hatched and null brushes and wide pens, different on
// every page and in every document.
void DrawPage(HDC dc, int n, int page) {
    static const char16_t* const kFaces[] = {u"Arial", u"ＭＳ 明朝", u"Times New Roman", u"ＭＳ ゴシック"};
    const int shift = n * 37 + page * 11;
    for (int line = 0; line < 6; ++line) {
        HFONT font = CreateFontW(-(40 + 8 * line), 0, 0, 0, line % 2 ? FW_BOLD : FW_NORMAL, 0, 0, 0,
                                 DEFAULT_CHARSET, 0, 0, 0, 0, kFaces[(n + line) % 4]);
        HGDIOBJ old = SelectObject(dc, font);
        const std::u16string text = u"Document " + std::u16string(1, char16_t(u'A' + n)) + u" page " +
                                    std::u16string(1, char16_t(u'1' + page)) + u" line " +
                                    std::u16string(1, char16_t(u'0' + line)) + u" 印刷";
        TextOutW(dc, 200 + shift, 200 + line * 90, text.c_str(), int(text.size()));
        SelectObject(dc, old);
        DeleteObject(font);
    }
    for (int figure = 0; figure < 8; ++figure) {
        HBRUSH brush = figure % 3 == 0   ? CreateSolidBrush(RGB(figure * 30, 0, 255 - n * 40))
                       : figure % 3 == 1 ? CreateHatchBrush(figure % 6, RGB(0, 128, n * 60))
                                         : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        HPEN pen = CreatePen(PS_SOLID, 1 + figure % 4, RGB(n * 50, figure * 20, 0));
        HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
        const int x = 300 + figure * 220 + shift, y = 900 + (figure % 2) * 300;
        if (figure % 2)
            Ellipse(dc, x, y, x + 180, y + 150 + n * 10);
        else
            Rectangle(dc, x, y, x + 200, y + 120 + page * 10);
        const POINT zigzag[] = {{x, y + 400}, {x + 60, y + 460}, {x + 120, y + 400}, {x + 180, y + 480}};
        Polyline(dc, zigzag, 4);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        if (figure % 3 != 2) DeleteObject(brush);
    }
}

// Prints document n on printer n; false (with the failure reported) when a
// call fails. Any thread may call it.
bool PrintDocumentOn(int n, std::vector<BYTE> devmode) {
    const std::u16string name = PrinterName(n);
    HDC dc = CreateDCW(nullptr, name.c_str(), nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()));
    EXPECT_NE(dc, nullptr) << "CreateDCW on printer " << n;
    if (!dc) return false;
    const std::u16string title = u"Document " + std::u16string(1, char16_t(u'A' + n));
    bool ok = printing::StartDocument(dc, title.c_str()) > 0;
    for (int page = 0; ok && page < kPages; ++page) {
        ok = StartPage(dc) == 1;
        if (ok) DrawPage(dc, n, page);
        ok = ok && EndPage(dc) == 1;
    }
    ok = ok && EndDoc(dc) == 1;
    EXPECT_TRUE(ok) << "printing document " << n;
    EXPECT_TRUE(DeleteDC(dc));
    return ok;
}

class PrintingFromThreads : public ::testing::Test {
  protected:
    static constexpr int kPrinters = 4;

    void SetUp() override {
        w32test::StartMachine();
        for (int n = 0; n < kPrinters; ++n) {
            ASSERT_TRUE(w32test::InstallQr586Printer(PrinterName(n)));
            ASSERT_EQ(w32test::SendPrinterEvent(PrinterName(n), PRINTER_EVENT_INITIALIZE), TRUE);
            devmodes.push_back(VectorDevmode(PrinterName(n)));
        }
        // Each document printed alone, one after the other.
        for (int n = 0; n < kPrinters; ++n) {
            ASSERT_TRUE(PrintDocumentOn(n, devmodes[size_t(n)]));
            alone.push_back(w32test::PortBytes(PrinterName(n)));
            ASSERT_FALSE(alone.back().empty());
        }
    }

    // `threads` documents printed at once, each on a thread of its own, for
    // `rounds` rounds: every job equals the same document printed alone.
    void PrintAtOnce(int threads, int rounds) {
        for (int round = 0; round < rounds && !HasFailure(); ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            w32test::ForgetFinishedJobs();
            std::vector<std::thread> running;
            for (int n = 0; n < threads; ++n)
                running.emplace_back([this, n] { PrintDocumentOn(n, devmodes[size_t(n)]); });
            for (std::thread& t : running)
                t.join();
            for (int n = 0; n < threads; ++n) {
                const std::string job = w32test::PortBytes(PrinterName(n));
                EXPECT_TRUE(job == alone[size_t(n)])
                    << "document " << n << ": " << job.size() << " bytes, alone " << alone[size_t(n)].size();
            }
        }
    }

    std::vector<std::vector<BYTE>> devmodes;
    std::vector<std::string> alone;
};

// The documents printed alone use the font-substitution list: the first page
// declares the device fonts it maps to.
TEST_F(PrintingFromThreads, EachDocumentAloneDeclaresItsSubstitutedFonts) {
    for (const std::string& bytes : alone) {
        const jobreader::JobFile file = jobreader::ReadJob(bytes);
        ASSERT_TRUE(file.problems.empty()) << jobreader::Listing(file);
        ASSERT_EQ(jobreader::PageCount(file), kPages);
        const std::vector<std::string> first = jobreader::CommandTexts(file.jobs.front().pages.front());
        EXPECT_FALSE(first.empty() || first.front().rfind("foc", 0) != 0)
            << "the first page opens with " << (first.empty() ? "nothing" : first.front());
    }
}

// Two jobs at once on one printer that never printed before: the first
// document of a printer brings its settings up to the driver while the other
// thread reads them, and each job still has the font-substitution list.
TEST(PrintingFromThreadsOnOnePrinter, FirstJobsOfAFreshPrinterKeepTheirFontSubstitutions) {
    for (int round = 0; round < 4 && !::testing::Test::HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        w32test::StartMachine();
        ASSERT_TRUE(w32test::InstallQr586Printer(PrinterName(0)));
        ASSERT_EQ(w32test::SendPrinterEvent(PrinterName(0), PRINTER_EVENT_INITIALIZE), TRUE);
        const std::vector<BYTE> devmode = VectorDevmode(PrinterName(0));
        std::thread other([&] { PrintDocumentOn(0, devmode); });
        PrintDocumentOn(0, devmode);
        other.join();
        PrintDocumentOn(0, devmode);
        const std::vector<w32test::PrintJob> jobs = w32test::Jobs(PrinterName(0));
        ASSERT_EQ(jobs.size(), 3u);
        for (int j = 0; j < 2; ++j)
            EXPECT_TRUE(jobs[size_t(j)].bytes == jobs[2].bytes)
                << "job " << j << ": " << jobs[size_t(j)].bytes.size() << " bytes, alone "
                << jobs[2].bytes.size();
    }
}

TEST_F(PrintingFromThreads, TwoThreadsPrintWhatEachPrintsAlone) {
    PrintAtOnce(2, 8);
}

TEST_F(PrintingFromThreads, FourThreadsPrintWhatEachPrintsAlone) {
    PrintAtOnce(4, 4);
}

} // namespace
