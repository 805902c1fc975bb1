// A job on a PDEV of the simulated machine for the page set-up tests: the
// rendering library's validated default DRV_DEVMODE for a QR-586 printer, the
// job state as a document start leaves it, and the page-language output
// captured as it leaves routing, read back as ordered command lines.
#pragma once

#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <memory>
#include <string>
#include <vector>

#include "render/pdl/tgcmn/command_state.h"
#include "render/pdl/tgcmn/page_setup.h"
#include "settings/drv_devmode.h"
#include "tests/render/support/pdev_fixture.h"

namespace pagestest {

inline std::string& Captured() {
    static std::string bytes;
    return bytes;
}

inline BOOL CaptureOutput(PDEV*, const void* bytes, WORD count) {
    Captured().append(static_cast<const char*>(bytes), count);
    return TRUE;
}

// The text commands of a stretch of output, one per line, without the line
// feeds ("pps A4 P;", "@PJL SET USERDEF0 = 0 0 MANUAL").
inline std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The command names of the lines ("org", "pps", ...).
inline std::vector<std::string> Names(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (const std::string& line : lines)
        names.push_back(line.substr(0, line.find_first_of(" ;")));
    return names;
}

class PagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        ASSERT_TRUE(w32test::InstallQr586Printer(u"QR-586"));
        ASSERT_TRUE(OpenPrinterW(u"QR-586", &printer, nullptr));
        lib = OpenOptionLibrary();
        test = std::make_unique<rendertest::TestPdev>();
        pdev = test->pdev;
        ASSERT_EQ(InitDefaultDevmodeRender(lib, &dm(), u"QR-586", printer), 1);
        Validate();
        pdev->writeCallback = CaptureOutput;
        Captured().clear();
        StartDocument();
    }
    void TearDown() override {
        test.reset();
        CloseOptionLibrary(lib);
        ClosePrinter(printer);
    }

    DRV_DEVMODE& dm() { return pdev->devmode; }
    JOB_STATE& job() { return pdev->jobState; }

    // Repairs the record after a change of its public part, as the PDEV
    // enable does.
    void Validate() { ASSERT_EQ(ValidateDevmodeSettingsRender(lib, &dm(), printer), 1); }

    // The job state of a document start: page 1, sheet plan position 1, a
    // blank page, the tone table and the command-state cache.
    void StartDocument() {
        job().printedPage = 1;
        job().sheetPlanPosition = 1;
        job().pageBlank = 1;
        job().pageSetupWritten = 0;
        BuildToneLut(pdev);
        ResetCommandCache(pdev);
    }

    // The output written by `step`.
    template <typename Step> std::vector<std::string> Run(Step step) {
        Captured().clear();
        step();
        return Lines(Captured());
    }

    // One page as the page start and page end write it: its set-up, then,
    // unless `blank`, a drawing mark, then the page end.
    std::vector<std::string> Page(bool blank = false) {
        return Run([&] {
            PageSetupSequence(pdev);
            if (!blank) job().pageBlank = 0;
            WriteInsertedSheets(pdev);
        });
    }

    HANDLE printer = nullptr;
    OPTION_LIB lib = nullptr;
    std::unique_ptr<rendertest::TestPdev> test;
    PDEV* pdev = nullptr;
};

} // namespace pagestest
