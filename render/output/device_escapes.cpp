// The device layer's escapes: the standard QUERYESCSUPPORT and SETCOPYCOUNT,
// the device escapes of the user-interface library (job DEVMODE, watermark
// drawing, page number, orientation, font substitutes, surface erase), and
// the page-language layer's own escapes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render/customnt/tvddigfx/escapes.h"
#include "render/customnt/tvddigfx/pdev.h"
#include "render/customnt/tvddigfx/pdev_lifecycle.h"
#include "render/output/device_layer.h"
#include "render/pdl/tgcmn/tgcmnnt.h"
#include "settings/driver_services.h"
#include "settings/setting_blocks.h"

// The list of ESC_SET_FONT_SUBSTITUTES is taken by these offsets.
static_assert(offsetof(FONTSUB_ENTRY, next) == 0);
static_assert(offsetof(FONTSUB_ENTRY, trueTypeFace) == 4);
static_assert(offsetof(FONTSUB_ENTRY, deviceFace) == 68);

namespace {

constexpr ULONG kFontSubEntrySize = sizeof(FONTSUB_ENTRY); // 132
constexpr ULONG kMaxCopies = 999;
constexpr ULONG kCopyCountAnswer = 999; // QUERYESCSUPPORT for SETCOPYCOUNT

ULONG QuerySupport(ULONG inSize, const void* in) {
    WORD queried;
    if (!in || inSize < sizeof queried) return 0;
    memcpy(&queried, in, sizeof queried);
    if (queried == SETCOPYCOUNT) return kCopyCountAnswer;
    return queried == QUERYESCSUPPORT ? 1 : 0;
}

ULONG SetCopyCount(PDEV* pdev, ULONG inSize, const void* in, ULONG outSize, void* out) {
    DWORD copies;
    if (!in || inSize < sizeof copies) return static_cast<ULONG>(-1);
    memcpy(&copies, in, sizeof copies);
    if (copies >= kMaxCopies) copies = kMaxCopies;
    if (copies == 0) copies = 1;
    pdev->copies = static_cast<LONG>(copies);
    if (out && outSize >= sizeof copies) memcpy(out, &copies, sizeof copies);
    return 1;
}

// Takes the sender's list of FONTSUB_ENTRY once per PDEV: a copy in a block
// of its own, relinked in order. A later list, or an input without one whole
// entry, is ignored. Face names are kept terminated within their 32
// characters. False when the copy cannot be allocated: the PDEV stays
// without a list and the sender hears it (a job without its substitutes
// prints other fonts).
bool TakeFontSubstitutes(PDEV* pdev, ULONG inSize, const void* in) {
    DRV_DEVMODE& dm = pdev->devmode;
    if (!in || dm.FontSubstList != 0) return true;
    const ULONG count = inSize / kFontSubEntrySize;
    if (count == 0) return true;
    auto* list = static_cast<FONTSUB_ENTRY*>(AllocLockedBlock(inSize));
    if (!list) return false;
    memcpy(list, in, inSize);
    for (ULONG i = 0; i < count; ++i) {
        FONTSUB_ENTRY& entry = list[i];
        entry.next = i + 1 < count ? static_cast<DWORD>(reinterpret_cast<uintptr_t>(&list[i + 1])) : 0;
        entry.trueTypeFace[kFaceChars - 1] = 0;
        entry.deviceFace[kFaceChars - 1] = 0;
    }
    dm.FontSubstList = static_cast<DWORD>(reinterpret_cast<uintptr_t>(list));
    return true;
}

// The sender's DEVMODE replaces the job's when it is a whole record of this
// driver with the job's header; the font-substitution list stays the PDEV's
// own (an address in the record means nothing here). 0 for any other input.
ULONG ReplaceJobDevmode(PDEV* pdev, ULONG inSize, const void* in) {
    if (!in || inSize < DRV_DEVMODE_SIZE) return 0;
    auto* record = static_cast<const DRV_DEVMODE*>(in);
    if (!IsSameDevmodeHeader(record, &pdev->devmode)) return 0;
    const DWORD ownList = pdev->devmode.FontSubstList;
    CopyDevmode(&record->dmPublic, &pdev->devmode);
    pdev->devmode.FontSubstList = ownList;
    return 1;
}

ULONG GetJobDevmode(PDEV* pdev, ULONG outSize, void* out) {
    if (!out) return 1;
    const DEVMODEW& header = pdev->devmode.dmPublic;
    if (outSize < static_cast<ULONG>(header.dmSize) + header.dmDriverExtra) return 0;
    CopyDevmode(&header, out);
    return 1;
}

ULONG LogicalOrientation(const PDEV* pdev) {
    const DRV_DEVMODE& dm = pdev->devmode;
    if (dm.lpLayout == 1) return static_cast<ULONG>(dm.PublicMirror.dmOrientation);
    return static_cast<ULONG>(pdev->pageOrientation);
}

bool HasSheetToItself(const PDEV* pdev) {
    return pdev->devmode.lpLayout == 1 || pdev->orderMode == ORDER_BOOKLET;
}

ULONG DeviceEscape(SURFOBJ* pso, PDEV* pdev, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
    switch (escape) {
    case ESC_SET_FONT_SUBSTITUTES:
        return TakeFontSubstitutes(pdev, inSize, in) ? 1 : 0;
    case ESC_ERASE_SURFACE:
        EraseSurface(pdev, pso);
        return 1;
    case ESC_SET_DEVMODE:
        return ReplaceJobDevmode(pdev, inSize, in);
    case ESC_END_WATERMARK:
        PdlEndWatermark(pdev);
        if (pdev->flags & PDEV_WATERMARK_LEFT_OUT)
            pdev->flags &= ~(PDEV_WATERMARK_LEFT_OUT | PDEV_SKIP_OUTPUT);
        return 1;
    case ESC_BEGIN_WATERMARK:
        if (!in || inSize == 0) return 0;
        PdlBeginWatermark(pdev, *static_cast<const BYTE*>(in));
        // The watermark is the last drawing of its page: a page that has a
        // sheet (or a booklet's cell) to itself and is blank until now is
        // left out, and its watermark with it.
        if (!(pdev->flags & PDEV_SKIP_OUTPUT) && HasSheetToItself(pdev) && PdlIsPageBlank(pdev))
            pdev->flags |= PDEV_WATERMARK_LEFT_OUT | PDEV_SKIP_OUTPUT;
        return 1;
    case ESC_GET_PAGE_NUMBER:
        return pdev->pageCounter;
    case ESC_GET_ORIENTATION:
        return LogicalOrientation(pdev);
    case ESC_GET_DEVMODE:
        return GetJobDevmode(pdev, outSize, out);
    case ESC_SET_WATERMARK_GRAY: // the watermark text follows
        AnnounceRasterWatermark(pdev, pso);
        return 1;
    default:
        return 1;
    }
}

} // namespace

int IsDevEscape(ULONG escape) {
    if (escape == QUERYESCSUPPORT || escape == SETCOPYCOUNT) return 1;
    return escape >= ESC_DEVICE_FIRST && escape <= ESC_DEVICE_LAST ? 1 : 0;
}

ULONG DevEscape(SURFOBJ* pso, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
    if (!IsDevEscape(escape)) {
        DWORD code = escape;
        if (PdlStandardEscape(pso, QUERYESCSUPPORT, sizeof code, &code, 0, nullptr) != 1) return 0;
        return PdlStandardEscape(pso, escape, inSize, in, outSize, out);
    }
    if (escape == QUERYESCSUPPORT) return QuerySupport(inSize, in);
    PDEV* pdev = PdevOf(pso);
    if (!IsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (escape == SETCOPYCOUNT) return SetCopyCount(pdev, inSize, in, outSize, out);
    return DeviceEscape(pso, pdev, escape, inSize, in, outSize, out);
}
