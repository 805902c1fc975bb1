// A job on a PDEV of the simulated machine for the page set-up tests: the
// rendering library's validated default DRV_DEVMODE for a QR-586 printer, the
// job state as a document start leaves it, and the page-language output
// captured as it leaves routing, read back with the job reader as ordered
// commands.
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
#include "tests/render/support/driver_fixture.h"
#include "tests/render/support/pdev_fixture.h"
#include "tools/jobreader/jobreader.h"

namespace pagestest {

inline std::string& Captured() {
    static std::string bytes;
    return bytes;
}

inline BOOL CaptureOutput(PDEV*, const void* bytes, WORD count) {
    Captured().append(static_cast<const char*>(bytes), count);
    return TRUE;
}

// The commands of a stretch of page output as the printer reads them: the
// job reader's texts, in order, without terminators ("pps A4 P", "prn").
// The stretch must read without a problem.
inline std::vector<std::string> Commands(const std::string& bytes) {
    jobreader::ReadOptions options;
    options.form = true; // page content without header or trailer
    const jobreader::JobFile file = jobreader::ReadJob(bytes, options);
    EXPECT_TRUE(file.problems.empty()) << jobreader::Listing(file);
    std::vector<std::string> texts;
    for (const jobreader::Job& job : file.jobs)
        for (const jobreader::Page& page : job.pages)
            for (std::string& text : jobreader::CommandTexts(page))
                texts.push_back(std::move(text));
    return texts;
}

// The PJL lines of a stretch of job-header output, read as the header of a
// job that opens with the universal exit language.
inline std::vector<std::string> PjlHeader(const std::string& bytes) {
    const jobreader::JobFile file = jobreader::ReadJob("\x1b%-12345X" + bytes);
    EXPECT_TRUE(file.problems.empty()) << jobreader::Listing(file);
    if (file.jobs.size() != 1) return {};
    return jobreader::PjlLines(file.jobs[0]);
}

// The command names of the texts ("org", "pps", ...).
inline std::vector<std::string> Names(const std::vector<std::string>& texts) {
    std::vector<std::string> names;
    for (const std::string& text : texts)
        names.push_back(text.substr(0, text.find(' ')));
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
        ASSERT_TRUE(entrytest::PutRenderDefaults(lib, &dm(), printer));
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

    // The commands written by `step`.
    template <typename Step> std::vector<std::string> Run(Step step) {
        Captured().clear();
        step();
        return Commands(Captured());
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

// The writers' drawing bodies as the engine calls them: a surface of the
// PDEV, colours through the tone table of the default intensity without the
// CAD setting, no scaling and no drawing offset, and the engine objects a
// test makes (brushes, clips, paths), deleted when it ends.
class DrawingTest : public PagesTest {
  protected:
    void SetUp() override {
        PagesTest::SetUp();
        dm().Intensity = 0;
        dm().PrintCAD_Check = 0;
        BuildToneLut(pdev);
        surface.dhpdev = reinterpret_cast<DHPDEV>(pdev);
        pdev->scale = 10000;
        pdev->cellX = 0;
        pdev->cellY = 0;
        Captured().clear();
    }
    void TearDown() override {
        for (PATHOBJ* p : paths)
            w32test::DeletePath(p);
        for (BRUSHOBJ* b : brushes)
            w32test::DeleteBrush(b);
        for (CLIPOBJ* c : clips)
            w32test::DeleteClip(c);
        PagesTest::TearDown();
    }

    // The object, deleted when the test ends.
    BRUSHOBJ* Keep(BRUSHOBJ* brush) {
        EXPECT_NE(brush, nullptr);
        brushes.push_back(brush);
        return brush;
    }
    CLIPOBJ* Keep(CLIPOBJ* clip) {
        EXPECT_NE(clip, nullptr);
        clips.push_back(clip);
        return clip;
    }
    PATHOBJ* Keep(PATHOBJ* path) {
        EXPECT_NE(path, nullptr);
        paths.push_back(path);
        return path;
    }
    BRUSHOBJ* Solid(ULONG rgb, ULONG deviceColor = 0xFFFFFFFF) {
        return Keep(w32test::NewSolidBrush(rgb, deviceColor));
    }

    SURFOBJ surface{};
    std::vector<PATHOBJ*> paths;
    std::vector<BRUSHOBJ*> brushes;
    std::vector<CLIPOBJ*> clips;
};

} // namespace pagestest
