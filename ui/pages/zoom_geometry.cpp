// The automatic zoom and the paper geometry behind it, computed from the
// current values of a UI_CONTEXT.
#include "ui/pages/zoom_geometry.h"

#include "settings/driver_services.h"
#include "settings/drv_devmode.h"
#include "settings/option_lists.h"
#include "settings/page_lists.h"
#include "settings/ui_context.h"
#include "ui/constraints/paper_table.h"

namespace {

// Turns the paper, layout and margin settings of a UI_CONTEXT into a zoom percentage and stores it
// there. UpdateAutoZoomAfterChange and UpdateAutoZoom test BindingCondition first: when it holds,
// the binding zoom is taken, otherwise RecomputeFitZoom runs, in the first of the two only for
// controls that ControlNeedsRecompute accepts. Both ways take their sizes from SourceSize and
// TargetSize and end in FitZoom. User-defined papers are read from the UserSizeGeometry records,
// so ComputeUserSizeMargins has to fill the record of such a paper before a zoom is computed from
// it.
constexpr SHORT kSameAsDocument = 257;
constexpr SHORT kFamilyBit = 0x1000;
constexpr WORD kDocumentSizeFeature = 111;
constexpr int kZoomEdit = 116;
constexpr SHORT kSetupDialog = 100;
// Sizes that differ by no more than this (0.01 mm) count as equal.
constexpr LONG kNearEqual = 4;

// Only the value 1 counts as on; every other value reads as off.
bool On(const CHECK_VALUE& check) {
    return check.current == 1;
}

struct SIZE2 {
    LONG width;
    LONG length;
};

// The printable size of a user-size geometry record.
SIZE2 UserSizePrintable(const UI_CONTEXT* context, int record) {
    const LONG* g = context->UserSizeGeometry[record];
    return {g[kGeometryWidth] - g[kGeometryLeft] - g[kGeometryRight],
            g[kGeometryLength] - g[kGeometryTop] - g[kGeometryBottom]};
}

SIZE2 BuiltInPrintable(SHORT code) {
    SIZE2 size{0, 0};
    GetPrintableSize(code, &size.width, &size.length);
    return size;
}

SIZE2 SourceSize(const UI_CONTEXT* context) {
    // User codes are answered from the context's record and must not reach the option list, where
    // a code that is not listed yields the first item's size.
    const SHORT document = CurrentOrZero(context->lpMediaSize);
    return IsUserPaperCode(document) ? UserSizePrintable(context, kUserSizeDocument)
                                     : BuiltInPrintable(document);
}

// The output paper's printable size; only for an output paper other than 257.
SIZE2 TargetSize(const UI_CONTEXT* context) {
    const SHORT output = CurrentOrZero(context->lpOutputPaper);
    if (IsUserPaperCode(output)) return UserSizePrintable(context, kUserSizeOutput);
    // A document code with bit 0x1000 set moves the output code into the same range before the
    // lookup: output 9 is looked up as 4105. User codes have already returned above, so the bit is
    // never added to them.
    const bool family = (CurrentOrZero(context->lpMediaSize) & kFamilyBit) != 0;
    return BuiltInPrintable(family ? static_cast<SHORT>(output + kFamilyBit) : output);
}

// Each axis is judged by itself. With a source width of 20000 and a target of 19997 the target
// becomes 20000, so the ratio gives 100 and not the 99 that truncation would leave.
void MakeNearEqual(const SIZE2& source, SIZE2& target) {
    const LONG dw = target.width - source.width;
    const LONG dl = target.length - source.length;
    if (dw >= -kNearEqual && dw <= kNearEqual) target.width = source.width;
    if (dl >= -kNearEqual && dl <= kNearEqual) target.length = source.length;
}

// The smaller of the two axis ratios in per cent, truncated towards zero;
// 100 for an empty source. The target is made near-equal first.
LONG FitZoom(const SIZE2& source, SIZE2& target) {
    // Both lengths are divisors below. This return also leaves the target as it came, without the
    // near-equal step.
    if (source.width == 0 || source.length == 0) return 100;
    MakeNearEqual(source, target);
    // Multiplying first keeps the percentage: 21000 into 29700 gives 2100000 / 29700 = 70. The
    // product fits a LONG for lengths up to 21474836.
    const LONG zx = target.width * 100 / source.width;
    const LONG zy = target.length * 100 / source.length;
    // The smaller ratio is the one at which both axes still fit.
    return zx < zy ? zx : zy;
}

// Each binding check counts only together with its own layout switch, BindMargin_Check with
// Layout_Check2 and POD_BindMargin_Check with POD_Check. Margin mode 2 is required in both cases.
bool BindingCondition(const UI_CONTEXT* context) {
    return ((On(context->BindMargin_Check) && On(context->Layout_Check2)) ||
            (On(context->POD_BindMargin_Check) && On(context->POD_Check))) &&
           CurrentOrZero(context->lpMarginMode) == 2;
}

// Whether the changed control calls for the fit zoom to be computed again.
bool ControlNeedsRecompute(const UI_CONTEXT* context, WORD control) {
    const SHORT marginMode = CurrentOrZero(context->lpMarginMode);
    switch (control) {
    // The document size (111) and the output paper (114) are the two sides of the ratio, so a
    // change of either counts under any margin mode.
    case 111:
    case 114:
        return true;
    case 2301:
        return marginMode == 1;
    case 612:
        return CurrentOrZero(context->lpGraphicsMode) == 1;
    case 155:
    case 342:
        return (!On(context->BindMargin_Check) || !On(context->POD_BindMargin_Check)) && marginMode == 2;
    default:
        break;
    }
    // These five controls count while one of the three checks tested below is on. Of them, 123 and
    // 301 get a second chance in the last return.
    const bool layoutControl =
        control == 124 || control == 134 || control == 123 || control == 301 || control == 302;
    if (layoutControl && (On(context->Nup_Check) || On(context->Booklet_Check) || On(context->POD_Nup_Check)))
        return true;
    // A layout switch turned off under automatic reduction.
    return (control == 123 || control == 301) && (!On(context->Layout_Check2) || !On(context->POD_Check)) &&
           (On(context->BindMargin_Check) || On(context->POD_BindMargin_Check)) && marginMode == 2;
}

void RecomputeFitZoom(UI_CONTEXT* context) {
    // 257 carries no size of its own and TargetSize must not be asked for it, so that case is
    // settled here with a zoom of 100 and the check off.
    if (CurrentOrZero(context->lpOutputPaper) != kSameAsDocument) {
        context->ZoomCheck.current = 1;
        ComputeAutoFitZoom(context);
    } else {
        context->ZoomCheck.current = 0;
        context->Zoom.current = 100;
    }
}

void ShowZoom(HWND window, const UI_CONTEXT* context) {
    // The edit belongs to dialog 100, so nothing is written while another dialog is current.
    // Setting the text makes an edit control send EN_CHANGE to its parent, whose handler must
    // expect calls that start here.
    if (context->wSubDialogId == kSetupDialog)
        SetDlgItemInt(window, kZoomEdit, static_cast<WORD>(context->Zoom.current), FALSE);
}

} // namespace

void GetPrintableSize(SHORT paperCode, LONG* width, LONG* length) {
    LONG w = 0, l = 0;
    OPTION_LIB lib = OpenOptionLibrary();
    // The count is asked for first because it sizes the buffer for the values. With a count of
    // zero or less no buffer is requested and both results stay 0.
    const LONG count = QueryOptionList(lib, OPTLIST_PAPER, OPTQ_COUNT, nullptr, 0, 0);
    auto* values =
        count > 0 ? static_cast<LONG*>(AllocLockedBlock(static_cast<DWORD>(count) * sizeof(LONG))) : nullptr;
    if (values != nullptr) {
        QueryOptionList(lib, OPTLIST_PAPER, OPTQ_VALUES, values, 0, sizeof(LONG));
        WORD item = 0; // a code not in the list takes the first item
        for (LONG i = 0; i < count; ++i) {
            if (values[i] == paperCode) {
                item = static_cast<WORD>(i);
                break;
            }
        }
        // The area query takes the position in the list, not the paper code, and fills four edges.
        // Edges of 500, 500, 20500 and 29200 give a width of 20000 and a length of 28700.
        LONG area[4] = {0, 0, 0, 0};
        QueryOptionList(lib, OPTLIST_PAPER, OPTQ_AREA, area, item, 0);
        w = area[2] - area[0];
        l = area[3] - area[1];
        FreeLockedBlock(values);
    }
    CloseOptionLibrary(lib);
    if (width != nullptr) *width = w;
    if (length != nullptr) *length = l;
}

// The output paper must not be 257 here; RecomputeFitZoom sees to that. The result is not held to
// Zoom.maximum, unlike in ComputeZoomAndSizes.
void ComputeAutoFitZoom(UI_CONTEXT* context) {
    if (context == nullptr) return;
    const SIZE2 source = SourceSize(context);
    SIZE2 target = TargetSize(context);
    context->Zoom.current = static_cast<SHORT>(FitZoom(source, target));
}

// The order of the steps matters: the effective orientation is settled first, then both sizes are
// turned, then the margin comes off the target, and only then is the ratio taken.
void ComputeZoomAndSizes(UI_CONTEXT* context, SHORT* bindingMarginMm, SHORT* zoom, LONG* sourceWidth,
                         LONG* sourceLength, LONG* targetWidth, LONG* targetLength) {
    if (context == nullptr) return;
    const bool twoSided =
        (On(context->Layout_Check2) &&
         (On(context->Duplex_Check) || On(context->Booklet_Check) || On(context->EngBooklet_Check))) ||
        (On(context->POD_Check) && (On(context->POD_Duplex_Check) || On(context->POD_Booklet_Check)));
    SHORT orientation = CurrentOrZero(context->lpOrientation);
    const bool nup = (On(context->Layout_Check2) && On(context->Nup_Check)) ||
                     (On(context->POD_Check) && On(context->POD_Nup_Check));
    const SHORT layout = CurrentOrZero(context->lpLayout);
    // Layouts 5 and 8 turn the sheet: orientation 1 becomes 2 and any other value becomes 1.
    // Source and target are swapped together, so this changes no ratio by itself; it decides which
    // paper side loses the binding margin.
    if (nup && (layout == 5 || layout == 8)) orientation = orientation == 1 ? 2 : 1;

    const SHORT front = context->fMargin.current;
    const SHORT back = context->bMargin.current;
    // Millimetres become 0.01 mm here. Two-sided work takes the larger margin, one-sided work the
    // front one: 5 in front and 10 at the back give 1000 or 500. The SHORT holds margins up to 327
    // mm.
    const SHORT margin = static_cast<SHORT>(100 * (twoSided && front < back ? back : front));

    SIZE2 source = SourceSize(context);
    // With 257 the target starts as a copy of the source, so the binding margin alone causes the
    // reduction.
    SIZE2 target = CurrentOrZero(context->lpOutputPaper) == kSameAsDocument ? source : TargetSize(context);
    if (orientation == 2) {
        source = {source.length, source.width};
        target = {target.length, target.width};
    }
    // Values 1 and 2 take the margin from the width, 3 and 4 from the length, and other values
    // take nothing. For equal widths of 20000 and a margin of 1000 the width ratio is 19000 * 100
    // / 20000 = 95.
    switch (CurrentOrZero(context->lpBindMargin)) {
    case 1:
    case 2:
        target.width -= margin;
        break;
    case 3:
    case 4:
        target.length -= margin;
        break;
    default:
        break;
    }
    // FitZoom may adjust the target, so the target sizes have to be handed out after this call.
    LONG result = FitZoom(source, target);
    // The upper bound applies only to a computed ratio; the 100 given for an empty source passes
    // as it is.
    if (source.width != 0 && source.length != 0) {
        result = static_cast<SHORT>(result);
        if (result > context->Zoom.maximum) result = context->Zoom.maximum;
    }
    if (bindingMarginMm != nullptr) *bindingMarginMm = static_cast<SHORT>(margin / 100);
    if (zoom != nullptr) *zoom = static_cast<SHORT>(result);
    if (sourceWidth != nullptr) *sourceWidth = source.width;
    if (sourceLength != nullptr) *sourceLength = source.length;
    if (targetWidth != nullptr) *targetWidth = target.width;
    if (targetLength != nullptr) *targetLength = target.length;
}

void ApplyBindingZoom(UI_CONTEXT* context) {
    if (context == nullptr) return;
    SHORT zoom = context->Zoom.current;
    ComputeZoomAndSizes(context, nullptr, &zoom, nullptr, nullptr, nullptr, nullptr);
    context->Zoom.current = zoom;
}

void UpdateAutoZoomAfterChange(HWND window, UI_CONTEXT* context, WORD control) {
    if (context == nullptr) return;
    // The binding case goes first and does not look at the control, so under it any change
    // recomputes the zoom.
    if (BindingCondition(context)) {
        context->ZoomCheck.current = 1;
        ApplyBindingZoom(context);
        ShowZoom(window, context);
        return;
    }
    // A control that does not matter leaves ZoomCheck, Zoom and the edit untouched.
    if (!ControlNeedsRecompute(context, control)) return;
    RecomputeFitZoom(context);
    ShowZoom(window, context);
}

// With no control to judge by, every call replaces the current zoom, by the binding zoom, the fit
// zoom or 100.
void UpdateAutoZoom(UI_CONTEXT* context) {
    if (context == nullptr) return;
    if (BindingCondition(context)) {
        context->ZoomCheck.current = 1;
        ApplyBindingZoom(context);
        return;
    }
    RecomputeFitZoom(context);
}

void UpdateLayoutMode(UI_CONTEXT* context) {
    if (context == nullptr) return;
    SHORT check = 0, select = 0;
    // Layout_Check2 hides the POD switches: while it is on, POD_Nup_Check is not looked at, even
    // if neither of its own two checks is set. Nup_Check wins over Booklet_Check when both are on.
    if (On(context->Layout_Check2)) {
        if (On(context->Nup_Check)) {
            check = 1;
            select = 1;
        } else if (On(context->Booklet_Check)) {
            check = 1;
            select = 2;
        }
    } else if (On(context->POD_Check) && On(context->POD_Nup_Check)) {
        check = 1;
        select = 1;
    }
    context->Layout_Check.current = check;
    if (context->lpLayout_Select != nullptr) context->lpLayout_Select->current = select;
    if (context->lpBorder != nullptr) context->lpBorder->current = CurrentOrZero(context->lpBorder2);
    if (context->lpBooklet != nullptr) context->lpBooklet->current = CurrentOrZero(context->lpBooklet2);
}

void ComputeUserSizeMargins(UI_CONTEXT* context, WORD feature, SHORT paperCode) {
    if (context == nullptr || !IsUserPaperCode(paperCode)) return;
    LONG* g =
        context->UserSizeGeometry[feature == kDocumentSizeFeature ? kUserSizeDocument : kUserSizeOutput];
    LONG width = 0, length = 0;
    GetPaperSizeMm100(static_cast<WORD>(paperCode), &width, &length);
    LONG left = 0, top = 0, right = 0, bottom = 0;

    const SHORT key = CurrentOrZero(context->lpMediaSource);
    const SHORT variant = ReadInstalledOption(context->lpSourceUnit);
    MARGIN_RECORD record{};
    GetMarginRecord(&record, key, variant);
    // The record holds whole millimetres, the geometry 0.01 mm.
    const LONG maxWidth = record.printableWidth * 100;
    const LONG maxLength = record.printableLength * 100;
    // A width of 21001 against a maximum of 20500 leaves an excess of 501, split into 251 left and
    // 250 right. A paper within the maximum keeps margins of 0 until the minimums are applied.
    if (maxWidth < width) {
        const LONG excess = width - maxWidth;
        left = (excess + 1) / 2; // the odd unit goes to the left
        right = excess - left;
    }
    if (maxLength < length) {
        const LONG excess = length - maxLength;
        top = (excess + 1) / 2;
        bottom = excess - top;
    }
    LONG minimum[4] = {0, 0, 0, 0};
    GetPrintableMargins(minimum, key, variant);
    // Each side is raised on its own, so a left margin of 251 with a minimum of 420 becomes 420
    // while the right one may stay. The printable size can therefore end up below the maximum used
    // above.
    if (left < minimum[0]) left = minimum[0];
    if (top < minimum[1]) top = minimum[1];
    if (right < minimum[2]) right = minimum[2];
    if (bottom < minimum[3]) bottom = minimum[3];

    g[kGeometryWidth] = width;
    g[kGeometryLength] = length;
    g[kGeometryLeft] = left;
    g[kGeometryTop] = top;
    g[kGeometryRight] = right;
    g[kGeometryBottom] = bottom;
}
