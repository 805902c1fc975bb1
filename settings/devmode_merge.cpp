// Merging the public fields of a foreign DEVMODE into a driver record; both
// driver libraries carry it.
#include <cstddef>
#include <cstring>

#include "settings/drv_devmode.h"

namespace {

// Scratch of the merge: room for 1600 list values.
constexpr DWORD kMergeScratchEntries = 1600;

// 1 when the input's field of `bytes` at `offset` lies inside its dmSize: a
// foreign DEVMODE (an older or smaller layout) is never read past its end.
bool Holds(const DEVMODEW* input, size_t offset, size_t bytes) {
    return offset + bytes <= input->dmSize;
}

#define HOLDS(input, field) Holds(input, offsetof(DEVMODEW, field), sizeof(DEVMODEW::field))

} // namespace

void MergePublicFields(OPTION_LIB lib, const DEVMODEW* input, DRV_DEVMODE* target) {
    if (!lib || !input || !target) return;
    if (!HOLDS(input, dmFields)) return;
    // On the stack: a merge that could fail for want of memory would drop
    // every setting of the input while its caller reports success.
    LONG scratch[kMergeScratchEntries];
    const DWORD fields = input->dmFields;
    DEVMODEW& out = target->dmPublic;

    // Paper size: a given code counts as given whether or not the list holds it.
    bool paperGiven = false;
    SHORT paperIndex = -1;
    if ((fields & DM_PAPERSIZE) && HOLDS(input, dmPaperSize)) {
        paperGiven = true;
        paperIndex =
            MatchListValue(lib, scratch, OPTLIST_PAPER, input->dmPaperSize, &out.dmPaperSize, MATCH_16);
    }
    const bool sizeGiven = (fields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) != 0;
    const bool hasLength = HOLDS(input, dmPaperLength);
    const bool hasWidth = HOLDS(input, dmPaperWidth);
    if (sizeGiven) {
        if (hasLength) out.dmPaperLength = input->dmPaperLength;
        if (hasWidth) out.dmPaperWidth = input->dmPaperWidth;
    } else if (paperIndex >= 0) {
        LONG size[2] = {0, 0};
        QueryOptionList(lib, OPTLIST_PAPER, OPTQ_SIZE, size, paperIndex, 0);
        out.dmPaperWidth = static_cast<SHORT>(size[0] / 10);
        out.dmPaperLength = static_cast<SHORT>(size[1] / 10);
    }
    // A size without a code: the list's paper of that size, in either orientation.
    if (sizeGiven && !paperGiven && hasLength && hasWidth) {
        LONG count = QueryOptionList(lib, OPTLIST_PAPER, OPTQ_COUNT, nullptr, 0, 0);
        if (count > 0 && count * 2 <= static_cast<LONG>(kMergeScratchEntries)) {
            QueryOptionList(lib, OPTLIST_PAPER, OPTQ_SIZES, scratch, 0, 0);
            for (LONG i = 0; i < count; ++i) {
                LONG w = scratch[2 * i] / 10;
                LONG l = scratch[2 * i + 1] / 10;
                bool same = (w == input->dmPaperLength && l == input->dmPaperWidth) ||
                            (w == input->dmPaperWidth && l == input->dmPaperLength);
                if (!same) continue;
                out.dmPaperLength = input->dmPaperLength;
                out.dmPaperWidth = input->dmPaperWidth;
                out.dmPaperSize = static_cast<SHORT>(
                    QueryOptionList(lib, OPTLIST_PAPER, OPTQ_VALUE, nullptr, static_cast<WORD>(i), 0));
                break;
            }
        }
    }
    if ((fields & DM_PRINTQUALITY) && HOLDS(input, dmPrintQuality)) {
        if (MatchListValue(lib, scratch, OPTLIST_RESOLUTION, input->dmPrintQuality, &out.dmPrintQuality,
                           MATCH_16) >= 0)
            out.dmYResolution = input->dmPrintQuality;
    }
    if ((fields & DM_ORIENTATION) && HOLDS(input, dmOrientation))
        MatchListValue(lib, scratch, OPTLIST_ORIENTATION, input->dmOrientation, &out.dmOrientation, MATCH_16);
    if ((fields & DM_COPIES) && HOLDS(input, dmCopies))
        TakeIfInRange(lib, OPTLIST_COPIES, input->dmCopies, &out.dmCopies);
    if ((fields & DM_DUPLEX) && HOLDS(input, dmDuplex) && input->dmDuplex >= DMDUP_SIMPLEX &&
        input->dmDuplex <= DMDUP_HORIZONTAL)
        out.dmDuplex = input->dmDuplex;
    if ((fields & DM_DEFAULTSOURCE) && HOLDS(input, dmDefaultSource))
        MatchListValue(lib, scratch, OPTLIST_SOURCE, input->dmDefaultSource, &out.dmDefaultSource, MATCH_16);
}

void MergeOwnPublicFields(OPTION_LIB lib, const DEVMODEW* input, DRV_DEVMODE* target) {
    MergePublicFields(lib, input, target);
    if (!lib || !input || !target || !HOLDS(input, dmColor)) return;
    LONG scratch[MATCH_SCRATCH_ENTRIES];
    MatchListValue(lib, scratch, OPTLIST_COLOR, input->dmColor, &target->dmPublic.dmColor, MATCH_16);
}
