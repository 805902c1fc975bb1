// The write-back of a UI context into a DRV_DEVMODE: the general rule (the
// committed value of each parameter into its DEVMODE field, from the one
// description table of the parameters) and the derived fields after it.
#include "settings/ui_devmode_writeback.h"

#include <cstring>

#include "settings/driver_services.h"
#include "settings/drv_devmode.h"
#include "settings/param_descriptors.h"
#include "settings/printer_state.h"
#include "settings/setting_blocks.h"
#include "settings/store_order.h"
#include "settings/typed_value.h"
#include "settings/ui_context.h"
#include "settings/ui_context_params.h"
#include "settings/ui_phone_list.h"

namespace {

// Parameters whose values the general rule does not write: the cover
// switches only choose what the cover fields get, 142, 155 and 156 share
// their fields with the user paper type, width and length, the owner sum and
// length are written from 226 and 228, 234 and 238 have no field of their
// own, and the network address is written only when it is not empty.
constexpr WORD kNotWritten[] = {20, 22, 142, 155, 156, 225, 227, 234, 238, 213};

constexpr WCHAR kDefaultOverlayName[] = u"QX_DEFAULT";

bool IsNotWritten(WORD paramId) {
    for (WORD id : kNotWritten)
        if (id == paramId) return true;
    return false;
}

bool IsValueType(DWORD type) {
    return type == kTypeOptionList || type == kTypeValueList || type == kTypeCheck || type == kTypeRange;
}

// The committed value of a list, check or range parameter; `fallback` when
// its slot is missing (a list that was never laid out).
SHORT Committed(UI_CONTEXT* context, WORD paramId, SHORT fallback) {
    const PARAM_DESCRIPTION* d = FindParamDescription(paramId);
    if (d == nullptr || !IsValueType(d->type)) return fallback;
    void* slot = nullptr;
    if (CallParamDescriptor(paramId, 0, context, &slot, nullptr, nullptr) == 0 || slot == nullptr)
        return fallback;
    const BYTE* at = static_cast<const BYTE*>(slot);
    SHORT value;
    if (d->type == kTypeOptionList || d->type == kTypeValueList)
        std::memcpy(&value, at + offsetof(OPTION_LIST, committed), sizeof value);
    else
        std::memcpy(&value, at + offsetof(CHECK_VALUE, committed), sizeof value);
    return value;
}

BYTE* FieldAt(DRV_DEVMODE* devmode, WORD offset) {
    return reinterpret_cast<BYTE*>(devmode) + offset;
}

// The general rule for one parameter.
void WriteParameter(UI_CONTEXT* context, DRV_DEVMODE* devmode, const PARAM_DESCRIPTION& d) {
    if (IsNotWritten(d.paramId)) return;
    if (IsValueType(d.type)) {
        if (d.devmodeKind != DevmodeKind::Byte && d.devmodeKind != DevmodeKind::Int16) return;
        void* slot = nullptr;
        if (CallParamDescriptor(d.paramId, 0, context, &slot, nullptr, nullptr) == 0 || slot == nullptr)
            return;
        SHORT value = Committed(context, d.paramId, 0);
        if (d.devmodeKind == DevmodeKind::Byte)
            *FieldAt(devmode, d.devmodeOffset) = static_cast<BYTE>(value & 0xFF);
        else
            std::memcpy(FieldAt(devmode, d.devmodeOffset), &value, sizeof value);
        return;
    }
    if (d.devmodeKind != DevmodeKind::Field) return;
    void* slot = nullptr;
    LONG slotSize = 0;
    SHORT slotCode = 0;
    if (CallParamDescriptor(d.paramId, 0, context, &slot, &slotSize, &slotCode) == 0 || slot == nullptr)
        return;
    // The slot's contents in the field's width; a wider slot gives its low
    // bytes, a text is cut to the field and terminated inside it.
    LONG fieldSize = d.devmodeSize;
    CopyValueOut(slot, slotSize, FieldAt(devmode, d.devmodeOffset), &fieldSize, slotCode, d.devmodeCode);
}

// Copies a context text into a DEVMODE text field of `chars` characters,
// cut to chars - 1 and terminated.
void CopyText(void* field, const WCHAR* text, LONG textChars, LONG chars) {
    LONG fieldSize = chars * static_cast<LONG>(sizeof(WCHAR));
    std::memset(field, 0, static_cast<size_t>(fieldSize));
    CopyValueOut(const_cast<WCHAR*>(text), textChars * static_cast<LONG>(sizeof(WCHAR)), field, &fieldSize,
                 kWidthText, kWidthText);
}

void WriteOverlay(UI_CONTEXT* context, DRV_DEVMODE* devmode) {
    SHORT mode = Committed(context, 35, devmode->lpOverlay);
    constexpr LONG kChars = sizeof devmode->szOverlayFile / sizeof(WCHAR);
    if (mode == 1) {
        devmode->bOverlayIndex = 0;
        std::memset(devmode->szOverlayFile, 0, sizeof devmode->szOverlayFile);
        return;
    }
    if (mode != 2 && mode != 3) return;
    devmode->bOverlayIndex = context->bOverlayIndex;
    const WCHAR* name = kDefaultOverlayName;
    LONG nameChars = sizeof kDefaultOverlayName / sizeof(WCHAR);
    const FORM_BLOCK* form = context->pBlockSet != nullptr ? context->pBlockSet->form : nullptr;
    if (form != nullptr) {
        if (mode == 2) {
            name = form->CreateFileName;
            nameChars = kFormPathChars;
        } else if (form->formList != nullptr && context->bOverlayIndex < kFormListCapacity) {
            // An index beyond the form list keeps the default name.
            name = form->formList[context->bOverlayIndex];
            nameChars = kFormPathChars;
        }
    }
    CopyText(devmode->szOverlayFile, name, nameChars, kChars);
}

void WriteBookModeStatus(UI_CONTEXT* context, const DRV_DEVMODE* devmode) {
    WCHAR name[CCHDEVICENAME + 1] = {};
    std::memcpy(name, devmode->dmPublic.dmDeviceName, sizeof devmode->dmPublic.dmDeviceName);
    DWORD status = BOOKMODE_OUTSIDE_HOST;
    if (IsHostExcel(nullptr))
        status = Committed(context, 46, devmode->lpOutput) == 1 ? BOOKMODE_HOST_FAX : BOOKMODE_HOST_PRINT;
    SetBookModeStatus(name, status); // a registry failure is not reported
}

} // namespace

constexpr LONG kLocalPaperCodes = 256;

void GetPaperSizeByCode(OPTION_LIB lib, SHORT code, LONG* width, LONG* length) {
    LONG size[2] = {0, 0};
    if (lib != nullptr) {
        LONG count = QueryOptionList(lib, OPTLIST_PAPER, OPTQ_COUNT, nullptr, 0, 0);
        // The paper list's codes fit a buffer of the frame: a size is found
        // without an allocation that could fail and leave the default one.
        LONG local[kLocalPaperCodes];
        auto* values = count > kLocalPaperCodes
                           ? static_cast<LONG*>(AllocLockedBlock(static_cast<DWORD>(count) * sizeof(LONG)))
                           : (count > 0 ? local : nullptr);
        if (values == nullptr) {
            QueryOptionList(lib, OPTLIST_PAPER, OPTQ_DEFAULT_SIZE, size, 0, 0);
        } else {
            QueryOptionList(lib, OPTLIST_PAPER, OPTQ_VALUES, values, 0, sizeof(LONG));
            WORD index = 0;
            for (LONG i = 0; i < count; ++i) {
                if (static_cast<SHORT>(values[i]) == code) {
                    index = static_cast<WORD>(i);
                    break;
                }
            }
            QueryOptionList(lib, OPTLIST_PAPER, OPTQ_SIZE, size, index, 0);
            if (values != local) FreeLockedBlock(values);
        }
    }
    if (width != nullptr) *width = size[0];
    if (length != nullptr) *length = size[1];
}

int WriteContextToDevmode(UI_CONTEXT* context, DRV_DEVMODE* devmode, OPTION_LIB lib,
                          LPCWSTR bookModePrinter) {
    if (context == nullptr || devmode == nullptr) return 0;
    DEVMODEW& pub = devmode->dmPublic;

    for (int i = 0; i < kDescriptorRowCount; ++i)
        WriteParameter(context, devmode, g_ParamDescriptions[i]);

    // 1. Copies, orientation, paper; the output paper follows the paper
    // unless a zoom to another paper is on.
    pub.dmCopies = Committed(context, 1, pub.dmCopies);
    pub.dmOrientation = Committed(context, 2, pub.dmOrientation);
    pub.dmPaperSize = Committed(context, 3, pub.dmPaperSize);
    devmode->lpOutputPaper = Committed(context, 5, devmode->ZoomCheck) == 1
                                 ? Committed(context, 4, devmode->lpOutputPaper)
                                 : pub.dmPaperSize;
    devmode->LastPaperSize = pub.dmPaperSize;

    // 2. The paper's size: the user's size for a user paper, else the paper
    // list's size in 0.1 mm.
    if (IsUserPaperCode(pub.dmPaperSize)) {
        pub.dmPaperWidth = Committed(context, 151, pub.dmPaperWidth);
        pub.dmPaperLength = Committed(context, 152, pub.dmPaperLength);
        pub.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    } else {
        LONG width = 0, length = 0;
        GetPaperSizeByCode(lib, pub.dmPaperSize, &width, &length);
        pub.dmPaperWidth = static_cast<SHORT>(width / 10);
        pub.dmPaperLength = static_cast<SHORT>(length / 10);
        pub.dmFields &= ~static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH);
    }
    // 3. The user-paper fields of ENV_EXTRA went with the general rule.

    // 4. Paper source.
    devmode->MediaSource = Committed(context, 7, devmode->MediaSource);
    pub.dmDefaultSource = devmode->MediaSource;

    // 5. Page-store order of booklet jobs.
    SetStoreOrder(devmode, Committed(context, 8, 0) != 0, Committed(context, 9, 0));

    // 6. Covers: 1 (none) while the cover's switch is off.
    devmode->lpFrontCover =
        Committed(context, 20, 0) != 0 ? static_cast<BYTE>(Committed(context, 21, devmode->lpFrontCover)) : 1;
    devmode->lpBackCover =
        Committed(context, 22, 0) != 0 ? static_cast<BYTE>(Committed(context, 23, devmode->lpBackCover)) : 1;

    // 7. Print mode.
    if (Committed(context, 29, devmode->lpDitherType) == 1)
        devmode->bPrintMode = 6;
    else if (Committed(context, 33, devmode->lpGraphicsMode) == 1)
        devmode->bPrintMode = 2;
    else if (Committed(context, 30, devmode->lpDither) == 2)
        devmode->bPrintMode = 3;
    else if (Committed(context, 30, devmode->lpDither) == 4)
        devmode->bPrintMode = 4;
    else
        devmode->bPrintMode = 2;

    // 8. Overlay form.
    WriteOverlay(context, devmode);

    // 9. Watermark: the fixed choice is the one printed.
    devmode->bWatermarkIndex = context->bWatermarkFixed;

    // 10. Network address, only when the context has one.
    if (context->szNetworkAddress[0] != 0)
        CopyText(devmode->szNetworkAddress, context->szNetworkAddress, 16, 16);

    // 11. BookMode status; for the print dialog's sheet, the resolution the
    // spreadsheet host prints with, kept before anything of the recipients
    // is written.
    WriteBookModeStatus(context, devmode);
    if (bookModePrinter != nullptr &&
        !SetBookModeResolution(bookModePrinter, devmode->lpOutput == 1 ? DWORD(devmode->lpQuality) : 600)) {
        SetLastError(kPhoneListRingError);
        return 0;
    }

    // 12, 13. Recipients: their count, then the phone-list file. A list
    // that cannot be written leaves the DEVMODE with its old list, its id
    // and its count, and the caller is told.
    LONG recipients = context->nRecipients;
    if (recipients < 0) recipients = 0;
    if (recipients > kRecipientCapacity) recipients = kRecipientCapacity;
    const SHORT oldCount = devmode->wRecipientCount;
    devmode->wRecipientCount = static_cast<SHORT>(recipients);
    const int listWritten = SaveRecipientTempFile(context, devmode);
    const DWORD listError = listWritten ? 0 : GetLastError();
    if (!listWritten) devmode->wRecipientCount = oldCount;

    // 14. Fax text (17 characters and the terminator).
    CopyText(devmode->szFaxText, context->szFaxText, 18, 18);

    // 15. Parameter 100, the printed-tab number and the kept duplex direction.
    devmode->lpParam100 = static_cast<BYTE>(Committed(context, 100, devmode->lpParam100));
    devmode->bTabListIndex = static_cast<BYTE>(Committed(context, 186, devmode->bTabListIndex));
    devmode->lpDuplex = static_cast<BYTE>(Committed(context, 15, devmode->lpDuplex));

    // 16. Duplex only while a duplex switch of the layout or the print-on-
    // demand settings is on.
    bool duplex = (devmode->Layout_Check2 != 0 && devmode->Duplex_Check != 0) ||
                  (devmode->POD_Check != 0 && devmode->POD_Duplex_Check != 0);
    pub.dmDuplex = duplex ? devmode->lpDuplex : 1;

    // 17. Resolution: the fax quality for a fax with recipients.
    SHORT resolution = (Committed(context, 46, devmode->lpOutput) == 1 && devmode->wRecipientCount != 0)
                           ? Committed(context, 47, devmode->lpQuality)
                           : Committed(context, 130, devmode->lpResolution);
    pub.dmPrintQuality = resolution;
    pub.dmYResolution = resolution;
    devmode->lpResolution = resolution;

    // 18. Parameter 233 and the low bytes of 235 and 239.
    devmode->Param233 = context->Param233;
    devmode->bParam235 = static_cast<BYTE>(context->bParam235 & 0xFF);
    devmode->bParam239 = static_cast<BYTE>(context->bParam239 & 0xFF);
    if (listWritten) return 1;
    SetLastError(listError);
    return 0;
}
