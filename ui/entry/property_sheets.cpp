// The property sheets: the document sheets (printing preferences, an
// application's print dialog) and the printer's own sheet, built once per
// sheet instance with their PAGE_SET, DRV_DEVMODE and UI_CONTEXT; the
// DEVMODE-only form of the document entry; and the wrapper that adapts the
// document results for the spreadsheet host.
#include "ui/entry/entry.h"

#include "settings/block_apply.h"
#include "settings/driver_services.h"
#include "settings/printer_state.h"
#include "settings/ui_context.h"
#include "settings/ui_context_lifecycle.h"
#include "settings/ui_devmode_writeback.h"
#include "settings/ui_phone_list.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/paper_table.h"
#include "ui/constraints/table_rules.h"
#include "ui/entry/sheet_services.h"
#include "ui/library/recall_details.h"
#include "ui/pages/device_options_page.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/pages.h"

#include <algorithm>
#include <cstring>

namespace {

// The sheet's icon id, looked up in the library's own module (which has no
// icons: the sheet library shows its default icon).
constexpr ULONG_PTR kSheetIconId = 64062;
// fMode of the printing-preferences call:
// DM_USER_DEFAULT | DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER.
constexpr DWORD kPrintingPreferencesMode = 0x4E;
// fMode of an application's print dialog: DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER.
constexpr DWORD kPrintDialogMode = 14;
constexpr int kDocumentPageCount = 8;
// The notice of fax destinations the phone-list file could not keep: the
// temporary folder is named; the caption is the one of a fax without
// destinations.
constexpr UINT kDestinationsLostText = 22308;
constexpr UINT kDestinationsUnreadText = 22312; // the phone list cannot be read: its file
constexpr UINT kFaxWithoutDestinationsCaption = 22302;
constexpr int kNoticeChars = 1025; // wsprintfW's limit and the terminator

// A document sheet's request block: the request and its buffer.
struct DOCUMENT_REQUEST_BLOCK {
    DEVMODE_REQUEST request;
    BYTE buffer[DRV_DEVMODE_SIZE];
};
// A document sheet's PAGE_SET block: the set and its DRV_DEVMODE.
struct DOCUMENT_PAGE_SET_BLOCK {
    PAGE_SET pageSet;
    BYTE devmode[DRV_DEVMODE_SIZE];
};

BOOL HasUpdateOrCopy(DWORD fMode) {
    return (fMode & (DM_UPDATE | DM_COPY)) != 0;
}

DWORD DevmodeBytes(const DEVMODEW* dm) {
    return DWORD(dm->dmSize) + dm->dmDriverExtra;
}

void FillInfoHeader(LPARAM lParam, LPWSTR printerName) {
    auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
    if (!header) return;
    header->Flags = PSUIHDRF_PROPTITLE;
    header->pTitle = printerName;
    header->hInst = g_hModule;
    header->IconID = kSheetIconId;
}

// Frees what a sheet holds: its OPTION_LIB, context, DEVMODE (device sheets),
// request (document sheets) and the PAGE_SET.
void FreePageSet(PAGE_SET* pageSet, BOOL deviceSheet) {
    if (!pageSet) return;
    CloseOptionLibrary(pageSet->optionLib);
    if (pageSet->pUiContext) DestroyUiContext(&pageSet->pUiContext);
    if (deviceSheet)
        FreeLockedBlock(pageSet->pDevmode);
    else
        FreeLockedBlock(pageSet->pRequest);
    FreeLockedBlock(pageSet);
}

LONG DevmodeOnly(DOCUMENTPROPERTYHEADER* header) {
    header->cbOut = DRV_DEVMODE_SIZE;
    if (header->fMode == 0 || !header->pdmOut) return DRV_DEVMODE_SIZE;
    auto* block = static_cast<DOCUMENT_REQUEST_BLOCK*>(AllocLockedBlock(sizeof(DOCUMENT_REQUEST_BLOCK)));
    if (!block) return -1;
    DEVMODE_REQUEST& request = block->request;
    request.hPrinter = header->hPrinter;
    request.pPrinterName = header->pszPrinterName;
    request.pdmIn = header->pdmIn;
    request.pdmOut = header->pdmOut;
    request.fMode = header->fMode;
    request.pBuffer = reinterpret_cast<DRV_DEVMODE*>(block->buffer);
    if (!BuildDocumentDevmode(&request)) {
        FreeLockedBlock(block);
        return -1;
    }
    // The output is always this driver's record with the input's public
    // settings merged in, also for the input of another driver or of an
    // older layout: an application hands it to CreateDC as it is.
    if (HasUpdateOrCopy(header->fMode)) std::memcpy(header->pdmOut, block->buffer, DRV_DEVMODE_SIZE);
    CloseOptionLibrary(request.optionLib);
    FreeLockedBlock(block);
    return 1;
}

// The page procedures in the order of the document sheet.
struct PAGE_ROW {
    WORD templateId;
    DLGPROC procedure;
};
const PAGE_ROW kDocumentPages[kDocumentPageCount] = {
    {kSetupPageTemplate, SetupPageProc}, {kCoverPageTemplate, CoverPageProc},
    {kFormPageTemplate, FormPageProc},   {kWatermarkPageTemplate, WatermarkPageProc},
    {kImagePageTemplate, ImagePageProc}, {kFontPageTemplate, FontPageProc},
    {kFaxPageTemplate, FaxPageProc},     {kVersionPageTemplate, VersionPageProc},
};
const PAGE_ROW kDevicePage = {kDeviceOptionsPageTemplate, DeviceOptionsPageProc};

// Steps 5.1 to 5.11 of the set-up: the context's start state.
void InitialiseSheetContext(PAGE_SET* pageSet, BOOL deviceSheet) {
    UI_CONTEXT* context = pageSet->pUiContext;
    const DEVMODE_REQUEST* request = pageSet->pRequest;
    // A fax the printer cannot send for want of its fax unit is printed
    // instead: the person is told once, as the sheet opens.
    if (StartSheetContext(context, deviceSheet))
        TellFaxWithoutFaxUnit(request && request->pPrinterName ? request->pPrinterName
                                                               : pageSet->pDevmode->dmPublic.dmDeviceName);
    if (!deviceSheet) context->bResolutionPending = 1;
    context->wSettingsUserOutcome = CheckSettingsUser(context);
    ResetPrivateJobFieldsForUser(nullptr, context);
    context->PdlChangeMarker.current = 0;
    context->HardDiskChangeMarker.current = 0;
    context->bPrintingDefaults = request && request->fMode == kPrintingPreferencesMode ? 0 : 1;
}

// Step 4 of the wrapper: the public fields of a DM_COPY output.
void AdjustOutputFields(DOCUMENTPROPERTYHEADER* header) {
    auto* out = reinterpret_cast<DRV_DEVMODE*>(header->pdmOut);
    DWORD& fields = out->dmPublic.dmFields;
    if (!IsHostExcel(nullptr)) {
        fields |= DM_COPIES | DM_PRINTQUALITY | DM_DUPLEX | DM_YRESOLUTION;
        return;
    }
    const DWORD status = GetBookModeStatus(header->pszPrinterName);
    if (status != 1 && status != 2) {
        fields |= DM_COPIES | DM_DUPLEX;
        return;
    }
    const SHORT resolution = SHORT(GetBookModeResolution(header->pszPrinterName));
    out->dmPublic.dmPrintQuality = out->PublicMirror.dmPrintQuality = resolution;
    out->dmPublic.dmYResolution = out->PublicMirror.dmYResolution = resolution;
    fields &= ~DWORD(DM_PRINTQUALITY | DM_YRESOLUTION);
    if (status == 1) {
        out->lpOutput = 1;
        out->dmPublic.dmCopies = out->PublicMirror.dmCopies = 1;
        out->dmPublic.dmDuplex = out->PublicMirror.dmDuplex = DMDUP_SIMPLEX;
        fields &= ~DWORD(DM_COPIES | DM_DUPLEX);
    } else {
        out->lpOutput = 2;
        fields |= DM_COPIES | DM_DUPLEX;
    }
}

} // namespace

void InitPropSheetPage(PROPSHEETPAGEW* page, WORD templateId, DLGPROC procedure, HINSTANCE instance,
                       LPARAM parameter) {
    std::memset(page, 0, sizeof *page);
    page->dwSize = sizeof *page;
    page->dwFlags = PSP_HASHELP;
    page->hInstance = instance;
    page->pszTemplate = MAKEINTRESOURCEW(templateId);
    page->pfnDlgProc = procedure;
    page->lParam = parameter;
}

void FillPropertyPages(PAGE_SET* pageSet, PROPSHEETUI_INFO*, BOOL deviceSheet, PROPSHEETPAGEW* pages) {
    const LPARAM parameter = reinterpret_cast<LPARAM>(&pageSet->pUiContext);
    if (deviceSheet) {
        InitPropSheetPage(&pages[0], kDevicePage.templateId, kDevicePage.procedure, g_hModule, parameter);
        return;
    }
    for (int i = 0; i < kDocumentPageCount; ++i)
        InitPropSheetPage(&pages[i], kDocumentPages[i].templateId, kDocumentPages[i].procedure, g_hModule,
                          parameter);
}

BOOL CreatePropertyPages(PAGE_SET* pageSet, PROPSHEETUI_INFO* info, BOOL deviceSheet) {
    LoadResLibrary();
    LoadPaperNames();
    PROPSHEETPAGEW pages[kDocumentPageCount];
    FillPropertyPages(pageSet, info, deviceSheet, pages);
    const int count = deviceSheet ? 1 : kDocumentPageCount;
    LONG_PTR added = 0;
    for (int i = 0; i < count; ++i) {
        HPROPSHEETPAGE page = CreatePropertySheetPageW(&pages[i]);
        added = page ? info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                             reinterpret_cast<LPARAM>(page), 0)
                     : 0;
        if (!added) {
            if (page) DestroyPropertySheetPage(page);
            info->Result = 0;
            return 0;
        }
    }
    pageSet->lLastPageResult = added;
    pageSet->pfnComPropSheet = info->pfnComPropSheet;
    pageSet->hComPropSheet = info->hComPropSheet;
    UI_CONTEXT* context = pageSet->pUiContext;
    context->lAddPropertyPageResult = LONG(added);
    context->pfnAddPropertyPage = reinterpret_cast<void*>(info->pfnComPropSheet);
    context->lAddPropertyPageData = reinterpret_cast<LPARAM>(info->hComPropSheet);
    info->UserData = reinterpret_cast<ULONG_PTR>(pageSet);
    info->Result = 1;
    InitialiseSheetContext(pageSet, deviceSheet);
    return 1;
}

namespace {

// A sheet that cannot open for want of memory says so: -1.
LONG RefuseSheetWithoutMemory() {
    ShowNotEnoughMemory(GetActiveWindow());
    return -1;
}

// The context and pages of a sheet whose page set holds its option library
// and DEVMODE: 1 done; -1 when the context cannot be made, 0 when a page is
// refused (nothing of the sheet stays in either case).
LONG StartSheet(PAGE_SET* pageSet, PROPSHEETUI_INFO* info, HANDLE printer, DWORD flags, BOOL deviceSheet) {
    if (!CreateUiContext(pageSet->optionLib, &pageSet->pUiContext, pageSet->pDevmode, nullptr, printer)) {
        FreePageSet(pageSet, deviceSheet);
        return RefuseSheetWithoutMemory();
    }
    // A document sheet without memory for all of its setting blocks would
    // show lists it never read, and its OK would leave them out: it says so
    // and does not open.
    if (!deviceSheet && ContextBlocksWhole(pageSet->pUiContext) == 0) {
        FreePageSet(pageSet, deviceSheet);
        return RefuseSheetWithoutMemory();
    }
    // Nor does a sheet whose DEVMODE names a phone list it could not read:
    // its Fax page would show no destinations, and its OK would store that
    // over the list. The person is told what failed: memory, or the list's
    // file, which is named.
    const LONG unread = pageSet->pUiContext->lStoreUnread;
    if ((unread & kUnreadRecipients) != 0) {
        if ((unread & kUnreadRecipientsMemory) != 0) {
            FreePageSet(pageSet, deviceSheet);
            return RefuseSheetWithoutMemory();
        }
        WCHAR list[MAX_PATH] = {};
        BuildPhoneListFileName(pageSet->pDevmode->PhoneListId, list);
        FreePageSet(pageSet, deviceSheet);
        LoadResLibrary();
        WCHAR text[kNoticeChars] = {};
        wsprintfW(text, GetResString(kDestinationsUnreadText), list);
        MessageBoxW(GetActiveWindow(), text, GetResString(kFaxWithoutDestinationsCaption), MB_ICONWARNING);
        FreeResLibrary();
        return -1;
    }
    // The printer key that could not be brought up to this driver keeps
    // the blocks it had; the person is told.
    if (!IsPrinterRegistryCurrent(&pageSet->pDevmode->PublicMirror)) ShowSettingsNotSaved(GetActiveWindow());
    SetEditPermission(pageSet, flags, deviceSheet);
    if (!deviceSheet) pageSet->pUiContext->bDocumentSheet = 1;
    if (!CreatePropertyPages(pageSet, info, deviceSheet)) {
        FreePageSet(pageSet, deviceSheet);
        return 0;
    }
    return 1;
}

// Writes the sheet's result into its DEVMODE, whole or not at all: when the
// fax destinations cannot be written into their phone-list file, the DEVMODE
// stays as it was (with the list it names, which the failed write left in
// place) and the person is told what failed: memory, or the temporary
// folder, which is named. False then: the sheet keeps its answer as before.
// With a printer name (the print dialog's sheet) the resolution the
// spreadsheet host prints with is kept with the result.
bool WriteSheetResult(PAGE_SET* pageSet, LPCWSTR bookModePrinter) {
    DRV_DEVMODE* dm = pageSet->pDevmode;
    // A page that could not be made never set up its settings: the result
    // would not be the one the person sees. Nothing is kept, and the person
    // is told again why.
    if (pageSet->pUiContext != nullptr && (pageSet->pUiContext->lStoreUnread & kUnreadPage) != 0) {
        pageSet->pUiContext->wSheetStoreRefused = 1;
        ShowNotEnoughMemory(GetActiveWindow());
        return false;
    }
    BYTE before[DRV_DEVMODE_SIZE];
    std::memcpy(before, dm, DRV_DEVMODE_SIZE);
    if (WriteContextToDevmode(pageSet->pUiContext, dm, pageSet->optionLib, bookModePrinter)) return true;
    const DWORD error = GetLastError();
    std::memcpy(dm, before, DRV_DEVMODE_SIZE);
    if (pageSet->pUiContext != nullptr) pageSet->pUiContext->wSheetStoreRefused = 1;
    if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) {
        ShowNotEnoughMemory(GetActiveWindow());
        return false;
    }
    // The ring of the printer's lists could not be read or written.
    if (error == kPhoneListRingError) {
        ShowSettingsNotSaved(GetActiveWindow());
        return false;
    }
    WCHAR folder[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH, folder) == 0) folder[0] = 0;
    WCHAR text[kNoticeChars] = {};
    wsprintfW(text, GetResString(kDestinationsLostText), folder);
    MessageBoxW(GetActiveWindow(), text, GetResString(kFaxWithoutDestinationsCaption), MB_ICONWARNING);
    return false;
}

namespace {

// One of the directory service's published values as it stood, to be put
// back when the sheet's result cannot be stored whole.
constexpr WCHAR kDirectoryServiceKey[] = u"DsDriver";

struct PublishedValue {
    LPCWSTR name;
    BYTE value = 0;
    bool present = false;
};

void ReadPublished(HANDLE printer, PublishedValue* v) {
    DWORD type = 0, needed = 0;
    v->present = GetPrinterDataExW(printer, kDirectoryServiceKey, v->name, &type, &v->value, 1, &needed) ==
                     ERROR_SUCCESS &&
                 needed == 1;
}

void PutBackPublished(HANDLE printer, PublishedValue* v) {
    if (v->present)
        SetPrinterDataExW(printer, kDirectoryServiceKey, v->name, REG_BINARY, &v->value, 1);
    else
        DeletePrinterDataExW(printer, kDirectoryServiceKey, v->name);
}

// The device sheet's record on its way to being stored: written whole
// before the store's first change and removed after its last, so that a
// store cut short (the program killed) is finished by the next program that
// uses the printer (FinishDeviceSheetStore).
constexpr WCHAR kStoringValue[] = u"QXING NT Storing";

// The directory service's values for a stored output unit: stapling as the
// unit staples, duplex always.
DWORD PublishForOutputUnit(HANDLE printer, BYTE outputUnit) {
    BYTE stapling = OutputUnitStaples(outputUnit) ? 1 : 0;
    BYTE duplex = 1;
    DWORD status =
        SetPrinterDataExW(printer, kDirectoryServiceKey, u"printStaplingSupported", REG_BINARY, &stapling, 1);
    if (status == ERROR_SUCCESS)
        status =
            SetPrinterDataExW(printer, kDirectoryServiceKey, u"printDuplexSupported", REG_BINARY, &duplex, 1);
    return status;
}

} // namespace

// Stores the device sheet's DEVMODE as the printer's "QXING NT" with the
// directory service's stapling and duplex values it implies, as one change:
// the record is written whole beside them first (kStoringValue), the values
// are published, the record stored, and the one beside removed last; a
// program killed between them leaves the record beside, and the next
// program's use of the printer finishes the store. When a write fails the
// published values are put back as they were (their key goes again when
// this store made it), then the record beside goes. The record is not written
// again when the printer holds it already. A store the spooler refuses (a
// printer whose data the user may not change, a failed write) is told, and
// the context's wSheetStoreRefused says so to the page that reported the
// result.
void StoreDeviceSheetResult(PAGE_SET* pageSet, LPCWSTR printerName) {
    DRV_DEVMODE* dm = pageSet->pDevmode;
    UI_CONTEXT* context = pageSet->pUiContext;
    const DWORD bytes = DevmodeBytes(&dm->dmPublic);
    // A sheet that could not read the stored record shows the defaults:
    // they are not stored over it.
    const bool unread =
        context != nullptr && (context->lStoreUnread & (kUnreadStoredDevmode | kUnreadPage)) != 0;
    BYTE* stored = unread ? nullptr : static_cast<BYTE*>(AllocLockedBlock(bytes));
    DWORD type = 0, needed = 0;
    const bool same = stored != nullptr &&
                      GetPrinterDataW(pageSet->hPrinter, STORED_DEVMODE_VALUE, &type, stored, bytes,
                                      &needed) == ERROR_SUCCESS &&
                      type == REG_BINARY && needed == bytes && std::memcmp(stored, dm, bytes) == 0;
    FreeLockedBlock(stored);
    DWORD status = ERROR_SUCCESS;
    if (unread) {
        status = ERROR_READ_FAULT;
    } else if (same) {
        // Nothing to store: the values stand for the stored record already,
        // or are published again for it (a printer the user may not change
        // keeps what it has, without a word).
        if (context != nullptr) WriteDirectoryServiceValues(context);
    } else {
        PublishedValue published[] = {{u"printStaplingSupported"}, {u"printDuplexSupported"}};
        for (PublishedValue& v : published)
            ReadPublished(pageSet->hPrinter, &v);
        // The values' key made by this store goes with them.
        DWORD subkeys = 0;
        const bool keyMade = EnumPrinterKeyW(pageSet->hPrinter, kDirectoryServiceKey, nullptr, 0, &subkeys) ==
                             ERROR_FILE_NOT_FOUND;
        status = SetPrinterDataW(pageSet->hPrinter, kStoringValue, REG_BINARY, reinterpret_cast<LPBYTE>(dm),
                                 bytes);
        const bool beside = status == ERROR_SUCCESS;
        if (status == ERROR_SUCCESS && context != nullptr) status = WriteDirectoryServiceValues(context);
        if (status == ERROR_SUCCESS)
            status = SetPrinterDataW(pageSet->hPrinter, STORED_DEVMODE_VALUE, REG_BINARY,
                                     reinterpret_cast<LPBYTE>(dm), bytes);
        if (status == ERROR_SUCCESS) {
            // Stored whole: the record beside goes (tried twice: a failed
            // write is seldom failed again at once; one left is the same
            // change, which the next program finishes again).
            if (DeletePrinterDataW(pageSet->hPrinter, kStoringValue) != ERROR_SUCCESS)
                DeletePrinterDataW(pageSet->hPrinter, kStoringValue);
        } else {
            for (PublishedValue& v : published)
                PutBackPublished(pageSet->hPrinter, &v);
            if (keyMade) DeletePrinterKeyW(pageSet->hPrinter, kDirectoryServiceKey);
            // The record beside goes last: a put-back cut short is finished
            // forward by the next program, as the person was not yet told.
            // Its removal is tried twice (a failed write is seldom failed
            // again at once), so that no later program finishes a store the
            // person is told failed.
            if (beside && DeletePrinterDataW(pageSet->hPrinter, kStoringValue) != ERROR_SUCCESS)
                DeletePrinterDataW(pageSet->hPrinter, kStoringValue);
        }
    }
    if (context) context->wSheetStoreRefused = status == ERROR_SUCCESS ? 0 : 1;
    if (status == ERROR_SUCCESS) return;
    MessageBoxW(GetActiveWindow(),
                status == ERROR_ACCESS_DENIED ? kNoticeDeviceOptionsDenied : kNoticeDeviceOptionsNotStored,
                printerName, MB_OK | MB_ICONWARNING);
}

// The sheet is closed: its page set goes.
void EndSheet(PROPSHEETUI_INFO* info, PAGE_SET* pageSet, BOOL deviceSheet) {
    FreePageSet(pageSet, deviceSheet);
    info->UserData = 0;
}

} // namespace

void FinishDeviceSheetStore(HANDLE printer) {
    if (printer == nullptr) return;
    const DWORD error = GetLastError();
    alignas(8) BYTE buffer[DRV_DEVMODE_SIZE];
    auto* record = reinterpret_cast<DRV_DEVMODE*>(buffer);
    DWORD type = 0, needed = 0;
    // A record that cannot be read now waits for a later program.
    if (GetPrinterDataW(printer, kStoringValue, &type, buffer, DRV_DEVMODE_SIZE, &needed) == ERROR_SUCCESS) {
        if (type != REG_BINARY || needed != DRV_DEVMODE_SIZE || !IsValidDevmode(record)) {
            // Not a record this store wrote whole: it is no change.
            DeletePrinterDataW(printer, kStoringValue);
        } else if (PublishForOutputUnit(printer, BYTE(record->lpOutputUnit)) == ERROR_SUCCESS &&
                   SetPrinterDataW(printer, STORED_DEVMODE_VALUE, REG_BINARY,
                                   reinterpret_cast<LPBYTE>(record), DRV_DEVMODE_SIZE) == ERROR_SUCCESS) {
            DeletePrinterDataW(printer, kStoringValue);
        }
    }
    // A document sheet's store of its blocks with its result cut short is
    // rolled back before anything reads the blocks.
    // The printer's name is read into the frame: the finish takes no memory.
    alignas(8) BYTE info[sizeof(PRINTER_INFO_1W) + 3 * 260 * sizeof(WCHAR)];
    DWORD bytes = 0;
    if (GetPrinterW(printer, 1, info, sizeof info, &bytes))
        FinishRecordedBlockStore(printer, reinterpret_cast<const PRINTER_INFO_1W*>(info)->pName);
    RemoveLeftProbe(printer);
    SetLastError(error);
}

LONG QX_DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
    UI_TRACE(u"QX_DrvDevicePropertySheets");
    if (!info) return -1;
    auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
    if (!header) return -1;
    SetUserModeDriverValue(header->hPrinter);
    auto* pageSet = reinterpret_cast<PAGE_SET*>(info->UserData);
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        pageSet = static_cast<PAGE_SET*>(AllocLockedBlock(sizeof(PAGE_SET)));
        if (!pageSet) return RefuseSheetWithoutMemory();
        pageSet->hPrinter = header->hPrinter;
        pageSet->optionLib = OpenOptionLibrary();
        pageSet->pDevmode = static_cast<DRV_DEVMODE*>(AllocLockedBlock(DRV_DEVMODE_SIZE));
        if (!pageSet->optionLib || !pageSet->pDevmode) {
            FreePageSet(pageSet, 1);
            return RefuseSheetWithoutMemory();
        }
        // A stored record that could not be read leaves the sheet on the
        // defaults: its OK stores nothing over the record (the person is told).
        const bool read = LoadStoredDevmode(header->hPrinter, pageSet->pDevmode, header->pszPrinterName,
                                            pageSet->optionLib);
        const LONG started = StartSheet(pageSet, info, header->hPrinter, header->Flags, TRUE);
        if (started == 1 && !read) pageSet->pUiContext->lStoreUnread |= kUnreadStoredDevmode;
        return started;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        FillInfoHeader(lParam, header->pszPrinterName);
        return 1;
    case PROPSHEETUI_REASON_DESTROY:
        EndSheet(info, pageSet, TRUE);
        return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
        const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam);
        if (!result) return -1;
        info->Result = ULONG_PTR(result->Result);
        if (result->Result == CPSUI_OK && pageSet && WriteSheetResult(pageSet, nullptr))
            StoreDeviceSheetResult(pageSet, header->pszPrinterName);
        return 1;
    }
    default:
        return -1;
    }
}

LONG QX_DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
    UI_TRACE(u"QX_DrvDocumentPropertySheets");
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info ? info->lParamInit : lParam);
    if (!header) return -1;
    SetUserModeDriverValue(header->hPrinter);
    if (!info) return DevmodeOnly(header);
    auto* pageSet = reinterpret_cast<PAGE_SET*>(info->UserData);
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        auto* requestBlock =
            static_cast<DOCUMENT_REQUEST_BLOCK*>(AllocLockedBlock(sizeof(DOCUMENT_REQUEST_BLOCK)));
        if (!requestBlock) return RefuseSheetWithoutMemory();
        DEVMODE_REQUEST* request = &requestBlock->request;
        request->hPrinter = header->hPrinter;
        request->pPrinterName = header->pszPrinterName;
        request->pdmIn = header->pdmIn;
        request->pdmOut = header->pdmOut;
        request->fMode = header->fMode;
        request->pBuffer = reinterpret_cast<DRV_DEVMODE*>(requestBlock->buffer);
        request->pResult = request->pBuffer;
        if (!BuildDocumentDevmode(request)) {
            FreeLockedBlock(requestBlock);
            return -1;
        }
        auto* block =
            static_cast<DOCUMENT_PAGE_SET_BLOCK*>(AllocLockedBlock(sizeof(DOCUMENT_PAGE_SET_BLOCK)));
        if (!block) {
            CloseOptionLibrary(request->optionLib);
            FreeLockedBlock(requestBlock);
            return RefuseSheetWithoutMemory();
        }
        pageSet = &block->pageSet;
        pageSet->hPrinter = header->hPrinter;
        pageSet->pRequest = request;
        pageSet->optionLib = request->optionLib;
        pageSet->pDevmode = reinterpret_cast<DRV_DEVMODE*>(block->devmode);
        std::memcpy(block->devmode, requestBlock->buffer, DRV_DEVMODE_SIZE);
        return StartSheet(pageSet, info, header->hPrinter, header->fMode, FALSE);
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        FillInfoHeader(lParam, header->pszPrinterName);
        return 1;
    case PROPSHEETUI_REASON_DESTROY:
        EndSheet(info, pageSet, FALSE);
        return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
        const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam);
        if (!result) return -1;
        if (result->Result == CPSUI_OK && pageSet && HasUpdateOrCopy(header->fMode)) {
            DRV_DEVMODE* dm = pageSet->pDevmode;
            // A result the sheet cannot keep changes neither the output nor
            // the answer: the last Apply's stands, else the caller's own (the
            // sheet library, which took this result as the answer, is told
            // Cancel).
            // The print dialog's sheet keeps the resolution the
            // spreadsheet host prints with, with the result.
            if (!WriteSheetResult(pageSet,
                                  header->fMode == kPrintDialogMode ? header->pszPrinterName : nullptr)) {
                if (!pageSet->bResultKept && pageSet->pfnComPropSheet)
                    pageSet->pfnComPropSheet(pageSet->hComPropSheet, CPSFUNC_SET_RESULT,
                                             pageSet->lLastPageResult, CPSUI_CANCEL);
                return 1;
            }
            pageSet->bResultKept = 1;
            if (pageSet->pRequest->pdmOut)
                std::memcpy(pageSet->pRequest->pdmOut, dm, DevmodeBytes(&dm->dmPublic));
        }
        info->Result = ULONG_PTR(result->Result);
        return 1;
    }
    default:
        return -1;
    }
}

LONG WrapDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info ? info->lParamInit : lParam);
    if (!header) return -1;
    // A header without a printer name gets the printer's for the call.
    WCHAR printerName[32] = {};
    const bool lentName = header->pszPrinterName == nullptr;
    if (lentName && GetPrinterNameFromHandle(header->hPrinter, printerName, 32))
        header->pszPrinterName = printerName;
    // The spreadsheet host may hand over a DEVMODE this driver cannot read
    // as its own: the worker gets the merged one instead.
    DEVMODEW* callerInput = header->pdmIn;
    DRV_DEVMODE* merged = nullptr;
    if (!info && HasUpdateOrCopy(header->fMode) && callerInput && IsHostExcel(nullptr) &&
        !IsValidDevmode(reinterpret_cast<const DRV_DEVMODE*>(callerInput))) {
        merged = BuildMergedDevmode(header->hPrinter, header->pszPrinterName, callerInput);
        header->pdmIn = merged ? &merged->dmPublic : nullptr;
    }
    const LONG result = QX_DrvDocumentPropertySheets(info, lParam);
    header->pdmIn = callerInput;
    FreeLockedBlock(merged);
    // Only an output this call wrote is adjusted: a failed call, a cancelled
    // sheet and the sheet's other reasons leave the caller's buffer as it was.
    const bool wrote = info ? info->Reason == PROPSHEETUI_REASON_SET_RESULT && info->Result == CPSUI_OK
                            : result == 1 && HasUpdateOrCopy(header->fMode);
    if (wrote && (header->fMode & DM_COPY) && header->pdmOut) AdjustOutputFields(header);
    if (lentName) header->pszPrinterName = nullptr;
    return result;
}
