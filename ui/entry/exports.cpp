// The exports of the user-interface library. Each forwards its arguments
// unchanged to its worker.
#include "ui/entry/entry.h"

HINSTANCE g_hModule = nullptr;

W32API BOOL WINAPI DllInitialize(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_hModule = instance;
    return 1;
}

W32API DWORD WINAPI TV_GetEnvExtraSize() {
    return GetEnvExtraSize();
}

W32API LONG WINAPI DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
    if (info != nullptr && info->Reason == PROPSHEETUI_REASON_INIT && info->lParamInit != 0)
        FinishDeviceSheetStore(reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit)->hPrinter);
    return WrapDocumentPropertySheets(info, lParam);
}

W32API LONG WINAPI DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
    if (info != nullptr && info->Reason == PROPSHEETUI_REASON_INIT && info->lParamInit != 0)
        FinishDeviceSheetStore(reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit)->hPrinter);
    return QX_DrvDevicePropertySheets(info, lParam);
}

W32API LONG WINAPI DrvDocumentProperties(HWND hwnd, HANDLE printer, LPWSTR deviceName, DEVMODEW* output,
                                         DEVMODEW* input, DWORD fMode) {
    FinishDeviceSheetStore(printer);
    return QX_DrvDocumentProperties(hwnd, printer, deviceName, output, input, fMode);
}

W32API LONG WINAPI DrvAdvancedDocumentProperties(HWND hwnd, HANDLE printer, LPWSTR deviceName,
                                                 DEVMODEW* output, DEVMODEW* input) {
    return QX_DrvAdvancedDocumentProperties(hwnd, printer, deviceName, output, input);
}

W32API DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD index, PVOID output,
                                          DEVMODEW* devmode) {
    FinishDeviceSheetStore(printer);
    return DispatchDeviceCapabilities(printer, deviceName, index, output, devmode);
}

W32API BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, DEVMODEW* input, DEVMODEW* output, LONG* size,
                                     DWORD mode) {
    return QX_DrvConvertDevMode(printerName, input, output, size, mode);
}

W32API BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, int event, DWORD flags, LPARAM lParam) {
    return QX_DrvPrinterEvent(printerName, event, flags, lParam);
}

W32API int WINAPI DrvDocumentEvent(HANDLE printer, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                   PVOID pvOut) {
    // A document's first event: the rendering library reads the stored
    // record after it.
    if (event == DOCUMENTEVENT_CREATEDCPRE) FinishDeviceSheetStore(printer);
    if (event != DOCUMENTEVENT_ENDDOCPOST && event != DOCUMENTEVENT_ABORTDOC)
        return DispatchDocumentEvent(printer, hdc, event, cbIn, pvIn, cbOut, pvOut);
    // The events after the end of a document and at its abort (also the
    // abort of a document whose start failed): the application reads why
    // the document failed once it is over, so the reason the rendering
    // library or the failed start left stays the thread's last error.
    const DWORD error = GetLastError();
    const int result = DispatchDocumentEvent(printer, hdc, event, cbIn, pvIn, cbOut, pvOut);
    SetLastError(error);
    return result;
}

W32API BOOL WINAPI DevQueryPrintEx(DEVQUERYPRINT_INFO* info) {
    return AlwaysAccept(info);
}

W32API BOOL WINAPI PrinterProperties(HWND, HANDLE) {
    return 1;
}
