// The Image page: its template, its procedure, its refresh and mark routine,
// the two tab buttons of the halftoning method and the sample picture.
#include "ui/pages/image_page.h"

#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "ui/constraints/commit.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/resolution.h"
#include "ui/library/recall_details.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"
#include "ui/pages/page_commands.h"
#include "ui/pages/page_services.h"
#include "ui/pages/pages.h"
#include "ui/pictures/image_simulation.h"
#include "ui/pictures/pictures.h"

namespace {

// Controls.
constexpr WORD kSampleAnchor = 601;
constexpr WORD kTonerSave = 602;
// The ids 603 to 607 are consecutive on purpose of use: ImagePageMarkChanged tests them as one
// range, and RefreshImagePage computes a radio id from kPattern2. Renumbering one of them means
// changing both places.
constexpr WORD kDitherTab = 603;
constexpr WORD kDiffusionTab = 604;
constexpr WORD kPattern2 = 605;
constexpr WORD kPatternDense = 606;
constexpr WORD kPatternCoarse = 607;
constexpr WORD kDensity = 608;
constexpr WORD kVector = 611;
constexpr WORD kRaster = 612;
constexpr WORD kRestore = 615;
constexpr WORD kMethodList = 616;
constexpr WORD kPrintBlack = 637;
constexpr WORD kScopeTextGraphics = 638;
constexpr WORD kScopeAll = 639;
constexpr WORD kWindowsDither = 640;
constexpr WORD kSettingsButton = 648;
constexpr WORD kNoticeButton = 636;
constexpr WORD kPaperView = 163;
constexpr WORD kDeviceView = 164;
constexpr WORD kPicture = 166;
constexpr WORD kStatus = 167;

// Values.
constexpr SHORT kGraphicsRaster = 1;
constexpr SHORT kGraphicsVector = 2;
// The method values double as row numbers of the hidden list: FillMethodList selects the row with
// the setting's value, and DrawTab compares the selected row with 0 or 1.
constexpr SHORT kMethodDither = 0;
constexpr SHORT kMethodDiffusion = 1;

// Sample pictures: colour, black text and graphics, all black.
constexpr UINT kSampleBitmaps[3] = {11202, 11203, 11204};
// The tab labels.
constexpr UINT kDitherLabel = 30500;
constexpr UINT kDiffusionLabel = 30501;

// A bit of the Form page's word in UpdateMask, not of this page's. A refresh of the graphics mode
// here sets it.
constexpr DWORD kFormOverlayControls = 0x100;
constexpr DWORD kHelpContext = 2008;

// State of one page instance, allocated in InitImagePage and released on WM_DESTROY. The context
// is borrowed from the sheet; this page does not free it.
struct IMAGE_PAGE_BLOCK {
    UI_CONTEXT* context;
    LONG listFocused; // 1 between the hidden list's set-focus and kill-focus
    // Picture box handles in the order of kSampleBitmaps, so one index from SampleIndex selects
    // both the box and its bitmap.
    HGLOBAL samples[3];
};

// Null when the page has no block, as with messages that arrive before WM_INITDIALOG has allocated
// it, so handlers test the result before using it.
IMAGE_PAGE_BLOCK* BlockOf(HWND page) {
    return static_cast<IMAGE_PAGE_BLOCK*>(GetPageBlock(page, kImagePageTemplate));
}

// Returns a reference, so that setting or taking bits changes the word inside the context and not
// a copy.
DWORD& Mask(UI_CONTEXT* context) {
    return context->UpdateMask[kMaskImagePage];
}

// ---------------------------------------------------------------------------
// The sample.

IMAGE_SIM_PARAMS SampleParams(const UI_CONTEXT* c) {
    IMAGE_SIM_PARAMS p{};
    // In raster mode the sample is drawn with density 0, whatever Intensity holds. The trackbar
    // position in RefreshImagePage follows the same rule; keep the two in step.
    p.density = CurrentOrZero(c->lpGraphicsMode) == kGraphicsRaster ? 0 : c->Intensity.current;
    // The simulation numbers its methods one higher than the setting does: dither 0 becomes 1 and
    // diffusion 1 becomes 2, which leaves 0 for any other value.
    switch (CurrentOrZero(c->lpDitherType)) {
    case kMethodDither:
        p.method = 1;
        break;
    case kMethodDiffusion:
        p.method = 2;
        break;
    default:
        p.method = 0;
        break;
    }
    // Pattern settings 2, 3 and 4 map to 1, 2 and 3. The coarse button, for example, stands for
    // setting 4 and gives pattern 3; any other setting gives 0.
    switch (CurrentOrZero(c->lpDither)) {
    case 2:
        p.pattern = 1;
        break;
    case 3:
        p.pattern = 2;
        break;
    case 4:
        p.pattern = 3;
        break;
    default:
        p.pattern = 0;
        break;
    }
    p.tonerSave = c->SaveToner.current == 1 ? 1 : 0;
    return p;
}

// Picks the sample: 0 in colour while black printing is off, 1 when the black scope is text and
// graphics, 2 for every other scope value. The scope counts only while the check is on.
int SampleIndex(const UI_CONTEXT* c) {
    if (c->PrintCAD_Check.current != 1) return 0;
    return CurrentOrZero(c->lpPrintCADMode) == 1 ? 1 : 2;
}

// ---------------------------------------------------------------------------
// Refresh.

void FillMethodList(HWND page, UI_CONTEXT* c) {
    // The list is rebuilt from empty because its length depends on the graphics mode: two rows in
    // vector mode, otherwise one. It lies far outside the page, so its strings are not seen; only
    // row positions, selection and focus matter.
    HWND list = GetDlgItem(page, kMethodList);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"D"));
    if (CurrentOrZero(c->lpGraphicsMode) == kGraphicsVector)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"E"));
    // In a one-row list, asking for row 1 fails and leaves no selection, so DrawTab then draws
    // neither tab as pressed. Setting the selection by message sends no LBN_SELCHANGE, so this
    // does not lead back into MethodListNotify.
    SendMessageW(list, LB_SETCURSEL, WPARAM(CurrentOrZero(c->lpDitherType)), 0);
}

// Every row selectable at its own position; optionally the current value
// found again (or the default taken when it is gone).
void OpenAllRows(OPTION_LIST* list, bool findCurrent) {
    if (!list) return;
    for (WORD i = 0; i < list->count; ++i) {
        list->items[i].state = OPTION_STATE_SELECTABLE;
        list->items[i].index = i;
    }
    if (!findCurrent) return;
    // The row number is looked up after the rows are renumbered, and 0xFFFF means that no row has
    // the value. The default then replaces current itself, not just the highlighted row, and is
    // looked up in its turn.
    WORD row = RowIndexOfValue(list, list->current);
    if (row == 0xFFFF) {
        list->current = list->defaultValue;
        row = RowIndexOfValue(list, list->current);
    }
    list->currentIndex = row;
}

} // namespace

// Brings the controls in line with the settings, one section for each mask bit, so changes
// collected in the mask are shown together. The context comes from the page's block; the argument
// is ignored.
void RefreshImagePage(HWND page, UI_CONTEXT*) {
    if (!page) return;
    IMAGE_PAGE_BLOCK* block = BlockOf(page);
    if (!block || !block->context) return;
    UI_CONTEXT* c = block->context;
    DWORD& mask = Mask(c);
    if (TakeBit(mask, kImageTonerSave)) CheckControl(page, kTonerSave, c->SaveToner.current == 1);
    TakeBit(mask, kImageEngineToner); // control 634: not in the template
    if (TakeBit(mask, kImagePrintBlack)) CheckControl(page, kPrintBlack, c->PrintCAD_Check.current == 1);
    if (TakeBit(mask, kImageWindowsDither))
        CheckControl(page, kWindowsDither, c->f1Plane1Bit_Check.current == 1);
    if (TakeBit(mask, kImageBlackScope)) {
        // A scope other than 1 or 2 has no button, so the radio pair is then left as it stands.
        const SHORT scope = CurrentOrZero(c->lpPrintCADMode);
        if (scope == 1 || scope == 2)
            CheckRadioButton(page, kScopeTextGraphics, kScopeAll,
                             scope == 1 ? kScopeTextGraphics : kScopeAll);
    }
    if (TakeBit(mask, kImageHalftoning)) {
        FillMethodList(page, c);
        // The button id is derived from the value: pattern 3 gives 605 + 3 - 2 = 606, the dense
        // button, and 4 gives 607. The range check keeps other values from producing an id outside
        // the group.
        const SHORT pattern = CurrentOrZero(c->lpDither);
        if (pattern >= 2 && pattern <= 4)
            CheckRadioButton(page, kPattern2, kPatternCoarse, kPattern2 + pattern - 2);
        // The tabs are owner-drawn and take their pressed look from the list's selection, so they
        // need repainting whenever the list has been refilled.
        InvalidateRect(GetDlgItem(page, kDitherTab), nullptr, TRUE);
        InvalidateRect(GetDlgItem(page, kDiffusionTab), nullptr, TRUE);
    }
    if (TakeBit(mask, kImageDensity)) {
        // Raster mode shows the slider at 0 but leaves Intensity.current as it is, so this refresh
        // does not lose the stored density.
        const LONG position = CurrentOrZero(c->lpGraphicsMode) == kGraphicsRaster ? 0 : c->Intensity.current;
        SendDlgItemMessageW(page, kDensity, TBM_SETPOS, TRUE, position);
    }
    TakeBit(mask, kImageTrackbar630); // not in the template
    if (TakeBit(mask, kImageGraphicsMode)) {
        // Every mode other than raster is shown as vector, so exactly one of the two buttons is
        // checked.
        const bool raster = CurrentOrZero(c->lpGraphicsMode) == kGraphicsRaster;
        CheckControl(page, kRaster, raster);
        CheckControl(page, kVector, !raster);
        c->UpdateMask[kMaskFormPage] |= kFormOverlayControls;
    }
    if (TakeBit(mask, kImageSmoothing)) OpenAllRows(c->lpSmoothing, false);
    // Only the resolution list has its current value looked up again, and replaced by the default
    // if no row holds it. Smoothing and lpParam28 just have their rows reopened.
    if (TakeBit(mask, kImageResolution)) OpenAllRows(c->lpResolution, true);
    if (TakeBit(mask, kImageKeylessList)) OpenAllRows(c->lpParam28, false);
    TakeBit(mask, kImageControls642); // not in the template
    TakeBit(mask, kImageControl647);
    if (TakeBit(mask, kImageView)) MarkPreviewViewRadios(page, GetPreviewView(c));
    TakeBit(mask, kImageRestore);
}

// Translates a control id into the mask bit of its section and refreshes at once. Several controls
// can share a bit: either tab or any pattern button renews the whole halftoning section. Returns 0
// when the id belongs to no section or the page has no block yet, otherwise 1.
LONG ImagePageMarkChanged(HWND page, WORD control, SHORT) {
    DWORD bit = 0;
    if (control == kPaperView || control == kDeviceView)
        bit = kImageView;
    else if (control == kTonerSave)
        bit = kImageTonerSave;
    else if ((control >= kDitherTab && control <= kPatternCoarse) || (control >= 627 && control <= 629))
        bit = kImageHalftoning;
    else if (control == kDensity)
        bit = kImageDensity;
    else if (control == kVector || control == kRaster)
        bit = kImageGraphicsMode;
    else if (control == 614)
        bit = kImageSmoothing;
    else if (control == 625)
        bit = kImageResolution;
    else if (control == 630)
        bit = kImageTrackbar630;
    else if (control == 634)
        bit = kImageEngineToner;
    else if (control == kPrintBlack)
        bit = kImagePrintBlack;
    else if (control == kScopeTextGraphics || control == kScopeAll)
        bit = kImageBlackScope;
    else if (control == kWindowsDither)
        bit = kImageWindowsDither;
    else if (control >= 642 && control <= 644)
        bit = kImageControls642;
    else if (control == 646)
        bit = kImageKeylessList;
    else if (control == 647)
        bit = kImageControl647;
    if (bit == 0) return 0;
    IMAGE_PAGE_BLOCK* block = BlockOf(page);
    if (!block || !block->context) return 0;
    Mask(block->context) |= bit;
    // Bits that were already waiting in the mask are handled by this refresh too, not just the one
    // added above.
    RefreshImagePage(page, block->context);
    return 1;
}

// Renders from the current values, not the committed ones, so the sample follows edits before they
// are applied. Callers that change a setting must change it first and call this afterwards.
void DrawImageSample(HWND page) {
    IMAGE_PAGE_BLOCK* block = BlockOf(page);
    if (!block || !block->context) return;
    const IMAGE_SIM_PARAMS params = SampleParams(block->context);
    const int index = SampleIndex(block->context);
    SimulateImageQuality(block->samples[index], 0, &params, kSampleBitmaps[index]);
}

namespace {

// ---------------------------------------------------------------------------
// The tab buttons 603 and 604.

void FrameIn(HDC dc, RECT r, HBRUSH brush, int inset, bool shorter) {
    // The rectangle is a copy, so the caller's stays whole. With inset 1 and shorter set, {0, 0,
    // 60, 15} becomes {1, 1, 58, 13}: one pixel in on each side, and one more off the right and
    // bottom.
    r = {r.left + inset, r.top + inset, r.right - inset - (shorter ? 1 : 0),
         r.bottom - inset - (shorter ? 1 : 0)};
    FrameRect(dc, &r, brush);
}

// Paints one tab as a button whose state comes from the hidden list: the selected row decides
// which tab looks pressed, and the list's focus decides whether the focus frame appears.
void DrawTab(HWND page, const DRAWITEMSTRUCT* item) {
    IMAGE_PAGE_BLOCK* block = BlockOf(page);
    if (!block) return;
    const LRESULT selection = SendDlgItemMessageW(page, kMethodList, LB_GETCURSEL, 0, 0);
    const bool dither = item->CtlID == kDitherTab;
    // Only the diffusion tab has a disabled look; the dither tab ignores ODS_DISABLED.
    const bool disabled = !dither && (item->itemState & ODS_DISABLED);
    // With no selection the list answers LB_ERR, which is -1 and matches neither tab.
    const bool pressed = !disabled && selection == (dither ? 0 : 1);
    HDC dc = item->hDC;
    const RECT r = item->rcItem;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    if (pressed) {
        // The order of the frames makes the bevel. The highlight goes round the full edge, then
        // the shorter black frame covers its left and top, leaving light only at the right and
        // bottom. Reordering the calls would lose the sunken look.
        FrameIn(dc, r, GetSysColorBrush(COLOR_BTNHIGHLIGHT), 0, false);
        FrameIn(dc, r, black, 0, true);
        FrameIn(dc, r, GetSysColorBrush(COLOR_BTNFACE), 1, true);
        RECT left{r.left + 2, r.top + 2, r.left + 4, r.bottom - 3};
        RECT top{r.left + 2, r.top + 2, r.right - 3, r.top + 4};
        FillRect(dc, &left, GetSysColorBrush(COLOR_BTNSHADOW));
        FillRect(dc, &top, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
        // The raised look uses the same overlap with the colours exchanged: black remains at the
        // right and bottom, under a highlight on the left and top.
        FrameIn(dc, r, black, 0, false);
        FrameIn(dc, r, GetSysColorBrush(COLOR_BTNHIGHLIGHT), 0, true);
        FrameIn(dc, r, GetSysColorBrush(COLOR_BTNSHADOW), 1, true);
        RECT left{r.left + 2, r.top + 2, r.left + 4, r.bottom - 3};
        RECT top{r.left + 2, r.top + 2, r.right - 3, r.top + 4};
        FillRect(dc, &left, GetSysColorBrush(COLOR_BTNFACE));
        FillRect(dc, &top, GetSysColorBrush(COLOR_BTNFACE));
    }
    const UINT labelId = dither ? kDitherLabel : kDiffusionLabel;
    LPCWSTR label = GetResString(labelId);
    const int length = GetResStringLength(labelId);
    // The label starts at a fixed offset for each tab instead of being centred, so a longer text
    // needs a new offset. A pressed tab moves its label one pixel right and down.
    int x = r.left + (dither ? 31 : 20), y = r.top + 5;
    if (pressed) ++x, ++y;
    if (disabled) {
        // The grey text is laid over a light copy shifted by one pixel, which gives the engraved
        // look. Transparent mode is needed, or the background of the second text would wipe out
        // the first. Mode and colour are put back because the DC is only lent for this message.
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColor = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        ExtTextOutW(dc, x + 1, y + 1, ETO_CLIPPED, &r, label, UINT(length), nullptr);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        ExtTextOutW(dc, x, y, ETO_CLIPPED, &r, label, UINT(length), nullptr);
        SetTextColor(dc, oldColor);
        SetBkMode(dc, oldMode);
    } else {
        ExtTextOutW(dc, x, y, 0, nullptr, label, UINT(length), nullptr);
    }
    // The keyboard focus sits on the list, not on the tab, so the frame is drawn by hand on the
    // selected tab. DrawFocusRect inverts pixels; the fill at the start of the routine ensures
    // that a repaint does not cancel an earlier frame.
    if (block->listFocused == 1 && selection == (dither ? 0 : 1)) {
        RECT focus{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
        DrawFocusRect(dc, &focus);
    }
}

// ---------------------------------------------------------------------------
// Messages.

void DisableImageControls(HWND page);

// Passed to the shared page commands through kShared. The sample is redrawn only after the
// recalled settings have been resolved, since it reads their current values.
void AfterImageRecall(HWND page, UI_CONTEXT* context) {
    SnapshotChangedFeatures(context);
    ResolveAfterSettingsRecall(page, context);
    DrawImageSample(page);
    NotifySheetChanged(page);
}

void InitImagePage(HWND page, UI_CONTEXT* context) {
    if (!context) return;
    auto* block =
        static_cast<IMAGE_PAGE_BLOCK*>(AllocPageBlock(page, sizeof(IMAGE_PAGE_BLOCK), kImagePageTemplate));
    if (!block) return DisableDeadPage(page, context);
    // The block must hold its context before anything below refreshes or draws, because those
    // routines take the context from the block and return silently without it.
    block->context = context;
    HWND density = GetDlgItem(page, kDensity);
    SendMessageW(density, TBM_SETPAGESIZE, 0, 1);
    SendMessageW(density, TBM_SETLINESIZE, 0, 1);
    SendMessageW(density, TBM_SETTICFREQ, 1, 0);
    // The low word is the minimum and the high word the maximum. The cast keeps -2 as a 16-bit
    // value, so the slider runs from -2 to 2: five positions, with a tick at each.
    SendMessageW(density, TBM_SETRANGE, TRUE, MAKELONG(WORD(-2), 2));
    // The sample boxes sit one pixel below their anchor.
    HMODULE module = LoadResLibrary();
    for (int i = 0; i < 3; ++i)
        block->samples[i] =
            CreatePictureBox(module, page, GetDlgItem(page, kSampleAnchor), kSampleBitmaps[i], 0, 0, 0, 0, 1);
    FreeResLibrary();
    if (!context) return;
    DetectDefaultsSheet(page, context);
    // Setting all bits makes the first RefreshImagePage below fill every section.
    Mask(context) = kImageAll;
    context->wSubDialogId = kImagePageTemplate;
    BindFeatureRegistry(context);
    EvaluateAndApplyEnableRules(page, context);
    RefreshImagePage(page, context);
    // Comes after the enable rules so that they cannot switch a control back on. PSN_SETACTIVE
    // skips those rules for the same kind of sheet.
    if (context->bMayEdit == 0) DisableImageControls(page);
    InvalidateAllPreviews(page, context);
}

// The page's share of the sheet's apply: 1, or 0 when the setting blocks
// could not be saved (no result goes to the sheet then).
int ApplyImagePage(UI_CONTEXT* c, HWND page) {
    // Commits by copying current to committed. The lists are reached through pointers that may be
    // null and are tested; the check values are members of the context and need no test.
    VALUE_LIST* values[] = {c->lpDitherType, c->lpDither, c->lpGraphicsMode, c->lpErrDiffMode,
                            c->lpPrintCADMode};
    for (VALUE_LIST* v : values)
        if (v) v->committed = v->current;
    OPTION_LIST* lists[] = {c->lpSmoothing, c->lpResolution, c->lpParam28};
    for (OPTION_LIST* l : lists)
        if (l) l->committed = l->current;
    CHECK_VALUE* checks[] = {&c->SaveToner, &c->EngSaveToner_Check, &c->PrintCAD_Check,
                             &c->f1Plane1Bit_Check};
    for (CHECK_VALUE* k : checks)
        k->committed = k->current;
    c->Intensity.committed = c->Intensity.current;
    c->Density.committed = c->Density.current;
    CommitPreviewView(c);
    CommitAllSettings(c, page);
    CommitRecallDetails(c);
    // bApplied and the full mask are set only once the blocks are saved. On a failed save the 0
    // goes back to ImageNotify, which answers the sheet with AnswerPageNotSaved.
    if (SaveSettingBlocksOnApply(page, c) == 0) return 0;
    c->bApplied = 1;
    Mask(c) = kImageAll;
    return 1;
}

INT_PTR ImageNotify(HWND page, const NMHDR* header) {
    IMAGE_PAGE_BLOCK* block = BlockOf(page);
    if (!block || !block->context) return 0;
    UI_CONTEXT* c = block->context;
    // A named object, so the scope lasts until the handler returns, through every branch of the
    // switch.
    const PageMessageScope scope(c, kImagePageTemplate);
    switch (header->code) {
    case PSN_SETACTIVE:
        BindFeatureRegistry(c);
        // Settings may have changed while another page was active, so everything is shown anew. A
        // sheet that may not be changed is passed over: running the enable rules could undo
        // DisableImageControls.
        if (c->bMayEdit != 0) {
            Mask(c) = kImageAll;
            RefreshImagePage(page, c);
            DrawImageSample(page);
            EvaluateAndApplyEnableRules(page, c);
            InvalidateAllPreviews(page, c);
        }
        return 0;
    case PSN_APPLY:
        if (ApplyImagePage(c, page) == 0) return AnswerPageNotSaved(page);
        return AnswerPageApplied(page, c);
    case PSN_HELP:
        ShowHelpTopic(page, kHelpContext);
        return 0;
    default:
        return 0;
    }
}

// A radio button now selected whose value differs from the setting's.
bool RadioChanged(HWND page, WORD control, SHORT current) {
    // An auto radio button has already checked itself when its click arrives, so the check alone
    // proves no change. Comparing the button's value with the setting filters out clicks on the
    // choice already in force.
    return IsDlgButtonChecked(page, control) == BST_CHECKED && GetRadioButtonValue(SHORT(control)) != current;
}

// The common path for a changed control: resolve, redraw the sample, tell the sheet. The last two
// steps run even after the memory warning.
void ResolveAndShow(HWND page, UI_CONTEXT* c, WORD control) {
    if (!ResolveAfterControlChange(page, c, control)) ShowNotEnoughMemory(page);
    DrawImageSample(page);
    NotifySheetChanged(page);
}

void MethodListNotify(HWND page, UI_CONTEXT* c, IMAGE_PAGE_BLOCK* block, WORD code) {
    const SHORT method = CurrentOrZero(c->lpDitherType);
    if (code == LBN_SELCHANGE) {
        const LRESULT selection = SendDlgItemMessageW(page, kMethodList, LB_GETCURSEL, 0, 0);
        // The list's choice is passed on under the id of the matching tab, so keyboard and mouse
        // take the same path through the resolver. Choosing the method already set resolves
        // nothing.
        if (selection == 0 && method != kMethodDither)
            ResolveAndShow(page, c, kDitherTab);
        else if (selection == 1 && method != kMethodDiffusion)
            ResolveAndShow(page, c, kDiffusionTab);
        // Runs even when the method was unchanged, which puts the list and both tabs back in
        // agreement with the setting.
        ImagePageMarkChanged(page, kDitherTab, 0);
    } else if (code == LBN_SETFOCUS || code == LBN_KILLFOCUS) {
        // The flag must be stored before the refresh, since DrawTab reads it when the invalidated
        // tabs are painted.
        block->listFocused = code == LBN_SETFOCUS ? 1 : 0;
        ImagePageMarkChanged(page, kDitherTab, 0);
    }
    EvaluateAndApplyEnableRules(page, c);
}

INT_PTR ImageCommand(HWND page, WORD control, WORD code) {
    IMAGE_PAGE_BLOCK* block = BlockOf(page);
    if (!block || !block->context) return 0;
    UI_CONTEXT* c = block->context;
    static constexpr PAGE_COMMANDS kShared = {kImagePageTemplate, kSettingsButton, AfterImageRecall,
                                              ImagePageMarkChanged};
    const PageMessageScope scope(c, kImagePageTemplate);
    // The shared commands get the first look; only ids they do not handle reach the switch. A
    // result of 1 tells the dialog that the command was dealt with.
    if (RunSharedPageCommand(page, c, control, kShared)) return 1;
    switch (control) {
    case kTonerSave:
    case kPrintBlack:
    case kWindowsDither:
        ResolveAndShow(page, c, control);
        return 1;
    case kScopeTextGraphics:
    case kScopeAll:
        if (RadioChanged(page, control, CurrentOrZero(c->lpPrintCADMode))) ResolveAndShow(page, c, control);
        return 1;
    case kVector:
    case kRaster:
        if (RadioChanged(page, control, CurrentOrZero(c->lpGraphicsMode))) ResolveAndShow(page, c, control);
        return 1;
    case kPatternDense:
    case kPatternCoarse:
        if (RadioChanged(page, control, CurrentOrZero(c->lpDither))) ResolveAndShow(page, c, control);
        return 1;
    case kDitherTab:
    case kDiffusionTab: {
        const SHORT value = control == kDitherTab ? kMethodDither : kMethodDiffusion;
        if (CurrentOrZero(c->lpDitherType) != value) {
            // A selection set by message sends no LBN_SELCHANGE, so the change has to be resolved
            // here directly.
            SendDlgItemMessageW(page, kMethodList, LB_SETCURSEL, WPARAM(value), 0);
            ResolveAndShow(page, c, control);
        }
        // A click on a tab hands the focus to the hidden list, whose arrow keys then switch the
        // method. The resulting LBN_SETFOCUS passes through MethodListNotify, which repaints the
        // tabs with the focus frame.
        SetFocus(GetDlgItem(page, kMethodList));
        return 1;
    }
    case kMethodList:
        MethodListNotify(page, c, block, code);
        return 1;
    case kRestore:
        SetFocus(page);
        if (!ResolveAfterControlChange(page, c, kRestore)) ShowNotEnoughMemory(page);
        DrawImageSample(page);
        SetFocus(GetDlgItem(page, kRestore));
        NotifySheetChanged(page);
        return 1;
    default:
        return 0;
    }
}

INT_PTR ImageDrawItem(HWND page, const DRAWITEMSTRUCT* item) {
    IMAGE_PAGE_BLOCK* block = BlockOf(page);
    switch (item->CtlID) {
    // Menu items have no control id and arrive as 0. They and the tabs are dealt with before the
    // block is tested; only the previews below need the context.
    case 0:
        DrawSettingsMenuItem(const_cast<DRAWITEMSTRUCT*>(item));
        return 1;
    case kDitherTab:
    case kDiffusionTab:
        DrawTab(page, item);
        return 1;
    default:
        break;
    }
    if (!block || !block->context) return 0;
    return DrawPagePreviewItem(page, block->context, item, kNoticeButton);
}

// ---------------------------------------------------------------------------
// Template 600.
constexpr WCHAR kFont[] = u"ＭＳ Ｐゴシック";
constexpr DWORD kGroup = BS_GROUPBOX;
constexpr DWORD kAutoCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// Auto radio buttons exclude each other within a run of items that starts at WS_GROUP. The first
// button of each set carries that style, so the set ends where the next WS_GROUP item begins.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON;
// The order here is also the tab order and fixes the radio groups, so items cannot be moved
// freely. The sample anchor is invisible and only gives a position; the method list stands at
// 3000, 3000, out of sight, yet stays visible by style so that it can take the focus.
const W32_DIALOG_ITEM kItems[] = {
    {619, WC_BUTTONW, u"画像処理", WS_VISIBLE | kGroup, 8, 7, 241, 155},
    {kSampleAnchor, WC_STATICW, nullptr, SS_LEFT, 16, 19, 79, 86},
    {618, WC_BUTTONW, nullptr, WS_VISIBLE | kGroup, 14, 14, 86, 79},
    {kTonerSave, WC_BUTTONW, u"ﾄﾅｰ節約ﾓｰﾄﾞ(&T)", WS_VISIBLE | kAutoCheck, 17, 101, 77, 10},
    {kPrintBlack, WC_BUTTONW, u"黒で印刷(&B)", WS_VISIBLE | kAutoCheck, 17, 118, 77, 11},
    {kScopeTextGraphics, WC_BUTTONW, u"文字と図形(&G)", WS_VISIBLE | kRadio | WS_GROUP | WS_TABSTOP, 27, 132,
     70, 11},
    {kScopeAll, WC_BUTTONW, u"全て(&W)", WS_VISIBLE | kRadio, 27, 145, 70, 11},
    {kDitherTab, WC_BUTTONW, u"ﾃﾞｨｻﾞ(&P)", WS_VISIBLE | BS_OWNERDRAW | WS_GROUP, 108, 19, 60, 15},
    {kDiffusionTab, WC_BUTTONW, u"誤差拡散(&E)", WS_VISIBLE | BS_OWNERDRAW, 181, 19, 60, 15},
    {kMethodList, WC_LISTBOXW, nullptr, WS_VISIBLE | LBS_NOTIFY | WS_TABSTOP, 3000, 3000, 50, 32},
    {620, WC_BUTTONW, u"ﾃﾞｨｻﾞﾊﾟﾀｰﾝ", WS_VISIBLE | kGroup, 108, 42, 133, 29},
    {kPatternDense, WC_BUTTONW, u"密(&H)", WS_VISIBLE | kRadio | WS_GROUP | WS_TABSTOP, 126, 55, 40, 9},
    {kPatternCoarse, WC_BUTTONW, u"粗(&L)", WS_VISIBLE | kRadio, 190, 55, 33, 9},
    {621, WC_BUTTONW, u"印刷濃度(&I)", WS_VISIBLE | kGroup | WS_GROUP, 108, 80, 133, 39},
    {609, WC_STATICW, u"淡", WS_VISIBLE | SS_LEFT, 113, 98, 17, 9},
    {610, WC_STATICW, u"濃", WS_VISIBLE | SS_LEFT, 210, 98, 22, 8},
    {kDensity, TRACKBAR_CLASSW, nullptr, WS_VISIBLE | TBS_AUTOTICKS | WS_TABSTOP, 125, 93, 95, 21},
    {kWindowsDither, WC_BUTTONW, u"Windowsのﾃﾞｨｻﾞを使う(&M)", WS_VISIBLE | kAutoCheck, 108, 127, 100, 11},
    {622, WC_BUTTONW, u"ｸﾞﾗﾌｨｯｸ", WS_VISIBLE | kGroup, 8, 171, 100, 47},
    {kVector, WC_BUTTONW, u"ﾍﾞｸﾀｰﾓｰﾄﾞ(&Q)", WS_VISIBLE | kRadio | WS_GROUP | WS_TABSTOP, 17, 184, 58, 10},
    {kRaster, WC_BUTTONW, u"ﾗｽﾀｰﾓｰﾄﾞ(&R)", WS_VISIBLE | kRadio, 17, 202, 58, 10},
    {kSettingsButton, WC_BUTTONW, u"設定の保存／呼出(&K)...",
     WS_VISIBLE | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 263, 8, 84, 14},
    {165, WC_BUTTONW, nullptr, WS_VISIBLE | BS_PUSHBUTTON | WS_DISABLED, 257, 27, 97, 179},
    {kPicture, WC_BUTTONW, nullptr, WS_VISIBLE | BS_OWNERDRAW, 260, 43, 92, 98},
    {kStatus, WC_BUTTONW, nullptr, WS_VISIBLE | BS_OWNERDRAW, 260, 143, 92, 58},
    {168, WC_STATICW, u"ﾋﾞｭｰ：", WS_VISIBLE | SS_LEFT, 262, 31, 19, 10},
    {kPaperView, WC_BUTTONW, u"用紙(&U)", WS_VISIBLE | kRadio | WS_GROUP | WS_TABSTOP, 281, 31, 34, 10},
    {kDeviceView, WC_BUTTONW, u"本体(&V)", WS_VISIBLE | kRadio, 318, 31, 34, 10},
    {kRestore, WC_BUTTONW, u"標準に戻す(&D)", WS_VISIBLE | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 279, 212,
     53, 14},
    {kNoticeButton, WC_BUTTONW, nullptr, WS_VISIBLE | BS_OWNERDRAW, 1, 1, 1, 1},
};
// WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT.
const W32_DIALOG_TEMPLATE kTemplate = {
    0x80C80040, u"画像", kFont, 9, 0, 0, 350, 230, kItems, sizeof(kItems) / sizeof(kItems[0])};
const W32_RESOURCE_ITEM kResources[] = {{RT_DIALOG, kImagePageTemplate, &kTemplate, 0}};
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr,    0, nullptr, 0,
                                   nullptr, 0, kResources, 1, nullptr, nullptr};
// The initialiser is run for its side effect: it registers the template during static
// initialisation. The tables it points to are static as well, so the pointers stay valid.
const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

// A sheet the user may not change: every control but the notice button.
void DisableImageControls(HWND page) {
    // Walking the template means that a control added to kItems is covered without a change here.
    for (const W32_DIALOG_ITEM& item : kItems)
        if (item.id != kNoticeButton) EnableWindow(GetDlgItem(page, item.id), FALSE);
}

} // namespace

INT_PTR ImagePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    TrackSettingsButtonClick(message, lParam);
    switch (message) {
    case WM_INITDIALOG:
        InitImagePage(page, SheetPageContext(lParam));
        return 1;
    case WM_DESTROY:
        if (IMAGE_PAGE_BLOCK* block = BlockOf(page)) {
            // The picture handles are stored in the block, so they must be freed before it.
            FreePictureBoxes(block->samples);
            FreeDialogBlock(page);
        }
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        // DrawImageSample does not use this DC, but the BeginPaint and EndPaint pair is still
        // needed: it validates the update region, and without it WM_PAINT would keep coming.
        BeginPaint(page, &ps);
        DrawImageSample(page);
        EndPaint(page, &ps);
        return 1;
    }
    case WM_COMMAND:
        return ImageCommand(page, LOWORD(wParam), HIWORD(wParam));
    case WM_NOTIFY:
        return ImageNotify(page, reinterpret_cast<const NMHDR*>(lParam));
    case WM_HSCROLL: {
        IMAGE_PAGE_BLOCK* block = BlockOf(page);
        if (!block || !block->context || reinterpret_cast<HWND>(lParam) != GetDlgItem(page, kDensity))
            return 0;
        // The position is asked of the trackbar because wParam carries it only for thumb
        // movements, while keys and channel clicks arrive here too. The new density skips the
        // resolver and goes straight to the sample.
        block->context->Intensity.current =
            SHORT(SendMessageW(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0));
        NotifySheetChanged(page);
        DrawImageSample(page);
        return 1;
    }
    case WM_DRAWITEM:
        return ImageDrawItem(page, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    default:
        return AnswerPageMenuAndHelp(page, message, wParam, lParam);
    }
}
