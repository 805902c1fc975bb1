/*
 * Runs printer device contexts on a user-mode printer driver and takes documents through it to the
 * spooler. CreateDCW opens the printer, loads the driver's libraries, copies its function table
 * into the DC and enables first the PDEV, then the surface. A document then runs StartDocW,
 * StartPage, EndPage and EndDoc in that order, which the inDoc and inPage flags enforce. Draw
 * carries out an operation at once or, on a banded surface, records it in pageOps for EndPage to
 * replay band by band. Live handles and the counts of selected objects are shared by all DCs.
 */
#include "gdi/printdc.h"

#include "gdi/gdipath.h"
#include "gdi/memdc.h"

#include "engine/live_objects.h"
#include "engine/surfaces.h"
#include "kernel/kernel_internal.h"
#include "machine/paths.h"

#include <w32/kernel.h>
#include <w32/module.h>
#include <w32/spooler.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

using w32::kernel::Fail;

namespace w32::gdi {
namespace {

constexpr uint32_t kDcMagic = 0x43445250; // "PRDC"

// Live device contexts: a handle is looked up here before it is touched.
w32::engine::LiveSet& LiveDcs() {
    static w32::engine::LiveSet live;
    return live;
}

// How many DCs hold each selected pen, brush and font; DCs of several
// threads select and end at once.
std::mutex& SelectionMutex() {
    static std::mutex m;
    return m;
}

// Read and changed only with SelectionMutex held. An entry exists only while its count is above
// zero, so presence alone means selected.
std::unordered_map<HGDIOBJ, int>& Selected() {
    static std::unordered_map<HGDIOBJ, int> held;
    return held;
}

// Document events of the configuration library.
constexpr int DOCUMENTEVENT_CREATEDCPRE = 1;
constexpr int DOCUMENTEVENT_CREATEDCPOST = 2;
constexpr int DOCUMENTEVENT_RESETDCPRE = 3;
constexpr int DOCUMENTEVENT_RESETDCPOST = 4;
constexpr int DOCUMENTEVENT_STARTDOC = 5;
constexpr int DOCUMENTEVENT_STARTPAGE = 6;
constexpr int DOCUMENTEVENT_ENDPAGE = 7;
constexpr int DOCUMENTEVENT_ENDDOC = 8;
constexpr int DOCUMENTEVENT_ABORTDOC = 9;
constexpr int DOCUMENTEVENT_DELETEDC = 10;
constexpr int DOCUMENTEVENT_ENDDOCPOST = 12;
constexpr int DOCUMENTEVENT_STARTDOCPOST = 13;

// The input of the CREATEDCPRE event. Its pointers lead into strings and buffers of CreateDCW and
// the DC, so they are lent for the event call.
struct DOCEVENT_CREATEDCPRE {
    LPWSTR pszDriver;
    LPWSTR pszDevice;
    DEVMODEW* pdm;
    BOOL bIC;
};

typedef int(WINAPI* PFN_DrvDocumentEvent)(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn,
                                          ULONG cbOut, PVOID pvOut);

// The caller must name the function type that belongs to the index: the cast hides a wrong pair
// until the call. Callers test the result for null, since a driver need not supply each function.
template <typename F> F Ddi(PrinterDC* dc, ULONG index) {
    return reinterpret_cast<F>(dc->ddi[index]);
}

// Answers 1 when there is no configuration library or it lacks the export, so such a driver goes
// on as if it had agreed. Callers that can still stop compare with -1; the others ignore the
// result.
int DocumentEvent(PrinterDC* dc, int event, ULONG cbIn = 0, PVOID pvIn = nullptr, ULONG cbOut = 0,
                  PVOID pvOut = nullptr) {
    if (!dc->config) return 1;
    auto fn = reinterpret_cast<PFN_DrvDocumentEvent>(GetProcAddress(dc->config, "DrvDocumentEvent"));
    if (!fn) return 1;
    return fn(dc->printer, reinterpret_cast<HDC>(dc), event, cbIn, pvIn, cbOut, pvOut);
}

// A name with a backslash is taken as a path and returned unchanged. A bare name is appended
// directly, so DriverDirectory must end with its separator.
std::u16string InDriverDirectory(LPCWSTR file) {
    std::u16string f = file ? file : u"";
    if (f.find(u'\\') != std::u16string::npos) return f;
    return w32::machine::DriverDirectory() + f;
}

// The DEVMODE a DC is enabled with when the application gives none: the
// printer's default, else a bare public record naming the device.
std::vector<BYTE> DefaultDevmode(HANDLE printer, const std::u16string& device) {
    // The first call has no buffer and only learns the size. If that stays 0, or the second call
    // fails, the bare record below is used.
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (needed) {
        std::vector<BYTE> buf(needed);
        if (GetPrinterW(printer, 2, buf.data(), needed, &needed)) {
            auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
            if (pi->pDevMode) {
                const BYTE* p = reinterpret_cast<const BYTE*>(pi->pDevMode);
                // pDevMode points into buf, which ends with this block, so the record is copied
                // out: the public part plus the driver's private bytes behind it.
                return std::vector<BYTE>(p, p + pi->pDevMode->dmSize + pi->pDevMode->dmDriverExtra);
            }
        }
    }
    std::vector<BYTE> out(sizeof(DEVMODEW), 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
    // One place is kept for the terminator, which the zero-filled buffer already holds: of a
    // 40-character name the first 31 characters are copied.
    size_t n = device.size() < CCHDEVICENAME - 1 ? device.size() : CCHDEVICENAME - 1;
    std::memcpy(dm->dmDeviceName, device.data(), n * sizeof(WCHAR));
    dm->dmSpecVersion = DM_SPECVERSION;
    dm->dmSize = sizeof(DEVMODEW);
    return out;
}

// The smallest public part a DEVMODE may have: the oldest layout, which ends
// with dmCollate. A record that states a smaller one is refused before any
// of it is copied or handed to the driver.
constexpr WORD kMinimumDevmodeSize = offsetof(DEVMODEW, dmFormName);

bool IsAcceptedDevmode(const DEVMODEW* pdm) {
    return pdm->dmSize >= kMinimumDevmodeSize;
}

// Needs the function table, devmode and hdev in place, and fills gdiinfo and devinfo of the DC.
// The new PDEV goes to out, so that ResetDCW can hold the old and the new one side by side.
bool EnablePdev(PrinterDC* dc, DHPDEV* out) {
    auto enable = Ddi<PFN_DrvEnablePDEV>(dc, INDEX_DrvEnablePDEV);
    if (!enable) return false;
    // The driver takes writable strings, so it gets a copy and deviceName stays as it was.
    std::u16string name = dc->deviceName;
    DHPDEV pdev = enable(reinterpret_cast<DEVMODEW*>(dc->devmode.data()), name.data(), HS_DDI_MAX,
                         dc->patterns, sizeof(GDIINFO), reinterpret_cast<ULONG*>(&dc->gdiinfo),
                         sizeof(DEVINFO), &dc->devinfo, dc->hdev, name.data(), dc->printer);
    *out = pdev;
    return pdev != nullptr;
}

// Works on dc->dhpdev, which must be set before the call. The engine's device learns the PDEV
// first, then the driver is told that it is complete, and only then is the surface made. The lock
// taken here is released by DisableSurfaceAndPdev.
bool EnableSurface(PrinterDC* dc) {
    w32::engine::SetDevicePdev(dc->hdev, dc->dhpdev);
    if (auto complete = Ddi<PFN_DrvCompletePDEV>(dc, INDEX_DrvCompletePDEV)) complete(dc->dhpdev, dc->hdev);
    auto enable = Ddi<PFN_DrvEnableSurface>(dc, INDEX_DrvEnableSurface);
    dc->hsurf = enable ? enable(dc->dhpdev) : nullptr;
    if (!dc->hsurf) return false;
    dc->surface = EngLockSurface(dc->hsurf);
    return dc->surface != nullptr;
}

// Undoes the enabling in reverse order: lock, surface, PDEV. The fields are set to null, so a
// second call does nothing.
void DisableSurfaceAndPdev(PrinterDC* dc) {
    if (dc->surface) {
        EngUnlockSurface(dc->surface);
        dc->surface = nullptr;
    }
    if (dc->dhpdev) {
        if (auto f = Ddi<PFN_DrvDisableSurface>(dc, INDEX_DrvDisableSurface)) f(dc->dhpdev);
        if (auto f = Ddi<PFN_DrvDisablePDEV>(dc, INDEX_DrvDisablePDEV)) f(dc->dhpdev);
    }
    dc->dhpdev = nullptr;
    dc->hsurf = nullptr;
}

// Also takes a half-built DC, since each handle is tested first. The PDEV must go before the
// graphics library is freed, because the pointers in ddi lead into that library. The DC itself is
// freed at the end, so dc must not be used afterwards.
void Destroy(PrinterDC* dc) {
    DisableSurfaceAndPdev(dc);
    if (dc->graphics) {
        if (auto f = reinterpret_cast<PFN_DrvDisableDriver>(GetProcAddress(dc->graphics, "DrvDisableDriver")))
            f();
        FreeLibrary(dc->graphics);
    }
    if (dc->config) FreeLibrary(dc->config);
    if (dc->hdev) w32::engine::DeleteDevice(dc->hdev);
    if (dc->printer) ClosePrinter(dc->printer);
    ForgetDC(dc);
}

bool Banded(PrinterDC* dc) {
    auto* s = w32::engine::SurfaceFromHandle(dc->hsurf);
    return s && s->banding;
}

// Plays the recorded page band by band: the driver says where each band
// lies and ends the page with the origin (-1, -1).
bool PlayBands(PrinterDC* dc) {
    // A driver must supply both functions, or the page fails. If the start call already answers x
    // = -1, no band is played and the page still succeeds.
    auto start = Ddi<PFN_DrvStartBanding>(dc, INDEX_DrvStartBanding);
    auto next = Ddi<PFN_DrvNextBand>(dc, INDEX_DrvNextBand);
    if (!start || !next) return false;
    POINTL origin{0, 0};
    if (!start(dc->surface, &origin)) return false;
    // A page has at most as many bands as rows; a driver that never ends
    // the page is stopped there.
    for (LONG guard = 0; origin.x != -1 && guard <= 0x1000000; ++guard) {
        // The whole page is replayed for each band in recorded order, so an operation must be
        // repeatable and must place itself by the origin it is given.
        for (const BandOp& op : dc->pageOps)
            op(dc->surface, origin);
        if (!next(dc->surface, &origin)) return false;
    }
    return true;
}

} // namespace

// The DC is live from here on, so the handle that CreateDCW passes to the configuration library
// during creation already resolves in FromHandle.
PrinterDC* NewDC() {
    auto* dc = new PrinterDC;
    dc->magic = kDcMagic;
    LiveDcs().Insert(dc);
    return dc;
}

void ForgetDC(PrinterDC* dc) {
    ForgetPath(dc);
    NoteSelection(dc->pen, nullptr);
    NoteSelection(dc->brush, nullptr);
    NoteSelection(dc->font, nullptr);
    // The address leaves the live set before the memory is freed. In the other order a lookup
    // could find a freed DC, or a new DC at the same address could be struck off.
    LiveDcs().Erase(dc);
    delete dc;
}

// Moves one count from the old object to the new; null stands for none. With pen A held by two
// DCs, one of them selecting pen B leaves A at 1 and B at 1; when the last DC lets go of A, its
// entry is erased.
void NoteSelection(HGDIOBJ before, HGDIOBJ now) {
    if (before == now) return;
    std::lock_guard lock(SelectionMutex());
    auto& held = Selected();
    if (before) {
        auto it = held.find(before);
        if (it != held.end() && --it->second <= 0) held.erase(it);
    }
    if (now) ++held[now];
}

bool IsSelectedObject(HGDIOBJ h) {
    std::lock_guard lock(SelectionMutex());
    return h && Selected().count(h) != 0;
}

// The live set is asked before the magic is read, so an unknown handle is never dereferenced.
// Memory DCs can pass too, which is why DeleteDC tests for them.
PrinterDC* FromHandle(HDC hdc) {
    if (!hdc || !LiveDcs().Contains(hdc)) return nullptr;
    auto* dc = reinterpret_cast<PrinterDC*>(hdc);
    return dc->magic == kDcMagic ? dc : nullptr;
}

// On a banded surface true only means recorded: op is copied and runs in EndPage, perhaps several
// times, so what it refers to must live until then. Operations recorded before StartPage are
// dropped there.
bool Draw(PrinterDC* dc, const BandOp& op) {
    if (!dc || !dc->surface) return false;
    if (Banded(dc)) {
        dc->pageOps.push_back(op);
        return true;
    }
    op(dc->surface, POINTL{0, 0});
    return true;
}

} // namespace w32::gdi

using namespace w32::gdi;

// The DEVMODE is checked before anything is allocated. Each failure after NewDC goes through
// Destroy, which releases whatever has been set up so far.
W32API HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR, const DEVMODEW* pdm) {
    if (!pwszDevice || (pdm && !IsAcceptedDevmode(pdm))) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    PrinterDC* dc = NewDC();
    dc->deviceName = pwszDevice;
    if (!OpenPrinterW(pwszDevice, &dc->printer, nullptr)) {
        // Keeps Destroy from closing a handle that was never opened.
        dc->printer = nullptr;
        Destroy(dc);
        // Set after Destroy, whose own calls may change the last error.
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    DWORD needed = 0;
    GetPrinterDriverW(dc->printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed ? needed : 1);
    if (!needed || !GetPrinterDriverW(dc->printer, nullptr, 2, info.data(), needed, &needed)) {
        Destroy(dc);
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return nullptr;
    }
    // The strings of the record lie inside info, which must therefore outlive the library loading
    // below.
    auto* di = reinterpret_cast<DRIVER_INFO_2W*>(info.data());
    dc->graphics = LoadLibraryW(InDriverDirectory(di->pDriverPath).c_str());
    if (di->pConfigFile && *di->pConfigFile)
        dc->config = LoadLibraryW(InDriverDirectory(di->pConfigFile).c_str());
    // Clears what the spooler and loader calls left behind; the later failure exits for the event
    // and for the PDEV set no code of their own.
    SetLastError(ERROR_SUCCESS);
    auto query =
        dc->graphics
            ? reinterpret_cast<PFN_DrvQueryDriverInfo>(GetProcAddress(dc->graphics, "DrvQueryDriverInfo"))
            : nullptr;
    auto enableDriver =
        dc->graphics ? reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(dc->graphics, "DrvEnableDriver"))
                     : nullptr;
    DWORD userMode = 0, size = 0;
    DRVENABLEDATA ded{};
    // The order matters: the driver must first state that it runs in user mode, and only then is
    // it enabled and its function table filled in.
    if (!query || !enableDriver || !query(DRVQUERY_USERMODE, &userMode, sizeof userMode, &size) ||
        userMode != 1 || !enableDriver(ENGINE_VERSION_2000, sizeof ded, &ded)) {
        Destroy(dc);
        SetLastError(ERROR_BAD_DRIVER_LEVEL);
        return nullptr;
    }
    // The driver lists its functions in any order, each with its index. Indexes above INDEX_LAST
    // have no use here and are left out.
    for (ULONG i = 0; i < ded.c; ++i)
        if (ded.pdrvfn[i].iFunc <= INDEX_LAST) dc->ddi[ded.pdrvfn[i].iFunc] = ded.pdrvfn[i].pfn;

    // The configuration library may hand back a DEVMODE of its own.
    std::vector<BYTE> given;
    // The configuration library gets a writable copy, so the application's record is untouched.
    // With dmSize 220 and dmDriverExtra 100, 320 bytes are copied.
    if (pdm) {
        const BYTE* p = reinterpret_cast<const BYTE*>(pdm);
        given.assign(p, p + pdm->dmSize + pdm->dmDriverExtra);
    } else {
        given = DefaultDevmode(dc->printer, dc->deviceName);
    }
    std::u16string driver = pwszDriver ? pwszDriver : u"";
    DOCEVENT_CREATEDCPRE pre{driver.data(), dc->deviceName.data(), reinterpret_cast<DEVMODEW*>(given.data()),
                             FALSE};
    DEVMODEW* replaced = nullptr;
    if (DocumentEvent(dc, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof replaced, &replaced) == -1) {
        Destroy(dc);
        return nullptr;
    }
    if (replaced) {
        const BYTE* p = reinterpret_cast<const BYTE*>(replaced);
        dc->devmode.assign(p, p + replaced->dmSize + replaced->dmDriverExtra);
    } else {
        dc->devmode = given;
    }
    dc->hdev = w32::engine::CreateDevice();
    // The order of the two tests is needed: the surface is enabled on the PDEV that the first call
    // stores.
    if (!EnablePdev(dc, &dc->dhpdev) || !EnableSurface(dc)) {
        Destroy(dc);
        return nullptr;
    }
    DEVMODEW* used = reinterpret_cast<DEVMODEW*>(dc->devmode.data());
    DocumentEvent(dc, DOCUMENTEVENT_CREATEDCPOST, sizeof used, &used);
    return reinterpret_cast<HDC>(dc);
}

// Allowed between pages, not inside one. The new PDEV is enabled beside the old one, so up to the
// driver's consent a failure leaves the old PDEV and surface in place. Once the old ones are
// released there is no way back.
W32API HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* pdm) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc || !pdm || !IsAcceptedDevmode(pdm) || dc->inPage) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    const BYTE* p = reinterpret_cast<const BYTE*>(pdm);
    std::vector<BYTE> given(p, p + pdm->dmSize + pdm->dmDriverExtra);
    DEVMODEW* in = reinterpret_cast<DEVMODEW*>(given.data());
    DEVMODEW* replaced = nullptr;
    if (DocumentEvent(dc, DOCUMENTEVENT_RESETDCPRE, sizeof in, &in, sizeof replaced, &replaced) == -1)
        return nullptr;
    std::vector<BYTE> oldDevmode = dc->devmode;
    if (replaced) {
        const BYTE* r = reinterpret_cast<const BYTE*>(replaced);
        dc->devmode.assign(r, r + replaced->dmSize + replaced->dmDriverExtra);
    } else {
        dc->devmode = given;
    }
    DHPDEV fresh = nullptr;
    if (!EnablePdev(dc, &fresh)) {
        dc->devmode = oldDevmode;
        return nullptr;
    }
    auto reset = Ddi<PFN_DrvResetPDEV>(dc, INDEX_DrvResetPDEV);
    // A driver without DrvResetPDEV is taken to agree. One that refuses has its fresh PDEV
    // disabled again, since the DC does not own it yet.
    if (reset && !reset(dc->dhpdev, fresh)) {
        if (auto f = Ddi<PFN_DrvDisablePDEV>(dc, INDEX_DrvDisablePDEV)) f(fresh);
        dc->devmode = oldDevmode;
        return nullptr;
    }
    // Must come before fresh is stored: it disables whatever dhpdev holds and then clears it.
    DisableSurfaceAndPdev(dc);
    dc->dhpdev = fresh;
    if (!EnableSurface(dc)) return nullptr;
    // A document in progress continues on the new PDEV: the engine starts it
    // there again, and the driver knows from the reset that it goes on.
    if (dc->inDoc) {
        // Only the driver starts again; the spooler job goes on under the same jobId.
        auto start = Ddi<PFN_DrvStartDoc>(dc, INDEX_DrvStartDoc);
        if (!start || !start(dc->surface, dc->hasDocName ? dc->docName.data() : nullptr, dc->jobId))
            return nullptr;
    }
    DEVMODEW* used = reinterpret_cast<DEVMODEW*>(dc->devmode.data());
    DocumentEvent(dc, DOCUMENTEVENT_RESETDCPOST, sizeof used, &used);
    return hdc;
}

W32API BOOL WINAPI DeleteDC(HDC hdc) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc) return Fail(ERROR_INVALID_HANDLE);
    if (dc->memory) return w32::gdi::DeleteMemoryDC(dc) ? TRUE : FALSE;
    // The document is aborted and the event sent while the driver and its configuration library
    // are still loaded; Destroy unloads both.
    if (dc->inDoc) AbortDoc(hdc);
    DocumentEvent(dc, DOCUMENTEVENT_DELETEDC);
    Destroy(dc);
    return TRUE;
}

W32API int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc || dc->inDoc) return Fail(ERROR_INVALID_PARAMETER, SP_ERROR);
    const DOCINFOW* di = lpdi;
    if (DocumentEvent(dc, DOCUMENTEVENT_STARTDOC, sizeof di, &di) == -1) return SP_ERROR;
    dc->docName = lpdi && lpdi->lpszDocName ? lpdi->lpszDocName : u"";
    // Tells a missing name from an empty one: without a name the spooler gets an empty string, the
    // driver null.
    dc->hasDocName = lpdi && lpdi->lpszDocName;
    std::u16string name = dc->docName;
    DOC_INFO_1W doc{name.data(), lpdi && lpdi->lpszOutput ? const_cast<LPWSTR>(lpdi->lpszOutput) : nullptr,
                    const_cast<LPWSTR>(u"RAW")};
    dc->jobId = StartDocPrinterW(dc->printer, 1, reinterpret_cast<LPBYTE>(&doc));
    if (!dc->jobId) return SP_ERROR;
    auto start = Ddi<PFN_DrvStartDoc>(dc, INDEX_DrvStartDoc);
    if (!start || !start(dc->surface, dc->hasDocName ? name.data() : nullptr, dc->jobId)) {
        // The spooler job is already open here and must be dropped. inDoc is still false, so
        // AbortDoc would refuse.
        AbortPrinter(dc->printer);
        return SP_ERROR;
    }
    // Set before the event below, because AbortDoc only accepts a DC with a document.
    dc->inDoc = true;
    LONG job = LONG(dc->jobId);
    if (DocumentEvent(dc, DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job) == -1) {
        AbortDoc(hdc);
        return SP_ERROR;
    }
    return int(dc->jobId);
}

W32API int WINAPI StartPage(HDC hdc) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc || !dc->inDoc || dc->inPage) return Fail(ERROR_INVALID_PARAMETER, SP_ERROR);
    if (DocumentEvent(dc, DOCUMENTEVENT_STARTPAGE) == -1) return SP_ERROR;
    dc->pageOps.clear();
    // A banded page is drawn when it ends; the driver hears of it then.
    if (!Banded(dc)) {
        auto start = Ddi<PFN_DrvStartPage>(dc, INDEX_DrvStartPage);
        if (!start || !start(dc->surface)) return SP_ERROR;
    }
    dc->inPage = true;
    return 1;
}

W32API int WINAPI EndPage(HDC hdc) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc || !dc->inPage) return Fail(ERROR_INVALID_PARAMETER, SP_ERROR);
    if (DocumentEvent(dc, DOCUMENTEVENT_ENDPAGE) == -1) return SP_ERROR;
    // The page is over whether or not it can be sent, so after a failure the next StartPage is
    // accepted.
    dc->inPage = false;
    bool ok;
    if (Banded(dc)) {
        ok = PlayBands(dc);
    } else {
        auto send = Ddi<PFN_DrvSendPage>(dc, INDEX_DrvSendPage);
        ok = send && send(dc->surface);
    }
    dc->pageOps.clear();
    return ok ? 1 : SP_ERROR;
}

W32API int WINAPI EndDoc(HDC hdc) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc || !dc->inDoc) return Fail(ERROR_INVALID_PARAMETER, SP_ERROR);
    // A page left open is sent first; its result does not affect the rest.
    if (dc->inPage) EndPage(hdc);
    DocumentEvent(dc, DOCUMENTEVENT_ENDDOC);
    auto end = Ddi<PFN_DrvEndDoc>(dc, INDEX_DrvEndDoc);
    bool ok = end && end(dc->surface, 0);
    dc->inDoc = false;
    // A job the spooler cannot end (one the driver or the user aborted
    // meanwhile, a port that takes no file) fails the call.
    if (ok)
        ok = EndDocPrinter(dc->printer) != FALSE;
    else
        AbortPrinter(dc->printer);
    DocumentEvent(dc, DOCUMENTEVENT_ENDDOCPOST);
    return ok ? 1 : SP_ERROR;
}

W32API int WINAPI AbortDoc(HDC hdc) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc || !dc->inDoc) return Fail(ERROR_INVALID_PARAMETER, SP_ERROR);
    DocumentEvent(dc, DOCUMENTEVENT_ABORTDOC);
    dc->inPage = false;
    dc->pageOps.clear();
    // The open page is discarded, not sent. The driver ends its document before the spooler job
    // goes, and its answer is ignored.
    if (auto end = Ddi<PFN_DrvEndDoc>(dc, INDEX_DrvEndDoc)) end(dc->surface, ED_ABORTDOC);
    dc->inDoc = false;
    AbortPrinter(dc->printer);
    return 1;
}

W32API int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput,
                            LPSTR lpOutData) {
    PrinterDC* dc = FromHandle(hdc);
    // A negative size would turn into a huge unsigned one below: -1 would become 4294967295.
    if (!dc || cjInput < 0 || cjOutput < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto esc = Ddi<PFN_DrvEscape>(dc, INDEX_DrvEscape);
    // 0 means that the driver takes no escapes, as distinct from -1 for bad arguments.
    if (!esc) return 0;
    return int(esc(dc->surface, ULONG(iEscape), ULONG(cjInput), const_cast<char*>(lpInData), ULONG(cjOutput),
                   lpOutData));
}

// Mostly returns what the driver wrote into gdiinfo when its PDEV was enabled, so the answers can
// change after ResetDCW. An unknown index and a bad handle both give 0.
W32API int WINAPI GetDeviceCaps(HDC hdc, int index) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc) return 0;
    const GDIINFO& g = dc->gdiinfo;
    switch (index) {
    case TECHNOLOGY:
        return int(g.ulTechnology);
    case HORZSIZE:
        return int(g.ulHorzSize);
    case VERTSIZE:
        return int(g.ulVertSize);
    case HORZRES:
        return int(g.ulHorzRes);
    case VERTRES:
        return int(g.ulVertRes);
    case BITSPIXEL:
        return int(g.cBitsPixel);
    case PLANES:
        return int(g.cPlanes);
    case NUMCOLORS:
        return int(g.ulNumColors);
    case RASTERCAPS: {
        // GDI's own answer (the driver's flRaster is not used): every DC
        // takes bit-block transfers, DIBs and stretching; a printer whose
        // surface is drawn band by band says so.
        int caps = RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT |
                   RC_STRETCHBLT | RC_FLOODFILL | RC_STRETCHDIB | RC_OP_DX_OUTPUT;
        if (!dc->memory && Banded(dc)) caps |= RC_BANDING;
        return caps;
    }
    case TEXTCAPS:
        return int(g.flTextCaps);
    case LOGPIXELSX:
        return int(g.ulLogPixelsX);
    case LOGPIXELSY:
        return int(g.ulLogPixelsY);
    case PHYSICALWIDTH:
        return int(g.szlPhysSize.cx);
    case PHYSICALHEIGHT:
        return int(g.szlPhysSize.cy);
    case PHYSICALOFFSETX:
        return int(g.ptlPhysOffset.x);
    case PHYSICALOFFSETY:
        return int(g.ptlPhysOffset.y);
    default:
        return 0;
    }
}
