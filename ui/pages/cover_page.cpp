// The Cover page (template 200): front and back cover on or off, blank or
// printed, the tray that feeds them, their pictures, the previews and the
// settings button. Every change goes through the constraint engine, which
// calls back into CoverPageMarkChanged for each control it changed.
#include "ui/pages/cover_page.h"

#include <cstring>
#include <initializer_list>

#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "ui/constraints/commit.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/resolution.h"
#include "ui/constraints/table_rules.h"
#include "ui/library/recall_details.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"
#include "ui/pages/page_commands.h"
#include "ui/pages/intersheet_lists.h"
#include "ui/pages/page_services.h"
#include "ui/pages/pages.h"
#include "ui/pictures/pictures.h"

namespace {

// The same number tags the page's block for AllocPageBlock and GetPageBlock and is passed to
// EnterDialogRules and PageMessageScope, so a change here must reach all of them together.
constexpr WORD kDialogId = 200;
constexpr DWORD kHelpContext = 2003;

// Controls.
enum : WORD {
    kFrontCheck = 201,
    kFrontBlank = 202,
    kFrontPrinted = 203,
    kFrontAnchor = 204,
    kBackCheck = 205,
    kBackBlank = 206,
    kBackPrinted = 207,
    kBackAnchor = 208,
    kTrayLabel = 209,
    kTrayCombo = 210,
    kTrayFrame = 227,
    kRestoreDefaults = 237,
    kNoticeButton = 239,
    kSettingsButton = 256,
    kPaperView = 163,
    kDeviceView = 164,
    kPreviewPanel = 165,
    kPreviewPicture = 166,
    kStatusStrip = 167,
    kViewLabel = 168,
};

// The lists the page keeps in step although the template has no control
// for them: their rows are evaluated under these ids.
enum : WORD {
    kFrontCoverTray = 212,
    kBackCoverTray = 214,
    kCoverMediaType = 231,
    kFrontPostInserter = 234,
    kBackPostInserter = 236,
    kInterSheetList = 247,
};

// Values of lpFrontCover and lpBackCover. The 0 that ListValue gives for a missing list matches
// neither, so DrawCoverPictures then draws no picture for a cover that is on.
constexpr SHORT kBlank = 2;
constexpr SHORT kPrinted = 3;

// Which cover DrawCoverPictures draws.
constexpr int kFront = 1;
// The two are bits, so WM_PAINT can ask for both covers at once with 1 | 2 = 3.
constexpr int kBack = 2;

// The picture boxes in the order of the page block.
enum {
    kFrontBlankPicture,
    kFrontPrintedPicture,
    kBackBlankPicture,
    kBackPrintedPicture,
    kBackOffPicture,
    kFrontOffPicture,
    kPictureCount
};
struct COVER_PICTURE {
    UINT image;
    UINT mask;
    WORD anchor;
};
// Indexed by the enum above, so the rows must keep its order. The blank and printed pictures of a
// cover share one mask, and the three pictures of a cover share one anchor, so they land on the
// same spot and only one should be visible at a time.
constexpr COVER_PICTURE kPictures[kPictureCount] = {
    {10400, 10402, kFrontAnchor}, {10401, 10402, kFrontAnchor}, {10403, 10405, kBackAnchor},
    {10404, 10405, kBackAnchor},  {10406, 10407, kBackAnchor},  {10408, 10409, kFrontAnchor},
};

// The page's DIALOG_BLOCK.
struct COVER_PAGE_BLOCK {
    HWND page;
    UI_CONTEXT* context;
    // Owned by the block: filled by CreateAnchoredPictures and released by DestroyCoverPage. An
    // entry may be null, which DrawPicture skips.
    HGLOBAL pictures[kPictureCount];
    RECT eraseArea;     // the picture area last erased
    HINSTANCE instance; // this library, the owner of the library dialogs' templates
};

// One refresh bit and the list it fills (control id 0: the tray combo's
// selection only).
struct LIST_REFRESH {
    DWORD bit;
    WORD control;
    OPTION_LIST* UI_CONTEXT::*list;
};
// In the order of the refresh.
constexpr LIST_REFRESH kListRefresh[] = {
    {kCoverSource, kTrayCombo, &UI_CONTEXT::lpCoverSource},
    {kCoverFrontTray, kFrontCoverTray, &UI_CONTEXT::lpFrontCoverTray},
    {kCoverBackTray, kBackCoverTray, &UI_CONTEXT::lpBackCoverTray},
    {kCoverInterSheetList, kInterSheetList, &UI_CONTEXT::lpInterSheetList},
    {kCoverMediaTypeList, kCoverMediaType, &UI_CONTEXT::lpCoverMediaType},
    {kCoverFrontPiTray, kFrontPostInserter, &UI_CONTEXT::lpFrontPITray},
    {kCoverBackPiTray, kBackPostInserter, &UI_CONTEXT::lpBackPITray},
};

constexpr DWORD kFrontCheckBit = kCoverFrontCheck;
constexpr DWORD kFrontCoverBit = kCoverFrontCover;
constexpr DWORD kBackCheckBit = kCoverBackCheck;
constexpr DWORD kBackCoverBit = kCoverBackCover;
constexpr DWORD kViewBit = kCoverView;

// The controls a user without edit permission sees disabled.
constexpr WORD kReadOnlyControls[] = {
    kFrontCheck,     kFrontBlank,      kFrontPrinted,   kFrontAnchor, kBackCheck, kBackBlank,  kBackPrinted,
    kBackAnchor,     kRestoreDefaults, kTrayFrame,      kViewLabel,   kPaperView, kDeviceView, kPreviewPanel,
    kPreviewPicture, kStatusStrip,     kSettingsButton, kTrayLabel,   kTrayCombo};

// The page's block; null for a window that holds none or is no Cover page
// (the mark routine may be handed any window).
COVER_PAGE_BLOCK* BlockOf(HWND page) {
    // Messages that arrive before InitCoverPage has made the block, or after it failed to, get
    // null here, and the command, notify and draw handlers then answer FALSE.
    auto* block = static_cast<COVER_PAGE_BLOCK*>(GetPageBlock(page, kDialogId));
    return block != nullptr && block->context != nullptr ? block : nullptr;
}

// Returned by reference, so that clearing a bit in a refresh clears it in the context itself.
DWORD& UpdateMask(UI_CONTEXT* context) {
    return context->UpdateMask[kMaskCoverPage];
}

// Lets callers compare a value without testing the list first; a missing list reads as 0.
SHORT ListValue(const VALUE_LIST* list) {
    return list != nullptr ? list->current : 0;
}

// Fills the page's combo of the list (a missing control only has its rows
// and value brought up to date): the selectable rows in list order, then the
// current value, which falls back to the default when it is not selectable.
void FillCoverListCombo(HWND page, UI_CONTEXT* context, OPTION_LIST* list, WORD control) {
    if (list == nullptr) return;
    for (WORD r = 0; r < list->count; ++r) {
        OPTION_ITEM& row = list->items[r];
        // Index and state are set afresh before the rules run, so a row excluded under earlier
        // settings can become selectable again. The marker 0xFFFF is written only after the
        // evaluation has decided the row's state.
        row.index = r;
        row.state = OPTION_STATE_SELECTABLE;
        EvaluateOptionRow(context, control, r);
        if (row.state == OPTION_STATE_EXCLUDED) row.index = 0xFFFF;
    }
    HWND combo = GetDlgItem(page, control);
    if (combo != nullptr) {
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        // CB_INSERTSTRING at -1 appends without sorting, even though the tray combo has CBS_SORT;
        // CB_ADDSTRING would reorder the items and break the match with list order. Excluded rows
        // are left out, so item positions and row numbers can differ: with row 2 of 0 to 3
        // excluded, row 3 becomes item 2.
        for (WORD r = 0; r < list->count; ++r)
            if (list->items[r].state == OPTION_STATE_SELECTABLE)
                SendMessageW(combo, CB_INSERTSTRING, WPARAM(-1),
                             reinterpret_cast<LPARAM>(list->items[r].name));
    }
    WORD position = OptionIndexOfValue(list, list->current);
    list->currentIndex = position;
    // The default may itself be excluded. The list then still takes the default as its current
    // value, but currentIndex stays 0xFFFF and the combo shows no selection.
    if (position == 0xFFFF) {
        list->current = list->defaultValue;
        position = OptionIndexOfValue(list, list->defaultValue);
        list->currentIndex = position;
    }
    // Setting the selection by message raises no CBN_SELCHANGE, so a refresh does not come back
    // through CoverCommand as if the user had chosen a row.
    if (combo != nullptr) SendMessageW(combo, CB_SETCURSEL, position == 0xFFFF ? WPARAM(-1) : position, 0);
}

void DrawPicture(const COVER_PAGE_BLOCK* block, int picture) {
    if (block->pictures[picture] != nullptr) DrawPictureBox(block->pictures[picture], nullptr);
}

// Erases the area of the first cover in `which` and draws the covers: a
// cover that is off always shows its off picture, one that is on only when
// its bit is in `which`.
void DrawCoverPictures(HWND page, COVER_PAGE_BLOCK* block, int which) {
    UI_CONTEXT* context = block->context;
    RECT area{};
    // The anchor's rectangle comes in screen coordinates and is converted before use, because both
    // FillRect on the page's DC and the stored eraseArea work in client coordinates.
    GetWindowRect(GetDlgItem(page, (which & kFront) != 0 ? kFrontAnchor : kBackAnchor), &area);
    RectScreenToClient(page, &area);
    block->eraseArea = area;
    // The erase comes before the drawing because the pictures of a cover share one place: the
    // previous one has to go before the next is put there. Without a DC only the erase is skipped.
    if (HDC dc = GetDC(page)) {
        HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        FillRect(dc, &area, face);
        DeleteObject(face);
        ReleaseDC(page, dc);
    }
    if (context->Front_Check.current == 0)
        DrawPicture(block, kFrontOffPicture);
    else if ((which & kFront) != 0) {
        // With `which` equal to kBack, a front cover that is on is not drawn again here, since
        // only the back area was erased.
        const SHORT cover = ListValue(context->lpFrontCover);
        if (cover == kBlank) DrawPicture(block, kFrontBlankPicture);
        if (cover == kPrinted) DrawPicture(block, kFrontPrintedPicture);
    }
    if (context->Back_Check.current == 0)
        DrawPicture(block, kBackOffPicture);
    else if ((which & kBack) != 0) {
        const SHORT cover = ListValue(context->lpBackCover);
        if (cover == kBlank) DrawPicture(block, kBackBlankPicture);
        if (cover == kPrinted) DrawPicture(block, kBackPrintedPicture);
    }
}

// One cover's controls: its check box and its pair of radios, each group
// rewritten when its bit is set (and the bit cleared).
struct COVER_CONTROLS {
    // One row describes one cover. The member pointers name the fields of the context, so the same
    // loop in RefreshCoverPage serves front and back.
    DWORD checkBit, coverBit;
    WORD check, blank, printed;
    CHECK_VALUE UI_CONTEXT::*onOff;
    VALUE_LIST* UI_CONTEXT::*cover;
    int which;
};
constexpr COVER_CONTROLS kCovers[] = {
    {kFrontCheckBit, kFrontCoverBit, kFrontCheck, kFrontBlank, kFrontPrinted, &UI_CONTEXT::Front_Check,
     &UI_CONTEXT::lpFrontCover, kFront},
    {kBackCheckBit, kBackCoverBit, kBackCheck, kBackBlank, kBackPrinted, &UI_CONTEXT::Back_Check,
     &UI_CONTEXT::lpBackCover, kBack},
};

// Rewrites the controls of every set bit of the update mask, clearing each.
void RefreshCoverPage(HWND page, COVER_PAGE_BLOCK* block) {
    if (page == nullptr) return;
    UI_CONTEXT* context = block->context;
    DWORD& mask = UpdateMask(context);
    for (const COVER_CONTROLS& cover : kCovers) {
        if ((mask & cover.checkBit) != 0) {
            // The bit is cleared before the control is written, so each request is served once and
            // a later pass leaves the control alone unless the bit is set again.
            mask &= ~cover.checkBit;
            CheckDlgButton(page, cover.check,
                           (context->*cover.onOff).current == 1 ? BST_CHECKED : BST_UNCHECKED);
            DrawCoverPictures(page, block, cover.which);
        }
        if ((mask & cover.coverBit) != 0) {
            mask &= ~cover.coverBit;
            // The two radios are written as opposites: a value of 2 checks the blank one, and any
            // other value checks the printed one.
            const bool blank = ListValue(context->*cover.cover) == kBlank;
            CheckDlgButton(page, cover.blank, blank ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(page, cover.printed, blank ? BST_UNCHECKED : BST_CHECKED);
            DrawCoverPictures(page, block, cover.which);
        }
    }
    for (const LIST_REFRESH& refresh : kListRefresh) {
        if ((mask & refresh.bit) == 0) continue;
        mask &= ~refresh.bit;
        // These lists run after the covers and in table order, the cover source first. Filling a
        // list can also replace its current value with the default, so this refresh may change
        // settings and not only the screen.
        OPTION_LIST* list = context->*refresh.list;
        FillCoverListCombo(page, context, list, refresh.control);
        if (refresh.control == kTrayCombo && list != nullptr) {
            const WORD position = OptionIndexOfValue(list, list->current);
            SendDlgItemMessageW(page, kTrayCombo, CB_SETCURSEL, position == 0xFFFF ? WPARAM(-1) : position,
                                0);
        }
    }
    if (TakeBit(mask, kViewBit)) MarkPreviewViewRadios(page, GetPreviewView(context));
}

// Builds the page in a fixed order: block, pictures, full update mask, rules, refresh, and last
// the lock for users without edit permission. A null context leaves the page without a block.
void InitCoverPage(HWND page, UI_CONTEXT* context, HINSTANCE instance) {
    if (context == nullptr) return;
    auto* block = static_cast<COVER_PAGE_BLOCK*>(AllocPageBlock(page, sizeof(COVER_PAGE_BLOCK), kDialogId));
    // Later messages find no block and are turned away by BlockOf, so the disabled page cannot
    // change the settings.
    if (block == nullptr) return DisableDeadPage(page, context);
    block->page = page;
    block->context = context;
    block->instance = instance;
    // The library is held only while the pictures are created from it; afterwards the page works
    // with the handles in the block alone.
    HMODULE module = LoadResLibrary();
    CreateAnchoredPictures(module, page, kPictures, block->pictures);
    FreeResLibrary();

    DetectDefaultsSheet(page, context);
    // The full mask also holds 0x1000 and 0x100000, which no branch of RefreshCoverPage clears. A
    // mask that is still non-zero after a refresh therefore does not mean that a control was
    // missed.
    UpdateMask(context) = kCoverRefreshAll;
    // The boxes are written from the committed values here; a refresh with their bits set writes
    // them again from the current ones.
    CheckDlgButton(page, kFrontCheck, context->Front_Check.committed == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, kBackCheck, context->Back_Check.committed == 1 ? BST_CHECKED : BST_UNCHECKED);
    EnterDialogRules(page, context, kDialogId);
    RefreshCoverPage(page, block);
    // This comes last so that the rules and the refresh above cannot undo it. For the same user
    // PSN_SETACTIVE skips its refresh and its pass over the enable rules.
    if (context->bMayEdit == 0)
        for (WORD control : kReadOnlyControls)
            EnableWindow(GetDlgItem(page, control), FALSE);
}

void DestroyCoverPage(HWND page) {
    // A page whose block was never allocated has nothing to free. The pictures go first, because
    // their handles are stored inside the block that is released next.
    auto* block = static_cast<COVER_PAGE_BLOCK*>(GetDialogBlock(page));
    if (block == nullptr) return;
    FreePictureBoxes(block->pictures);
    FreeDialogBlock(page);
}

// The steps after the settings of a library entry came into the context.

// The page's share of the sheet's apply: 1, or 0 when the setting blocks
// could not be saved.
int ApplyCoverPage(UI_CONTEXT* context, HWND page) {
    // An apply turns current values into committed ones. It covers more than the controls shown
    // here: the media source and media type lists, for example, have no control on this page but
    // are committed with it.
    CHECK_VALUE* checks[] = {&context->Front_Check,          &context->Back_Check,
                             &context->Param27_Check,        &context->FrontCoverSheet_Check,
                             &context->BackCoverSheet_Check, &context->InsertCoverSheet_Check,
                             &context->InterSheet_Check};
    for (CHECK_VALUE* check : checks)
        check->committed = check->current;
    for (VALUE_LIST* list : {context->lpFrontCover, context->lpBackCover})
        if (list != nullptr) list->committed = list->current;
    OPTION_LIST* lists[] = {context->lpCoverSource,   context->lpCoverMediaType, context->lpMediaSource,
                            context->lpMediaType,     context->lpParam28,        context->lpFrontCoverTray,
                            context->lpBackCoverTray, context->lpFrontPITray,    context->lpBackPITray,
                            context->lpInsertPITray,  context->lpInterSheetList};
    for (OPTION_LIST* list : lists)
        if (list != nullptr) list->committed = list->current;
    CommitPreviewView(context);
    CommitAllSettings(context, page);
    CommitRecallDetails(context);
    // The inserted sheets are stored before the setting blocks are saved, so that the save works
    // on a context that already holds them.
    StoreInsertSheetList(page, context);
    // On failure bApplied keeps its former value, and CoverNotify answers through
    // AnswerPageNotSaved.
    if (SaveSettingBlocksOnApply(page, context) == 0) return 0;
    context->bApplied = 1;
    return 1;
}

// A radio of a cover group: resolved when it is now set and its value is not
// in force yet.
void CoverRadioClicked(COVER_PAGE_BLOCK* block, WORD control, const VALUE_LIST* list, SHORT value) {
    // With the front cover at 2, a click on the blank radio ends here, while a click on the
    // printed one finds 2 different from 3 and resolves control 203. Clicking the radio that is
    // already in force thus never starts the engine.
    if (IsDlgButtonChecked(block->page, control) != BST_CHECKED || ListValue(list) == value) return;
    ResolveControlChange(block->page, block->context, control);
}

INT_PTR CoverCommand(HWND page, WPARAM wParam) {
    COVER_PAGE_BLOCK* block = BlockOf(page);
    if (block == nullptr) return FALSE;
    UI_CONTEXT* context = block->context;
    const PageMessageScope scope(context, kDialogId);
    const WORD command = LOWORD(wParam);
    // Menu commands are tried first, before the id is compared with the page's own controls. A
    // recall gets ResolveAfterRecall as its follow-up.
    if (RunPageMenuCommand(page, context, command, ResolveAfterRecall)) return TRUE;
    switch (command) {
    case kFrontCheck:
    case kBackCheck:
        ResolveControlChange(page, context, command);
        return TRUE;
    case kFrontBlank:
        CoverRadioClicked(block, command, context->lpFrontCover, kBlank);
        return TRUE;
    case kFrontPrinted:
        CoverRadioClicked(block, command, context->lpFrontCover, kPrinted);
        return TRUE;
    case kBackBlank:
        CoverRadioClicked(block, command, context->lpBackCover, kBlank);
        return TRUE;
    case kBackPrinted:
        CoverRadioClicked(block, command, context->lpBackCover, kPrinted);
        return TRUE;
    case kTrayCombo:
        // Only a changed selection is resolved; the combo's other notices, such as opening or
        // losing focus, are taken without effect.
        if (HIWORD(wParam) == CBN_SELCHANGE) ResolveControlChange(page, context, kTrayCombo);
        return TRUE;
    case kPaperView:
    case kDeviceView:
        // The mark routine goes along as the callback that rewrites the view radios once the view
        // has changed.
        SwitchPreviewView(page, context, command, CoverPageMarkChanged);
        return TRUE;
    case kRestoreDefaults:
        // The focus leaves the button for the restore and is given back on both the failure and
        // the success path.
        SetFocus(page);
        if (!ResolveAfterControlChange(page, context, kRestoreDefaults)) {
            // Nothing was restored: the inserted pages stay too.
            ShowNotEnoughMemory(page);
            SetFocus(GetDlgItem(page, kRestoreDefaults));
            return TRUE;
        }
        SetFocus(GetDlgItem(page, kRestoreDefaults));
        // Reached only after the defaults were resolved, so the insert pages are reset together
        // with the other settings or not at all.
        ResetCoverInsertPages(context);
        NotifySheetChanged(page);
        return TRUE;
    case kSettingsButton:
        // The inserted sheets go into the context before the menu opens, so a command chosen from
        // it finds them there.
        StoreInsertSheetList(page, context);
        ShowSettingsMenu(page, context, wParam);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CoverNotify(HWND page, const NMHDR* header) {
    COVER_PAGE_BLOCK* block = BlockOf(page);
    if (block == nullptr) return FALSE;
    UI_CONTEXT* context = block->context;
    const PageMessageScope scope(context, kDialogId);
    switch (header->code) {
    case PSN_SETACTIVE:
        // Done before the refresh below, which evaluates option rows against this context.
        BindFeatureRegistry(context);
        // Other pages may have changed shared settings since this one was last shown, so
        // everything is rewritten, the enable rules are run again and the previews are
        // invalidated. A user without edit permission keeps the page as InitCoverPage left it.
        if (context->bMayEdit != 0) {
            UpdateMask(context) = kCoverRefreshAll;
            RefreshCoverPage(page, block);
            context->wSubDialogId = kDialogId;
            EvaluateAndApplyEnableRules(page, context);
            InvalidateAllPreviews(page, context);
        }
        // A dialog procedure hands a notice's result over in DWL_MSGRESULT and returns TRUE; 0
        // accepts the activation.
        SetWindowLongW(page, DWL_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE:
        // Leaving the page stores its inserted sheets; the FALSE result below lets the sheet move
        // on to the other page.
        StoreInsertSheetList(page, context);
        SetWindowLongW(page, DWL_MSGRESULT, FALSE);
        return TRUE;
    case PSN_APPLY:
        if (ApplyCoverPage(context, page) == 0) return AnswerPageNotSaved(page);
        return AnswerPageApplied(page, context);
    case PSN_HELP:
        ShowHelpTopic(page, kHelpContext);
        return FALSE;
    default: // PSN_RESET and any other notice
        return FALSE;
    }
}

INT_PTR CoverDrawItem(HWND page, WPARAM control, DRAWITEMSTRUCT* item) {
    COVER_PAGE_BLOCK* block = BlockOf(page);
    if (block == nullptr) return FALSE;
    UI_CONTEXT* context = block->context;
    // The rules run for this page before anything is painted, so an owner-drawn item is drawn
    // after its enable state has been worked out.
    EvaluateControlEnableRules(page, context);
    switch (control) {
    // Windows sends WM_DRAWITEM with a control id of 0 when the item belongs to a menu.
    case 0:
        DrawSettingsMenuItem(item);
        return TRUE;
    default: // the preview picture, the status strip and the notice button
        return DrawPagePreviewItem(page, context, item, kNoticeButton);
    }
}

// The template.
constexpr WCHAR kFont[] = u"ＭＳ Ｐゴシック";
constexpr WORD kNoId = 0xFFFF;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP;
// WS_GROUP on the first radio of a pair opens a group that lasts until the next control with that
// style, which keeps front, back and view choices exclusive among themselves. The cover radios and
// the tray combo start disabled; this page never enables them directly but leaves that to the
// enable rules.
const W32_DIALOG_ITEM kItems[] = {
    {kNoId, WC_BUTTONW, nullptr, WS_VISIBLE | BS_GROUPBOX, 4, 4, 122, 106},
    {kFrontCheck, WC_BUTTONW, u"表紙(&F)", WS_VISIBLE | kCheck, 9, 4, 45, 8},
    {kFrontBlank, WC_BUTTONW, u"白紙(&J)", WS_VISIBLE | kRadio | WS_GROUP | WS_DISABLED, 12, 20, 40, 8},
    {kFrontPrinted, WC_BUTTONW, u"印刷(&G)", WS_VISIBLE | kRadio | WS_DISABLED, 12, 36, 40, 8},
    {kFrontAnchor, WC_STATICW, nullptr, SS_WHITEFRAME, 65, 20, 46, 65},
    {kNoId, WC_BUTTONW, nullptr, WS_VISIBLE | BS_GROUPBOX, 130, 4, 122, 106},
    {kBackCheck, WC_BUTTONW, u"裏表紙(&B)", WS_VISIBLE | kCheck, 135, 4, 45, 9},
    {kBackBlank, WC_BUTTONW, u"白紙(&Q)", WS_VISIBLE | kRadio | WS_GROUP | WS_DISABLED, 138, 20, 40, 8},
    {kBackPrinted, WC_BUTTONW, u"印刷(&R)", WS_VISIBLE | kRadio | WS_DISABLED, 138, 36, 40, 8},
    {kBackAnchor, WC_STATICW, nullptr, SS_WHITEFRAME, 197, 20, 46, 56},
    {kTrayFrame, WC_BUTTONW, u"表紙/裏表紙", WS_VISIBLE | BS_GROUPBOX, 4, 118, 122, 45},
    {kTrayLabel, WC_STATICW, u"給紙ﾄﾚｲ(&C)", WS_VISIBLE | SS_LEFT, 12, 138, 36, 9},
    {kTrayCombo, WC_COMBOBOXW, nullptr,
     WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_GROUP | WS_TABSTOP | WS_DISABLED, 61, 136, 53,
     80},
    {kSettingsButton, WC_BUTTONW, u"設定の保存／呼出(&K)...", WS_VISIBLE | kPush, 263, 8, 84, 14},
    {kPreviewPanel, WC_BUTTONW, nullptr, WS_VISIBLE | BS_PUSHBUTTON | WS_DISABLED, 257, 27, 97, 179},
    {kPreviewPicture, WC_BUTTONW, nullptr, WS_VISIBLE | BS_OWNERDRAW, 260, 43, 92, 98},
    {kStatusStrip, WC_BUTTONW, nullptr, WS_VISIBLE | BS_OWNERDRAW, 260, 143, 92, 58},
    {kViewLabel, WC_STATICW, u"ﾋﾞｭｰ：", WS_VISIBLE | SS_LEFT, 262, 31, 19, 10},
    {kPaperView, WC_BUTTONW, u"用紙(&U)", WS_VISIBLE | kRadio | WS_GROUP, 281, 31, 34, 10},
    {kDeviceView, WC_BUTTONW, u"本体(&V)", WS_VISIBLE | kRadio, 318, 31, 34, 10},
    {kRestoreDefaults, WC_BUTTONW, u"標準に戻す(&D)", WS_VISIBLE | kPush, 279, 212, 53, 14},
    {kNoticeButton, WC_BUTTONW, nullptr, WS_VISIBLE | BS_OWNERDRAW, 1, 1, 1, 1},
};
const W32_DIALOG_TEMPLATE kTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU, u"表紙/裏表紙", kFont, 9, 0, 0, 350, 230, kItems,
    sizeof(kItems) / sizeof(kItems[0])};
const W32_RESOURCE_ITEM kResources[] = {{RT_DIALOG, kCoverPageTemplate, &kTemplate, 0}};
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr,    0, nullptr, 0,
                                   nullptr, 0, kResources, 1, nullptr, nullptr};
// The initializer registers the template during static initialisation, before a sheet can ask for
// the page.
const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace

INT_PTR CoverPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    // Sees each message before it is dispatched, including those that the cases below answer.
    TrackSettingsButtonClick(message, lParam);
    switch (message) {
    case WM_INITDIALOG: {
        const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        UI_CONTEXT* context = SheetPageContext(lParam);
        InitCoverPage(page, context, psp != nullptr ? psp->hInstance : nullptr);
        if (context != nullptr) InvalidateAllPreviews(page, context);
        return TRUE;
    }
    case WM_DESTROY:
        DestroyCoverPage(page);
        return TRUE;
    case WM_PAINT: {
        // BeginPaint must run even without a block: it validates the update region, and without it
        // Windows would keep sending WM_PAINT. It also has the background erased before the
        // pictures are drawn.
        PAINTSTRUCT paint{};
        BeginPaint(page, &paint);
        if (COVER_PAGE_BLOCK* block = BlockOf(page)) DrawCoverPictures(page, block, kFront | kBack);
        EndPaint(page, &paint);
        return TRUE;
    }
    case WM_MEASUREITEM:
        return MeasurePageMenuItem(page, wParam, lParam);
    case WM_DRAWITEM:
        return CoverDrawItem(page, wParam, reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    case WM_COMMAND:
        return CoverCommand(page, wParam);
    case WM_NOTIFY:
        return CoverNotify(page, reinterpret_cast<const NMHDR*>(lParam));
    default:
        return AnswerHelpMessage(page, message, lParam);
    }
}

// The current value is read from the context during the refresh, so the value argument is not
// needed. The result is 0 only when the window has no usable block, and 1 also for controls that
// need no refresh.
LONG CoverPageMarkChanged(HWND page, WORD control, SHORT) {
    COVER_PAGE_BLOCK* block = BlockOf(page);
    if (block == nullptr) return 0;
    DWORD& mask = UpdateMask(block->context);
    // Any bits still pending are dropped, so just the group of this control is rewritten. A change
    // to control 203, for example, leaves only 0x2 set, which rewrites radios 202 and 203 and the
    // front picture.
    mask = 0;
    switch (control) {
    case kFrontCheck:
        mask |= kFrontCheckBit;
        break;
    case kFrontBlank:
    case kFrontPrinted:
        mask |= kFrontCoverBit;
        break;
    case kBackCheck:
        mask |= kBackCheckBit;
        break;
    case kBackBlank:
    case kBackPrinted:
        mask |= kBackCoverBit;
        break;
    case kTrayCombo:
        mask |= kCoverSource;
        break;
    case kPaperView:
    case kDeviceView:
        mask |= kViewBit;
        break;
    default:
        // The restore-defaults button and unknown ids refresh nothing.
        return 1;
    }
    RefreshCoverPage(page, block);
    return 1;
}
