// The validation of a DRV_DEVMODE: resolution, duplex, paper and output-paper
// geometry, zoom, the public mirror, the copy limit and the overlay mode. The
// user-interface variant may turn a fax record into a print record; the
// rendering variant never does.
#include <cstring>

#include "settings/devmode_internal.h"
#include "settings/drv_devmode.h"

namespace {

constexpr SHORT kJobFax = 1;
constexpr SHORT kJobPrint = 2;
constexpr LONG kHundredthsPerInch = 2540;

// Shift that converts a 300-dpi value to the resolution; -1 for none.
int ResolutionShift(LONG resolution) {
    switch (resolution) {
    case 300:
        return 0;
    case 600:
        return 1;
    case 1200:
        return 2;
    default:
        return -1;
    }
}

LONG FromDots300(LONG value, LONG resolution, int shift) {
    if (shift >= 0) return value << shift;
    return static_cast<LONG>(static_cast<LONGLONG>(value) * resolution / 300);
}

// value (0.01 mm) * r / 2540, in 64 bits so that no resolution overflows.
LONG ToDots(LONG value, LONG resolution) {
    return static_cast<LONG>(static_cast<LONGLONG>(value) * resolution / kHundredthsPerInch);
}

// Geometry of one sheet: printable area in 0.01 mm and in dots, size in dots.
struct Sheet {
    LONG area[4];
    LONG areaDots[4];
    LONG sizeDots[2];
    LONG width; // 0.01 mm
    LONG height;
};

// A user paper of W x H (0.01 mm) with the margins of its source.
Sheet UserSheet(const DRV_DEVMODE* dm, LONG width, LONG height, LONG r) {
    Sheet s{};
    LONG left, top, right, bottom;
    ComputeUserPaperMargins(dm->MediaSource, ReadInstalledOption(OPTLIST_SOURCE_UNIT, dm->lpSourceUnit),
                            width, height, &left, &top, &right, &bottom);
    LONG pw = width - left - right;
    LONG ph = height - top - bottom;
    LONG leftDots = static_cast<LONG>((static_cast<LONGLONG>(r) * left + 1270) / kHundredthsPerInch);
    LONG topDots = static_cast<LONG>((static_cast<LONGLONG>(r) * top + 1270) / kHundredthsPerInch);
    s.areaDots[0] = leftDots;
    s.areaDots[1] = topDots;
    s.areaDots[2] = ToDots(pw, r) + leftDots;
    s.areaDots[3] = ToDots(ph, r) + topDots;
    s.sizeDots[0] = ToDots(width, r);
    s.sizeDots[1] = ToDots(height, r);
    s.area[0] = left;
    s.area[1] = top;
    s.area[2] = left + pw;
    s.area[3] = top + ph;
    s.width = width;
    s.height = height;
    return s;
}

// A paper of list 0 (item i) with its dots from list 22.
Sheet ListSheet(OPTION_LIB lib, SHORT item, LONG r, int shift) {
    Sheet s{};
    LONG size[2] = {0, 0};
    QueryOptionList(lib, OPTLIST_PAPER, OPTQ_SIZE, size, item, 0);
    s.width = size[0];
    s.height = size[1];
    QueryOptionList(lib, OPTLIST_PAPER, OPTQ_AREA, s.area, item, 0);
    LONG dots[4] = {0, 0, 0, 0};
    QueryOptionList(lib, OPTLIST_PAPER_DOTS, OPTQ_AREA, dots, item, 0);
    for (int k = 0; k < 4; ++k)
        s.areaDots[k] = FromDots300(dots[k], r, shift);
    LONG sizeDots[2] = {0, 0};
    QueryOptionList(lib, OPTLIST_PAPER_DOTS, OPTQ_SIZE, sizeDots, item, 0);
    s.sizeDots[0] = FromDots300(sizeDots[0], r, shift);
    s.sizeDots[1] = FromDots300(sizeDots[1], r, shift);
    return s;
}

// The record's device name, at most 31 characters and terminated.
void DeviceName(const DRV_DEVMODE* dm, WCHAR (&name)[CCHDEVICENAME]) {
    CopyWideBounded(name, dm->dmPublic.dmDeviceName, sizeof(name));
    name[DRV_DEVICE_NAME_CHARS] = 0;
}

bool IsDefaultOverlayName(const DRV_DEVMODE* dm) {
    static const WCHAR kDefaultForm[] = u"QX_DEFAULT";
    BYTE first[2];
    std::memcpy(first, dm->szOverlayFile, 2);
    if (first[0] == 0 && first[1] == 0) return true;
    return std::memcmp(dm->szOverlayFile, kDefaultForm, sizeof(kDefaultForm)) == 0;
}

// A job record arrives whole from the application, which may have changed any
// public field, or cleared the dmFields bit of a field it leaves to the
// driver. Its public settings become those the document properties would
// give it: the driver's defaults with the record merged in, so that a field
// whose bit is clear, or whose value the driver does not offer (a paper,
// orientation, paper source or resolution its lists do not hold, copies
// outside their range, a duplex mode that does not exist), keeps the
// driver's value. The page the application lays out and the job's settings
// then agree whichever way the record came.
void MergeIntoDefaults(OPTION_LIB lib, DEVMODEW& pub, DWORD givenFields) {
    DEVMODEW given = pub;
    given.dmFields = givenFields;
    DRV_DEVMODE merged;
    InitDefaultDevmodeRender(lib, &merged, nullptr, nullptr);
    MergeOwnPublicFields(lib, &given, &merged);
    static constexpr SHORT DEVMODEW::*kMerged[] = {
        &DEVMODEW::dmOrientation,  &DEVMODEW::dmPaperSize,   &DEVMODEW::dmPaperLength,
        &DEVMODEW::dmPaperWidth,   &DEVMODEW::dmCopies,      &DEVMODEW::dmDefaultSource,
        &DEVMODEW::dmPrintQuality, &DEVMODEW::dmYResolution, &DEVMODEW::dmDuplex,
        &DEVMODEW::dmColor,
    };
    for (SHORT DEVMODEW::*field : kMerged)
        pub.*field = merged.dmPublic.*field;
}

BOOL Validate(OPTION_LIB lib, DRV_DEVMODE* dm, HANDLE printer, bool renderVariant) {
    if (!dm) return 0;
    const DWORD givenFields = dm->dmPublic.dmFields;
    if (renderVariant)
        InitPublicDevmodeRender(dm, nullptr);
    else
        InitPublicDevmode(dm, nullptr);
    if (!lib) return 0;
    DEVMODEW& pub = dm->dmPublic;

    // On the stack: a validation that could not have it would skip the list
    // checks and still answer success.
    LONG scratch[MATCH_SCRATCH_ENTRIES];
    const SHORT oldQuality = pub.dmPrintQuality;
    const SHORT oldResolution = dm->lpResolution;
    if (renderVariant) MergeIntoDefaults(lib, pub, givenFields);

    // Resolution.
    bool printJob = true;
    if (dm->lpOutput == kJobFax) {
        if (renderVariant || dm->wRecipientCount != 0) {
            pub.dmPrintQuality = dm->lpQuality;
            printJob = false;
        } else {
            WCHAR name[CCHDEVICENAME];
            DeviceName(dm, name);
            printJob = GetBookModeStatus(name) == 0;
        }
    }
    if (printJob) {
        dm->lpOutput = kJobPrint;
        pub.dmPrintQuality = static_cast<SHORT>(GetOptionDefault(lib, OPTLIST_RESOLUTION));
        MatchListValue(lib, scratch, OPTLIST_RESOLUTION, oldQuality, &pub.dmPrintQuality, MATCH_16);
    }
    pub.dmYResolution = pub.dmPrintQuality;
    const LONG r = pub.dmPrintQuality;
    const int shift = ResolutionShift(r);
    bool resolutionChanged = false;
    if (dm->lpOutput == kJobPrint)
        resolutionChanged = pub.dmPrintQuality != dm->lpResolution;
    else if (dm->lpOutput == kJobFax)
        dm->lpResolution = oldQuality;

    // Duplex.
    if (pub.dmDuplex < DMDUP_SIMPLEX || pub.dmDuplex > DMDUP_HORIZONTAL) pub.dmDuplex = DMDUP_SIMPLEX;
    const SHORT duplex = pub.dmDuplex;
    if (dm->Layout_Check2 == 1 && dm->Booklet_Check == 0 && dm->EngBooklet_Check == 0) {
        dm->lpDuplex = static_cast<BYTE>(duplex);
        dm->Duplex_Check = duplex == DMDUP_SIMPLEX ? 0 : 1;
    } else if (dm->POD_Check == 1 && dm->POD_Booklet_Check == 0) {
        dm->lpDuplex = static_cast<BYTE>(duplex);
        dm->POD_Duplex_Check = duplex == DMDUP_SIMPLEX ? 0 : 1;
    }

    if (pub.dmPaperSize != dm->LastPaperSize && dm->TVOutputPaperSize == DRV_PAPER_SAME_AS_DOCUMENT)
        dm->lpOutputPaper = pub.dmPaperSize;

    // Paper geometry.
    if (IsUserPaperCode(pub.dmPaperSize)) {
        LONG w = pub.dmPaperWidth, l = pub.dmPaperLength;
        if (pub.dmPaperSize != DMPAPER_USER) GetUserPaperSize(pub.dmPaperSize, &w, &l, printer);
        Sheet s = UserSheet(dm, 10 * w, 10 * l, r);
        pub.dmPaperWidth = dm->UDPaperWidth =
            ClampToRange(lib, OPTLIST_UD_WIDTH, static_cast<SHORT>(s.width / 10));
        pub.dmPaperLength = dm->UDPaperLength =
            ClampToRange(lib, OPTLIST_UD_LENGTH, static_cast<SHORT>(s.height / 10));
        std::memcpy(dm->PaperPrintAreaDots, s.areaDots, sizeof(s.areaDots));
        std::memcpy(dm->PaperSizeDots, s.sizeDots, sizeof(s.sizeDots));
        std::memcpy(dm->PaperPrintArea, s.area, sizeof(s.area));
        std::memcpy(dm->UserPaperPrintAreaDots, s.areaDots, sizeof(s.areaDots));
        pub.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    } else {
        Sheet s = ListSheet(lib, FindPaperIndex(lib, pub.dmPaperSize), r, shift);
        pub.dmPaperWidth = static_cast<SHORT>(s.width / 10);
        pub.dmPaperLength = static_cast<SHORT>(s.height / 10);
        std::memcpy(dm->PaperPrintArea, s.area, sizeof(s.area));
        std::memcpy(dm->PaperPrintAreaDots, s.areaDots, sizeof(s.areaDots));
        std::memcpy(dm->PaperSizeDots, s.sizeDots, sizeof(s.sizeDots));
        dm->UDPaperWidth = ClampToRange(lib, OPTLIST_UD_WIDTH, 0);
        dm->UDPaperLength = ClampToRange(lib, OPTLIST_UD_LENGTH, 0);
        pub.dmFields &= ~static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH);
    }

    // Output paper geometry.
    if (dm->ZoomCheck != 0 && dm->lpOutputPaper != 0 && IsUserPaperCode(dm->lpOutputPaper)) {
        LONG w = 0, l = 0;
        GetUserPaperSize(dm->lpOutputPaper, &w, &l, printer);
        Sheet s = UserSheet(dm, 10 * w, 10 * l, r);
        std::memcpy(dm->OutputPrintAreaDots, s.areaDots, sizeof(s.areaDots));
        std::memcpy(dm->OutputSizeDots, s.sizeDots, sizeof(s.sizeDots));
        std::memcpy(dm->OutputPrintArea, s.area, sizeof(s.area));
        dm->UDMediaWidth = ClampToRange(lib, OPTLIST_UD_WIDTH, static_cast<SHORT>(s.width / 10));
        dm->UDMediaLength = ClampToRange(lib, OPTLIST_UD_LENGTH, static_cast<SHORT>(s.height / 10));
        dm->OutputPaperWidth = static_cast<SHORT>(s.width / 10);
        dm->OutputPaperLength = static_cast<SHORT>(s.height / 10);
    } else if (dm->ZoomCheck != 0 && dm->lpOutputPaper != 0) {
        constexpr SHORT kCarriedBit = 0x1000;
        dm->lpOutputPaper =
            static_cast<SHORT>((dm->lpOutputPaper & ~kCarriedBit) | (pub.dmPaperSize & kCarriedBit));
        Sheet s = ListSheet(lib, FindPaperIndex(lib, dm->lpOutputPaper), r, shift);
        dm->OutputPaperWidth = static_cast<SHORT>(s.width / 10);
        dm->OutputPaperLength = static_cast<SHORT>(s.height / 10);
        std::memcpy(dm->OutputPrintArea, s.area, sizeof(s.area));
        std::memcpy(dm->OutputPrintAreaDots, s.areaDots, sizeof(s.areaDots));
        std::memcpy(dm->OutputSizeDots, s.sizeDots, sizeof(s.sizeDots));
        dm->UDMediaWidth = ClampToRange(lib, OPTLIST_UD_WIDTH, 0);
        dm->UDMediaLength = ClampToRange(lib, OPTLIST_UD_LENGTH, 0);
    } else {
        dm->lpOutputPaper = pub.dmPaperSize;
        dm->OutputPaperWidth = pub.dmPaperWidth;
        dm->OutputPaperLength = pub.dmPaperLength;
        std::memmove(dm->OutputPrintArea, dm->PaperPrintArea, sizeof(dm->OutputPrintArea));
        std::memmove(dm->OutputPrintAreaDots, dm->PaperPrintAreaDots, sizeof(dm->OutputPrintAreaDots));
        std::memmove(dm->OutputSizeDots, dm->PaperSizeDots, sizeof(dm->OutputSizeDots));
        dm->UDMediaWidth = dm->UDPaperWidth;
        dm->UDMediaLength = dm->UDPaperLength;
    }

    // A resolution change doubles or halves the zoom around 300 dpi.
    if (resolutionChanged) {
        if (r == 300) {
            dm->ZoomCheck = 1;
            dm->Zoom = static_cast<SHORT>(dm->Zoom * 2);
        } else if (oldResolution == 300) {
            dm->ZoomCheck = dm->bZoomFitted;
            dm->Zoom = static_cast<SHORT>(dm->Zoom / 2);
        }
        dm->lpResolution = pub.dmPrintQuality;
    }

    // Zoom.
    if (dm->ZoomCheck == 0) {
        dm->Zoom = 100;
    } else {
        SHORT minimum = static_cast<SHORT>(QueryOptionList(lib, OPTLIST_ZOOM, OPTQ_MINIMUM, nullptr, 0, 0));
        SHORT maximum = static_cast<SHORT>(QueryOptionList(lib, OPTLIST_ZOOM, OPTQ_MAXIMUM, nullptr, 0, 0));
        if (pub.dmPaperSize != dm->LastPaperSize) {
            LONG paper[4], output[4];
            std::memcpy(paper, dm->PaperPrintArea, sizeof(paper));
            std::memcpy(output, dm->OutputPrintArea, sizeof(output));
            dm->Zoom = ComputeFitZoom(paper, output);
            dm->LastPaperSize = pub.dmPaperSize;
            dm->bZoomFitted = 1;
        }
        bool bindingMargin = (dm->BindMargin_Check == 1 && dm->Layout_Check2 == 1) ||
                             (dm->POD_BindMargin_Check == 1 && dm->POD_Check == 1);
        if (bindingMargin && dm->lpMarginMode == 2) dm->Zoom = ComputeBindingZoom(dm);
        if (dm->Zoom > maximum || dm->Zoom < minimum)
            dm->Zoom = static_cast<SHORT>(GetOptionDefault(lib, OPTLIST_ZOOM));
    }

    std::memcpy(&dm->PublicMirror, &dm->dmPublic, sizeof(DEVMODEW));
    dm->bSheetState[2] = dm->bSheetState[0];
    dm->bGraphicsModeCode = dm->lpGraphicsMode == 1 ? 3 : 2;
    dm->bSheetState[1] = 1;
    dm->bSheetState[3] = 1;
    dm->MaxCopies = static_cast<SHORT>(QueryOptionList(lib, OPTLIST_COPIES, OPTQ_MAXIMUM, nullptr, 0, 0));
    if (dm->lpOverlay != 1 && IsDefaultOverlayName(dm)) dm->lpOverlay = 1;
    dm->MediaSource = pub.dmDefaultSource;

    return 1;
}

} // namespace

BOOL ValidateDevmodeSettings(OPTION_LIB lib, DRV_DEVMODE* dm, HANDLE printer) {
    return Validate(lib, dm, printer, false);
}

BOOL ValidateDevmodeSettingsRender(OPTION_LIB lib, DRV_DEVMODE* dm, HANDLE printer) {
    return Validate(lib, dm, printer, true);
}
