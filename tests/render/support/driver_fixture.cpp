/*
 * Drives the rendering DLL in two ways: directly through its DDI table, and through GDI printing
 * whose port bytes are read back as pages. Driver fills the table that EnabledPdev calls through
 * by reference, so a Driver must outlive every EnabledPdev made from it. PrinterMachine has to
 * come first, since its open handle is what JobDevmode and EnabledPdev take. Failures are mostly
 * recorded as test expectations, so an object can exist half built, with null handles.
 */
#include "tests/render/support/driver_fixture.h"

#include <w32/testing.h>

#include <gtest/gtest.h>

#include "platform/engine/surfaces.h"

namespace entrytest {

Driver::Driver() {
    module = LoadLibraryW((w32test::DriverDirectory() + u"V586QBG3.DLL").c_str());
    if (!module) {
        ADD_FAILURE() << "V586QBG3.DLL does not load";
        return;
    }
    auto enable = Export<PFN_DrvEnableDriver>("DrvEnableDriver");
    if (!enable || !enable(ENGINE_VERSION_2000, sizeof enableData, &enableData)) {
        ADD_FAILURE() << "DrvEnableDriver failed";
        return;
    }
    // The driver may list its functions in any order, so each is stored under its own index;
    // entries not listed stay null, and an index above INDEX_LAST would fall outside the array.
    for (ULONG i = 0; i < enableData.c; ++i)
        if (enableData.pdrvfn[i].iFunc <= INDEX_LAST)
            ddi[enableData.pdrvfn[i].iFunc] = enableData.pdrvfn[i].pfn;
}

Driver::~Driver() {
    if (!module) return;
    // The driver's own shutdown has to run while its code is still loaded.
    if (auto disable = Export<PFN_DrvDisableDriver>("DrvDisableDriver")) disable();
    FreeLibrary(module);
}

bool PutRenderDefaults(OPTION_LIB lib, DRV_DEVMODE* dm, HANDLE printer, LPCWSTR name) {
    const BOOL made = InitDefaultDevmodeRender(lib, dm, name, printer);
    EXPECT_EQ(made, TRUE) << "the rendering defaults";
    // Validation runs only on a DEVMODE that was filled, so a failed fill fails both expectations.
    const BOOL valid = made && ValidateDevmodeSettingsRender(lib, dm, printer);
    EXPECT_EQ(valid, TRUE) << "the defaults' validation";
    return valid == TRUE;
}

JobDevmode::JobDevmode(HANDLE printer) : bytes(DRV_DEVMODE_SIZE) {
    OPTION_LIB lib = OpenOptionLibrary();
    PutRenderDefaults(lib, operator->(), printer);
    CloseOptionLibrary(lib);
}

EnabledPdev::EnabledPdev(const Driver& d, DEVMODEW* devmode, HANDLE printer, bool withSurface) : driver(d) {
    // The array has no initialiser of its own; a non-null marker lets an entry the driver sets to
    // null be told from one it left alone.
    for (HSURF& p : patterns)
        p = reinterpret_cast<HSURF>(1);
    std::u16string name = kPrinter;
    auto enable = driver.Get<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
    pdev = reinterpret_cast<PDEV*>(enable(devmode, name.data(), HS_DDI_MAX, patterns, sizeof gdiinfo,
                                          reinterpret_cast<ULONG*>(&gdiinfo), sizeof devinfo, &devinfo,
                                          nullptr, name.data(), printer));
    // A refused enable is not reported here: pdev stays null for the test to check, and the
    // destructor then has nothing to undo.
    if (!pdev) return;
    hdev = w32::engine::CreateDevice();
    // The device must know its PDEV before DrvCompletePDEV hands the device handle to the driver.
    w32::engine::SetDevicePdev(hdev, reinterpret_cast<DHPDEV>(pdev));
    driver.Get<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(reinterpret_cast<DHPDEV>(pdev), hdev);
    if (withSurface) EnableSurface();
}

// Call this once at most, and only without withSurface: a second call would overwrite the locked
// surface, and the destructor unlocks just the last one.
HSURF EnabledPdev::EnableSurface() {
    hsurf = driver.Get<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(reinterpret_cast<DHPDEV>(pdev));
    surface = hsurf ? EngLockSurface(hsurf) : nullptr;
    return hsurf;
}

EnabledPdev::~EnabledPdev() {
    // Teardown reverses the set-up: the lock goes first, then the surface, the PDEV, and last the
    // device they were tied to.
    if (surface) EngUnlockSurface(surface);
    if (pdev) {
        driver.Get<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(reinterpret_cast<DHPDEV>(pdev));
        driver.Get<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(reinterpret_cast<DHPDEV>(pdev));
    }
    if (hdev) w32::engine::DeleteDevice(hdev);
}

PrinterMachine::PrinterMachine(bool configurationLibrary) {
    w32test::StartMachine();
    EXPECT_TRUE(w32test::InstallQr586Printer(kPrinter));
    if (configurationLibrary) {
        EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr));
        return;
    }
    // The rendering library alone: the driver is installed again without its
    // configuration library, whose document events would push names, sizes
    // and the closing sequence of their own.
    const std::u16string dir = w32test::DriverDirectory();
    std::u16string name = w32test::kQr586DriverName, env = u"Windows NT x86",
                   driver = dir + w32test::kQr586DriverFile, data = dir + w32test::kQr586DataFile, config;
    // The structure only points into the named strings above, so they must live until
    // AddPrinterDriverW returns.
    DRIVER_INFO_2W info{3, name.data(), env.data(), driver.data(), data.data(), config.data()};
    EXPECT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr));
}

PrinterMachine::~PrinterMachine() {
    if (printer) ClosePrinter(printer);
}

std::vector<jobreader::Page> PrintDocument(DEVMODEW* devmode, const char16_t* title, int pages,
                                           const std::function<void(HDC, int)>& draw,
                                           const std::function<void(HDC)>& setUp,
                                           const std::function<void(HDC, int)>& beforePage) {
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, devmode);
    EXPECT_NE(dc, nullptr);
    if (!dc) return {};
    if (setUp) setUp(dc);
    DOCINFOW info{sizeof info, title, nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0);
    for (int p = 0; p < pages; ++p) {
        // This runs before StartPage because GDI refuses ResetDC between StartPage and EndPage.
        if (beforePage) beforePage(dc, p);
        EXPECT_EQ(StartPage(dc), 1);
        draw(dc, p);
        EXPECT_EQ(EndPage(dc), 1);
    }
    EXPECT_EQ(EndDoc(dc), 1);
    DeleteDC(dc);
    // The port is read only after EndDoc has finished the job and the DC is gone.
    const jobreader::JobFile file = jobreader::ReadJob(w32test::PortBytes(kPrinter));
    EXPECT_TRUE(file.problems.empty()) << jobreader::Listing(file);
    std::vector<jobreader::Page> out;
    // Pages of all jobs go into one list in order, so the boundaries between jobs are lost.
    for (const jobreader::Job& job : file.jobs)
        for (const jobreader::Page& page : job.pages)
            out.push_back(page);
    return out;
}

std::vector<std::string> CommandsNamed(const jobreader::Page& page, const std::set<std::string>& names) {
    std::vector<std::string> out;
    for (const jobreader::Item& item : page.items)
        if (item.kind == jobreader::ItemKind::Command && names.count(item.name)) out.push_back(item.text);
    return out;
}

PageTexts SplitPage(const jobreader::Page& page) {
    PageTexts texts;
    // Items of other kinds are dropped, and how commands and blocks were interleaved is not kept.
    for (const jobreader::Item& item : page.items) {
        if (item.kind == jobreader::ItemKind::Command) texts.commands.push_back(item.text);
        if (item.kind == jobreader::ItemKind::Binary) texts.blocks.push_back(item.text);
    }
    return texts;
}

} // namespace entrytest
