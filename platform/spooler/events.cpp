// The spooler's calls into a printer's interface library: printer events,
// DEVMODE conversion, document properties and device capabilities. Each call
// loads the driver's configuration file from the driver directory, calls the
// export and frees the library again.
#include "spooler/spooler_internal.h"

#include "machine/paths.h"

#include <w32/kernel.h>
#include <w32/module.h>
#include <w32/comctl.h>
#include <w32/printui.h>

#include <cstddef>
#include <vector>

namespace w32::spooler {

ConfigLibrary::ConfigLibrary(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    if (!needed) return;
    std::vector<BYTE> info(needed);
    if (!GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed)) return;
    const auto* di = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
    if (!di->pConfigFile || !*di->pConfigFile) return;
    std::u16string file = di->pConfigFile;
    if (file.find(u'\\') == std::u16string::npos) file = w32::machine::DriverDirectory() + file;
    module_ = LoadLibraryW(file.c_str());
}

ConfigLibrary::~ConfigLibrary() {
    if (module_) FreeLibrary(module_);
}

void* ConfigLibrary::Proc(const char* name) const {
    return module_ ? reinterpret_cast<void*>(GetProcAddress(module_, name)) : nullptr;
}

std::u16string NameFromHandle(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterW(printer, 1, nullptr, 0, &needed);
    if (!needed) return u"";
    std::vector<BYTE> buf(needed);
    if (!GetPrinterW(printer, 1, buf.data(), needed, &needed)) return u"";
    const auto* pi = reinterpret_cast<const PRINTER_INFO_1W*>(buf.data());
    return pi->pName ? pi->pName : u"";
}

namespace {

// An open printer handle for the length of one call.
class OpenedPrinter {
  public:
    explicit OpenedPrinter(LPCWSTR name) {
        if (name && !OpenPrinterW(name, &h_, nullptr)) h_ = nullptr;
    }
    ~OpenedPrinter() {
        if (h_) ClosePrinter(h_);
    }
    OpenedPrinter(const OpenedPrinter&) = delete;
    OpenedPrinter& operator=(const OpenedPrinter&) = delete;
    HANDLE get() const { return h_; }

  private:
    HANDLE h_ = nullptr;
};

typedef BOOL(WINAPI* PFN_DrvPrinterEvent)(LPWSTR, int, DWORD, LPARAM);
typedef BOOL(WINAPI* PFN_DrvConvertDevMode)(LPWSTR, PDEVMODEW, PDEVMODEW, LONG*, DWORD);
typedef LONG(WINAPI* PFN_DrvDocumentPropertySheets)(PROPSHEETUI_INFO*, LPARAM);
typedef LONG(WINAPI* PFN_DrvDocumentProperties)(HWND, HANDLE, LPWSTR, PDEVMODEW, PDEVMODEW, DWORD);
typedef DWORD(WINAPI* PFN_DrvDeviceCapabilities)(HANDLE, LPWSTR, WORD, PVOID, PDEVMODEW);

} // namespace

std::vector<BYTE> DriverDefaultDevmode(HANDLE printer) {
    std::u16string name = NameFromHandle(printer);
    ConfigLibrary lib(printer);
    auto convert = lib.Get<PFN_DrvConvertDevMode>("DrvConvertDevMode");
    if (name.empty() || !convert) return {};
    // The size first (the library answers it with ERROR_INSUFFICIENT_BUFFER),
    // then the DEVMODE, which must fit in what it asked for.
    LONG size = 0;
    std::vector<BYTE> out;
    if (!convert(name.data(), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT) &&
        size >= LONG(sizeof(DEVMODEW)) && size <= 0x10000) {
        out.assign(size_t(size), 0);
        LONG given = size;
        const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
        if (!convert(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &given,
                     CDM_DRIVER_DEFAULT) ||
            dm->dmSize < offsetof(DEVMODEW, dmFields) + 4 || LONG(dm->dmSize) + dm->dmDriverExtra > size)
            out.clear();
        else
            out.resize(size_t(dm->dmSize) + dm->dmDriverExtra);
    }
    return out;
}

} // namespace w32::spooler

using namespace w32::spooler;

W32API LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPCWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                PDEVMODEW pDevModeInput, DWORD fMode) {
    OpenedPrinter opened(hPrinter ? nullptr : pDeviceName);
    HANDLE printer = hPrinter ? hPrinter : opened.get();
    if (!printer) {
        SetLastError(hPrinter || pDeviceName ? ERROR_INVALID_PRINTER_NAME : ERROR_INVALID_HANDLE);
        return -1;
    }
    std::u16string name = NameFromHandle(printer);
    if (name.empty()) return -1;
    ConfigLibrary lib(printer);
    if (auto sheets = lib.Get<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets")) {
        DOCUMENTPROPERTYHEADER dph{sizeof dph, 0, printer, name.data(), nullptr, nullptr, 0, 0};
        // The size of the driver's DEVMODE first: it is the output buffer's size.
        LONG size = sheets(nullptr, reinterpret_cast<LPARAM>(&dph));
        if (fMode == 0 || size <= 0) return size;
        dph.pdmIn = (fMode & DM_IN_BUFFER) ? pDevModeInput : nullptr;
        dph.pdmOut = (fMode & DM_OUT_BUFFER) ? pDevModeOutput : nullptr;
        dph.cbOut = DWORD(size);
        dph.fMode = fMode;
        if (!(fMode & DM_IN_PROMPT)) return sheets(nullptr, reinterpret_cast<LPARAM>(&dph));
        // With the prompt the common property-sheet library runs the
        // library's document sheet; the answer is the button that closed it.
        DWORD result = CPSUI_CANCEL;
        if (CommonPropertySheetUIW(hWnd, sheets, reinterpret_cast<LPARAM>(&dph), &result) < 0) return -1;
        return result == CPSUI_OK ? IDOK : IDCANCEL;
    }
    if (auto props = lib.Get<PFN_DrvDocumentProperties>("DrvDocumentProperties"))
        return props(hWnd, printer, name.data(), pDevModeOutput, pDevModeInput, fMode);
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
}

W32API int DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR, WORD fwCapability, LPWSTR pOutput,
                               const DEVMODEW* pDevMode) {
    OpenedPrinter printer(pDevice);
    if (!printer.get()) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return -1;
    }
    ConfigLibrary lib(printer.get());
    auto caps = lib.Get<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities");
    if (!caps) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return -1;
    }
    std::u16string name = pDevice;
    return int(caps(printer.get(), name.data(), fwCapability, pOutput, const_cast<PDEVMODEW>(pDevMode)));
}

namespace {

// Calls a printer's configuration library entry through call(fn, name) with
// the printer's own name; -1 when the printer, its name or the entry is
// missing.
template <typename Fn, typename Call>
int CallConfigEntry(const std::u16string& printerName, const char* entry, Call call) {
    OpenedPrinter printer(printerName.c_str());
    if (!printer.get()) return -1;
    std::u16string name = NameFromHandle(printer.get());
    ConfigLibrary lib(printer.get());
    auto fn = lib.Get<Fn>(entry);
    if (name.empty() || !fn) return -1;
    return call(fn, name.data());
}

} // namespace

namespace w32test {

int SendPrinterEvent(const std::u16string& printerName, int event, DWORD flags, LPARAM lParam) {
    return CallConfigEntry<PFN_DrvPrinterEvent>(printerName, "DrvPrinterEvent", [&](auto fn, LPWSTR name) {
        return fn(name, event, flags, lParam) ? TRUE : FALSE;
    });
}

int ConvertDevmode(const std::u16string& printerName, const DEVMODEW* in, DEVMODEW* out, LONG* size,
                   DWORD mode) {
    const DWORD lastError = GetLastError(); // what the library finds, as the caller left it
    return CallConfigEntry<PFN_DrvConvertDevMode>(
        printerName, "DrvConvertDevMode", [&](auto fn, LPWSTR name) {
            SetLastError(lastError);
            return fn(name, const_cast<PDEVMODEW>(in), out, size, mode) ? TRUE : FALSE;
        });
}

} // namespace w32test
