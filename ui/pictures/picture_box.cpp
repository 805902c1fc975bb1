// Picture boxes: up to three bitmaps of the resource library tied to the
// position of a placeholder control, drawn straight onto the owner window;
// and bitmaps drawn with labels written into them.
#include "ui/pictures/pictures.h"

#include "settings/res_library.h"

namespace {

HBITMAP LoadById(HMODULE module, UINT id) {
    return id ? LoadResBitmap(module, MAKEINTRESOURCEW(WORD(id))) : nullptr;
}

// Blits a bitmap through the memory DC.
void Blit(HDC dc, HDC memory, HBITMAP bitmap, int x, int y, int width, int height, int sx, int sy,
          DWORD rop) {
    if (!bitmap) return;
    // A bitmap can be selected into one DC at a time and can't be deleted while selected, so the
    // memory DC gets its former bitmap back after the copy.
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, x, y, width, height, memory, sx, sy, rop);
    if (old) SelectObject(memory, old);
}

// A memory DC compatible with a destination, with the labels' font (made
// from the LOGFONTW when one is given) selected for the life of the object.
class LabelDc {
  public:
    LabelDc(HDC dc, const LOGFONTW* font) : memory_(CreateCompatibleDC(dc)) {
        if (!memory_) return;
        // Without a font, or when it can't be made, both font members stay null and the labels
        // come out in the DC's default font.
        made_ = font ? CreateFontIndirectW(font) : nullptr;
        oldFont_ = made_ ? SelectObject(memory_, made_) : nullptr;
    }
    ~LabelDc() {
        if (!memory_) return;
        // GDI can't delete a font that is still selected, so the made font leaves the DC first.
        if (oldFont_) SelectObject(memory_, oldFont_);
        DeleteDC(memory_);
        if (made_) DeleteObject(made_);
    }
    LabelDc(const LabelDc&) = delete;
    LabelDc& operator=(const LabelDc&) = delete;
    HDC dc() const { return memory_; }

  private:
    HDC memory_;
    HFONT made_ = nullptr;
    HGDIOBJ oldFont_ = nullptr;
};

// The labels written into the bitmap (where they stay) through the memory
// DC, then the bitmap ANDed onto the destination at (x, y); nothing without
// a bitmap.
void AndWithLabels(HDC dc, HDC memory, HBITMAP bitmap, int x, int y, const BITMAP_LABEL* labels, int count) {
    // SelectObject also returns null for a bitmap already held by another DC, so one test covers a
    // null bitmap and a failed selection.
    HGDIOBJ old = bitmap ? SelectObject(memory, bitmap) : nullptr;
    if (!old) return;
    for (int i = 0; labels && i < count; ++i)
        WriteResLabel(0, memory, labels[i].x, labels[i].y, UINT(labels[i].stringId), labels[i].length,
                      TA_LEFT | TA_TOP, TRANSPARENT);
    const SIZE size = BitmapSize(bitmap);
    // Under SRCAND the white parts of the bitmap leave the destination as it is, and the black
    // label text comes out black.
    BitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, SRCAND);
    SelectObject(memory, old);
}

// The drawn part of a box after the clip: position, size and source corner;
// false when nothing of it lies inside.
struct Placement {
    int x, y, width, height, sx, sy;
};

// Cuts one axis to low..high and moves the source corner by what is lost at the low end. With low
// 20 and high 100, pos 10 and size 50 become pos 20, size 40 and source 10; with high 40 the size
// is 20, the whole range. A box ending exactly at low passes with size 0 and so copies nothing.
bool ClipAxis(int& pos, int& size, int& source, int low, int high) {
    if (pos <= low) {
        if (pos + size < low) return false;
        source = low - pos;
        const int oldEnd = pos + size;
        pos = low;
        size = oldEnd < high ? size - source : high - low;
    } else {
        if (pos >= high) return false;
        // Just the far end is cut, so source keeps its 0: pos 80 and size 50 against high 100 give
        // size 20.
        if (pos + size >= high) size = high - pos;
    }
    return true;
}

bool Place(const PICTURE_BOX* box, const RECT* clip, Placement* p) {
    // The size comes from the image and not from the box's right and bottom, so mask and overlay
    // are drawn only as far as the image reaches.
    const SIZE size = BitmapSize(box->image);
    *p = Placement{
        WORD(box->left + box->drawOffsetX), WORD(box->top + box->drawOffsetY), size.cx, size.cy, 0, 0};
    if (!clip) return true;
    // The clip edges go through the same WORD cast as the position, so both compare as values of 0
    // to 65535. After a miss on x the y axis stays uncut; callers drop the placement on false.
    return ClipAxis(p->x, p->width, p->sx, WORD(clip->left), WORD(clip->right)) &&
           ClipAxis(p->y, p->height, p->sy, WORD(clip->top), WORD(clip->bottom));
}

// Steps 4 and 5 of a draw: mask and image (the label written in between),
// then the overlay in its colour.
void DrawParts(const PICTURE_BOX* box, HDC dc, HDC memory, const Placement& p, UINT textId, int textLength,
               int textX, int textY, bool withText) {
    // The mask clears the screen where it is black and the XOR then fills in the image. In the
    // other order the mask would wipe the image out there.
    if (box->mask) {
        Blit(dc, memory, box->mask, p.x, p.y, p.width, p.height, p.sx, p.sy, SRCAND);
        if (withText) {
            HGDIOBJ old = SelectObject(memory, box->image);
            if (box->image)
                WriteResLabel(0, memory, textX, textY, textId, textLength, TA_LEFT | TA_TOP, TRANSPARENT);
            if (old) SelectObject(memory, old);
        }
        Blit(dc, memory, box->image, p.x, p.y, p.width, p.height, p.sx, p.sy, SRCINVERT);
    } else {
        if (withText && box->image) {
            HGDIOBJ old = SelectObject(memory, box->image);
            WriteResLabel(0, memory, textX, textY, textId, textLength, TA_LEFT | TA_TOP, TRANSPARENT);
            if (old) SelectObject(memory, old);
        }
        Blit(dc, memory, box->image, p.x, p.y, p.width, p.height, p.sx, p.sy, SRCCOPY);
    }
    if (box->overlay) {
        HBRUSH brush = CreateSolidBrush(box->overlayColor);
        // The raster operation takes its pattern from the destination DC, so the brush is selected
        // there and not into the memory DC.
        HGDIOBJ old = SelectObject(dc, brush);
        // The brush colour where the overlay is white, the screen where it
        // is black.
        Blit(dc, memory, box->overlay, p.x, p.y, p.width, p.height, p.sx, p.sy, 0xE20746);
        if (old) SelectObject(dc, old);
        DeleteObject(brush);
    }
}

} // namespace

SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm)) return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

// Takes the anchor's screen rectangle once, adds the offsets and turns both corners into client
// coordinates of the owner.
HGLOBAL CreatePictureBox(HMODULE module, HWND owner, HWND anchor, UINT imageId, UINT maskId, UINT overlayId,
                         COLORREF overlayColor, UINT xOffset, UINT yOffset) {
    // The cut to 16 bits comes before the test for 0, so an id of 0x10000 counts as no image.
    imageId = WORD(imageId), maskId = WORD(maskId), overlayId = WORD(overlayId);
    if (imageId == 0) return nullptr;
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, sizeof(PICTURE_BOX));
    if (!handle) return nullptr;
    auto* box = static_cast<PICTURE_BOX*>(GlobalLock(handle));
    if (!box) {
        GlobalFree(handle);
        return nullptr;
    }
    box->owner = owner;
    box->anchor = anchor;
    RECT r{};
    GetWindowRect(anchor, &r);
    r.left += LONG(WORD(xOffset));
    r.right += LONG(WORD(xOffset));
    r.top += LONG(WORD(yOffset));
    r.bottom += LONG(WORD(yOffset));
    POINT topLeft{r.left, r.top}, bottomRight{r.right, r.bottom};
    ScreenToClient(owner, &topLeft);
    ScreenToClient(owner, &bottomRight);
    box->left = topLeft.x;
    box->top = topLeft.y;
    box->right = bottomRight.x;
    box->bottom = bottomRight.y;
    box->drawOffsetX = 0;
    box->drawOffsetY = 0;
    box->module = module;
    // The box owns these bitmaps until FreePictureBox. A failed load leaves a null member and the
    // handle is still returned, so a handle is no proof of an image.
    box->image = LoadById(module, imageId);
    box->mask = LoadById(module, maskId);
    box->overlay = LoadById(module, overlayId);
    box->overlayColor = overlayColor;
    GlobalUnlock(handle);
    return handle;
}

void DrawPictureBox(HGLOBAL handle, const RECT* clip) {
    auto* box = static_cast<PICTURE_BOX*>(GlobalLock(handle));
    if (!box) return;
    HDC dc = GetDC(box->owner);
    HDC memory = dc ? CreateCompatibleDC(dc) : nullptr;
    Placement p{};
    if (memory && Place(box, clip, &p)) DrawParts(box, dc, memory, p, 0, 0, 0, 0, false);
    if (memory) DeleteDC(memory);
    if (dc) ReleaseDC(box->owner, dc);
    GlobalUnlock(handle);
}

void DrawPictureBoxWithText(PICTURE_BOX* box, HDC dc, const RECT* clip, UINT textId, int textLength,
                            int textX, int textY, const LOGFONTW* font) {
    if (!box) return;
    LabelDc memory(dc, font);
    if (!memory.dc()) return;
    Placement p{};
    if (Place(box, clip, &p)) DrawParts(box, dc, memory.dc(), p, textId, textLength, textX, textY, true);
}

void BlitPictureBox(HGLOBAL handle, int xShift, int yShift, DWORD rop) {
    auto* box = static_cast<PICTURE_BOX*>(GlobalLock(handle));
    if (!box) return;
    HDC dc = GetDC(box->owner);
    HDC memory = dc ? CreateCompatibleDC(dc) : nullptr;
    if (memory) {
        const SIZE size = BitmapSize(box->image);
        // The shift is added before the cut to 16 bits: left 100 with a shift of -20 draws at 80.
        // Mask, overlay and clip play no part.
        Blit(dc, memory, box->image, WORD(box->left + box->drawOffsetX + xShift),
             WORD(box->top + box->drawOffsetY + yShift), size.cx, size.cy, 0, 0, rop);
        DeleteDC(memory);
    }
    if (dc) ReleaseDC(box->owner, dc);
    GlobalUnlock(handle);
}

// Here y comes before x, unlike in DrawBitmapWithTextAndMask.
void DrawBitmapWithTexts(HBITMAP bitmap, HDC dc, int count, const BITMAP_LABEL* labels, const LOGFONTW* font,
                         int y, int x, int, int) {
    LabelDc memory(dc, font);
    if (memory.dc()) AndWithLabels(dc, memory.dc(), bitmap, x, y, labels, count);
}

void DrawBitmapWithTextAndMask(HBITMAP mask, HBITMAP image, HDC dc, UINT textId, int textLength, int x, int y,
                               int textX, int textY, const LOGFONTW* font) {
    LabelDc memory(dc, font);
    if (!memory.dc()) return;
    const BITMAP_LABEL label = {LONG(textId), textLength, textX, textY};
    // The label's black pixels in the mask clear the destination, so the XOR below shows the
    // image's own colours in the shape of the letters.
    AndWithLabels(dc, memory.dc(), mask, x, y, &label, 1);
    Blit(dc, memory.dc(), image, x, y, BitmapSize(image).cx, BitmapSize(image).cy, 0, 0, SRCINVERT);
}

void FreePictureBox(HGLOBAL handle) {
    auto* box = static_cast<PICTURE_BOX*>(handle ? GlobalLock(handle) : nullptr);
    if (!box) return;
    // The bitmaps go first, while the block holding their handles is still locked. The library in
    // module is not freed here.
    if (box->image) DeleteObject(box->image);
    if (box->mask) DeleteObject(box->mask);
    if (box->overlay) DeleteObject(box->overlay);
    GlobalUnlock(handle);
    GlobalFree(handle);
}

void FreePictureBoxes(HGLOBAL* boxes, int count) {
    for (int i = 0; i < count; ++i) {
        FreePictureBox(boxes[i]);
        boxes[i] = nullptr;
    }
}

void WriteResLabel(int, HDC dc, int x, int y, UINT stringId, int length, UINT align, int bkMode) {
    const COLORREF oldBack = SetBkColor(dc, 0xFFFFFF);
    const COLORREF oldText = SetTextColor(dc, 0);
    const int oldMode = SetBkMode(dc, bkMode);
    const UINT oldAlign = SetTextAlign(dc, align);
    LPCWSTR text = GetResString(stringId);
    // Never more characters than the text has.
    const int available = lstrlenW(text);
    // A negative length writes nothing and a too long one is cut: 10 asked of a 6-character text
    // gives 6.
    const int count = length < 0 ? 0 : length > available ? available : length;
    ExtTextOutW(dc, x, y, ETO_CLIPPED, nullptr, text, UINT(count), nullptr);
    SetTextAlign(dc, oldAlign);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
}
