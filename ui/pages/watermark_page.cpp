// The Watermark page: its template, its procedure, refresh, mark routine,
// apply, mode picture and preview, and the opening of the watermark editor on
// a copy of the sheet's context.
#include "ui/pages/watermark_page.h"

#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "settings/ui_context_params.h"
#include "ui/constraints/commit.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/resolution.h"
#include "ui/dialogs/watermark_editor.h"
#include "ui/library/recall_details.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"
#include "ui/pages/page_commands.h"
#include "ui/pages/page_services.h"
#include "ui/pages/pages.h"
#include "ui/pictures/pictures.h"
#include "ui/pictures/watermark_preview.h"

namespace {

// Controls.
constexpr WORD kUse = 501;
constexpr WORD kList = 502;
constexpr WORD kEdit = 503;
constexpr WORD kOverwrite = 504;
constexpr WORD kTransparent = 505;
constexpr WORD kFirstPage = 506;
constexpr WORD kPreviewArea = 507;
constexpr WORD kModeGroup = 509;
constexpr WORD kPreviewGroup = 510;
constexpr WORD kNoticeButton = 511;
constexpr WORD kSettingsButton = 512;
constexpr WORD kModeAnchor = 2369;
// DisableWatermarkControls lists 163, 164, 166 and 167 as bare numbers, so a change to these ids
// has to be made there too.
constexpr WORD kPaperView = 163;
constexpr WORD kDeviceView = 164;
constexpr WORD kPicture = 166;
constexpr WORD kStatus = 167;

constexpr UINT kNoWatermarkText = 20403;
constexpr DWORD kHelpContext = 2006;
constexpr SHORT kModeOverwrite = 1;
constexpr SHORT kModeTransparent = 2;
constexpr SHORT kLandscape = 2;

// The mode pictures: image and mask.
constexpr UINT kModePictures[3][2] = {{15850, 15853}, {15851, 15854}, {15852, 15855}};

} // namespace

// The page's state from WM_INITDIALOG to WM_DESTROY. Handlers fetch it through BlockOf and take
// the context from it, so swapping the context pointer redirects the whole page.
struct WATERMARK_PAGE_BLOCK {
    UI_CONTEXT* context; // the editor's copy while dialog 1100 is open
    // Recomputed by each paint; between paints its rectangles tell the invalidating code which
    // area to redraw.
    WATERMARK_PREVIEW_GEOMETRY preview;
    // Kept between paints because a style outside 1 to 4 leaves weight and slant as they were.
    LOGFONTW font;
    BYTE grey;
    // Distance in pixels of the watermark's centre from the centre of the drawn paper.
    LONG offsetX;
    LONG offsetY;
    // In the order off, overwrite, transparent, the same as kModePictures. An entry may be null
    // and is then not drawn.
    HGLOBAL pictures[3];
};

namespace {

WATERMARK_PAGE_BLOCK* BlockOf(HWND page) {
    return static_cast<WATERMARK_PAGE_BLOCK*>(GetPageBlock(page, kWatermarkPageTemplate));
}

// The page's pending refresh bits, by reference: handlers set bits here and RefreshWatermarkPage
// takes them to decide which controls to rewrite.
DWORD& Mask(UI_CONTEXT* context) {
    return context->UpdateMask[kMaskWatermarkPage];
}

// Checks the whole chain down to the list, so a caller needs only one null test before indexing
// entries.
WATERMARK_BLOCK* WatermarksOf(UI_CONTEXT* context) {
    if (!context || !context->pBlockSet) return nullptr;
    WATERMARK_BLOCK* block = context->pBlockSet->waterMark;
    return block && block->list ? block : nullptr;
}

void InvalidateInner(HWND page, WATERMARK_PAGE_BLOCK* block) {
    InvalidateRect(page, &block->preview.inner, FALSE);
}

// Keeps row number and entry index equal, which lets the selection be stored directly as
// bWatermarkCurrent. Entry 0 is shown as the text for no watermark. With three entries, 1 and 2
// are appended first and the insertion at 0 moves them to rows 1 and 2. A sorted combo box would
// break this.
void FillWatermarkList(HWND page, UI_CONTEXT* c, const WATERMARK_BLOCK* watermarks) {
    HWND list = GetDlgItem(page, kList);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    const int count =
        watermarks->WMarkListNum < kWatermarkCapacity ? watermarks->WMarkListNum : kWatermarkCapacity;
    for (int i = 1; i < count; ++i)
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(watermarks->list[i].text));
    SendMessageW(list, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(GetResString(kNoWatermarkText)));
    // An index beyond the last row clears the selection; WatermarkCommand then reads CB_ERR and
    // leaves the index alone.
    SendMessageW(list, CB_SETCURSEL, c->bWatermarkCurrent, 0);
}

} // namespace

// Picture 0 stands for the watermark switched off; otherwise the order setting picks 1 or 2, and
// another value draws nothing. A null block is accepted, which WatermarkDrawItem relies on.
void DrawWatermarkModePicture(WATERMARK_PAGE_BLOCK* block) {
    if (!block || !block->context) return;
    const UI_CONTEXT* c = block->context;
    int picture = 0;
    if (c->Watermark_Use.current == 1) {
        const SHORT mode = CurrentOrZero(c->lpWatermarkOrder);
        if (mode == kModeOverwrite)
            picture = 1;
        else if (mode == kModeTransparent)
            picture = 2;
        else
            return;
    }
    if (block->pictures[picture]) DrawPictureBox(block->pictures[picture], nullptr);
}

// Works on the block's context and ignores the one passed in, so while the editor is open it shows
// the editor's copy. Each group of controls is rewritten only if its bit is pending.
void RefreshWatermarkPage(HWND page, UI_CONTEXT*) {
    WATERMARK_PAGE_BLOCK* block = BlockOf(page);
    if (!block || !block->context) return;
    UI_CONTEXT* c = block->context;
    const WATERMARK_BLOCK* watermarks = WatermarksOf(c);
    // Leaving before the mask is touched keeps the bits pending for a later refresh.
    if (!watermarks) return;
    DrawWatermarkModePicture(block);
    DWORD& mask = Mask(c);
    if (TakeBit(mask, kWatermarkUseBit)) {
        CheckDlgButton(page, kUse, c->Watermark_Use.current == 1 ? BST_CHECKED : BST_UNCHECKED);
        DrawWatermarkModePicture(block);
    }
    if (TakeBit(mask, kWatermarkListBit)) FillWatermarkList(page, c, watermarks);
    if (TakeBit(mask, kWatermarkModeBits)) {
        const bool overwrite = CurrentOrZero(c->lpWatermarkOrder) == kModeOverwrite;
        // CheckDlgButton does not clear the other button of a group, so both are set explicitly.
        CheckDlgButton(page, kOverwrite, overwrite ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(page, kTransparent, overwrite ? BST_UNCHECKED : BST_CHECKED);
        DrawWatermarkModePicture(block);
    }
    if (TakeBit(mask, kWatermarkFirstPageBit))
        CheckDlgButton(page, kFirstPage, c->FirstPageOnly.current == 1 ? BST_CHECKED : BST_UNCHECKED);
    if (TakeBit(mask, kWatermarkViewBits)) MarkPreviewViewRadios(page, GetPreviewView(c));
    InvalidateAllPreviews(page, c);
}

// Turns a changed control into its refresh bit and refreshes at once. Both buttons of a radio pair
// share their bits, since both must be redrawn. The result is 0 for a control without a bit or a
// page without a context. RunSharedPageCommand also receives this function, through kShared.
LONG WatermarkPageMarkChanged(HWND page, WORD control, SHORT) {
    DWORD bit = 0;
    switch (control) {
    case kPaperView:
    case kDeviceView:
        bit = kWatermarkViewBits;
        break;
    case kUse:
        bit = kWatermarkUseBit;
        break;
    case kList:
        bit = kWatermarkListBit;
        break;
    case kOverwrite:
    case kTransparent:
        bit = kWatermarkModeBits;
        break;
    case kFirstPage:
        bit = kWatermarkFirstPageBit;
        break;
    default:
        return 0;
    }
    WATERMARK_PAGE_BLOCK* block = BlockOf(page);
    if (!block || !block->context) return 0;
    // Added with OR so that bits still pending from earlier changes are not lost.
    Mask(block->context) |= bit;
    RefreshWatermarkPage(page, block->context);
    return 1;
}

// Copies the page's current values over the committed ones, then commits the rest and saves, so
// the save comes after every commit. A result of 0 means the save failed, and WatermarkNotify then
// answers that the page was not saved.
int ApplyWatermarkPage(UI_CONTEXT* c, HWND page) {
    c->Watermark_Use.committed = c->Watermark_Use.current;
    c->bWatermarkFixed = c->bWatermarkCurrent;
    if (c->lpWatermarkOrder) c->lpWatermarkOrder->committed = c->lpWatermarkOrder->current;
    c->FirstPageOnly.committed = c->FirstPageOnly.current;
    CommitPreviewView(c);
    CommitAllSettings(c, page);
    CommitRecallDetails(c);
    if (SaveSettingBlocksOnApply(page, c) == 0) return 0;
    // Set only once the save has succeeded.
    c->bApplied = 1;
    return 1;
}

namespace {

// The preview of entry e between BeginPaint and EndPaint.
void DrawPreview(HWND page, WATERMARK_PAGE_BLOCK* block, const WATERMARK_ENTRY& e, PAINTSTRUCT* ps,
                 WATERMARK_FONT_SEARCH* search) {
    UI_CONTEXT* c = block->context;
    RECT area{};
    GetWindowRect(GetDlgItem(page, kPreviewArea), &area);
    RectScreenToClient(page, &area);
    // The drawn paper follows the chosen media size and orientation, so the geometry is worked out
    // anew for each paint, before anything uses its rectangles.
    ComputeWatermarkPreview(area, WORD(CurrentOrZero(c->lpMediaSize)),
                            CurrentOrZero(c->lpOrientation) == kLandscape, &block->preview);
    const WATERMARK_PREVIEW_GEOMETRY& g = block->preview;

    // Every path from here must reach EndPaint, so do not add an early return in between.
    HDC dc = BeginPaint(page, ps);
    DrawWatermarkModePicture(block);
    FrameRect(dc, &g.paper, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

    LOGFONTW& font = block->font;
    // A negative height asks for character height rather than cell height. Size 72 gives 72 * 40 /
    // 300 = 9, so -9. Sizes below 8 would truncate to 0, which GDI takes as its default height, so
    // they use 1.
    font.lfHeight = -(e.size < 8 ? 1 : LONG(e.size * 40 / 300));
    font.lfWidth = 0;
    // GDI counts this in tenths of a degree and the entry's angle goes in unchanged: 450 tilts the
    // text by 45 degrees.
    font.lfEscapement = e.angle;
    font.lfOrientation = 0;
    if (e.style >= 1 && e.style <= 4) { // another style keeps the previous paint's
        font.lfWeight = (e.style == 2 || e.style == 4) ? FW_BOLD : FW_NORMAL;
        font.lfItalic = (e.style == 3 || e.style == 4) ? 1 : 0;
    }
    font.lfUnderline = font.lfStrikeOut = 0;
    font.lfOutPrecision = font.lfClipPrecision = font.lfQuality = 0;
    // LF_FACESIZE counts the terminator, so a longer name is cut to 31 characters.
    lstrcpynW(font.lfFaceName, e.font, LF_FACESIZE);
    SetTrueTypeFaceCharset(dc, &font, search);

    const bool on = c->Watermark_Use.current == 1;
    // Only the low byte of the colour is used, for red, green and blue alike: 0x80 gives RGB(128,
    // 128, 128). With the watermark off the text is still drawn, but in white, and the centre mark
    // is left out.
    block->grey = BYTE(e.color & 0xFF);
    const COLORREF color = on ? RGB(block->grey, block->grey, block->grey) : RGB(255, 255, 255);
    // Scales the entry's centre from the paper's own units to the pixels of the drawn paper.
    block->offsetX = WatermarkOffsetPixels(g.paper.right - g.paper.left, e.centerX, g.paperWidth);
    block->offsetY = WatermarkOffsetPixels(g.paper.bottom - g.paper.top, e.centerY, g.paperHeight);
    DrawWatermarkText(dc, &font, e.text, color, g.centre, block->offsetX, block->offsetY, &g.inner);
    if (e.text[0] != 0 && on)
        DrawWatermarkCentreMark(dc, &g.inner, g.centre.x + block->offsetX, g.centre.y + block->offsetY);
    EndPaint(page, ps);
}

} // namespace

// Picks the entry to show and provides the two working records that DrawPreview fills. It runs for
// WM_PAINT, so a change to the settings reaches the preview by invalidating its area.
void PaintWatermarkPreview(HWND page) {
    WATERMARK_PAGE_BLOCK* block = BlockOf(page);
    if (!block || !block->context) return;
    UI_CONTEXT* c = block->context;
    const WATERMARK_BLOCK* watermarks = WatermarksOf(c);
    if (!watermarks) return;
    // Both records or no preview at all.
    HGLOBAL paintHandle = GlobalAlloc(GHND, sizeof(PAINTSTRUCT));
    // Tried only if the first allocation worked; the clean-up below therefore tests each handle
    // and each pointer separately.
    HGLOBAL searchHandle = paintHandle ? GlobalAlloc(GHND, sizeof(WATERMARK_FONT_SEARCH)) : nullptr;
    auto* ps = paintHandle ? static_cast<PAINTSTRUCT*>(GlobalLock(paintHandle)) : nullptr;
    auto* search = searchHandle ? static_cast<WATERMARK_FONT_SEARCH*>(GlobalLock(searchHandle)) : nullptr;
    if (ps && search) {
        // An index outside the array falls back to entry 0, so the list is never read past its
        // capacity.
        const BYTE index = c->bWatermarkCurrent < kWatermarkCapacity ? c->bWatermarkCurrent : 0;
        DrawPreview(page, block, watermarks->list[index], ps, search);
    }
    if (search) GlobalUnlock(searchHandle);
    if (searchHandle) GlobalFree(searchHandle);
    if (ps) GlobalUnlock(paintHandle);
    if (paintHandle) GlobalFree(paintHandle);
}

namespace {

void DisableWatermarkControls(HWND page);

// Passed to RunSharedPageCommand through kShared, to bring the page in line with recalled
// settings. A recall can touch any setting, so every bit is set, and the settings are resolved
// before the refresh shows them.
void AfterWatermarkRecall(HWND page, UI_CONTEXT* c) {
    SnapshotChangedFeatures(c);
    Mask(c) = kWatermarkAllBits;
    ResolveAfterSettingsRecall(page, c);
    RefreshWatermarkPage(page, c);
    if (WATERMARK_PAGE_BLOCK* block = BlockOf(page)) {
        // The paper may have changed size or orientation, so the whole square is erased to remove
        // the old outline; the inner area alone would not cover it.
        InvalidateRect(page, &block->preview.square, TRUE);
        InvalidateInner(page, block);
    }
    NotifySheetChanged(page);
}

// Sets up the block, pictures, controls and rules, in that order. Without a block the page is
// disabled; without a context it stops after the pictures, and the other handlers then find the
// null context and do nothing with it.
void InitWatermarkPage(HWND page, UI_CONTEXT* context) {
    auto* block = static_cast<WATERMARK_PAGE_BLOCK*>(
        AllocPageBlock(page, sizeof(WATERMARK_PAGE_BLOCK), kWatermarkPageTemplate));
    if (!block) return DisableDeadPage(page, context);
    block->context = context;
    HMODULE module = LoadResLibrary();
    HWND anchor = GetDlgItem(page, kModeAnchor);
    for (int i = 0; i < 3; ++i)
        block->pictures[i] =
            CreatePictureBox(module, page, anchor, kModePictures[i][0], kModePictures[i][1], 0, 0, 0, 0);
    FreeResLibrary();
    if (!context) return;
    DetectDefaultsSheet(page, context);
    Mask(context) = kWatermarkAllBits;
    // Shows the committed values while the rules are entered; the refresh below rewrites both
    // boxes from the current values.
    CheckDlgButton(page, kUse, context->Watermark_Use.committed == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, kFirstPage, context->FirstPageOnly.committed == 1 ? BST_CHECKED : BST_UNCHECKED);
    EnterDialogRules(page, context, kWatermarkPageTemplate);
    RefreshWatermarkPage(page, context);
    HWND list = GetDlgItem(page, kList);
    const LRESULT itemHeight = SendMessageW(list, CB_GETITEMHEIGHT, 0, 0);
    // Index 0 addresses the rows of the drop-down list, which become two pixels taller; the
    // selection field would be -1.
    if (itemHeight != CB_ERR) SendMessageW(list, CB_SETITEMHEIGHT, 0, itemHeight + 2);
    // Comes last so that neither the rules nor the refresh above has the final word on a sheet
    // that may not be edited.
    if (context->bMayEdit == 0) DisableWatermarkControls(page);
}

// The editor on a copy of the context, which replaces the sheet's context on
// OK and is dropped otherwise.
void OpenWatermarkEditor(HWND page, WATERMARK_PAGE_BLOCK* block) {
    UI_CONTEXT* sheet = block->context;
    UI_CONTEXT* copy = DuplicateContext(sheet);
    if (!copy) {
        // The editor cannot open without its copy: the person is told.
        ShowNotEnoughMemory(page);
        return;
    }
    // The page stays on screen behind the modal editor, so its repaints now show the copy being
    // edited.
    block->context = copy;
    auto instance = reinterpret_cast<HINSTANCE>(LONG_PTR(GetWindowLongW(page, GWL_HINSTANCE)));
    const INT_PTR result = DialogBoxParamW(instance, MAKEINTRESOURCEW(kWatermarkEditorTemplate), page,
                                           WatermarkEditDlgProc, reinterpret_cast<LPARAM>(copy));
    // Must come before the copy is freed; any result other than 1 leaves the sheet's context as it
    // was.
    if (result == 1) CopyContext(sheet, copy);
    // Restored before the copy is freed, or the block would point to released memory.
    // WatermarkPageMarkChanged below also finds its context through the block.
    block->context = sheet;
    FreeContextCopy(&copy);
    if (result != 1) return;
    // Refills the list, since the editor may have changed the entries or the selection.
    WatermarkPageMarkChanged(page, kList, 0);
    NotifySheetChanged(page);
    InvalidateInner(page, block);
}

// Shared commands get the first chance, and only what they leave reaches the switch. The
// notification code is not passed in, so each case must cope with any notification its control
// sends.
INT_PTR WatermarkCommand(HWND page, WORD control) {
    WATERMARK_PAGE_BLOCK* block = BlockOf(page);
    if (!block || !block->context) return 0;
    UI_CONTEXT* c = block->context;
    static constexpr PAGE_COMMANDS kShared = {kWatermarkPageTemplate, kSettingsButton, AfterWatermarkRecall,
                                              WatermarkPageMarkChanged};
    // Lives until the function returns, so it also covers the time the editor is open.
    const PageMessageScope scope(c, kWatermarkPageTemplate);
    if (RunSharedPageCommand(page, c, control, kShared)) return 1;
    switch (control) {
    case kUse:
        ResolveControlChange(page, c, kUse);
        InvalidateInner(page, block);
        return 1;
    case kList: {
        // Any notification, a drop-down or the focus too, takes the selection.
        // A list without a selection (an index beyond its rows) leaves the
        // index as it is rather than storing the error as an index.
        const LRESULT selection = SendDlgItemMessageW(page, kList, CB_GETCURSEL, 0, 0);
        if (selection != CB_ERR) c->bWatermarkCurrent = BYTE(selection);
        NotifySheetChanged(page);
        InvalidateInner(page, block);
        return 1;
    }
    case kEdit:
        OpenWatermarkEditor(page, block);
        return 1;
    case kOverwrite:
    case kTransparent: {
        const SHORT mode = control == kOverwrite ? kModeOverwrite : kModeTransparent;
        // A button can report again without a change of mode. Resolving only when it is checked
        // and the stored mode differs avoids repeated work.
        if (IsDlgButtonChecked(page, control) == BST_CHECKED && CurrentOrZero(c->lpWatermarkOrder) != mode)
            ResolveControlChange(page, c, control);
        return 1;
    }
    case kFirstPage:
        ResolveControlChange(page, c, kFirstPage);
        return 1;
    default:
        return 0;
    }
}

// Handles activation, apply and help from the sheet; other codes, and a page without a context,
// get 0.
INT_PTR WatermarkNotify(HWND page, const NMHDR* header) {
    WATERMARK_PAGE_BLOCK* block = BlockOf(page);
    if (!block || !block->context) return 0;
    UI_CONTEXT* c = block->context;
    switch (header->code) {
    case PSN_SETACTIVE: {
        const PageMessageScope scope(c, kWatermarkPageTemplate);
        BindFeatureRegistry(c);
        if (c->bMayEdit != 0) {
            // Another page may have changed settings in the meantime, so everything is refreshed
            // on each activation and the enable rules run on the result. A sheet that may not be
            // edited skips this and keeps its controls disabled.
            Mask(c) = kWatermarkAllBits;
            RefreshWatermarkPage(page, c);
            EvaluateAndApplyEnableRules(page, c);
        }
        return 1;
    }
    case PSN_APPLY:
        if (ApplyWatermarkPage(c, page) == 0) return AnswerPageNotSaved(page);
        return AnswerPageApplied(page, c);
    case PSN_HELP:
        ShowHelpTopic(page, kHelpContext);
        return 1;
    default:
        return 0;
    }
}

// Serves the settings menu as well as the page's own controls. The mode picture is redrawn on each
// call, whichever item asked for it.
INT_PTR WatermarkDrawItem(HWND page, const DRAWITEMSTRUCT* item) {
    WATERMARK_PAGE_BLOCK* block = BlockOf(page);
    DrawWatermarkModePicture(block);
    // Menu items carry no control id. They are handled before the context check because drawing
    // them needs no context.
    if (item->CtlID == 0) {
        DrawSettingsMenuItem(const_cast<DRAWITEMSTRUCT*>(item));
        return 1;
    }
    if (!block || !block->context) return 0;
    return DrawPagePreviewItem(page, block->context, item, kNoticeButton);
}

// ---------------------------------------------------------------------------
// Template 500.
constexpr WCHAR kFont[] = u"ＭＳ Ｐゴシック";
constexpr DWORD kRadio = BS_AUTORADIOBUTTON;
// The preview area and the mode anchor lack WS_VISIBLE: they only supply a position for the
// drawing code. WS_GROUP on the first button of each radio pair, and on the control that follows,
// limits which buttons clear each other. The list has no CBS_SORT, which FillWatermarkList depends
// on.
const W32_DIALOG_ITEM kItems[] = {
    {0xFFFF, WC_BUTTONW, nullptr, WS_VISIBLE | BS_GROUPBOX, 5, 4, 185, 85},
    {0xFFFF, WC_STATICW, nullptr, WS_VISIBLE | SS_LEFT, 87, 5, 16, 11},
    {kUse, WC_BUTTONW, u"ｳｫｰﾀｰﾏｰｸを使う(&W)", WS_VISIBLE | BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 10, 5, 77,
     11},
    {kList, WC_COMBOBOXW, nullptr, WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 10, 21, 130, 200},
    {kEdit, WC_BUTTONW, u"編集(&E)...", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 145, 21, 40, 14},
    {kModeGroup, WC_BUTTONW, u"重ね合わせ", WS_VISIBLE | BS_GROUPBOX, 10, 40, 79, 44},
    {kOverwrite, WC_BUTTONW, u"上書き(&O)", WS_VISIBLE | kRadio | WS_GROUP | WS_TABSTOP, 22, 54, 55, 9},
    {kTransparent, WC_BUTTONW, u"透過(&T)", WS_VISIBLE | kRadio, 22, 69, 55, 9},
    {kModeAnchor, WC_STATICW, nullptr, SS_LEFT, 84, 3, 18, 18},
    {kFirstPage, WC_BUTTONW, u"最初のﾍﾟｰｼﾞのみ(&F)", WS_VISIBLE | BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP,
     100, 54, 78, 10},
    {kPreviewGroup, WC_BUTTONW, u"ｲﾒｰｼﾞ", WS_VISIBLE | BS_GROUPBOX, 5, 98, 185, 124},
    {kPreviewArea, WC_STATICW, nullptr, SS_LEFT, 39, 108, 116, 107},
    {kSettingsButton, WC_BUTTONW, u"設定の保存／呼出(&K)...",
     WS_VISIBLE | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 263, 8, 84, 14},
    {165, WC_BUTTONW, nullptr, WS_VISIBLE | BS_PUSHBUTTON | WS_DISABLED, 257, 27, 97, 179},
    {kPicture, WC_BUTTONW, nullptr, WS_VISIBLE | BS_OWNERDRAW, 260, 43, 92, 98},
    {kStatus, WC_BUTTONW, nullptr, WS_VISIBLE | BS_OWNERDRAW, 260, 143, 92, 58},
    {168, WC_STATICW, u"ﾋﾞｭｰ：", WS_VISIBLE | SS_LEFT, 262, 31, 19, 10},
    {kPaperView, WC_BUTTONW, u"用紙(&U)", WS_VISIBLE | kRadio | WS_GROUP | WS_TABSTOP, 281, 31, 34, 10},
    {kDeviceView, WC_BUTTONW, u"本体(&V)", WS_VISIBLE | kRadio, 318, 31, 34, 10},
    {kNoticeButton, WC_BUTTONW, nullptr, WS_VISIBLE | BS_OWNERDRAW | WS_GROUP, 1, 1, 1, 1},
};
const W32_DIALOG_TEMPLATE kTemplate = {
    0x80C80040, u"ｳｫｰﾀｰﾏｰｸ", kFont, 9, 0, 0, 350, 230, kItems, sizeof(kItems) / sizeof(kItems[0])};
const W32_RESOURCE_ITEM kResources[] = {{RT_DIALOG, kWatermarkPageTemplate, &kTemplate, 0}};
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr,    0, nullptr, 0,
                                   nullptr, 0, kResources, 1, nullptr, nullptr};
// Runs during static initialisation, so the template is known before the sheet creates the page.
const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

// A sheet the user may not change.
void DisableWatermarkControls(HWND page) {
    // Holds the group boxes and the shared preview controls too, so the whole page looks inactive.
    // A control added to the template must also be added here.
    constexpr WORD kIds[] = {
        kUse,          kList, kEdit, kOverwrite, kTransparent, kFirstPage, kPreviewArea, kModeGroup,
        kPreviewGroup, 163,   164,   165,        166,          167,        168,          kSettingsButton};
    DisableControls(page, kIds);
}

} // namespace

// Routes messages to the handlers above, which share state only through the page's block. Messages
// it does not know go to the handler common to the pages, for menus and help.
INT_PTR WatermarkPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    // Called ahead of the switch so that it sees every message, including those answered below.
    TrackSettingsButtonClick(message, lParam);
    switch (message) {
    case WM_INITDIALOG: {
        UI_CONTEXT* context = SheetPageContext(lParam);
        InitWatermarkPage(page, context);
        if (context) InvalidateAllPreviews(page, context);
        return 1;
    }
    case WM_DESTROY:
        // The block is absent if its allocation failed. The pictures go first because their
        // handles are stored in the block.
        if (WATERMARK_PAGE_BLOCK* block = BlockOf(page)) {
            FreePictureBoxes(block->pictures);
            FreeDialogBlock(page);
        }
        return 1;
    case WM_PAINT:
        PaintWatermarkPreview(page);
        return 1;
    case WM_DRAWITEM:
        return WatermarkDrawItem(page, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_NOTIFY:
        return WatermarkNotify(page, reinterpret_cast<const NMHDR*>(lParam));
    case WM_COMMAND:
        return WatermarkCommand(page, LOWORD(wParam));
    default:
        return AnswerPageMenuAndHelp(page, message, wParam, lParam);
    }
}
