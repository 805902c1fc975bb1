// A PDEV of a print job with the rendering library's default settings for a
// QR-586 printer of the simulated machine, whose output (everything the
// PDEV's write callback receives) is kept as text and read back as lines.
#pragma once

#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/jobheader.h"
#include "render/pdl/tgcmn/pdl_links.h"
#include "render/pdl/tgcmn/pjl_options.h"
#include "settings/driver_services.h"
#include "support/job_lines.h"
#include "tests/render/support/driver_fixture.h"
#include "tests/render/support/pdev_fixture.h"

namespace pjltest {

inline std::string captured;

inline BOOL CaptureOutput(PDEV*, const void* bytes, WORD count) {
    captured.append(static_cast<const char*>(bytes), count);
    return TRUE;
}

inline constexpr char kUel[] = "\x1b%-12345X";

// The output split at line feeds (without them); each universal exit
// language sequence is a line "<UEL>" of its own; a last piece without a
// line feed is a line too.
inline std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes.compare(i, 9, kUel) == 0) {
            if (!line.empty()) lines.push_back(line);
            line.clear();
            lines.push_back("<UEL>");
            i += 8;
        } else if (bytes[i] == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += bytes[i];
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The lines that start with prefix.
inline std::vector<std::string> LinesStartingWith(const std::string& bytes, const std::string& prefix) {
    return joblines::Starting(Lines(bytes), prefix);
}

// The header of a print job with the driver's default settings, up to the
// language switch. The user name is the one the user-interface library
// pushes; a document printed without it has an empty one.
inline std::vector<std::string> DefaultHeader(const std::string& title, const std::string& user = "") {
    return {
        "@PJL",
        "@PJL COMMENT HEADER TESSALY VARROW QR-586 TVPDL2 V",
        "@PJL COMMENT Title : " + title + " ;",
        "@PJL COMMENT Driver version : 04.04",
        "@PJL SET JOBNAME = \"" + title + "\"",
        "@PJL SET USERNAME = \"" + user + "\"",
        "@PJL SET RESOLUTION = 600",
        "@PJL SET COPIES = 1",
        "@PJL SET PAPER = A4",
        "@PJL SET ORIENTATION = PORTRAIT",
        "@PJL SET PAPERTRAY = AUTO",
        "@PJL SET JOBOFFSET = OFF",
        "@PJL SET COLLATE = ON",
        "@PJL SET OUTPUTBIN = DEFAULT",
        "@PJL SET TIMEOUT = 300 ",
        "@PJL SET HOLD = OFF",
        "@PJL SET STAPLEPOSITION = OFF",
        "@PJL SET DUPLEX = OFF",
        "@PJL SET FRONTCOVER = OFF",
        "@PJL SET FRONTPRINT = OFF",
        "@PJL SET BACKCOVER = OFF",
        "@PJL SET BACKPRINT = OFF",
        "@PJL SET FRONTTRAY = TRAY1",
        "@PJL SET BACKTRAY = TRAY1",
        "@PJL SET LAYOUT = NORMAL",
        "@PJL SET MEDIATYPE = PAPER",
        "@PJL SET OHPINTERLEAVE = OFF",
        "@PJL SET FEEDDIRECTION = AUTO",
        "@PJL SET PCFAXMODE = OFF",
        "@PJL SET PCFAXPAS = OFF",
        "@PJL SET PCFAXDLY = OFF",
        "@PJL ENTER LANGUAGE = TVPDL",
    };
}

// Code page 932 bytes of a wide text.
inline std::string Ansi(const std::u16string& text) {
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(n > 0 ? n : 1, '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, bytes.data(), n, nullptr, nullptr);
    bytes.resize(std::strlen(bytes.c_str()));
    return bytes;
}

class PjlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        ASSERT_TRUE(w32test::InstallQr586Printer(u"QR-586"));
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"QR-586"), &printer, nullptr));
        test = std::make_unique<rendertest::TestPdev>(printer);
        pdev = test->pdev;
        OPTION_LIB lib = OpenOptionLibrary();
        ASSERT_NE(lib, nullptr);
        const bool defaults = entrytest::PutRenderDefaults(lib, &pdev->devmode, printer);
        CloseOptionLibrary(lib);
        ASSERT_TRUE(defaults);
        pdev->writeCallback = CaptureOutput;
        captured.clear();
    }
    void TearDown() override {
        test.reset();
        ClosePrinter(printer);
    }
    // A fresh machine and PDEV for the next case of a table.
    void Restart() {
        TearDown();
        SetUp();
    }

  public: // table cases set up the job through these
    DRV_DEVMODE& dm() { return pdev->devmode; }
    JOB_STATE& job() { return pdev->jobState; }

    void SetUserName(const std::u16string& name) {
        WCHAR buffer[256] = {};
        name.copy(buffer, 255);
        std::memcpy(job().userName, buffer, sizeof buffer);
    }
    void SetUserId(const std::u16string& id) {
        WCHAR buffer[11] = {};
        id.copy(buffer, 11);
        std::memcpy(dm().szUserId, buffer, sizeof buffer);
    }
    void SetPassword(const std::u16string& password) {
        WCHAR buffer[12] = {};
        password.copy(buffer, 11);
        ScramblePassword(buffer, dm().szSecurePassword);
    }
    void SetWide(void* field, size_t units, const std::u16string& text) {
        std::vector<WCHAR> buffer(units, 0);
        text.copy(buffer.data(), units);
        std::memcpy(field, buffer.data(), units * sizeof(WCHAR));
    }
    // A fax job (PC fax, no cover sheet) with destinations of these numbers.
    void MakeFaxJob(const std::vector<std::string>& numbers) {
        dm().lpOutput = 1;
        dm().CoverSheet = 0;
        job().destinations.count = static_cast<LONG>(numbers.size());
        for (size_t i = 0; i < numbers.size() && i < 100; ++i) {
            PHONEBOOK_ENTRY& e = job().destinations.entries[i];
            std::memset(e.faxNumber, 0, sizeof e.faxNumber);
            std::memcpy(e.faxNumber, numbers[i].data(), std::min(numbers[i].size(), sizeof e.faxNumber));
        }
        job().batchFirstDestination = 0;
        job().batchEndDestination = static_cast<LONG>(numbers.size());
    }

    HANDLE printer = nullptr;
    std::unique_ptr<rendertest::TestPdev> test;
    PDEV* pdev = nullptr;
};

} // namespace pjltest
