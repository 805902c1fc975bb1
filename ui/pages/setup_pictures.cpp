// The Setup page's pictures: the small pictures beside its orientation,
// sort, group, blank-page and confidential-output controls, and the items of
// its owner-drawn combos (pages per sheet and page order with a picture of
// the layout, the border as text). Bitmaps come from the resource library.
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "ui/pages/setup_page.h"
#include "ui/pictures/pictures.h"

namespace {

// The picture boxes, in the block's order.
enum : int {
    kPortrait,
    kLandscape,
    kSortOn,
    kSortOff,
    kGroupFirstForm,
    kGroupOff,
    kGroupSecondForm,
    kBlankOn,
    kBlankOff,
    kConfidentialOn,
    kConfidentialOff,
};

// One picture box: the control it is tied to and the resource ids of its image and mask. Pictures
// that stand for different states of one setting name the same anchor, and DrawSetupPictures picks
// one of them.
struct PICTURE_ROW {
    WORD anchor;
    UINT image;
    UINT mask;
};

// Row n describes the box that DrawSetupPictures addresses by the value n of the enum above, so
// the two orders must match.
constexpr PICTURE_ROW kPictures[kSetupPictureCount] = {
    {kSetupOrientationFrame, 10200, 10201},  {kSetupOrientationFrame, 10202, 10203},
    {kSetupSortFrame, 10204, 10206},         {kSetupSortFrame, 10205, 10206},
    {kSetupGroupFrame, 10207, 10208},        {kSetupGroupFrame, 10209, 10210},
    {kSetupGroupFrame, 10211, 10212},        {kSetupBlankFrame, 10220, 10222},
    {kSetupBlankFrame, 10221, 10222},        {kSetupConfidentialFrame, 15800, 15803},
    {kSetupConfidentialFrame, 15806, 15803},
};

// The bitmaps of the combo items, loaded in three runs into the block.
struct BITMAP_RUN {
    UINT first;
    int count;
};
// CreateSetupPictures and Bitmap both walk the runs in this order, which fixes the slot of a
// bitmap: id 10021 is the second of the second run and lands in slot 12 + 1 = 13.
constexpr BITMAP_RUN kBitmapRuns[] = {{10000, 12}, {10020, 14}, {10240, 10}};
// The counts are repeated by hand, so a run that grows needs its new count here, in kBitmapRuns
// and in kSetupBitmapCount. CreateSetupPictures fills the array by the runs alone and does not
// check its end.
static_assert(12 + 14 + 10 == kSetupBitmapCount);

// The loaded bitmap of id, or null.
HBITMAP Bitmap(const SETUP_PAGE_BLOCK* block, UINT id) {
    int base = 0;
    for (const BITMAP_RUN& run : kBitmapRuns) {
        if (id >= run.first && id < run.first + UINT(run.count))
            return block->bitmaps[base + int(id - run.first)];
        base += run.count;
    }
    // An id outside the runs, such as 10012, has no slot.
    return nullptr;
}

HMODULE ResModule() {
    // The sheet holds a use of the library while its pages live.
    HMODULE module = LoadResLibrary();
    FreeResLibrary();
    return module;
}

void DrawBox(const SETUP_PAGE_BLOCK* block, int box) {
    if (block->pictures[box] != nullptr) DrawPictureBox(block->pictures[box], nullptr);
}

// Pages per sheet: {value, portrait image, landscape image}.
struct LAYOUT_IMAGE {
    SHORT value;
    UINT portrait;
    UINT landscape;
};
// A value without a row here, such as 1, still gets a mask from GetLayoutItemImage but no image.
constexpr LAYOUT_IMAGE kLayoutImages[] = {
    {8, 10000, 10001}, {10, 10002, 10003}, {5, 10004, 10005}, {6, 10006, 10007}, {7, 10008, 10009},
};

// Disabled outranks focus, so a disabled item gets neither the highlight nor the focus rectangle.
// DrawComboItemText chooses its colours by the same order, and the two must stay in step to keep
// the text readable.
void DrawComboItemBackground(const DRAWITEMSTRUCT* item) {
    int color = COLOR_WINDOW;
    if (item->itemState & ODS_DISABLED)
        color = COLOR_BTNFACE;
    else if (item->itemState & ODS_FOCUS)
        color = COLOR_HIGHLIGHT;
    HBRUSH brush = CreateSolidBrush(GetSysColor(color));
    if (brush != nullptr) FillRect(item->hDC, &item->rcItem, brush);
    if ((item->itemState & ODS_FOCUS) && !(item->itemState & ODS_DISABLED))
        DrawFocusRect(item->hDC, &item->rcItem);
    if (brush != nullptr) DeleteObject(brush);
}

// Draws the picture in two passes: SRCAND with the mask clears the pixels where the mask is black
// and keeps the background where it is white, then SRCINVERT lays the image into the cleared area.
// The border combo has no mask, so it returns early.
void DrawComboItemImage(const SETUP_PAGE_BLOCK* block, const DRAWITEMSTRUCT* item) {
    const WORD control = static_cast<WORD>(item->CtlID);
    HBITMAP mask = nullptr;
    HBITMAP image = GetLayoutItemImage(block, control, static_cast<SHORT>(item->itemData), &mask);
    if (mask == nullptr) return;
    HDC memory = CreateCompatibleDC(item->hDC);
    if (memory == nullptr) return;
    BITMAP size{};
    HGDIOBJ old = SelectObject(memory, mask);
    // The size is read from the mask alone and used for both passes, so an image must be as large
    // as its mask.
    GetObjectW(mask, sizeof size, &size);
    const int x = item->rcItem.left + (control == kSetupOutputMethod ? 1 : 3);
    const int y = item->rcItem.top + (item->rcItem.bottom - item->rcItem.top - size.bmHeight) / 2;
    BitBlt(item->hDC, x, y, size.bmWidth, size.bmHeight, memory, 0, 0, SRCAND);
    // Without an image the mask's shape is all that is drawn.
    if (image != nullptr) {
        SelectObject(memory, image);
        BitBlt(item->hDC, x, y, size.bmWidth, size.bmHeight, memory, 0, 0, SRCINVERT);
    }
    // The bitmaps belong to the block, and GDI does not delete one that is still selected into a
    // device context, so the old object goes back first.
    SelectObject(memory, old);
    DeleteDC(memory);
}

void DrawComboItemText(const SETUP_PAGE_BLOCK* block, const DRAWITEMSTRUCT* item) {
    const WORD control = static_cast<WORD>(item->CtlID);
    const OPTION_LIST* list = nullptr;
    int dx = 0;
    switch (control) {
    case kSetupLayout:
        list = block->context->lpLayout, dx = 28;
        break;
    case kSetupBorder:
        list = block->context->lpBorder2, dx = 2;
        break;
    case kSetupOutputMethod:
        list = block->context->lpOutputMethod, dx = 24;
        break;
    default:
        return; // the order combo shows no text
    }
    // An empty list has to stop here, because items[0] is taken below as the row to fall back on.
    if (list == nullptr || list->count == 0) return;
    // The item's row among the offered rows; the first row when none (the
    // selection field without a selection).
    const OPTION_ITEM* row = &list->items[0];
    UINT offered = 0;
    for (int i = 0; i < list->count; ++i) {
        if (list->items[i].state != OPTION_STATE_SELECTABLE) continue;
        // FillCombo adds just the selectable rows, so itemID counts those: with row 1 excluded,
        // itemID 1 means row 2. The states must therefore still be the ones the combo was filled
        // with.
        if (offered++ == item->itemID) {
            row = &list->items[i];
            break;
        }
    }
    int color = COLOR_BTNTEXT;
    if (item->itemState & ODS_DISABLED)
        color = COLOR_GRAYTEXT;
    else if (item->itemState & ODS_FOCUS)
        color = COLOR_HIGHLIGHTTEXT;
    SetTextColor(item->hDC, GetSysColor(color));
    TEXTMETRICW metrics{};
    GetTextMetricsW(item->hDC, &metrics);
    const int y = item->rcItem.top + (item->rcItem.bottom - item->rcItem.top - metrics.tmHeight) / 2;
    SetBkMode(item->hDC, TRANSPARENT);
    ExtTextOutW(item->hDC, item->rcItem.left + dx, y, ETO_CLIPPED, &item->rcItem, row->name,
                static_cast<UINT>(lstrlenW(row->name)), nullptr);
}

} // namespace

void CreateSetupPictures(HWND page, SETUP_PAGE_BLOCK* block) {
    if (block == nullptr) return;
    const HMODULE module = ResModule();
    CreateAnchoredPictures(module, page, kPictures, block->pictures);
    int k = 0;
    for (const BITMAP_RUN& run : kBitmapRuns)
        for (int i = 0; i < run.count; ++i)
            block->bitmaps[k++] = LoadResBitmap(module, MAKEINTRESOURCEW(WORD(run.first + UINT(i))));
}

// Draws straight away and erases nothing; the refresh wipes the frame first. The confidential
// picture at the end has no flag of its own, so a call with flags 0 draws that one alone.
void DrawSetupPictures(HWND, SETUP_PAGE_BLOCK* block, DWORD flags) {
    if (block == nullptr || block->context == nullptr) return;
    const UI_CONTEXT* c = block->context;
    if (flags & kSetupPictureOrientation)
        DrawBox(block,
                c->lpOrientation != nullptr && c->lpOrientation->current == 1 ? kPortrait : kLandscape);
    if (flags & kSetupPictureSort) DrawBox(block, c->Sort_Check.current == 1 ? kSortOn : kSortOff);
    if (flags & kSetupPictureGroup) {
        const SHORT unit = ReadInstalledOption(c->lpOutputUnit);
        // With the check on, unit 1 or any unit with bit 0x80, such as 0x82, takes the first form,
        // and unit 2 takes the second.
        if (c->Collate_Check.current != 1)
            DrawBox(block, kGroupOff);
        else
            DrawBox(block, unit == 1 || (unit & 0x80) != 0 ? kGroupFirstForm : kGroupSecondForm);
    }
    if (flags & kSetupPictureBlankPages)
        DrawBox(block, c->PaperLess_Check.current == 1 ? kBlankOn : kBlankOff);
    DrawBox(block, c->Password_Check.current == 1 ? kConfidentialOn : kConfidentialOff);
}

void FreeSetupPictures(SETUP_PAGE_BLOCK* block) {
    if (block == nullptr) return;
    FreePictureBoxes(block->pictures);
    // Each slot is set to null, so a second call deletes nothing twice and Bitmap returns null
    // afterwards.
    for (HBITMAP& bitmap : block->bitmaps) {
        if (bitmap != nullptr) DeleteObject(bitmap);
        bitmap = nullptr;
    }
}

// The pictures depend on the current orientation, and for orders on the current layout too, so
// both are read at each drawing. A missing orientation list counts as landscape.
HBITMAP GetLayoutItemImage(const SETUP_PAGE_BLOCK* block, WORD control, SHORT value, HBITMAP* mask) {
    *mask = nullptr;
    if (block == nullptr || block->context == nullptr) return nullptr;
    const UI_CONTEXT* c = block->context;
    const bool portrait = c->lpOrientation != nullptr && c->lpOrientation->current == 1;
    switch (control) {
    case kSetupLayout: {
        // The layouts that turn the page (8 and 5) take the other mask.
        const bool turns = value == 8 || value == 5;
        *mask = Bitmap(block, portrait != turns ? 10010 : 10011);
        for (const LAYOUT_IMAGE& row : kLayoutImages)
            if (row.value == value) return Bitmap(block, portrait ? row.portrait : row.landscape);
        return nullptr;
    }
    case kSetupOrder: {
        if (value == 1 || value == 2) {
            *mask = Bitmap(block, portrait ? 10033 : 10032);
            return Bitmap(block, UINT(portrait ? 10020 : 10022) + UINT(value - 1));
        }
        if (value < 3 || value > 6) return nullptr;
        const SHORT layout = c->lpLayout != nullptr ? c->lpLayout->current : 0;
        // Layout 5 swaps the two sets. On a portrait sheet order 4 uses image 10025 with mask
        // 10032, but with layout 5 it uses 10029 with 10033.
        const bool upright = portrait ? layout != 5 : layout == 5;
        *mask = Bitmap(block, upright ? 10032 : 10033);
        return Bitmap(block, UINT(upright ? 10024 : 10028) + UINT(value - 3));
    }
    case kSetupOutputMethod:
        // Five images are followed by their five masks, so value 3 takes image 10242 and mask
        // 10247.
        if (value < 1 || value > 5) return nullptr;
        *mask = Bitmap(block, 10245 + UINT(value - 1));
        return Bitmap(block, 10240 + UINT(value - 1));
    default:
        return nullptr;
    }
}

void DrawLayoutComboItem(HWND page, const DRAWITEMSTRUCT* item) {
    SETUP_PAGE_BLOCK* block = GetSetupPageBlock(page);
    if (block == nullptr || block->context == nullptr || item == nullptr) return;
    // The background fills the whole item, so it has to come before the picture and the text.
    DrawComboItemBackground(item);
    DrawComboItemImage(block, item);
    DrawComboItemText(block, item);
}
