// The preview pictures of the document pages and the settings dialogs: the
// status strip, the device picture with the trays in use, the output-page
// picture with its texts, the empty frame, and the invalidation of what the
// last paints drew. Every picture is composed from bitmaps of the resource
// library, chosen by the tables below from the current settings.
#include "ui/pictures/pictures.h"

#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/constraints/paper_table.h"

#include <cstring>
#include <iterator>

namespace {

constexpr int kPictureControl = 166;
constexpr int kStatusControl = 167;
// As output paper this value suppresses the zoom mark, the zoom text and the lookup of the paper's
// name and size.
constexpr SHORT kSameAsDocumentPaper = 257;
constexpr UINT kCaptionText = 26000;

// The resource library, held while a picture is drawn.
struct ResUse {
    // Each object pairs one LoadResLibrary with one FreeResLibrary in the destructor. A copy would
    // free once too often, hence the deleted copy operations.
    HMODULE module = LoadResLibrary();
    ResUse() = default;
    ResUse(const ResUse&) = delete;
    ResUse& operator=(const ResUse&) = delete;
    ~ResUse() { FreeResLibrary(); }
};

// The caller owns the bitmap and has to delete it. The library is held until the return value has
// been worked out. Id 0 gives null, which lets callers pass 0 for no picture.
HBITMAP LoadById(UINT id) {
    ResUse res;
    return id ? LoadResBitmap(res.module, MAKEINTRESOURCEW(WORD(id))) : nullptr;
}

// Loads the bitmap just to measure it and deletes it again. An id that can't be loaded measures 0
// by 0.
SIZE SizeOfId(UINT id) {
    HBITMAP b = LoadById(id);
    const SIZE s = BitmapSize(b);
    if (b) DeleteObject(b);
    return s;
}

// Draws a loaded bitmap at its full size from (0, 0) through a memory DC.
void BlitLoaded(HDC dc, HDC memory, HBITMAP bitmap, int x, int y, DWORD rop) {
    if (!bitmap || !memory) return;
    const SIZE s = BitmapSize(bitmap);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, x, y, s.cx, s.cy, memory, 0, 0, rop);
    if (old) SelectObject(memory, old);
}

// Copies only the VALUE_LIST at the start of PreviewViewList and returns its current value.
// InvalidateAllPreviews takes 1 for the output page and any other value for the device picture.
SHORT PreviewView(const UI_CONTEXT* context) {
    VALUE_LIST head{};
    std::memcpy(&head, context->PreviewViewList, sizeof head);
    return head.current;
}

RECT Inset(const RECT& r, int by) {
    return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// ---------------------------------------------------------------------------
// Status strip

// Cover icons 0 to 12: images and masks.
constexpr UINT kCoverImages[13] = {15579, 15570, 15571, 15572, 15573, 15574, 15575,
                                   15576, 15577, 15578, 15612, 15613, 15614};
// Entry i belongs to image i of the table above, so the two must stay in step. The offset differs,
// 10 for icons 0 to 9 and 3 for 10 to 12 (icon 4 is 15573 with 15583, icon 10 is 15612 with
// 15615), which is why the ids are listed and not computed.
constexpr UINT kCoverMasks[13] = {15589, 15580, 15581, 15582, 15583, 15584, 15585,
                                  15586, 15587, 15588, 15615, 15616, 15617};
// Overlay icons for the overlay values 1 to 4.
constexpr UINT kOverlayImages[4] = {15510, 15511, 15512, 15839};
// Indexed with the overlay value less 1, as are the images. Value 4 lies outside the run: its mask
// is 15840, one above its image.
constexpr UINT kOverlayMasks[4] = {15513, 15514, 15515, 15840};

// Whether an inserted-sheet record of record type 2 to 5 exists.
bool HasInsertedSheetOfType2To5(const UI_CONTEXT* context) {
    if (!context->lpInterSheetEntries) return false;
    // Goes through the full capacity, since no count of used records is consulted; the block has
    // to hold that many records.
    for (int i = 0; i < kInterSheetEntryCapacity; ++i) {
        SHORT type;
        // Copied bytewise, so the record needs no particular alignment.
        std::memcpy(&type,
                    context->lpInterSheetEntries + i * sizeof(INTERSHEET_ENTRY) +
                        offsetof(INTERSHEET_ENTRY, type),
                    sizeof type);
        if (type >= 2 && type <= 5) return true;
    }
    return false;
}

// The cover icons drawn over each other, in order.
int CoverIcons(const UI_CONTEXT* c, int* icons) {
    int n = 0;
    if (c->BackCoverSheet_Check.current == 1) icons[n++] = 9;
    if (c->Back_Check.current == 1) {
        const SHORT back = CurrentOrZero(c->lpBackCover);
        if (back == 2) icons[n++] = 7;
        if (back == 3) icons[n++] = 8;
    }
    // The page list counts only while its switch is on, so a list left over from earlier has no
    // effect on the icon.
    const bool listPages = GetPageSlotCount(&c->pagenumStr, 3) > 0 && c->InsertCoverSheet_Check.current == 1;
    if (c->InterSheet_Check.current == 1) {
        const bool typed = HasInsertedSheetOfType2To5(c);
        // With inserted sheets on, the page list and the record types choose one of four icons: 11
        // for both, 10 for the list alone, 6 for typed records alone, 5 for neither.
        icons[n++] = listPages ? (typed ? 11 : 10) : (typed ? 6 : 5);
    } else {
        icons[n++] = listPages ? 12 : 4;
    }
    if (c->Front_Check.current == 1) {
        const SHORT front = CurrentOrZero(c->lpFrontCover);
        if (front == 2) icons[n++] = 2;
        if (front == 3) icons[n++] = 3;
    }
    if (c->FrontCoverSheet_Check.current == 1) icons[n++] = 1;
    // Icon 0 needs each of the six switches to be exactly 0, while the tests above ask for exactly
    // 1. A switch with any other value therefore draws neither its own icon nor this one.
    if (c->BackCoverSheet_Check.current == 0 && c->Back_Check.current == 0 &&
        c->InterSheet_Check.current == 0 && c->InsertCoverSheet_Check.current == 0 &&
        c->Front_Check.current == 0 && c->FrontCoverSheet_Check.current == 0)
        icons[n++] = 0;
    return n;
}

// The output and job-handling icons drawn over each other, in order.
int OutputIcons(const UI_CONTEXT* c, int* icons) {
    int n = 0;
    // Overlay setting 2 replaces the whole group: icon 8 stands alone and the output, POD and
    // password settings are not looked at.
    if (CurrentOrZero(c->lpOverlay) == 2) {
        icons[n++] = 8;
        return n;
    }
    if (CurrentOrZero(c->lpOutput) == 1)
        icons[n++] = c->CoverSheet.current == 1 ? 0 : 1;
    else
        icons[n++] = 7;
    if (c->POD_Check.current == 1) {
        if (c->JobComb_Check.current == 1) icons[n++] = 6;
        if (c->WaitMode_Check.current == 1) icons[n++] = 5;
    }
    if (c->Password_Check.current == 1) icons[n++] = 4;
    return n;
}

// An icon present takes the first free slot; one gone leaves its slot and
// the later ones move down.
void UpdateSlot(BYTE* slots, BYTE icon, bool present) {
    // The slots keep the order in which the icons appeared, not the order of their numbers. From
    // {1, 2, 3, 0} the loss of icon 1 gives {2, 3, 0, 0}, and icon 1 coming back gives {2, 3, 1,
    // 0}.
    int at = -1;
    for (int i = 0; i < 4; ++i)
        if (slots[i] == icon) at = i;
    if (present && at < 0) {
        for (int i = 0; i < 4; ++i) {
            if (slots[i] == 0) {
                slots[i] = icon;
                break;
            }
        }
    } else if (!present && at >= 0) {
        for (int i = at; i < 3; ++i)
            slots[i] = slots[i + 1];
        // Without this the last icon would stand twice after a full row moves down: {1, 2, 3, 4}
        // less icon 1 would end as {2, 3, 4, 4}.
        slots[3] = 0;
    }
}

// The left edge of a quarter of the strip, with a margin that shrinks from 3 to 0 towards the
// right. A width of 200 gives 3, 52, 101 and 150, the same columns DrawStatusIcons uses for the
// upper row.
int SlotX(int slot, LONG width) {
    const int q = int(width / 4);
    switch (slot) {
    case 0:
        return 3;
    case 1:
        return q + 2;
    case 2:
        return q * 2 + 1;
    default:
        return q * 3;
    }
}

// ---------------------------------------------------------------------------
// Device picture

constexpr const WCHAR* kModelLabels[3] = {u"Corvel", u"4416/18", u"4422/26"};

// Both DrawDevicePicture and DrawDeviceOptions derive this from the item rectangle, so the trays
// of the second land exactly on the device drawn by the first.
struct DeviceGeometry {
    RECT area;
    POINT centre;
};

DeviceGeometry DeviceGeometryOf(const RECT& item) {
    DeviceGeometry g;
    g.area = Inset(item, 2);
    const RECT& d = g.area;
    // The centre lies 13 left of the middle and, when the item's bottom edge is beyond 120, 14
    // below it. An item of (0, 0, 200, 160) has the area (2, 2, 198, 158) and the centre (87, 94).
    g.centre = POINT{d.left + (d.right - d.left) / 2 - 13,
                     d.top + (d.bottom - d.top) / 2 + (item.bottom > 120 ? 14 : 0)};
    return g;
}

// Ids not given in a row are 0, and the drawing loop skips them.
struct UnitBitmaps {
    SHORT unit;
    UINT ids[3];
};

// The body's paper-source and output units.
constexpr UnitBitmaps kSourceUnitBitmaps[] = {{1, {19010}}, {2, {19003}}, {3, {19008}}};
// Units 2 to 4 share 19001 and 19002 and differ in the third bitmap; units 1 and 129 have a single
// one.
constexpr UnitBitmaps kOutputUnitBitmaps[] = {{1, {19004}},
                                              {2, {19001, 19002, 19005}},
                                              {3, {19001, 19002, 19006}},
                                              {4, {19001, 19002, 19007}},
                                              {129, {19011}}};

// The trays in use: the installed unit (any of up to three values), the
// setting in use (0: any value) and the bitmap.
struct TrayRow {
    // A row for one unit repeats its value instead of padding with 0, because 0 would match an
    // option that reads as 0.
    SHORT units[3];
    SHORT inUse;
    UINT bitmap;
};
// Settings 1, 2 and 4 look alike on units 1 to 3, while 258 depends on the unit: 19023 on unit 2,
// 19025 on unit 3.
constexpr TrayRow kSourceTrays[] = {
    {{1, 2, 3}, 1, 19021},   {{1, 2, 3}, 2, 19022},   {{1, 2, 3}, 4, 19020},
    {{2, 2, 2}, 258, 19023}, {{2, 2, 2}, 259, 19024}, {{3, 3, 3}, 258, 19025},
};
// Unit 1 shows 19026 whatever tray is set. For the others, unit and tray must both match: unit 3
// with tray 3 gives 19031.
constexpr TrayRow kOutputTrays[] = {
    {{1, 1, 1}, 0, 19026}, {{2, 2, 2}, 2, 19027}, {{2, 2, 2}, 3, 19030},       {{3, 3, 3}, 2, 19028},
    {{3, 3, 3}, 3, 19031}, {{3, 3, 3}, 4, 19033}, {{4, 4, 4}, 2, 19029},       {{4, 4, 4}, 3, 19032},
    {{4, 4, 4}, 4, 19034}, {{4, 4, 4}, 5, 19035}, {{129, 129, 129}, 2, 19036}, {{129, 129, 129}, 3, 19037},
};

// ---------------------------------------------------------------------------
// Output page

// Paper and page bitmaps of a booklet by source (1, 2) and value (0 to 2).
constexpr UINT kBookletPaper[2][3] = {{15003, 15002, 15004}, {15006, 15005, 15007}};
// The first index is 0 for source 1 and 1 for source 2. DrawOutputPreview checks that the value is
// at most 2 before it reads either table.
constexpr UINT kBookletPage[2][3] = {{15072, 15073, 15074}, {15075, 15076, 15077}};

struct Mark {
    UINT mask, image;
    int x, y;
};

// Reduce-margin marks by [k = 8][rotated][binding position - 1]: up to two.
struct MarkPair {
    Mark marks[2];
    // Entries of marks from count on are zero and must not be drawn.
    int count;
};
// The positions are final for their binding edge, so Content draws these marks without passing
// them through Shifted.
constexpr MarkPair kReduceMarks[2][2][4] = {
    {{{{{15250, 15252, 7, 1}}, 1},
      {{{15250, 15252, 1, 1}}, 1},
      {{{15251, 15253, 1, 7}}, 1},
      {{{15251, 15253, 1, 1}}, 1}},
     {{{{15254, 15256, 7, 1}}, 1},
      {{{15254, 15256, 1, 1}}, 1},
      {{{15255, 15257, 1, 7}}, 1},
      {{{15255, 15257, 1, 1}}, 1}}},
    {{{{{15258, 15263, 7, 1}, {15258, 15263, 7, 48}}, 2},
      {{{15258, 15263, 1, 1}, {15258, 15263, 1, 48}}, 2},
      {{{15259, 15264, 1, 7}, {15260, 15265, 1, 48}}, 2},
      {{{15261, 15266, 1, 1}, {15262, 15267, 1, 48}}, 2}},
     {{{{15268, 15273, 7, 1}, {15269, 15274, 48, 1}}, 2},
      {{{15270, 15275, 1, 1}, {15271, 15276, 48, 1}}, 2},
      {{{15272, 15277, 1, 7}, {15272, 15277, 48, 7}}, 2},
      {{{15272, 15277, 1, 1}, {15272, 15277, 48, 1}}, 2}}},
};

// Page-order mark positions by [k of 8 or more][rotated][order - 1]; the
// second mark of the one-per-sheet pages in second.
struct OrderPlace {
    POINT first, second;
};
// The second points of the first half are fillers that PageOrder doesn't read; in the other half
// they lie 45 further along the direction in which the two pages follow each other.
constexpr OrderPlace kOrderPlaces[2][2][6] = {
    {{{{26, 22}, {0, 0}},
      {{26, 22}, {0, 0}},
      {{13, 16}, {0, 0}},
      {{13, 16}, {0, 0}},
      {{13, 15}, {0, 0}},
      {{10, 15}, {0, 0}}},
     {{{22, 26}, {0, 0}},
      {{22, 26}, {0, 0}},
      {{15, 12}, {0, 0}},
      {{15, 12}, {0, 0}},
      {{16, 13}, {0, 0}},
      {{13, 13}, {0, 0}}}},
    {{{{18, 19}, {18, 64}},
      {{18, 19}, {18, 64}},
      {{10, 10}, {10, 55}},
      {{10, 10}, {10, 55}},
      {{10, 10}, {10, 55}},
      {{8, 10}, {8, 55}}},
     {{{19, 18}, {64, 18}},
      {{19, 18}, {64, 18}},
      {{10, 10}, {55, 10}},
      {{10, 10}, {55, 10}},
      {{9, 10}, {54, 10}},
      {{9, 10}, {54, 10}}}},
};

// The layer drawing of one output-page paint.
struct PageDrawing {
    HDC page; // memory DC holding the page bitmap
    // A reference, so the state has to outlive this object; DrawOutputPreview keeps both in the
    // same call.
    const PAGE_PREVIEW_STATE& s;
    LONG pageWidth, pageHeight;

    // Moves a point away from the binding edge.
    POINT Shifted(int x, int y, int by) const {
        // With position 1 and by 4 the point (8, 9) becomes (12, 9), with position 4 it becomes
        // (8, 5). Without a binding margin, or with position 0, it stays where it is.
        if (s.bindingMargin) {
            switch (s.bindingPosition) {
            case 1:
                x += by;
                break;
            case 2:
                x -= by;
                break;
            case 3:
                y += by;
                break;
            case 4:
                y -= by;
                break;
            }
        }
        return POINT{x, y};
    }

    // Draws the page's inside in one of three ways: a reduced page with binding marks, nothing for
    // an ordinary booklet, or the n-up content. The kinds from 8 up draw their bitmap twice, once
    // for each page.
    void Content() const {
        const int k = s.nupKind, r = s.rotated;
        // Margin mode 2 is shown only for pages without n-up. With n-up the mode is ignored here
        // and the normal content is drawn, still shifted by the binding margin.
        if (s.marginMode == 2 && (k == 0 || k == 8)) {
            if (k == 0) {
                const POINT p = Shifted(r ? 15 : 11, r ? 10 : 14, 3);
                BlitBitmapById(page, p.x, p.y, 15110 + r, SRCCOPY);
            } else {
                const UINT id = r ? 15112 : 15113;
                const POINT a = Shifted(r ? 9 : 10, r ? 11 : 10, 3), b = Shifted(r ? 56 : 10, r ? 11 : 57, 3);
                BlitBitmapById(page, a.x, a.y, id, SRCCOPY);
                BlitBitmapById(page, b.x, b.y, id, SRCCOPY);
            }
            // Position 0 has no marks, and the test also keeps the table index from becoming -1.
            if (s.bindingPosition >= 1 && s.bindingPosition <= 4) {
                const MarkPair& m = kReduceMarks[k == 8][r][s.bindingPosition - 1];
                for (int i = 0; i < m.count; ++i)
                    BlitMaskedBitmapById(page, m.marks[i].x, m.marks[i].y, m.marks[i].mask, m.marks[i].image);
            }
            return;
        }
        // A booklet of source 1 goes on and gets the content of its n-up kind.
        if (s.booklet == 1 && s.bookletSource == 2) return;
        if (k <= 5) {
            const POINT p = Shifted(r ? 9 : 8, r ? 8 : 9, 4);
            // The ids run in pairs, upright then rotated: kind 3 rotated is 15080 + 6 + 1 = 15087.
            // SRCAND keeps the page drawing visible below the content.
            BlitBitmapById(page, p.x, p.y, 15080 + 2 * k + r, SRCAND);
        } else if (k >= 8 && k <= 13) {
            const UINT id = 15092 + 2 * (k - 8) + r;
            // The second page lies 45 further on, to the right when rotated and below when
            // upright.
            const POINT a = Shifted(8, 8, 4), b = Shifted(r ? 53 : 8, r ? 8 : 53, 4);
            BlitBitmapById(page, a.x, a.y, id, SRCAND);
            BlitBitmapById(page, b.x, b.y, id, SRCAND);
        }
    }

    // Must not be called with border 0, for which the id formula would leave its range; Layers
    // sees to that. Kinds 0 and 8, a single page without n-up, get no border.
    void Border() const {
        const int k = s.nupKind, r = s.rotated, b = s.border;
        if (k >= 1 && k <= 5) {
            const POINT p = Shifted(0, 0, 4);
            // Each border has a block of 20 mask ids, five for each rotation: border 1, kind 3,
            // rotated gives 15200 + 0 + 5 + 2 = 15207. The image depends on the rotation alone.
            BlitMaskedBitmapById(page, p.x, p.y, 15200 + 20 * (b - 1) + 5 * r + (k - 1), 15240 + r);
        } else if (k >= 9 && k <= 13) {
            const UINT mask = 15210 + 20 * (b - 1) + 5 * r + (k - 9);
            const POINT a = Shifted(6, 6, 4), c = Shifted(r ? 51 : 6, r ? 6 : 51, 4);
            BlitMaskedBitmapById(page, a.x, a.y, mask, 15242 + r);
            BlitMaskedBitmapById(page, c.x, c.y, mask, 15242 + r);
        }
    }

    void BindingMark() const {
        const int p = s.bindingPosition, r = s.rotated;
        if (p < 1 || p > 4) return;
        // Positions 1 and 3 start at the page's origin; 2 and 4 are put at the far edge, which is
        // 88 along the long side and 60 along the short one. Position 2 on a rotated page draws
        // 15063 at (88, 0).
        POINT at{0, 0};
        if (p == 2) at = POINT{r ? 88 : 60, 0};
        if (p == 4) at = POINT{0, r ? 60 : 88};
        BlitBitmapById(page, at.x, at.y, 15060 + 2 * (p - 1) + r, SRCAND);
    }

    void PageOrder() const {
        const int order = s.pageOrder, r = s.rotated;
        if (order < 1 || order > 6) return;
        const bool perSheet = s.nupKind >= 8;
        UINT id;
        // Every mark takes two ids, the mask and then the image. Orders 1 and 2 fill 4 ids for
        // each rotation and orders 3 to 6 fill 8, hence the different steps for r. Order 4
        // rotated, not one per sheet, gives 15120 + 2 + 8 = 15130 with image 15131.
        if (order <= 2)
            id = (perSheet ? 15166 : 15136) + 2 * (order - 1) + 4 * r;
        else
            id = (perSheet ? 15150 : 15120) + 2 * (order - 3) + 8 * r;
        const OrderPlace& place = kOrderPlaces[perSheet][r][order - 1];
        const POINT a = Shifted(place.first.x, place.first.y, 4);
        BlitMaskedBitmapById(page, a.x, a.y, id, id + 1);
        if (perSheet) {
            const POINT b = Shifted(place.second.x, place.second.y, 4);
            BlitMaskedBitmapById(page, b.x, b.y, id, id + 1);
        }
    }

    void OnePerSheetMark() const {
        const int r = s.rotated;
        const POINT p = Shifted(r ? 37 : 26, r ? 26 : 37, 4);
        BlitMaskedBitmapById(page, p.x, p.y, 15870 + 2 * r, 15871 + 2 * r);
    }

    // The staple shadow of the staple kind (15040 based); marks use the same
    // ids less 10 (masks) and less 20 (images).
    UINT StapleShadow() const {
        switch (s.stapleKind) {
        case 1:
            return 15040;
        case 2:
            return 15041;
        case 3:
        case 4:
        case 5:
            // Kinds 3 to 5 have their own bitmaps for a rotated page: kind 5 is 15044 upright and
            // 15047 rotated. Kinds 1 and 2 use one bitmap for both.
            return (s.rotated ? 15045 : 15042) + (s.stapleKind - 3);
        default:
            return 0;
        }
    }

    POINT StapleAt(UINT id) const {
        // Kinds 2 and 4 sit at the right edge, so their x needs the bitmap's width: on a page 68
        // wide a bitmap 10 wide goes to x 58.
        if (s.stapleKind == 2 || s.stapleKind == 4) return POINT{pageWidth - SizeOfId(id).cx, 0};
        return POINT{0, 0};
    }

    void StapleShadows() const {
        const UINT id = StapleShadow();
        const POINT at = StapleAt(id);
        BlitBitmapById(page, at.x, at.y, id, SRCAND);
    }

    void StapleMarks() const {
        // Needs a staple kind of 1 to 5. For id 0 the subtraction below would wrap around to a
        // huge unsigned value. Taking the place from the shadow keeps staple and shadow together.
        const UINT id = StapleShadow();
        const POINT at = StapleAt(id);
        BlitMaskedBitmapById(page, at.x, at.y, id - 10, id - 20);
    }

    // Kinds 1 and 2 put the holes along the left and right edge, kind 3 along the top. The
    // coordinate across the edge is fixed, and only the one along it changes from hole to hole.
    void PunchHoles() const {
        const SIZE hole = SizeOfId(15050);
        const LONG pw = pageWidth, ph = pageHeight;
        const int kind = s.punchKind, r = s.rotated;
        auto hole_at = [&](LONG x, LONG y) { BlitMaskedBitmapById(page, x, y, 15051, 15050); };
        const bool side = kind == 1 || kind == 2;
        // On the right edge the hole's own width is taken off, which leaves one pixel of page
        // beside it.
        const LONG fixed = kind == 1 ? 1 : kind == 2 ? pw - hole.cx - 1 : 2;
        auto place = [&](LONG along) {
            if (side)
                hole_at(fixed, along);
            else
                hole_at(along, fixed);
        };
        if (s.punchHoles == 2) {
            // Booklets have their own places only for two holes; three and four holes go the
            // ordinary way below. Two of the listed pairs keep both holes, four show a single one
            // near a top corner, and any other pair shows none.
            if (s.booklet == 1) {
                const int v = s.bookletValue;
                if ((kind == 1 && v == 0) || (kind == 2 && v == 1)) {
                    place(ph / 2 - hole.cy - 6);
                    place(ph / 2 + 6);
                } else if ((kind == 1 && v == 2) || (kind == 3 && v == 1)) {
                    hole_at(3, ph / 24);
                } else if ((kind == 2 && v == 2) || (kind == 3 && v == 0)) {
                    hole_at(pw - 11, ph / 24);
                }
                return;
            }
            if (side) {
                // The holes stand evenly about the middle with 12 between them: a page 100 high
                // and a hole 6 high give 38 and 56.
                place(ph / 2 - hole.cy - 6);
                place(ph / 2 + 6);
            } else {
                place(pw / 2 - hole.cx - 6);
                place(pw / 2 + 6);
            }
            return;
        }
        const LONG q = side ? ph / 4 : pw / 4;
        if (s.punchHoles == 3) {
            // Side: q - 15, 2q - 3, 3q + 9 (rotated q - 11, 2q - 3, 3q + 5);
            // top: q - 10, 2q - 3, 3q + 5 (rotated q - 15, 2q - 2, 3q + 10).
            static constexpr int kThree[2][2][3] = {{{-15, -3, 9}, {-11, -3, 5}},
                                                    {{-10, -3, 5}, {-15, -2, 10}}};
            // The offsets correct the quarter points of the edge for the size of the hole. An
            // upright page 88 high has q = 22 and side holes at 7, 41 and 75.
            const int* d = kThree[side ? 0 : 1][r];
            for (int i = 0; i < 3; ++i)
                place((i + 1) * q + d[i]);
        } else {
            // The fourth hole starts from the full length, so the negative offset is what keeps it
            // on the page: 88 high, upright, gives 8, 30, 52 and 74.
            const int d = side ? (r ? -11 : -14) : (r ? -14 : -11);
            for (int i = 0; i < 4; ++i)
                place((i + 1) * q + d);
        }
    }

    void DuplexMark() const {
        const int e = s.duplexEdge, t = s.duplexTurn;
        UINT id = 0;
        POINT at{0, 0};
        // The edge matters for only one of the two turns. On an upright page turn 3 always gives
        // 15180, and on a rotated page turn 4 always gives 15188; the other turn chooses its
        // bitmap by the edge.
        if (!s.rotated) {
            if (t == 3)
                id = 15180, at = POINT{0, 74};
            else if (e == 1)
                id = 15182, at = POINT{45, 1};
            else
                id = 15184, at = POINT{0, 1};
        } else {
            if (t == 4)
                id = 15188, at = POINT{1, 45};
            else if (e == 1)
                id = 15186, at = POINT{74, 0};
            else
                id = 15190, at = POINT{0, 0};
        }
        BlitMaskedBitmapById(page, at.x, at.y, id, id + 1);
    }

    // The order decides what covers what. The content comes first because its reduced form is
    // copied over the page, and the punch holes fall between staple shadows and staples, so a hole
    // can cover a shadow but not a staple.
    void Layers() const {
        Content();
        if (s.border != 0) Border();
        if (s.bindingMargin == 1) BindingMark();
        if (s.pageOrder != 0) PageOrder();
        if (s.onePerSheet == 1) OnePerSheetMark();
        if (s.stapleKind != 0) StapleShadows();
        if (s.punchKind != 0) PunchHoles();
        if (s.stapleKind != 0) StapleMarks();
        if (s.duplexEdge != 0) DuplexMark();
    }
};

// Turns the layout setting into the kind that the bitmap ids are computed from; the settings don't
// follow the order of the bitmaps. Any other layout counts as no n-up.
BYTE NupKindOf(SHORT layout) {
    switch (layout) {
    case 8:
        return 1;
    case 10:
        return 2;
    case 5:
        return 3;
    case 6:
        return 4;
    case 7:
        return 5;
    default:
        return 0;
    }
}

BYTE StapleKindOf(SHORT staple) {
    switch (staple) {
    case 2:
        return 1;
    case 3:
        return 2;
    case 5:
        return 3;
    case 6:
        return 4;
    case 4:
        return 5;
    default:
        return 0;
    }
}

// Settings 2 and 3 change places, so that kinds 1 and 2 are the two side edges and 3 is the top.
// ApplyFinishing also compares raw settings, so the two numberings must not be mixed.
BYTE PunchKindOf(SHORT punch) {
    return punch == 1 ? 1 : punch == 3 ? 2 : punch == 2 ? 3 : 0;
}

// The finishing switches of one set (the ordinary one or the POD one).
struct FinishingChecks {
    // Each switch guards its setting: a value still stored under a switch that is off doesn't
    // reach the picture.
    bool staple, punch, bindMargin, duplex;
};

void ApplyFinishing(const UI_CONTEXT* c, const FinishingChecks& on, PAGE_PREVIEW_STATE* s) {
    const SHORT staple = CurrentOrZero(c->lpStaple), punch = CurrentOrZero(c->lpPunch);
    if (on.staple) s->stapleKind = StapleKindOf(staple);
    if (on.punch) {
        s->punchKind = PunchKindOf(punch);
        const SHORT holes = CurrentOrZero(c->lpPunchHoles);
        // Any hole count other than 3 or 4 is shown as 2.
        s->punchHoles = holes == 3 ? 3 : holes == 4 ? 4 : 2;
    }
    if (on.bindMargin) {
        const SHORT position = CurrentOrZero(c->lpBindMargin);
        s->bindingMargin = 1;
        s->marginMode = BYTE(CurrentOrZero(c->lpMarginMode));
        // An unknown position becomes 0. The margin then counts as on, but Shifted moves nothing
        // and BindingMark draws nothing.
        s->bindingPosition = position >= 1 && position <= 4 ? BYTE(position) : 0;
    }
    if (on.duplex) {
        s->duplex = 1;
        s->duplexTurn = CurrentOrZero(c->lpDuplex) == 3 ? 3 : 4;
        // These are raw settings: staples 3 and 6 and punch 3 become the kinds drawn at the right
        // edge. Either of them chooses the second edge for the duplex mark.
        const bool edge2 = (on.staple && (staple == 3 || staple == 6)) || (on.punch && punch == 3);
        s->duplexEdge = edge2 ? 2 : 1;
    }
}

// Writes text vertically centred in the rectangle (moved down by lower),
// clipped to clip.
void WriteCentred(HDC dc, const TEXTMETRICW& tm, int x, const RECT& line, const RECT& clip, LPCWSTR text,
                  int lower) {
    // A line from 10 to 26 with a text height of 12 and lower 1 puts the text at 10 + 2 + 1 = 13.
    const int y = line.top + (line.bottom - line.top - tm.tmHeight) / 2 + lower;
    ExtTextOutW(dc, x, y, ETO_CLIPPED, &clip, text, UINT(lstrlenW(text)), nullptr);
}

// A paper's name and size label, each cut to 31 characters.
void PaperTexts(SHORT code, WCHAR* name, WCHAR* label) {
    // Both buffers need room for 32 characters. They start out empty, so a lookup that finds
    // nothing leaves an empty text and nothing of an earlier paper.
    name[0] = label[0] = 0;
    if (code == kSameAsDocumentPaper) {
        lstrcpynW(name, GetResString(kEmptyResStringId), 32);
        lstrcpynW(label, GetResString(kEmptyResStringId), 32);
        return;
    }
    if (LPCWSTR n = GetPaperName(WORD(code))) lstrcpynW(name, n, 32);
    if (LPCWSTR l = GetPaperSizeLabel(WORD(code))) lstrcpynW(label, l, 32);
}

} // namespace

// ---------------------------------------------------------------------------
// Bitmap drawing primitives

void BlitBitmapById(HDC dc, int x, int y, UINT bitmapId, DWORD rop) {
    HBITMAP b = LoadById(bitmapId);
    if (!b) return;
    HDC memory = CreateCompatibleDC(dc);
    // The coordinates are cut to 16 bits with their sign. BlitLoaded checks for a null DC, so the
    // bitmap is deleted below even when the DC could not be made.
    BlitLoaded(dc, memory, b, SHORT(x), SHORT(y), rop);
    if (memory) DeleteDC(memory);
    DeleteObject(b);
}

void BlitMaskedBitmapById(HDC dc, int x, int y, UINT maskId, UINT imageId) {
    // The mask must come first: it blackens the shape, and the XOR with black then gives the
    // image's own colours.
    BlitBitmapById(dc, x, y, maskId, SRCAND);
    BlitBitmapById(dc, x, y, imageId, SRCINVERT);
}

void BlitCentredBitmapById(HDC dc, HDC memory, POINT centre, UINT bitmapId, int andFlag) {
    HBITMAP b = LoadById(bitmapId);
    if (!b) return;
    const SIZE s = BitmapSize(b);
    // The caller's memory DC serves a whole series of bitmaps. Centring each one by its own size
    // means bitmaps of different sizes share one centre: centre x 87 and width 101 start at 37.
    BlitLoaded(dc, memory, b, centre.x - s.cx / 2, centre.y - s.cy / 2, andFlag ? SRCAND : SRCCOPY);
    DeleteObject(b);
}

void DrawPreviewFrame(const DRAWITEMSTRUCT* item) {
    if (!item) return;
    HDC dc = item->hDC;
    const RECT r = item->rcItem;
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    // Each frame overpaints part of the one before. This one ends a pixel short, so the highlight
    // survives only on the right and bottom; the face colour then covers this frame's own right
    // and bottom lines. The black lines go over the face on the left and top, which makes the
    // picture look sunken.
    const RECT shadow{r.left, r.top, r.right - 1, r.bottom - 1};
    FrameRect(dc, &shadow, GetSysColorBrush(COLOR_BTNSHADOW));
    const RECT face{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    FrameRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const RECT left{r.left + 1, r.top + 1, r.left + 2, r.bottom - 2};
    FillRect(dc, &left, black);
    const RECT top{r.left + 1, r.top + 1, r.right - 2, r.top + 2};
    FillRect(dc, &top, black);
}

// ---------------------------------------------------------------------------
// Status strip

void BuildStatusIconState(UI_CONTEXT* c, STATUS_ICON_STATE* s) {
    std::memset(s, 0, sizeof *s);
    if (c->Watermark_Use.current == 1) s->watermark = CurrentOrZero(c->lpWatermarkOrder) == 1 ? 1 : 2;
    switch (CurrentOrZero(c->lpOverlay)) {
    case 2:
        s->overlay = 2;
        break;
    case 3:
        // The value 4 exists only in this state; it is setting 3 with the order switch on.
        s->overlay = c->OverlayOrder_Check.current == 1 ? 4 : 3;
        break;
    default:
        s->overlay = 1;
        break;
    }
    switch (CurrentOrZero(c->lpMediaType)) {
    case 2:
        s->mediaType = 0;
        break;
    case 3:
        s->mediaType = 1;
        break;
    case 4:
        s->mediaType = 2;
        break;
    default:
        // The value 3 takes the icon out of the slots, so no bitmap id is ever formed from it.
        s->mediaType = 3;
        break;
    }
    const bool pod = c->POD_Check.current == 1;
    s->imageShift = pod && c->ImageShift_Check.current == 1;
    // The chapter switch shows only together with POD duplex or POD booklet.
    s->chapter = pod && (c->POD_Duplex_Check.current == 1 || c->POD_Booklet_Check.current == 1) &&
                 c->Chapter_Check.current == 1;
    if ((c->Layout_Check2.current == 1 && c->Set_CenterFinish_Check.current == 1) ||
        (pod && c->CenterFinish_Check.current == 1)) {
        // Settings 5 and 6 share one picture, so setting 7 becomes 6.
        static constexpr BYTE kCentre[8] = {0, 1, 2, 3, 4, 5, 5, 6};
        const SHORT v = CurrentOrZero(c->lpCenterFinish);
        s->centreFinish = v >= 1 && v <= 7 ? kCentre[v] : 0;
    }
    BYTE* slots = c->Preview.statusSlots;
    // When several icons appear at the same paint, this order decides which gets the earlier slot.
    UpdateSlot(slots, kIconMediaType, s->mediaType != 3);
    UpdateSlot(slots, kIconImageShift, s->imageShift != 0);
    UpdateSlot(slots, kIconChapter, s->chapter != 0);
    UpdateSlot(slots, kIconCentreFinish, s->centreFinish != 0);
    std::memcpy(s->slots, slots, 4);
    // The strip is the one stored in the context, so DrawStatusIcons has to store the current
    // rectangle before it calls this.
    s->strip = c->Preview.statusStrip;
}

int StatusIconSlotX(int icon, const STATUS_ICON_STATE* s) {
    for (int i = 0; i < 4; ++i)
        if (s->slots[i] == icon) return SlotX(i, s->strip.right - s->strip.left);
    // For a strip at least 4 wide no slot begins at 0, so callers read 0 as not shown.
    return 0;
}

void DrawStatusIcons(HWND, const DRAWITEMSTRUCT* item, UI_CONTEXT* c, LPARAM) {
    if (!item) return;
    DrawPreviewFrame(item);
    if (!c) return;
    // Needed by the state built next, and kept for InvalidateStatusIcons.
    c->Preview.statusStrip = item->rcItem;
    STATUS_ICON_STATE s;
    BuildStatusIconState(c, &s);
    HDC dc = item->hDC;
    const int q = int((item->rcItem.right - item->rcItem.left) / 4);
    // Masks start 3 ids above the images, and the watermark value 0 to 2 picks the pair: value 2
    // is 15505 with 15502.
    BlitMaskedBitmapById(dc, q * 2 + 1, 2, 15503 + s.watermark, 15500 + s.watermark);
    BlitMaskedBitmapById(dc, q + 2, 2, kOverlayMasks[s.overlay - 1], kOverlayImages[s.overlay - 1]);
    // Large enough for both lists, of which CoverIcons writes at most five and OutputIcons at most
    // four.
    int icons[8];
    const int covers = CoverIcons(c, icons);
    for (int i = 0; i < covers; ++i)
        BlitMaskedBitmapById(dc, 3, 3, kCoverMasks[icons[i]], kCoverImages[icons[i]]);
    const int outputs = OutputIcons(c, icons);
    for (int i = 0; i < outputs; ++i)
        BlitMaskedBitmapById(dc, q * 3, 2, 15599 + icons[i], 15590 + icons[i]);
    // The lower row has no fixed columns: each icon asks for the x of its slot and is left out
    // without one. Media type 1 draws mask 15524 and image 15521.
    if (int x = StatusIconSlotX(kIconMediaType, &s))
        BlitMaskedBitmapById(dc, x, 44, 15523 + s.mediaType, 15520 + s.mediaType);
    if (int x = StatusIconSlotX(kIconImageShift, &s)) BlitMaskedBitmapById(dc, x, 44, 15531, 15530);
    if (int x = StatusIconSlotX(kIconChapter, &s)) BlitMaskedBitmapById(dc, x, 44, 15541, 15540);
    if (int x = StatusIconSlotX(kIconCentreFinish, &s))
        BlitMaskedBitmapById(dc, x, 44, 15556 + (s.centreFinish - 1), 15550 + (s.centreFinish - 1));
}

// ---------------------------------------------------------------------------
// Device picture

void DrawDevicePicture(HWND, const DRAWITEMSTRUCT* item, UI_CONTEXT* c) {
    if (!item) return;
    DrawPreviewFrame(item);
    const DeviceGeometry g = DeviceGeometryOf(item->rcItem);
    if (c) {
        // Kept so that InvalidateDevicePictureArea can repaint the inside without the frame.
        c->Preview.deviceArea = g.area;
        c->Preview.deviceCentre = g.centre;
    }
    HDC dc = item->hDC;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return;
    const RECT& d = g.area;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const POINT labelAt[3] = {
        {d.left + 4, d.bottom - 47}, {d.left + 7, d.bottom - 35}, {d.left + 7, d.bottom - 23}};
    for (int i = 0; i < 3; ++i)
        ExtTextOutW(dc, labelAt[i].x, labelAt[i].y, 0, nullptr, kModelLabels[i],
                    UINT(lstrlenW(kModelLabels[i])), nullptr);
    if (c) {
        // 0 writes no text, 1 the first name and any other value the second.
        if (const SHORT pdl = CurrentOrZero(c->lpPDLType)) {
            LPCWSTR text = pdl == 1 ? u"PCL 5e" : u"PCL XL";
            const int length = lstrlenW(text);
            // Right-aligned by counting 7 pixels a character and not by measuring: 6 characters
            // start 42 left of the edge.
            ExtTextOutW(dc, d.right - 7 * length, d.top + 2, ETO_CLIPPED, &d, text, UINT(length), nullptr);
        }
    }
    SetBkMode(dc, oldMode);
    // All device parts are ANDed about one centre, so white areas of a part leave the parts
    // already drawn visible. The body is drawn even without a context.
    BlitCentredBitmapById(dc, memory, g.centre, 19000, 1);
    BlitCentredBitmapById(dc, memory, g.centre, 19009, 1);
    if (c) {
        for (const UnitBitmaps& u : kSourceUnitBitmaps)
            if (u.unit == ReadInstalledOption(c->lpSourceUnit))
                for (UINT id : u.ids)
                    if (id) BlitCentredBitmapById(dc, memory, g.centre, id, 1);
        for (const UnitBitmaps& u : kOutputUnitBitmaps)
            if (u.unit == ReadInstalledOption(c->lpOutputUnit))
                for (UINT id : u.ids)
                    if (id) BlitCentredBitmapById(dc, memory, g.centre, id, 1);
    }
    DeleteDC(memory);
}

// Adds the trays in use to what is already on the DC; it draws neither frame nor device, so
// DrawDevicePicture has to come first.
void DrawDeviceOptions(HWND, const DRAWITEMSTRUCT* item, UI_CONTEXT* c) {
    if (!item || !c) return;
    const DeviceGeometry g = DeviceGeometryOf(item->rcItem);
    HDC memory = CreateCompatibleDC(item->hDC);
    if (!memory) return;
    auto draw = [&](const TrayRow* rows, size_t count, SHORT unit, SHORT inUse) {
        for (size_t i = 0; i < count; ++i) {
            const TrayRow& row = rows[i];
            // The rows are all tried, with no stop at the first match, so one unit may show
            // several bitmaps.
            const bool installed = row.units[0] == unit || row.units[1] == unit || row.units[2] == unit;
            if (installed && (row.inUse == 0 || row.inUse == inUse))
                BlitCentredBitmapById(item->hDC, memory, g.centre, row.bitmap, 1);
        }
    };
    draw(kSourceTrays, std::size(kSourceTrays), ReadInstalledOption(c->lpSourceUnit),
         CurrentOrZero(c->lpMediaSource));
    draw(kOutputTrays, std::size(kOutputTrays), ReadInstalledOption(c->lpOutputUnit),
         CurrentOrZero(c->lpOutputTray));
    DeleteDC(memory);
}

// ---------------------------------------------------------------------------
// Output page

void BuildPagePreviewState(const UI_CONTEXT* c, PAGE_PREVIEW_STATE* s) {
    std::memset(s, 0, sizeof *s);
    // The fields whose neutral value isn't 0; the rest rely on the memset.
    s->punchHoles = 2;
    s->marginMode = 1;
    s->duplexTurn = 4;
    s->bookletValue = 1;
    s->bookletSource = 1;
    // Counts quarter turns, and only the parity matters in the end. Landscape with a layout that
    // turns the page once more comes out upright.
    int turns = CurrentOrZero(c->lpOrientation) == 2 ? 1 : 0;
    const SHORT order = CurrentOrZero(c->lpOrder), border = CurrentOrZero(c->lpBorder);
    // Shared by the ordinary and the POD n-up. Page order and border are set only here, so without
    // n-up both stay 0.
    auto setNup = [&] {
        s->nupKind = NupKindOf(CurrentOrZero(c->lpLayout));
        if (s->nupKind == 1 || s->nupKind == 3) ++turns;
        s->pageOrder = order >= 1 && order <= 6 ? BYTE(order) : 0;
        s->border = border >= 0 && border <= 2 ? BYTE(border) : 0;
    };
    // The ordinary layout set wins: with it on, the POD switches are not looked at.
    if (c->Layout_Check2.current == 1) {
        if (c->Nup_Check.current == 1) {
            setNup();
        } else if (c->Booklet_Check.current == 1) {
            s->booklet = 1;
            s->bookletValue = BYTE(CurrentOrZero(c->lpBooklet));
            s->bookletSource = 2;
        }
        // Tested on its own and after the ordinary booklet, so it replaces that booklet's value
        // and source when both are on.
        if (c->EngBooklet_Check.current == 1) {
            s->booklet = 1;
            s->bookletValue = BYTE(CurrentOrZero(c->lpEngBooklet));
            s->bookletSource = 1;
        }
        ApplyFinishing(c,
                       {c->Staple_Check.current == 1, c->Punch_Check.current == 1,
                        c->BindMargin_Check.current == 1, c->Duplex_Check.current == 1},
                       s);
    } else if (c->POD_Check.current == 1) {
        if (c->POD_Nup_Check.current == 1) setNup();
        if (c->POD_OnePerSheet_Check.current == 1) {
            // Adding 8 keeps the n-up kind readable: 0 becomes 8, 3 becomes 11. setNup has to run
            // first, because it assigns the field.
            s->nupKind = BYTE(s->nupKind + 8);
            ++turns;
            if (CurrentOrZero(c->lpPOD_OnePerSheet) == 1) s->onePerSheet = 1;
        } else if (c->POD_Booklet_Check.current == 1) {
            s->booklet = 1;
            s->bookletValue = BYTE(CurrentOrZero(c->lpPOD_Booklet));
        }
        ApplyFinishing(c,
                       {c->POD_Staple_Check.current == 1, c->POD_Punch_Check.current == 1,
                        c->POD_BindMargin_Check.current == 1, c->POD_Duplex_Check.current == 1},
                       s);
    }
    if (CurrentOrZero(c->lpOutputPaper) != kSameAsDocumentPaper) {
        const SHORT zoom = c->Zoom.current;
        s->zoomDirection = zoom < 100 ? 2 : zoom > 100 ? 1 : 0;
    }
    s->rotated = BYTE(turns & 1);
    // After these two lines a known booklet value is 2 exactly when the page is rotated, and 0 or
    // 1 when it is upright.
    if (!s->rotated && s->bookletValue == 2) s->bookletValue = 1;
    if (s->rotated && (s->bookletValue == 0 || s->bookletValue == 1)) s->bookletValue = 2;
    if (s->booklet == 1 && s->bookletSource == 2) {
        // The extra turn comes after the value was fitted, so the value still follows the unturned
        // page: an upright booklet of value 0 keeps 0 and is then marked rotated.
        ++turns;
        s->rotated = BYTE(turns & 1);
    }
}

void FitTextToRect(HDC dc, LPWSTR text, const RECT* rect) {
    if (!text || !rect) return;
    int n = lstrlenW(text);
    // Five pixels are kept free at the side.
    const int room = rect->right - rect->left - 5;
    if (room <= 0) return;
    SIZE size{};
    GetTextExtentPointW(dc, text, n, &size);
    if (size.cx <= room) return;
    // Each pass ends the text in two dots at length n and measures it, then goes one shorter:
    // "Letterhead" becomes "Letterhe..", then "Letterh..". From three characters down nothing more
    // is cut, so in a very narrow rectangle a four-character text with its dots remains.
    while (size.cx >= room && n > 0) {
        if (n > 3) {
            text[n - 2] = u'.';
            text[n - 1] = u'.';
            text[n] = 0;
        }
        GetTextExtentPointW(dc, text, n, &size);
        --n;
    }
}

void DrawOutputPreview(HWND, const DRAWITEMSTRUCT* item, UI_CONTEXT* c, LPARAM) {
    if (!item) return;
    HGLOBAL bmBlock = GlobalAlloc(GHND, sizeof(BITMAP));
    HGLOBAL tmBlock = GlobalAlloc(GHND, sizeof(TEXTMETRICW));
    auto* tm = static_cast<TEXTMETRICW*>(tmBlock ? GlobalLock(tmBlock) : nullptr);
    auto* bm = static_cast<BITMAP*>(bmBlock ? GlobalLock(bmBlock) : nullptr);
    // Every return from here on has to call this; it copes with one or both blocks missing.
    auto release = [&] {
        if (bm) GlobalUnlock(bmBlock);
        if (tm) GlobalUnlock(tmBlock);
        if (bmBlock) GlobalFree(bmBlock);
        if (tmBlock) GlobalFree(tmBlock);
    };
    if (!bm || !tm) {
        release();
        return;
    }
    DrawPreviewFrame(item);
    if (!c) {
        release();
        return;
    }
    HDC dc = item->hDC;

    // Geometry.
    PREVIEW_STATE& g = c->Preview;
    const RECT item_r = item->rcItem;
    // These rectangles stay in the context for the invalidation functions, so they describe the
    // last paint.
    g.innerArea = Inset(item_r, 2);
    const RECT& a = g.innerArea;
    const LONG h = a.bottom - a.top;
    // The page takes the height from 17 to 77 percent. An item of (0, 0, 200, 204) has an inner
    // height of 200, the page area from 36 to 156 and the page centre at (101, 114).
    g.pageArea = RECT{a.left + 2, a.top + 17 * h / 100, a.right, a.top + 77 * h / 100};
    const RECT& p = g.pageArea;
    g.pageCentre = POINT{p.left + (p.right - p.left) / 2, p.top + (p.bottom - p.top + 12) / 2 + 12};
    g.bottomBand = RECT{p.left, p.bottom, a.right, a.bottom};
    // A third of the bottom band serves as line height for the texts above the page too.
    const LONG wb = g.bottomBand.right - g.bottomBand.left, d = (g.bottomBand.bottom - g.bottomBand.top) / 3;
    g.topBand = RECT{a.left + 2, a.top + 2, a.right, p.top};
    const RECT& tb = g.topBand;
    const LONG cx = g.pageCentre.x;
    g.docName = RECT{tb.left, tb.top, cx, tb.top + d};
    g.docLabel = RECT{tb.left, tb.top + d, cx, tb.top + 2 * d};
    g.outputName = RECT{cx, tb.top, a.right, tb.top + d};
    g.outputLabel = RECT{cx, tb.top + d, a.right, tb.top + 2 * d};
    g.zoomText = RECT{a.left + 3 * wb / 4, p.top - 5, a.right, p.top + d};
    // Moved down by 24, which puts the copies text below the page area and into the bottom band.
    g.copiesText = RECT{a.left + 3 * wb / 4, p.bottom - d + 24, a.right, p.bottom + 24};

    PAGE_PREVIEW_STATE s;
    BuildPagePreviewState(c, &s);

    HDC paperDc = CreateCompatibleDC(dc);
    if (!paperDc) {
        release();
        return;
    }
    // Id 0 loads nothing, so a booklet value above 2 leaves the picture out while the texts are
    // still written.
    UINT paperId = 0, pageId = 0;
    if (s.booklet == 0) {
        paperId = 15000 + s.rotated;
        pageId = 15070 + s.rotated;
    } else if (s.bookletValue <= 2) {
        const int src = s.bookletSource == 2 ? 1 : 0;
        paperId = kBookletPaper[src][s.bookletValue];
        pageId = kBookletPage[src][s.bookletValue];
    }
    HBITMAP paper = LoadById(paperId);
    HGDIOBJ oldPaper = paper ? SelectObject(paperDc, paper) : nullptr;
    // The page is composed in a DC of its own, copied onto the paper, and only the finished paper
    // goes to the screen, in one step.
    HDC pageDc = CreateCompatibleDC(dc);
    if (pageDc) {
        HBITMAP page = LoadById(pageId);
        HGDIOBJ oldPage = page ? SelectObject(pageDc, page) : nullptr;
        if (page && GetObjectW(page, sizeof(BITMAP), bm)) {
            const PageDrawing layers{pageDc, s, bm->bmWidth, bm->bmHeight};
            layers.Layers();
            if (paper) BitBlt(paperDc, 0, 0, bm->bmWidth, bm->bmHeight, pageDc, 0, 0, SRCCOPY);
        }
        if (oldPage) SelectObject(pageDc, oldPage);
        DeleteDC(pageDc);
        if (page) DeleteObject(page);
    }
    if (paper && s.zoomDirection != 0) {
        // Each image lies 4 ids below its mask: enlarged and upright is 15014 with 15010, reduced
        // 15016 with 15012.
        const UINT mask = (s.zoomDirection == 1 ? 15014 : 15016) + s.rotated;
        BlitMaskedBitmapById(paperDc, 0, 0, mask, mask - 4);
    }
    // Reads the paper's size into the block that held the page's size until now.
    if (paper && GetObjectW(paper, sizeof(BITMAP), bm))
        BitBlt(dc, g.pageCentre.x - bm->bmWidth / 2, g.pageCentre.y - bm->bmHeight / 2 - 2, bm->bmWidth,
               bm->bmHeight, paperDc, 0, 0, SRCAND);
    // The paper has to leave the DC before it can be deleted.
    if (oldPaper) SelectObject(paperDc, oldPaper);
    DeleteDC(paperDc);
    if (paper) DeleteObject(paper);

    // Texts.
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    // Without metrics the text height counts as 0, so the texts start at the middle of their
    // lines.
    if (!GetTextMetricsW(dc, tm)) std::memset(tm, 0, sizeof *tm);
    FormatUserSizeLabels(c);
    const SHORT output = CurrentOrZero(c->lpOutputPaper);
    WCHAR name[40], label[40], text[40];
    PaperTexts(output, name, label);
    FitTextToRect(dc, name, &g.outputName);
    FitTextToRect(dc, label, &g.outputLabel);
    WriteCentred(dc, *tm, g.outputName.left + 7, g.outputName, g.outputName, name, 0);
    WriteCentred(dc, *tm, g.outputLabel.left + 7, g.outputLabel, g.outputLabel, label, 1);
    lstrcpynW(text, GetResString(output == kSameAsDocumentPaper ? kEmptyResStringId : kCaptionText), 32);
    // Begins 6 left of the centre and runs across it, so it is clipped to the whole top band;
    // docLabel ends at the centre and gives only the height.
    WriteCentred(dc, *tm, cx - 6, g.docLabel, g.topBand, text, 0);
    // The percentage appears only for a plain page, without n-up, one-per-sheet or booklet.
    if (output != kSameAsDocumentPaper && s.booklet == 0 && s.nupKind == 0) {
        wsprintfW(text, u"%3d %%", int(c->Zoom.current));
        WriteCentred(dc, *tm, g.zoomText.left + 7, g.zoomText, g.zoomText, text, 4);
    }
    if (c->Copies.current > 1) {
        wsprintfW(text, u" X%d", int(c->Copies.current));
        WriteCentred(dc, *tm, g.copiesText.left + 2, g.copiesText, g.copiesText, text, 0);
    }
    // Reuses the two buffers, so the output paper's texts have to be on the screen by now.
    PaperTexts(CurrentOrZero(c->lpMediaSize), name, label);
    FitTextToRect(dc, name, &g.docName);
    FitTextToRect(dc, label, &g.docLabel);
    WriteCentred(dc, *tm, g.docName.left, g.docName, g.docName, name, 0);
    WriteCentred(dc, *tm, g.docLabel.left, g.docLabel, g.docLabel, label, 1);
    SetBkMode(dc, oldMode);
    release();
}

// ---------------------------------------------------------------------------
// Invalidation

namespace {

void Invalidate(HWND dialog, int controlId, const RECT& r) {
    // The background isn't erased, because each paint begins with DrawPreviewFrame filling the
    // item white; erasing first would only flicker.
    InvalidateRect(GetDlgItem(dialog, controlId), &r, FALSE);
}

} // namespace

void InvalidateStatusIcons(HWND dialog, int controlId, UI_CONTEXT* c) {
    if (c) Invalidate(dialog, controlId, c->Preview.statusStrip);
}

void InvalidateOutputPageParts(HWND dialog, int controlId, UI_CONTEXT* c) {
    if (!c) return;
    const PREVIEW_STATE& g = c->Preview;
    // Leaves the frame lines alone. The names and labels above the page have no entry of their
    // own, since their rectangles start inside the top band.
    for (const RECT* r : {&g.bottomBand, &g.topBand, &g.zoomText, &g.copiesText, &g.pageArea})
        Invalidate(dialog, controlId, *r);
}

void InvalidateDevicePictureArea(HWND dialog, int controlId, UI_CONTEXT* c) {
    if (c) Invalidate(dialog, controlId, c->Preview.deviceArea);
}

void InvalidatePreviewFrame(HWND dialog, int controlId, UI_CONTEXT* c) {
    if (c) Invalidate(dialog, controlId, c->Preview.innerArea);
}

void InvalidateDevicePictureParts(HWND dialog, int controlId, UI_CONTEXT* c) {
    InvalidateDevicePictureArea(dialog, controlId, c);
}

void InvalidateOutputPreview(HWND dialog, int controlId, UI_CONTEXT* c) {
    InvalidateOutputPageParts(dialog, controlId, c);
}

void InvalidateAllPreviews(HWND dialog, UI_CONTEXT* c) {
    if (!c) return;
    InvalidatePreviewFrame(dialog, kPictureControl, c);
    // Both pictures share one control, so the view decides which of the stored rectangles apply.
    if (PreviewView(c) == 1)
        InvalidateOutputPageParts(dialog, kPictureControl, c);
    else
        InvalidateDevicePictureArea(dialog, kPictureControl, c);
    InvalidateStatusIcons(dialog, kStatusControl, c);
}
