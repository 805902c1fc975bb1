// The Version page (template 1000): the driver's logo, model line,
// page-language line, version and the makers' notices. It holds no setting,
// so it neither changes nor commits anything.
#include "settings/registry_access.h"
#include "settings/res_library.h"
#include "ui/constraints/resolution.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"
#include "ui/pages/pages.h"

namespace {

constexpr DWORD kHelpContext = 2011;

enum : WORD {
    kModelLine = 1001,
    kLanguageLine = 1002,
    kVersionLine = 1003,
    kMakerNotice = 1004,
    kCoMakerNotice = 1005,
    kLogo = 1006,
    kNoticeButton = 1007,
};

// Bitmap ids in the resource library. DrawVersionLogo needs both bitmaps and draws nothing at all
// if either cannot be loaded.
constexpr UINT kLogoImage = 12000;
constexpr UINT kLogoMask = 12001;

// The page's DIALOG_BLOCK.
struct VERSION_PAGE_BLOCK {
    // Read only when the notice button is drawn, where it is passed on to ShowDeferredResolution.
    UI_CONTEXT* context;
};

// Gives null when the block cannot be allocated. WM_INITDIALOG ignores the result, so the page
// still opens with its texts, and WM_DRAWITEM checks for the missing block.
VERSION_PAGE_BLOCK* CreateVersionPageBlock(HWND page, UI_CONTEXT* context) {
    auto* block = static_cast<VERSION_PAGE_BLOCK*>(AllocDialogBlock(page, sizeof(VERSION_PAGE_BLOCK)));
    if (block != nullptr) block->context = context;
    return block;
}

void FreeVersionPageBlock(HWND page) {
    FreeDialogBlock(page);
}

void SetVersionTexts(HWND page) {
    WCHAR text[128];
    lstrcpyW(text, u"Version : ");
    lstrcatW(text, u"04.04");
    lstrcatW(text, u"..");
    SetDlgItemTextW(page, kVersionLine, text);
    WCHAR model[160] = {};
    // The limit of 128 counts the terminator, so at most 127 characters of the name are kept. With
    // the 24 of the suffix and the terminator that makes 152, within the 160 of the buffer; a
    // longer suffix must keep to that sum.
    lstrcpynW(model, GetModelName(), 128);
    lstrcatW(model, u" series Print Controller");
    SetDlgItemTextW(page, kModelLine, model);
}

// FrameRect draws a border one unit wide just inside the rectangle, so nested calls on shrinking
// rectangles build up the bevel.
void FrameWith(HDC dc, RECT rect, int colorIndex) {
    HBRUSH brush = CreateSolidBrush(GetSysColor(colorIndex));
    FrameRect(dc, &rect, brush);
    DeleteObject(brush);
}

// A sunken frame with a black inner edge at the left and top, and the logo
// drawn through its mask inside it, on the page itself.
void DrawVersionLogo(HWND page, const DRAWITEMSTRUCT* item) {
    HDC memory = CreateCompatibleDC(item->hDC);
    if (memory == nullptr) return;
    HMODULE module = LoadResLibrary();
    HBITMAP image = LoadResBitmap(module, MAKEINTRESOURCEW(kLogoImage));
    HBITMAP mask = LoadResBitmap(module, MAKEINTRESOURCEW(kLogoMask));
    FreeResLibrary();
    BITMAP imageInfo{};
    BITMAP maskInfo{};
    // The bitmaps' own sizes set the frame and the blits, so a failed GetObjectW ends the drawing
    // just as a failed load does. Either handle may be null here, hence the separate checks before
    // deleting.
    if (image == nullptr || mask == nullptr || !GetObjectW(image, sizeof imageInfo, &imageInfo) ||
        !GetObjectW(mask, sizeof maskInfo, &maskInfo)) {
        if (image != nullptr) DeleteObject(image);
        if (mask != nullptr) DeleteObject(mask);
        DeleteDC(memory);
        return;
    }
    RECT frame{};
    GetWindowRect(GetDlgItem(page, kLogo), &frame);
    // Only the control's top left corner is used; the size comes from the image plus two pixels of
    // frame on each side. A 100 by 40 image gives a 104 by 44 frame, with the image starting at l
    // + 2, t + 2.
    frame.right = frame.left + imageInfo.bmWidth + 4;
    frame.bottom = frame.top + imageInfo.bmHeight + 4;
    RectScreenToClient(page, &frame);
    // The coordinates are the page's, so the page's own DC is drawn on; item->hDC served only to
    // create the memory DC.
    if (HDC dc = GetDC(page)) {
        const LONG l = frame.left, t = frame.top, r = frame.right, b = frame.bottom;
        // The order matters, as each frame covers part of the one before: the highlight survives
        // at the right and bottom, the shadow at the left and top. The face colour then fills the
        // inner ring, whose left and top the black strips cover.
        FrameWith(dc, frame, COLOR_BTNHIGHLIGHT);
        FrameWith(dc, RECT{l, t, r - 1, b - 1}, COLOR_BTNSHADOW);
        FrameWith(dc, RECT{l + 1, t + 1, r - 1, b - 1}, COLOR_BTNFACE);
        HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
        RECT left{l + 1, t + 1, l + 2, b - 2};
        RECT top{l + 1, t + 1, r - 2, t + 2};
        FillRect(dc, &left, black);
        FillRect(dc, &top, black);
        DeleteObject(black);
        HGDIOBJ old = SelectObject(memory, mask);
        // OR with the mask turns the page white where the mask is white and leaves it alone where
        // the mask is black. The AND that follows puts the image into the white area, and keeps
        // the page elsewhere as long as the image is white there.
        BitBlt(dc, l + 2, t + 2, maskInfo.bmWidth, maskInfo.bmHeight, memory, 0, 0, SRCPAINT);
        SelectObject(memory, image);
        BitBlt(dc, l + 2, t + 2, imageInfo.bmWidth, imageInfo.bmHeight, memory, 0, 0, SRCAND);
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // before the deletes below.
        SelectObject(memory, old);
        ReleaseDC(page, dc);
    }
    DeleteObject(image);
    DeleteObject(mask);
    DeleteDC(memory);
}

// Zero leaves the sheet's default in force: the page may be entered, left, applied or cancelled
// without a check.
INT_PTR VersionNotify(HWND page, const NMHDR* header) {
    switch (header->code) {
    case PSN_SETACTIVE:
    case PSN_KILLACTIVE:
    case PSN_APPLY:
    case PSN_RESET:
        return 0;
    case PSN_HELP:
        ShowHelpTopic(page, kHelpContext);
        return 0;
    default:
        return TRUE;
    }
}

// The template.
constexpr WCHAR kFont[] = u"ＭＳ Ｐゴシック";
constexpr DWORD kCentred = SS_CENTER;
// The model and version lines have no text here because SetVersionTexts fills them in. The notice
// button is one unit square and serves through its WM_DRAWITEM, which calls ShowDeferredResolution
// once the page is being drawn.
const W32_DIALOG_ITEM kItems[] = {
    {kLogo, WC_BUTTONW, nullptr, WS_VISIBLE | BS_OWNERDRAW, 120, 12, 210, 120},
    {kModelLine, WC_STATICW, nullptr, WS_VISIBLE | kCentred, 10, 118, 330, 12},
    {kLanguageLine, WC_STATICW, u"TVPDL2 V Driver", WS_VISIBLE | kCentred, 10, 142, 330, 12},
    {kVersionLine, WC_STATICW, nullptr, WS_VISIBLE | kCentred, 10, 154, 330, 12},
    {kMakerNotice, WC_STATICW, u"Copyright (C) TESSALY VARROW Co., Ltd.", WS_VISIBLE | kCentred, 10, 178, 330,
     12},
    {kCoMakerNotice, WC_STATICW, u"Print controller software under licence from its co-maker.",
     WS_VISIBLE | kCentred, 10, 190, 330, 12},
    {kNoticeButton, WC_BUTTONW, nullptr, WS_VISIBLE | BS_OWNERDRAW, 1, 1, 1, 1},
};
const W32_DIALOG_TEMPLATE kTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU, u"ﾊﾞｰｼﾞｮﾝ", kFont, 9, 0, 0, 350, 230, kItems,
    sizeof(kItems) / sizeof(kItems[0])};
const W32_RESOURCE_ITEM kResources[] = {{RT_DIALOG, kVersionPageTemplate, &kTemplate, 0}};
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr,    0, nullptr, 0,
                                   nullptr, 0, kResources, 1, nullptr, nullptr};
// The initialiser runs during static initialisation, so the template is registered before the page
// is created from it.
const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace

INT_PTR VersionPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        CreateVersionPageBlock(page, SheetPageContext(lParam));
        SetVersionTexts(page);
        return TRUE;
    }
    case WM_DESTROY:
        FreeVersionPageBlock(page);
        return TRUE;
    case WM_DRAWITEM: {
        auto* block = static_cast<VERSION_PAGE_BLOCK*>(GetDialogBlock(page));
        // Without a block there is no context to pass on, and the logo is left out as well.
        if (block == nullptr) return TRUE;
        if (wParam == kLogo) {
            DrawVersionLogo(page, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        if (wParam == kNoticeButton) {
            ShowDeferredResolution(page, block->context);
            return TRUE;
        }
        return FALSE;
    }
    // Answered here so that they go no further; help for this page comes through PSN_HELP instead.
    case WM_COMMAND:
    case WM_HELP:
    case WM_CONTEXTMENU:
        return TRUE;
    case WM_NOTIFY:
        return VersionNotify(page, reinterpret_cast<const NMHDR*>(lParam));
    default:
        return FALSE;
    }
}
