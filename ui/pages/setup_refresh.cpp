// The Setup page's refresh: the controls whose bits are set in the page's
// update mask are rewritten from the UI_CONTEXT, the layout values that
// follow from the check boxes are derived on the way, and the option combos
// are refilled with the rows the constraint engine leaves selectable.
#include <initializer_list>

#include "render/pdl/tgcmn/rotated_paper.h"
#include "settings/drv_devmode.h"
#include "settings/ui_context.h"
#include "ui/constraints/table_rules.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_commands.h"
#include "ui/pages/setup_page.h"
#include "ui/pages/setup_services.h"
#include "ui/pictures/pictures.h"

namespace {

// The size row that the two paper rules below can force back to selectable after the engine has
// excluded it.
constexpr SHORT kUserSizeEntry = 512;
constexpr SHORT kRasterMode = 1;
// Stands for "not offered" both in a row's index and as the position of a value that is not found.
constexpr WORD kNoPosition = 0xFFFF;
constexpr LPARAM kLayoutItemHeight = 25;

// A row rule of one combo: may change the row's state after the engine's
// own evaluation.
using RowRule = void (*)(UI_CONTEXT* context, OPTION_ITEM* row);

// The list is named by a pointer to member, so one table serves whichever UI_CONTEXT is being
// filled.
struct SETUP_COMBO {
    WORD control;
    OPTION_LIST* UI_CONTEXT::*list;
    bool ownerDrawn;
};

// The combos that need nothing beyond the engine's evaluation. The document size, output paper and
// order combos are left out because they have rules of their own; FillOptionCombo does nothing for
// their ids.
const SETUP_COMBO kCombos[] = {
    {kSetupPaperTray, &UI_CONTEXT::lpMediaSource, false},
    {kSetupMediaType, &UI_CONTEXT::lpMediaType, false},
    {kSetupLayout, &UI_CONTEXT::lpLayout, true},
    {kSetupBorder, &UI_CONTEXT::lpBorder2, true},
    {kSetupStaplePosition, &UI_CONTEXT::lpStaple, false},
    {kSetupDuplexBinding, &UI_CONTEXT::lpDuplex, false},
    {kSetupBooklet2List, &UI_CONTEXT::lpBooklet2, false},
    {kSetupPunchList, &UI_CONTEXT::lpPunch, false},
    {kSetupOutputTray, &UI_CONTEXT::lpOutputTray, false},
    {kSetupOutputOrder, &UI_CONTEXT::lpOutputOrder, false},
    {kSetupBindPosition, &UI_CONTEXT::lpBindMargin, false},
    {kSetupBooklet1List, &UI_CONTEXT::lpEngBooklet, false},
    {kSetupCentreFinishList, &UI_CONTEXT::lpCenterFinish, false},
    {kSetupOutputMethod, &UI_CONTEXT::lpOutputMethod, true},
};

// Goes through the block, so a caller gets the context the page works on at the moment, or null
// when the window is no Setup page.
UI_CONTEXT* PageContext(HWND page) {
    SETUP_PAGE_BLOCK* block = GetSetupPageBlock(page);
    return block != nullptr ? block->context : nullptr;
}

// Position of row `row` among the selectable rows; none when the row itself
// is not selectable.
WORD PositionOfRow(const OPTION_LIST* list, int row) {
    // List rows and combo positions differ as soon as a row is excluded: with rows 0 and 1
    // excluded, row 2 stands at position 0.
    if (row < 0 || row >= list->count || list->items[row].state != OPTION_STATE_SELECTABLE)
        return kNoPosition;
    WORD position = 0;
    for (int i = 0; i < row; ++i)
        if (list->items[i].state == OPTION_STATE_SELECTABLE) ++position;
    return position;
}

// A user-defined size shows the user's name for it, when it has one.
void NameUserSizeRow(UI_CONTEXT* context, OPTION_ITEM* row) {
    // Looks at the state, so it has to run after the rules that settle it, and before FillCombo
    // hands the names to the combo.
    if (row->state != OPTION_STATE_SELECTABLE || !IsUserPaperCode(row->value)) return;
    const SHORT number = UserPaperIndexFromCode(row->value);
    if (number != 0) FormatUserPaperName(context, number, row->name, OPTION_NAME_CHARS, 1);
}

void DocumentSizeRule(UI_CONTEXT* context, OPTION_ITEM* row) {
    if (IsRotatedPaperCode(row->value) || (row->value & 0x2000) != 0 || (row->value & 0x400) != 0)
        row->state = OPTION_STATE_EXCLUDED;
    // Comes after the exclusions above so that the user size entry stays offered whatever they or
    // the engine decided.
    if (row->value == kUserSizeEntry) row->state = OPTION_STATE_SELECTABLE;
    NameUserSizeRow(context, row);
}

// Unlike the document size rule, this one leaves rotated sizes and those with bit 0x2000 to the
// engine. In raster mode the user size entry is left to the engine as well; without a graphics
// mode list the mode counts as not raster.
void OutputPaperRule(UI_CONTEXT* context, OPTION_ITEM* row) {
    if ((row->value & 0x400) != 0) row->state = OPTION_STATE_EXCLUDED;
    const bool raster = context->lpGraphicsMode != nullptr && context->lpGraphicsMode->current == kRasterMode;
    if (row->value == kUserSizeEntry && !raster) row->state = OPTION_STATE_SELECTABLE;
    NameUserSizeRow(context, row);
}

// Rows 0 and 1 hold the orders of one page per side on a portrait sheet,
// rows 2 and 3 the same on a landscape sheet, rows 4 to 7 the orders of the
// layouts with several pages per side.
bool SinglePageLayout(SHORT layout) {
    return layout == 1 || layout == 8;
}
bool MultiPageLayout(SHORT layout) {
    // A layout in neither group, such as the 0 used when there is no layout list, makes OrderRule
    // exclude nothing.
    return layout == 5 || layout == 6 || layout == 7 || layout == 10;
}

// Evaluates the rows, refills the combo with the selectable ones and selects
// the current value; one that is no longer offered falls back to the
// default, or to what `fallback` chooses. Returns the position selected.
WORD FillCombo(HWND page, UI_CONTEXT* context, WORD control, OPTION_LIST* list, bool ownerDrawn, RowRule rule,
               void (*orderRule)(UI_CONTEXT*, OPTION_LIST*, int) = nullptr,
               WORD (*fallback)(UI_CONTEXT*, OPTION_LIST*) = nullptr) {
    if (context == nullptr || list == nullptr) return kNoPosition;
    const WORD defaultPosition = OptionIndexOfValue(list, list->defaultValue);
    BindFeatureRegistry(context);
    for (int i = 0; i < list->count; ++i) {
        OPTION_ITEM& row = list->items[i];
        row.index = static_cast<WORD>(i);
        // Every fill starts over, so a row excluded last time can return once the settings allow
        // it.
        row.state = OPTION_STATE_SELECTABLE;
        // The engine speaks first, then the row rule, then the order rule; a later step can
        // overrule an earlier one. The index is cleared only after all three.
        EvaluateBoundOptionRow(context, control, i);
        if (rule != nullptr) rule(context, &row);
        if (orderRule != nullptr) orderRule(context, list, i);
        if (row.state == OPTION_STATE_EXCLUDED) row.index = kNoPosition;
    }
    // A null page, as SettleSetupLists passes, or a control that is not in the template gives no
    // window. The messages are then skipped, while the rows and the current value are settled just
    // the same.
    HWND combo = GetDlgItem(page, control);
    if (combo != nullptr) SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    int added = 0;
    for (int i = 0; i < list->count && combo != nullptr; ++i) {
        const OPTION_ITEM& row = list->items[i];
        if (row.state != OPTION_STATE_SELECTABLE) continue;
        if (ownerDrawn) {
            SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(i), kLayoutItemHeight);
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.name));
            // The item data carries the option's value because DrawComboItemImage picks the
            // picture by it. The text is found by position instead.
            SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(added), row.value);
        } else {
            // Inserting at -1 appends without sorting, even in a combo with the sort style, so the
            // rows keep the list's order.
            SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(row.name));
        }
        ++added;
    }
    WORD position = OptionIndexOfValue(list, list->current);
    list->currentIndex = position;
    // Filling is not read-only: when the current value is no longer offered, the setting itself
    // changes here, not just the selection. Code that copies the value elsewhere must do so after
    // the fill.
    if (position == kNoPosition) {
        if (fallback != nullptr) {
            position = fallback(context, list);
        } else {
            list->current = list->defaultValue;
            position = defaultPosition;
        }
        list->currentIndex = position;
    }
    // No position arrives as 65535, which lies beyond the last row, so the combo ends up with no
    // selection.
    if (combo != nullptr) SendMessageW(combo, CB_SETCURSEL, position, 0);
    return position;
}

// Works by row number, not by value, and reads the current layout, so the layout combo must be
// settled before the order combo. It only excludes: layout 1 on a portrait sheet keeps rows 0 and
// 1, layout 6 keeps rows 4 to 7, each as far as the engine left them.
void OrderRule(UI_CONTEXT* context, OPTION_LIST* list, int row) {
    const SHORT layout = context->lpLayout != nullptr ? context->lpLayout->current : 0;
    const SHORT orientation = context->lpOrientation != nullptr ? context->lpOrientation->current : 0;
    WORD& state = list->items[row].state;
    if (row <= 3) {
        if (SinglePageLayout(layout)) {
            if ((row <= 1 && orientation == 2) || (row >= 2 && orientation == 1))
                state = OPTION_STATE_EXCLUDED;
        } else if (MultiPageLayout(layout)) {
            state = OPTION_STATE_EXCLUDED;
        }
    } else if (row <= 7 && SinglePageLayout(layout)) {
        state = OPTION_STATE_EXCLUDED;
    }
}

// One page per side: the list default on the first row of the sheet's
// orientation; several pages: order 3 on row 4.
WORD OrderFallback(UI_CONTEXT* context, OPTION_LIST* list) {
    const SHORT layout = context->lpLayout != nullptr ? context->lpLayout->current : 0;
    const SHORT orientation = context->lpOrientation != nullptr ? context->lpOrientation->current : 0;
    if (SinglePageLayout(layout)) {
        list->current = list->defaultValue;
        // On a landscape sheet rows 0 and 1 are excluded, so row 2 gives position 0, just as row 0
        // does on a portrait sheet. If the engine excluded the chosen row too, no position comes
        // back and nothing is selected.
        return PositionOfRow(list, orientation == 1 ? 0 : 2);
    }
    // With a layout of several pages rows 0 to 3 are excluded, so row 4 gives position 0.
    list->current = 3;
    return PositionOfRow(list, 4);
}

const SETUP_COMBO* FindCombo(WORD control) {
    for (const SETUP_COMBO& combo : kCombos)
        if (combo.control == control) return &combo;
    return nullptr;
}

// Passes the value through as the button state, so 2 would show as indeterminate; CheckIfOne turns
// anything but 1 into unchecked.
void CheckValue(HWND page, WORD control, SHORT value) {
    CheckDlgButton(page, control, static_cast<UINT>(value));
}
void CheckIfOne(HWND page, WORD control, SHORT value) {
    CheckDlgButton(page, control, value == 1 ? BST_CHECKED : BST_UNCHECKED);
}

// Keeps the layout check and the layout selection in step. The refresh writes three pairs: 0 and 0
// for neither, 1 and 1 for N-up, 1 and 2 for booklet.
void SetLayoutMode(UI_CONTEXT* context, SHORT layoutCheck, SHORT select) {
    context->Layout_Check.current = layoutCheck;
    if (context->lpLayout_Select != nullptr) context->lpLayout_Select->current = select;
}

// The frame of a picture wiped in the button face colour before the picture
// is drawn again.
void EraseFrame(HWND page, SETUP_PAGE_BLOCK* block, WORD frame) {
    HWND control = GetDlgItem(page, frame);
    if (control == nullptr) return;
    // The window rectangle is in screen coordinates but the drawing goes to the page's own device
    // context, hence the conversion.
    GetWindowRect(control, &block->eraseRect);
    RectScreenToClient(page, &block->eraseRect);
    HDC dc = GetDC(page);
    if (dc == nullptr) return;
    block->eraseBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    if (block->eraseBrush != nullptr) {
        FillRect(dc, &block->eraseRect, block->eraseBrush);
        DeleteObject(block->eraseBrush);
        block->eraseBrush = nullptr;
    }
    ReleaseDC(page, dc);
}

// Expects a minimum not above the maximum: with 1 and 99, 0 becomes 1 and 120 becomes 99.
SHORT Clamp(SHORT value, SHORT minimum, SHORT maximum) {
    return value < minimum ? minimum : (value > maximum ? maximum : value);
}

} // namespace

void FillOriginalSizeCombo(HWND page) {
    UI_CONTEXT* context = PageContext(page);
    if (context == nullptr) return;
    FillCombo(page, context, kSetupDocumentSize, context->lpMediaSize, false, DocumentSizeRule);
}

void FillOutputSizeCombo(HWND page) {
    UI_CONTEXT* context = PageContext(page);
    if (context == nullptr) return;
    FillCombo(page, context, kSetupOutputPaper, context->lpOutputPaper, false, OutputPaperRule);
}

void FillOrderCombo(HWND page) {
    UI_CONTEXT* context = PageContext(page);
    if (context == nullptr) return;
    // The order combo passes no row rule: what it offers depends on a row's number in the list,
    // which only the order rule receives.
    FillCombo(page, context, kSetupOrder, context->lpOrder, true, nullptr, OrderRule, OrderFallback);
}

namespace {

void FillOptionCombo(HWND page, UI_CONTEXT* context, WORD control) {
    const SETUP_COMBO* combo = FindCombo(control);
    if (context == nullptr || combo == nullptr) return;
    FillCombo(page, context, control, context->*(combo->list), combo->ownerDrawn, nullptr);
}

} // namespace

void FillSetupOptionCombo(HWND page, WORD control) {
    FillOptionCombo(page, PageContext(page), control);
}

// Follows the order of RefreshSetupPage, and the two should be changed together, since a fill can
// replace a value that a later one reads. Check boxes, the update mask and the values the refresh
// derives from them are not touched here.
void SettleSetupLists(UI_CONTEXT* c) {
    if (c == nullptr) return;
    c->Copies.current = Clamp(c->Copies.current, c->Copies.minimum, c->Copies.maximum);
    FillCombo(nullptr, c, kSetupDocumentSize, c->lpMediaSize, false, DocumentSizeRule);
    FillCombo(nullptr, c, kSetupOutputPaper, c->lpOutputPaper, false, OutputPaperRule);
    c->Zoom.current = Clamp(c->Zoom.current, c->Zoom.minimum, c->Zoom.maximum);
    for (WORD control :
         {kSetupPaperTray, kSetupOutputTray, kSetupOutputOrder, kSetupOutputMethod, kSetupMediaType,
          kSetupBooklet2List, kSetupBooklet1List, kSetupCentreFinishList, kSetupStaplePosition,
          kSetupDuplexBinding, kSetupPunchList, kSetupBindPosition, kSetupLayout})
        FillOptionCombo(nullptr, c, control);
    // After the layout in the loop above, because both OrderRule and OrderFallback read the
    // current layout.
    FillCombo(nullptr, c, kSetupOrder, c->lpOrder, true, nullptr, OrderRule, OrderFallback);
    FillOptionCombo(nullptr, c, kSetupBorder);
}

// The context argument is ignored in favour of the block's. Each set bit rewrites one group of
// controls; the confidential picture and the visibility of the booklet controls are redone on
// every call, whatever the mask says.
void RefreshSetupPage(HWND page, UI_CONTEXT*) {
    SETUP_PAGE_BLOCK* block = GetSetupPageBlock(page);
    if (block == nullptr || block->context == nullptr) return;
    UI_CONTEXT* c = block->context;
    // A reference, so TakeBit works on the context's own mask and not on a copy.
    DWORD& mask = c->UpdateMask[kMaskSetupPage];
    const auto take = [&mask](DWORD bit) { return TakeBit(mask, bit); };

    DrawSetupPictures(page, block, 0);
    if (take(kSetupMaskCopies)) {
        c->Copies.current = Clamp(c->Copies.current, c->Copies.minimum, c->Copies.maximum);
        SetDlgItemInt(page, kSetupCopies, static_cast<WORD>(c->Copies.current), FALSE);
    }
    if (take(kSetupMaskOrientation)) {
        const SHORT orientation = c->lpOrientation != nullptr ? c->lpOrientation->current : 0;
        // Any other orientation leaves both radio buttons as they are, while the picture below
        // then shows landscape.
        if (orientation == 1 || orientation == 2) {
            CheckDlgButton(page, kSetupPortrait, orientation == 1 ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(page, kSetupLandscape, orientation == 2 ? BST_CHECKED : BST_UNCHECKED);
        }
        // The erase has to come first, as it would otherwise wipe the new picture.
        EraseFrame(page, block, kSetupOrientationFrame);
        DrawSetupPictures(page, block, kSetupPictureOrientation);
    }
    if (take(kSetupMaskDocumentSize)) FillOriginalSizeCombo(page);
    if (take(kSetupMaskOutputPaper)) {
        FillOutputSizeCombo(page);
        if (c->lpOutputPaper != nullptr)
            SendDlgItemMessageW(page, kSetupOutputPaper, CB_SETCURSEL,
                                OptionIndexOfValue(c->lpOutputPaper, c->lpOutputPaper->current), 0);
        // The low word is the maximum and the high word the minimum, as UDM_SETRANGE expects. The
        // range is sent only under the output paper bit, so a change to the zoom limits needs that
        // bit set to reach the spin.
        SendDlgItemMessageW(page, kSetupZoomSpin, UDM_SETRANGE, 0,
                            MAKELONG(static_cast<WORD>(c->Zoom.maximum), static_cast<WORD>(c->Zoom.minimum)));
    }
    if (take(kSetupMaskZoom)) {
        c->Zoom.current = Clamp(c->Zoom.current, c->Zoom.minimum, c->Zoom.maximum);
        SetDlgItemInt(page, kSetupZoom, static_cast<WORD>(c->Zoom.current), FALSE);
    }
    if (take(kSetupMaskPaperTray)) FillSetupOptionCombo(page, kSetupPaperTray);
    if (take(kSetupMaskOutputTray)) FillSetupOptionCombo(page, kSetupOutputTray);
    if (take(kSetupMaskOutputOrder)) FillSetupOptionCombo(page, kSetupOutputOrder);
    if (take(kSetupMaskSort)) {
        CheckIfOne(page, kSetupSort, c->Sort_Check.current);
        EraseFrame(page, block, kSetupSortFrame);
        DrawSetupPictures(page, block, kSetupPictureSort);
    }
    if (take(kSetupMaskGroup)) {
        CheckIfOne(page, kSetupGroup, c->Collate_Check.current);
        EraseFrame(page, block, kSetupGroupFrame);
        DrawSetupPictures(page, block, kSetupPictureGroup);
    }
    if (take(kSetupMaskBlankPages)) {
        CheckIfOne(page, kSetupBlankPages, c->PaperLess_Check.current);
        EraseFrame(page, block, kSetupBlankFrame);
        DrawSetupPictures(page, block, kSetupPictureBlankPages);
    }
    if (take(kSetupMaskOutputMethod)) FillSetupOptionCombo(page, kSetupOutputMethod);
    if (take(kSetupMaskConfidential)) {
        CheckIfOne(page, kSetupConfidential, c->Password_Check.current);
        DrawSetupPictures(page, block, 0);
        InvalidateStatusIcons(page, kSetupStatusStrip, c);
    }
    if (take(kSetupMaskMediaType)) FillSetupOptionCombo(page, kSetupMediaType);
    if (take(kSetupMaskBooklet2)) {
        CheckValue(page, kSetupBooklet2, c->Booklet_Check.current);
        // Here booklet wins over N-up, while the N-up block further down decides the other way.
        // With both checks at 1 and both bits set, N-up runs later and the selection ends at 1.
        if (c->Booklet_Check.current == 1)
            SetLayoutMode(c, 1, 2);
        else if (c->Nup_Check.current == 0)
            SetLayoutMode(c, 0, 0);
        else
            SetLayoutMode(c, 1, 1);
        FillSetupOptionCombo(page, kSetupBooklet2List);
        // Copied after the fill, which may just have replaced the value of lpBooklet2.
        if (c->lpBooklet != nullptr && c->lpBooklet2 != nullptr)
            c->lpBooklet->current = c->lpBooklet2->current;
    }
    if (take(kSetupMaskBooklet1)) {
        CheckValue(page, kSetupBooklet1, c->EngBooklet_Check.current);
        FillSetupOptionCombo(page, kSetupBooklet1List);
    }
    if (take(kSetupMaskCentreFinish)) {
        CheckValue(page, kSetupCentreFinish, c->Set_CenterFinish_Check.current);
        FillSetupOptionCombo(page, kSetupCentreFinishList);
    }
    if (take(kSetupMaskStaple)) {
        CheckValue(page, kSetupStaple, c->Staple_Check.current);
        FillSetupOptionCombo(page, kSetupStaplePosition);
    }
    if (take(kSetupMaskDuplex)) {
        CheckValue(page, kSetupDuplex, c->Duplex_Check.current);
        FillSetupOptionCombo(page, kSetupDuplexBinding);
    }
    if (take(kSetupMaskPunch)) {
        CheckValue(page, kSetupPunch, c->Punch_Check.current);
        FillSetupOptionCombo(page, kSetupPunchList);
    }
    if (take(kSetupMaskBindMargin)) {
        CheckValue(page, kSetupBindMargin, c->BindMargin_Check.current);
        FillSetupOptionCombo(page, kSetupBindPosition);
    }
    // The gate for three more bits: a mask of 0x100 alone leaves the pages-per-sheet combo as it
    // is, while 0x200100 refills it.
    if (take(kSetupMaskNup)) {
        CheckValue(page, kSetupNup, c->Nup_Check.current);
        if (c->Nup_Check.current == 1)
            SetLayoutMode(c, 1, 1);
        else if (c->Booklet_Check.current == 0)
            SetLayoutMode(c, 0, 0);
        else
            SetLayoutMode(c, 1, 2);
        // The pages-per-sheet, order and border combos follow the N-up
        // check box; their bits wait for it.
        if (take(kSetupMaskLayout)) FillSetupOptionCombo(page, kSetupLayout);
        // Must follow the layout combo, whose fill may change the layout that decides which orders
        // are offered.
        if (take(kSetupMaskOrder)) FillOrderCombo(page);
        if (take(kSetupMaskBorder)) {
            FillSetupOptionCombo(page, kSetupBorder);
            // Taken after the fill for the same reason as the booklet value above.
            if (c->lpBorder != nullptr && c->lpBorder2 != nullptr)
                c->lpBorder->current = c->lpBorder2->current;
        }
    }
    if (take(kSetupMaskLayoutSwitch)) {
        // Runs after the booklet and N-up blocks and so has the last word on the layout mode: with
        // the switch off the mode is 0 and 0, even if either check is on.
        if (c->Layout_Check2.current != 1)
            SetLayoutMode(c, 0, 0);
        else if (c->Nup_Check.current == 1)
            SetLayoutMode(c, 1, 1);
        else if (c->Booklet_Check.current == 1)
            SetLayoutMode(c, 1, 2);
        else
            SetLayoutMode(c, 0, 0);
        CheckIfOne(page, kSetupLayoutSwitch, c->Layout_Check2.current);
    }
    // The two booklet pairs exclude each other: mode 2 shows the first pair, mode 1 the second,
    // and any other mode, or no mode list, hides both.
    const SHORT bookletMode = c->lpBookletMode != nullptr ? c->lpBookletMode->current : 0;
    for (WORD control : {kSetupBooklet2, kSetupBooklet2List})
        ShowWindow(GetDlgItem(page, control), bookletMode == 2 ? SW_SHOW : SW_HIDE);
    for (WORD control : {kSetupBooklet1, kSetupBooklet1List})
        ShowWindow(GetDlgItem(page, control), bookletMode == 1 ? SW_SHOW : SW_HIDE);
    if (take(kSetupMaskView)) MarkPreviewViewRadios(page, GetPreviewView(c));
}
