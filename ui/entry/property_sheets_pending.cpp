// Placeholders for the property sheets and the document events, whose code
// is not written yet. Each is weak: the real definition wins. Each gives the
// answer that leaves the caller's data untouched: the sheets fail (-1) and
// write nothing, a document event is passed without work (1), so a job
// prints exactly as the rendering library makes it.
#include "ui/entry/entry.h"

__attribute__((weak)) LONG QX_DrvDocumentPropertySheets(PROPSHEETUI_INFO*, LPARAM) {
    UI_TRACE(u"QX_DrvDocumentPropertySheets");
    return -1;
}

__attribute__((weak)) LONG WrapDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
    return QX_DrvDocumentPropertySheets(info, lParam);
}

__attribute__((weak)) LONG QX_DrvDevicePropertySheets(PROPSHEETUI_INFO*, LPARAM) {
    UI_TRACE(u"QX_DrvDevicePropertySheets");
    return -1;
}

__attribute__((weak)) int DispatchDocumentEvent(HANDLE, HDC, int, ULONG, PVOID, ULONG, PVOID) {
    return 1;
}
