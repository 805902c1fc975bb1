// Picture boxes and the preview pictures, drawn from a sheet's UI_CONTEXT
// into memory and window DCs and read back pixel by pixel. Every picture of
// the stand-in resource library is 32 x 32, framed in black and filled with
// a colour that names its id, so a pixel tells which bitmaps were combined
// there.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/testing/gdi.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/reslib/reslib.h"
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "ui/pictures/pictures.h"
#include "ui/support/canvas.h"
#include "ui/support/sheet_context.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;

COLORREF C(UINT id) {
    return reslib::BitmapColor(id);
}

// The masked pair drawn over d: mask ANDed, image XORed.
COLORREF Masked(COLORREF d, UINT mask, UINT image) {
    return ((d & C(mask)) ^ C(image)) & 0xFFFFFF;
}

using uitest::Canvas;

class Previews : public uitest::SheetContextTest {
  protected:
    void SetUp() override {
        uitest::SheetContextTest::SetUp();
        // A plain job: no finishing set, media type without an icon.
        context->Layout_Check2.current = 0;
        context->POD_Check.current = 0;
        context->lpMediaType->current = 1;
        context->lpOrientation->current = 1;
        context->Zoom.current = 100;
        for (CHECK_VALUE* check : {&context->Nup_Check, &context->Booklet_Check, &context->EngBooklet_Check,
                                   &context->Staple_Check, &context->Punch_Check, &context->BindMargin_Check,
                                   &context->Duplex_Check})
            check->current = 0;
    }
};

TEST_F(Previews, FrameIsWhiteWithShadowHighlightFaceAndABlackInnerEdge) {
    Canvas canvas(60, 40);
    DrawPreviewFrame(&canvas.item);
    EXPECT_EQ(canvas.At(0, 10), 0x808080u);  // shadow frame on the outer left
    EXPECT_EQ(canvas.At(1, 10), 0u);         // black inner left edge
    EXPECT_EQ(canvas.At(10, 1), 0u);         // black inner top edge
    EXPECT_EQ(canvas.At(58, 10), 0xC0C0C0u); // face frame on the inner right
    EXPECT_EQ(canvas.At(59, 10), kWhite);    // highlight on the outer right
    EXPECT_EQ(canvas.At(20, 20), kWhite);
}

// The page bitmap and the content at their places on the item: the page
// lands centred on the page centre, 2 pixels higher.
struct PageCase {
    const char* what;
    SHORT orientation;
    SHORT layout; // 0: no N-up
    UINT page, content;
    bool rotated;
};

TEST_F(Previews, OutputPageTurnsWithOrientationAndNup) {
    const PageCase cases[] = {
        {"portrait", 1, 0, 15070, 15080, false},
        {"landscape", 2, 0, 15071, 15081, true},
        {"landscape two-up is upright", 2, 8, 15070, 15082, false},
        {"portrait four-up", 1, 10, 15070, 15084, false},
        {"portrait two-up turns", 1, 8, 15071, 15083, true},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        context->lpOrientation->current = c.orientation;
        context->Layout_Check2.current = c.layout ? 1 : 0;
        context->Nup_Check.current = c.layout ? 1 : 0;
        context->lpLayout->current = c.layout;
        Canvas canvas(160, 200);
        DrawOutputPreview(nullptr, &canvas.item, context, 0);
        const POINT centre = context->Preview.pageCentre;
        const int left = centre.x - 16, top = centre.y - 16 - 2;
        EXPECT_EQ(canvas.At(left + 20, top + 20), C(c.page) & C(c.content));
        EXPECT_EQ(canvas.At(left + 4, top + 4), C(c.page));
        // The content's frame: at x = 8 upright, at y = 8 turned.
        EXPECT_EQ(canvas.At(left + 8, top + 20), c.rotated ? C(c.page) : 0u);
        EXPECT_EQ(canvas.At(left + 20, top + 8), c.rotated ? 0u : C(c.page));
    }
}

TEST_F(Previews, StaplesAndDuplexMarkTheFinishedPage) {
    struct Case {
        const char* what;
        SHORT staple; // lpStaple
        bool duplex;
        COLORREF expected;
    };
    const COLORREF base = C(15070) & C(15080);
    const Case cases[] = {
        {"staple kind 1", 2, false, Masked(base & C(15040), 15030, 15020)},
        {"staple kind 2 at the right edge", 3, false, Masked(base & C(15041), 15031, 15021)},
        // Staple value 3 with duplex: edge kind 2, mark 15184 at (0, 1).
        {"duplex edge kind 2", 3, true, Masked(Masked(base & C(15041), 15031, 15021), 15184, 15185)},
        // Edge kind 1 puts its mark at (45, 1), beyond the 32-pixel page.
        {"duplex edge kind 1", 2, true, Masked(base & C(15040), 15030, 15020)},
    };
    context->Layout_Check2.current = 1;
    context->Staple_Check.current = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context->lpStaple->current = c.staple;
        context->Duplex_Check.current = c.duplex ? 1 : 0;
        context->lpDuplex->current = 2;
        Canvas canvas(160, 200);
        DrawOutputPreview(nullptr, &canvas.item, context, 0);
        const POINT centre = context->Preview.pageCentre;
        EXPECT_EQ(canvas.At(centre.x - 16 + 20, centre.y - 18 + 20), c.expected);
    }
}

TEST_F(Previews, PageStateFollowsTheFinishingSettings) {
    PAGE_PREVIEW_STATE s;
    // Landscape booklet (ordinary): turned once more by the booklet.
    context->lpOrientation->current = 2;
    context->Layout_Check2.current = 1;
    context->Booklet_Check.current = 1;
    context->lpBooklet->current = 0;
    BuildPagePreviewState(context, &s);
    EXPECT_EQ(s.booklet, 1);
    EXPECT_EQ(s.bookletSource, 2);
    EXPECT_EQ(s.bookletValue, 2); // turned: 0 becomes 2
    EXPECT_EQ(s.rotated, 0);      // landscape, turned again by the booklet

    // POD one per sheet with two-up: kind 9, turned three times.
    context->Layout_Check2.current = 0;
    context->POD_Check.current = 1;
    context->POD_Nup_Check.current = 1;
    context->lpLayout->current = 8;
    context->POD_OnePerSheet_Check.current = 1;
    context->lpPOD_OnePerSheet->current = 1;
    BuildPagePreviewState(context, &s);
    EXPECT_EQ(s.nupKind, 9);
    EXPECT_EQ(s.onePerSheet, 1);
    EXPECT_EQ(s.rotated, 1);
    EXPECT_EQ(s.booklet, 0);

    // Zoom direction: none for an output paper equal to the document paper.
    context->POD_Check.current = 0;
    context->Zoom.current = 70;
    context->lpOutputPaper->current = 257;
    BuildPagePreviewState(context, &s);
    EXPECT_EQ(s.zoomDirection, 0);
    context->lpOutputPaper->current = 9;
    BuildPagePreviewState(context, &s);
    EXPECT_EQ(s.zoomDirection, 2);
    context->Zoom.current = 141;
    BuildPagePreviewState(context, &s);
    EXPECT_EQ(s.zoomDirection, 1);
}

TEST_F(Previews, StatusIconsKeepTheOrderTheyWereSwitchedOnIn) {
    Canvas canvas(200, 80);
    auto paint = [&] { DrawStatusIcons(nullptr, &canvas.item, context, 0); };
    auto slots = [&] {
        const BYTE* s = context->Preview.statusSlots;
        return std::vector<int>{s[0], s[1], s[2], s[3]};
    };
    context->POD_Check.current = 1;
    context->ImageShift_Check.current = 1;
    paint();
    EXPECT_EQ(slots(), (std::vector<int>{kIconImageShift, 0, 0, 0}));
    context->POD_Duplex_Check.current = 1;
    context->Chapter_Check.current = 1;
    paint();
    context->CenterFinish_Check.current = 1;
    context->lpCenterFinish->current = 7;
    paint();
    EXPECT_EQ(slots(), (std::vector<int>{kIconImageShift, kIconChapter, kIconCentreFinish, 0}));
    context->ImageShift_Check.current = 0;
    paint();
    EXPECT_EQ(slots(), (std::vector<int>{kIconChapter, kIconCentreFinish, 0, 0}));
    // Slot 0 at x = 3, slot 1 at W/4 + 2; centre finish 7 is icon 6.
    EXPECT_EQ(canvas.At(3 + 10, 44 + 10), Masked(kWhite, 15541, 15540));
    EXPECT_EQ(canvas.At(52 + 10, 44 + 10), Masked(kWhite, 15561, 15555));
    // Icons present at once take slots in the order media type first.
    context->Preview.statusSlots[0] = context->Preview.statusSlots[1] = 0;
    context->lpMediaType->current = 3;
    paint();
    EXPECT_EQ(slots(), (std::vector<int>{kIconMediaType, kIconChapter, kIconCentreFinish, 0}));
    EXPECT_EQ(context->Preview.statusStrip.right, 200);
}

TEST_F(Previews, StatusStripShowsWatermarkOverlayCoverAndOutputIcons) {
    context->Watermark_Use.current = 1;
    context->lpWatermarkOrder->current = 2;
    context->lpOverlay->current = 3;
    context->OverlayOrder_Check.current = 1;
    context->lpOutput->current = 0;
    context->Password_Check.current = 0;
    Canvas canvas(200, 80);
    DrawStatusIcons(nullptr, &canvas.item, context, 0);
    EXPECT_EQ(canvas.At(101 + 10, 2 + 10), Masked(kWhite, 15505, 15502)); // watermark 2 at W/4 * 2 + 1
    EXPECT_EQ(canvas.At(52 + 10, 2 + 10), Masked(kWhite, 15840, 15839));  // overlay 4 at W/4 + 2
    EXPECT_EQ(canvas.At(150 + 10, 2 + 10), Masked(kWhite, 15606, 15597)); // output kind 7 at W/4 * 3
    // Password on: icon 4 drawn over the output icon.
    context->Password_Check.current = 1;
    DrawStatusIcons(nullptr, &canvas.item, context, 0);
    EXPECT_EQ(canvas.At(150 + 10, 2 + 10), Masked(Masked(kWhite, 15606, 15597), 15603, 15594));
}

TEST_F(Previews, DevicePictureShowsTheInstalledUnitsAndTraysInUse) {
    context->lpSourceUnit->current = 2;
    context->lpOutputUnit->current = 1;
    context->lpMediaSource->current = 258;
    context->lpPDLType->current = 0;
    Canvas canvas(220, 130);
    DrawDevicePicture(nullptr, &canvas.item, context);
    // D = (2, 2, 218, 128); centre (2 + 108 - 13, 2 + 63 + 14): an item
    // taller than 120 moves it down.
    EXPECT_EQ(context->Preview.deviceCentre.x, 97);
    EXPECT_EQ(context->Preview.deviceCentre.y, 79);
    EXPECT_EQ(context->Preview.deviceArea.right, 218);
    const COLORREF body = C(19000) & C(19009) & C(19003) & C(19004);
    EXPECT_EQ(canvas.At(97, 79), body);
    DrawDeviceOptions(nullptr, &canvas.item, context);
    EXPECT_EQ(canvas.At(97, 79), body & C(19023) & C(19026));
    EXPECT_EQ(canvas.At(97 - 17, 79), kWhite); // left of the 32-pixel pictures
}

TEST_F(Previews, InvalidationCoversTheRectanglesOfTheLastPaints) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"PreviewOwner";
    RegisterClassW(&wc);
    HWND dialog = CreateWindowExW(0, u"PreviewOwner", u"", WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND picture = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 200, 10, 160, 200, dialog,
                                   reinterpret_cast<HMENU>(166), nullptr, nullptr);
    HWND strip = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 200, 220, 160, 70, dialog,
                                 reinterpret_cast<HMENU>(167), nullptr, nullptr);
    ASSERT_TRUE(dialog && picture && strip);
    Canvas page(160, 200), status(160, 70);
    DrawOutputPreview(dialog, &page.item, context, 0);
    DrawStatusIcons(dialog, &status.item, context, 0);
    DrawDevicePicture(dialog, &page.item, context);

    auto run = [&](SHORT view) {
        SHORT v = view;
        std::memcpy(context->PreviewViewList, &v, sizeof v);
        w32test::ClearInvalidations();
        InvalidateAllPreviews(dialog, context);
        return w32test::Invalidations();
    };
    auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    const PREVIEW_STATE& g = context->Preview;
    auto seen = run(1);
    ASSERT_EQ(seen.size(), 7u);
    const RECT* expected[] = {&g.innerArea, &g.bottomBand, &g.topBand,
                              &g.zoomText,  &g.copiesText, &g.pageArea};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(seen[i].window, picture);
        EXPECT_TRUE(same(seen[i].rect, *expected[i])) << i;
        EXPECT_FALSE(seen[i].erase);
    }
    EXPECT_EQ(seen[6].window, strip);
    EXPECT_TRUE(same(seen[6].rect, RECT{0, 0, 160, 70}));
    EXPECT_TRUE(same(g.innerArea, RECT{2, 2, 158, 198}));

    seen = run(2);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(same(seen[1].rect, RECT{2, 2, 158, 198})); // device area D
    DestroyWindow(dialog);
}

TEST_F(Previews, FitTextCutsWithTwoDotsAndLeavesShortTextsAlone) {
    Canvas canvas(10, 10);
    HFONT font = CreateFontW(16, 8, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Courier New");
    HGDIOBJ oldFont = SelectObject(canvas.dc, font); // 8 pixels a character
    struct Case {
        const char16_t* text;
        LONG width;
        const char16_t* fitted;
    } cases[] = {
        {u"ABCDEFGHIJ", 45, u"AB.."},      // room 40
        {u"ABCDE", 45, u"ABCDE"},          // 40 wide: not wider than the room
        {u"ABC", 10, u"ABC"},              // three characters never get dots
        {u"ABCDEFGHIJ", 5, u"ABCDEFGHIJ"}, // no room at all: untouched
    };
    for (const Case& c : cases) {
        WCHAR text[32];
        lstrcpynW(text, c.text, 32);
        const RECT r{0, 0, c.width, 20};
        FitTextToRect(canvas.dc, text, &r);
        EXPECT_EQ(std::u16string(text), std::u16string(c.fitted)) << c.width;
    }
    SelectObject(canvas.dc, oldFont);
    DeleteObject(font);
}

// Picture boxes on a window beside a placeholder control.
class PictureBoxes : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        module = LoadResLibrary();
        ASSERT_NE(module, nullptr);
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"BoxOwner";
        RegisterClassW(&wc);
        owner = CreateWindowExW(0, u"BoxOwner", u"", WS_VISIBLE, 50, 40, 200, 150, nullptr, nullptr, nullptr,
                                nullptr);
        anchor = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 20, 30, 40, 20, owner,
                                 reinterpret_cast<HMENU>(300), nullptr, nullptr);
        ASSERT_TRUE(owner && anchor);
    }
    void TearDown() override {
        DestroyWindow(owner);
        FreeResLibrary();
    }
    COLORREF At(int x, int y) const { return w32test::WindowPixel(owner, x, y); }
    HMODULE module = nullptr;
    HWND owner = nullptr, anchor = nullptr;
};

TEST_F(PictureBoxes, SitsAtTheControlMovedByTheOffsetsAndDrawsOnTheOwner) {
    EXPECT_EQ(CreatePictureBox(module, owner, anchor, 0, 15503, 0, 0, 0, 0), nullptr);
    HGLOBAL box = CreatePictureBox(module, owner, anchor, 15500, 0, 0, 0, 0, 1);
    ASSERT_NE(box, nullptr);
    auto* b = static_cast<PICTURE_BOX*>(GlobalLock(box));
    EXPECT_EQ(b->left, 20);
    EXPECT_EQ(b->top, 31);
    EXPECT_EQ(b->bottom, 51);
    GlobalUnlock(box);
    DrawPictureBox(box, nullptr);
    EXPECT_EQ(At(25, 30), kWhite);
    EXPECT_EQ(At(25, 31), 0u); // the picture's frame, one pixel below the control
    EXPECT_EQ(At(30, 40), C(15500));
    FreePictureBox(box);
    FreePictureBox(nullptr);
}

TEST_F(PictureBoxes, ClipRectangleCutsThePicture) {
    struct Case {
        const char* what;
        RECT clip;
        POINT probe;
        COLORREF expected;
    } cases[] = {
        {"wholly right of the clip", {0, 0, 20, 150}, {30, 40}, kWhite},
        {"wholly below the clip", {0, 0, 200, 20}, {30, 40}, kWhite},
        {"left of the clip", {60, 0, 200, 150}, {30, 40}, kWhite},
        // Straddling the left edge: drawn from the inner part, no frame at
        // the clip's edge.
        {"straddles the left edge", {30, 0, 200, 150}, {30, 40}, C(15500)},
        {"straddles the left edge, outside part", {30, 0, 200, 150}, {29, 40}, kWhite},
        {"straddles the top edge", {0, 40, 200, 150}, {30, 40}, C(15500)},
        {"cut at the right edge", {0, 0, 40, 150}, {40, 40}, kWhite},
    };
    HGLOBAL box = CreatePictureBox(module, owner, anchor, 15500, 0, 0, 0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HDC dc = GetDC(owner);
        RECT all{0, 0, 200, 150};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ReleaseDC(owner, dc);
        DrawPictureBox(box, &c.clip);
        EXPECT_EQ(At(c.probe.x, c.probe.y), c.expected);
    }
    FreePictureBox(box);
}

TEST_F(PictureBoxes, MaskImageAndOverlayCombineWithTheScreen) {
    const COLORREF overlayColour = 0x00FF00;
    HGLOBAL box = CreatePictureBox(module, owner, anchor, 15500, 15503, 15840, overlayColour, 0, 0);
    DrawPictureBox(box, nullptr);
    const COLORREF masked = Masked(kWhite, 15503, 15500);
    // The overlay paints the brush where it is white and keeps the screen
    // where it is black: ((D ^ P) & S) ^ D.
    const COLORREF expected = (((masked ^ overlayColour) & C(15840)) ^ masked) & 0xFFFFFF;
    EXPECT_EQ(At(30, 40), expected);
    // The image alone with a raster operation, shifted.
    BlitPictureBox(box, 100, 0, SRCCOPY);
    EXPECT_EQ(At(130, 40), C(15500));
    FreePictureBox(box);
}

// The drawings of a loose bitmap over a coloured destination: the bitmap
// ANDed at (x, y) (DrawBitmapWithTexts takes y before x), the masked pair as
// a picture box draws it; nothing outside the 32 x 32 picture.
TEST_F(PictureBoxes, LooseBitmapsCombineWithTheDestinationAtTheirPlace) {
    const COLORREF ground = 0x3C9F6A;
    HBITMAP image = LoadResBitmap(module, MAKEINTRESOURCEW(15500));
    HBITMAP mask = LoadResBitmap(module, MAKEINTRESOURCEW(15503));
    ASSERT_TRUE(image && mask);
    struct Case {
        const char* what;
        std::function<void(HDC)> draw;
        COLORREF inside;
    };
    const Case cases[] = {
        {"labelled bitmap", [&](HDC dc) { DrawBitmapWithTexts(image, dc, 0, nullptr, nullptr, 6, 10, 0, 0); },
         (ground & C(15500)) & 0xFFFFFF},
        {"masked pair",
         [&](HDC dc) { DrawBitmapWithTextAndMask(mask, image, dc, 0, 0, 10, 6, 0, 0, nullptr); },
         Masked(ground, 15503, 15500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas(60, 50);
        HBRUSH brush = CreateSolidBrush(ground);
        FillRect(canvas.dc, &canvas.item.rcItem, brush);
        DeleteObject(brush);
        c.draw(canvas.dc);
        EXPECT_EQ(canvas.At(26, 22), c.inside);
        EXPECT_EQ(canvas.At(9, 22), ground);
        EXPECT_EQ(canvas.At(26, 5), ground);
        EXPECT_EQ(canvas.At(42, 22), ground);
    }
    DeleteObject(image);
    DeleteObject(mask);
}

TEST_F(PictureBoxes, LabelsStayInTheBitmap) {
    HGLOBAL box = CreatePictureBox(module, owner, anchor, 15500, 0, 0, 0, 0, 0);
    auto* b = static_cast<PICTURE_BOX*>(GlobalLock(box));
    LOGFONTW font{};
    font.lfHeight = 12;
    HDC dc = GetDC(owner);
    auto inked = [&](int top) {
        int n = 0;
        for (int y = top; y < top + 12; ++y)
            for (int x = 22; x < 50; ++x)
                n += At(x, y) == 0;
        return n;
    };
    DrawPictureBoxWithText(b, dc, nullptr, 26000, 4, 2, 2, &font);
    if (inked(32) == 0) {
        ReleaseDC(owner, dc);
        GlobalUnlock(box);
        FreePictureBox(box);
        GTEST_SKIP() << "no glyphs on memory DCs";
    }
    DrawPictureBoxWithText(b, dc, nullptr, 26001, 4, 2, 16, &font);
    EXPECT_GT(inked(32), 0); // the first label is still there
    EXPECT_GT(inked(46), 0);
    ReleaseDC(owner, dc);
    GlobalUnlock(box);
    FreePictureBox(box);
}

} // namespace
