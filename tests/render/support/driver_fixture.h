// The rendering library as the graphics engine sees it: the built V586QBG3
// loaded from the driver directory with its DDI function table, PDEVs enabled
// through that table on a printer of the simulated machine, and job DEVMODEs
// of the driver to enable them with.
#pragma once

#include <w32/windows.h>

#include <cctype>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/customnt/tvddigfx/pdev.h"
#include "tools/jobreader/jobreader.h"

namespace entrytest {

inline constexpr char16_t kPrinter[] = u"QR-586";

// The library loaded as the engine loads it, and the table DrvEnableDriver
// gave.
struct Driver {
    Driver();
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    template <typename F> F Get(ULONG index) const { return reinterpret_cast<F>(ddi[index]); }
    template <typename F> F Export(const char* name) const {
        return reinterpret_cast<F>(GetProcAddress(module, name));
    }

    HMODULE module = nullptr;
    DRVENABLEDATA enableData{};
    PFN ddi[INDEX_LAST + 1] = {};
};

// The driver's rendering defaults for the printer (named name) in dm,
// validated as the PDEV enable validates them; a refusal fails the test
// (false).
bool PutRenderDefaults(OPTION_LIB lib, DRV_DEVMODE* dm, HANDLE printer, LPCWSTR name = kPrinter);

// A DRV_DEVMODE of the driver for the printer: the rendering defaults,
// validated, as an application would get it from the driver.
struct JobDevmode {
    explicit JobDevmode(HANDLE printer);
    DRV_DEVMODE* operator->() { return reinterpret_cast<DRV_DEVMODE*>(bytes.data()); }
    DEVMODEW* Public() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
    std::vector<BYTE> bytes;
};

// A PDEV enabled, completed and given its surface through the DDI table, as
// CreateDCW does; disabled again by the destructor. The DEVMODE's fields may
// be changed between construction and Enable.
struct EnabledPdev {
    EnabledPdev(const Driver& driver, DEVMODEW* devmode, HANDLE printer, bool withSurface = true);
    ~EnabledPdev();
    EnabledPdev(const EnabledPdev&) = delete;
    EnabledPdev& operator=(const EnabledPdev&) = delete;

    PDEV* operator->() const { return pdev; }
    HSURF EnableSurface();
    SURFOBJ* Surface() const { return surface; }

    const Driver& driver;
    PDEV* pdev = nullptr;
    HDEV hdev = nullptr;
    GDIINFO gdiinfo{};
    DEVINFO devinfo{};
    HSURF patterns[HS_DDI_MAX];
    HSURF hsurf = nullptr;
    SURFOBJ* surface = nullptr;
};

// The machine with the QR-586 printer installed, opened. Without its
// configuration library, a printer DC hears no document events: for tests
// that play the user-interface library's part by escape themselves.
struct PrinterMachine {
    explicit PrinterMachine(bool configurationLibrary = true);
    ~PrinterMachine();
    HANDLE printer = nullptr;
};

// A case's description as a parameterised test's name takes it: every
// character but letters and digits becomes "_".
inline std::string TestName(std::string what) {
    for (char& c : what)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return what;
}

// Lays the pages of a job DEVMODE out without frame lines: layout 1 one
// page a sheet (left as it is), 0 the driver's booklet, else that N-up
// layout in that order.
inline void SetLayout(JobDevmode& dm, BYTE layout, BYTE order) {
    if (layout == 1) return;
    dm->Layout_Check = 1;
    dm->lpBorder = 0;
    if (layout == 0) {
        dm->lpLayout_Select = 2;
        dm->bStoreOrder = 4;
        return;
    }
    dm->lpLayout = layout;
    dm->lpOrder = order;
}

// Prints one document on the printer through a DC made with `devmode`:
// `setUp` (when given) acts on the DC before the document starts, then page
// p of `pages` is drawn by draw(dc, p). The pages of the job as the printer
// reads them; a failed call or a problem of the reading fails the test, and
// a DC that cannot be made gives no pages. `beforePage` (when given) acts on
// the DC before page p starts (a ResetDC between pages, say).
std::vector<jobreader::Page> PrintDocument(DEVMODEW* devmode, const char16_t* title, int pages,
                                           const std::function<void(HDC dc, int page)>& draw,
                                           const std::function<void(HDC dc)>& setUp = nullptr,
                                           const std::function<void(HDC dc, int page)>& beforePage = nullptr);

// The texts of a page's commands whose names are among `names`, in order.
std::vector<std::string> CommandsNamed(const jobreader::Page& page, const std::set<std::string>& names);

// A page's command texts and its binary blocks ("<n bytes>"), each in order.
struct PageTexts {
    std::vector<std::string> commands;
    std::vector<std::string> blocks;
};
PageTexts SplitPage(const jobreader::Page& page);

// PrintDocument of one page that draw(dc) draws: each page of the job split
// into its command texts and binary blocks.
template <typename Draw>
std::vector<PageTexts> PrintPageTexts(DEVMODEW* devmode, const char16_t* title, Draw draw) {
    std::vector<PageTexts> out;
    for (const jobreader::Page& page : PrintDocument(devmode, title, 1, [&](HDC dc, int) { draw(dc); }))
        out.push_back(SplitPage(page));
    return out;
}

// A test that prints on the printer of a machine of its own, with a job
// DEVMODE of the driver it may change first (StartPrinter in its SetUp).
class PrintingTest : public ::testing::Test {
  protected:
    void StartPrinter(bool configurationLibrary = true) {
        machine = std::make_unique<PrinterMachine>(configurationLibrary);
        devmode = std::make_unique<JobDevmode>(machine->printer);
    }
    // The printer with a job DEVMODE that asks for vector output.
    void StartVectorPrinter() {
        StartPrinter();
        (*devmode)->lpGraphicsMode = 2;
    }
    void TearDown() override {
        devmode.reset();
        machine.reset();
    }
    // A fresh machine and job DEVMODE for the next case of a table.
    void Restart() {
        TearDown();
        SetUp();
    }

    std::unique_ptr<PrinterMachine> machine;
    std::unique_ptr<JobDevmode> devmode;
};

// The page without the font declarations a vector job's first page opens
// with ("foc" for every device font the substitution list refers to, or
// "rem lpFontSubTable = NULL" without a list): what the page's own set-up and
// drawing wrote. Declarations anywhere else on the page stay.
inline jobreader::Page WithoutFontDeclarations(const jobreader::Page& page) {
    jobreader::Page rest = page;
    auto first = rest.items.begin();
    while (first != rest.items.end() && first->kind == jobreader::ItemKind::Command &&
           (first->name == "foc" || first->text == "rem lpFontSubTable = NULL"))
        ++first;
    rest.items.erase(rest.items.begin(), first);
    return rest;
}

} // namespace entrytest
