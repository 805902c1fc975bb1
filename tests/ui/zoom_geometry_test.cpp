// The automatic zoom and the paper geometry of a sheet's context: printable
// sizes, the fit zoom, the binding zoom, the decision after a change, the
// layout mode and the margins of user-defined sizes.
#include <gtest/gtest.h>

#include <w32/testing.h>

#include "settings/drv_devmode.h"
#include "settings/ui_context.h"
#include "ui/constraints/paper_table.h"
#include "ui/pages/zoom_geometry.h"
#include "ui/support/sheet_context.h"

namespace {

// Checks how the zoom and the margins follow from paper codes, user sizes, layout switches and
// binding. SetUp brings the context to a neutral state, and each test changes the few settings it
// is about, calls one geometry function and reads the result from the context or from output
// arguments. Lengths are in hundredths of a millimetre, binding margins in whole millimetres and
// zooms in whole percent. Fields are often preset to odd values such as 77, 7 or 9, so that a
// value left untouched can be told from one that was written.
constexpr SHORT kUserDocument = 256;
// As an output paper this code takes its size from the user record for output, as 256 does from
// the one for documents. Built-in codes such as 9 do not use these records.
constexpr SHORT kUserOutput = 513;

class ZoomGeometry : public uitest::SheetContextTest {
  protected:
    void SetUp() override {
        SheetContextTest::SetUp();
        // One-sided, portrait, no layout, no binding margin, A4 to A4.
        for (CHECK_VALUE* check :
             {&context->Layout_Check2, &context->Nup_Check, &context->Booklet_Check,
              &context->EngBooklet_Check, &context->Duplex_Check, &context->BindMargin_Check,
              &context->POD_Check, &context->POD_Nup_Check, &context->POD_Duplex_Check,
              &context->POD_Booklet_Check, &context->POD_BindMargin_Check})
            check->current = 0;
        // Portrait is 1 and landscape 2. Binding position 10 means no position, so the margins of
        // 10 mm set here take nothing off until a test chooses a position.
        context->lpOrientation->current = 1;
        context->lpLayout->current = 8;
        context->lpMarginMode->current = 1;
        context->lpBindMargin->current = 10;
        context->fMargin.current = 10;
        context->bMargin.current = 10;
        Papers(9, 9);
    }
    void Papers(SHORT document, SHORT output) {
        context->lpMediaSize->current = document;
        context->lpOutputPaper->current = output;
    }
    // A user-size geometry record with the given printable size.
    void UserSize(int record, LONG width, LONG length) {
        // The printable size is the full size less the margins on both sides, so the margins are
        // added here first: a width of 20000 is stored as 20200 with 100 left and 100 right.
        LONG* g = context->UserSizeGeometry[record];
        g[kGeometryWidth] = width + 200;
        g[kGeometryLength] = length + 300;
        g[kGeometryLeft] = 100;
        g[kGeometryRight] = 100;
        g[kGeometryTop] = 150;
        g[kGeometryBottom] = 150;
    }
    SHORT BindingZoom() {
        // Output arguments that are not wanted may be null. The start value -1 would show that no
        // zoom was written.
        SHORT zoom = -1;
        ComputeZoomAndSizes(context, nullptr, &zoom, nullptr, nullptr, nullptr, nullptr);
        return zoom;
    }
};

TEST_F(ZoomGeometry, PrintableSizeOfBuiltInPapers) {
    struct Case {
        SHORT code;
        LONG width, length;
    } cases[] = {{9, 20188, 28888}, {8, 28888, 41188}};
    for (const Case& c : cases) {
        LONG w = -1, l = -1;
        GetPrintableSize(c.code, &w, &l);
        EXPECT_EQ(w, c.width) << c.code;
        EXPECT_EQ(l, c.length) << c.code;
    }
    // A code the paper list does not hold takes its first item.
    LONG firstW = 0, firstL = 0, w = 0, l = 0;
    LONG area[4] = {};
    // The area holds left, top, right and bottom of the first paper in the list, so its
    // differences give the size expected for an unknown code.
    QueryOptionList(lib, OPTLIST_PAPER, OPTQ_AREA, area, 0, 0);
    firstW = area[2] - area[0];
    firstL = area[3] - area[1];
    GetPrintableSize(12345, &w, &l);
    EXPECT_EQ(w, firstW);
    EXPECT_EQ(l, firstL);
}

TEST_F(ZoomGeometry, PrintableSizeWithoutMemoryIsEmpty) {
    // The first allocation fails, and the sizes must then be written as 0 and not left at -1.
    w32test::FailNth(w32test::Fault::Alloc, 1);
    LONG w = -1, l = -1;
    GetPrintableSize(9, &w, &l);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(l, 0);
    w32test::FailNth(w32test::Fault::Alloc, 2); // the value buffer
    GetPrintableSize(9, &w, &l);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(l, 0);
}

TEST_F(ZoomGeometry, FitZoomOfBuiltInPapers) {
    // The zoom is the smaller of the two ratios, cut to whole percent. From 9 to 8 the width gives
    // 28888 / 20188 = 143.09 and the length 41188 / 28888 = 142.58, hence 142; from 8 to 9 the
    // width's 69.88 becomes 69.
    struct Case {
        SHORT document, output, zoom;
    } cases[] = {{9, 8, 142}, {8, 9, 69}, {9, 1, 93}, {9, 9, 100}};
    for (const Case& c : cases) {
        Papers(c.document, c.output);
        context->Zoom.maximum = 120; // the fit zoom is not bounded here
        ComputeAutoFitZoom(context);
        EXPECT_EQ(context->Zoom.current, c.zoom) << c.document << "->" << c.output;
    }
}

TEST_F(ZoomGeometry, FitZoomOfUserSizes) {
    // Because the percentage is cut and not rounded, a tiny shortfall would cost a whole percent:
    // 19996 / 20000 is 99.98 and would give 99. Sizes that differ by at most 4 units therefore
    // count as equal, while 19995 does give 99.
    struct Case {
        LONG sourceW, sourceL, targetW, targetL;
        SHORT zoom;
    } cases[] = {
        {20000, 28000, 19996, 28000, 100},                                   // within 0.04 mm: equal
        {20000, 28000, 20004, 28000, 100}, {20000, 28000, 19995, 28000, 99}, // 0.05 mm: not equal
        {20000, 28000, 20000, 27995, 99},  {20000, 28000, 40000, 56000, 200},
        {0, 28000, 20000, 28000, 100}, // an empty source: 100
        {20000, 28000, 0, 28000, 0},   // an empty target: 0
    };
    // Both codes must be user sizes, or the records filled in the loop would not be read.
    Papers(kUserDocument, kUserOutput);
    for (const Case& c : cases) {
        UserSize(kUserSizeDocument, c.sourceW, c.sourceL);
        UserSize(kUserSizeOutput, c.targetW, c.targetL);
        ComputeAutoFitZoom(context);
        EXPECT_EQ(context->Zoom.current, c.zoom) << c.targetW << "x" << c.targetL;
    }
}

TEST_F(ZoomGeometry, FamilyDocumentLooksUpTheOutputPaperWithTheFamilyBit) {
    // The document code is 4096 + 9 = 4105 while the output stays 9; the target size must
    // nevertheless be that of 4105, so the document's bit is carried over to the output code.
    Papers(9 | 0x1000, 9);
    LONG expectW = 0, expectL = 0;
    GetPrintableSize(9 | 0x1000, &expectW, &expectL);
    LONG tw = 0, tl = 0;
    ComputeZoomAndSizes(context, nullptr, nullptr, nullptr, nullptr, &tw, &tl);
    EXPECT_EQ(tw, expectW);
    EXPECT_EQ(tl, expectL);
}

TEST_F(ZoomGeometry, BindingZoom) {
    // The margin is taken off the side it lies on, and the rest is compared with the full side. 10
    // mm are 1000 units: on the short side 19188 / 20188 gives 95, on the long side 27888 / 28888
    // gives 96. Landscape and some N-up layouts turn the sheet and so swap the two results; a back
    // margin of 12 mm gives 18988 / 20188, which is 94.
    struct Case {
        const char* name;
        SHORT orientation, bindPosition, layout;
        bool nup, twoSided;
        SHORT front, back;
        SHORT output;
        SHORT zoom, marginMm;
    } cases[] = {
        {"left, portrait", 1, 1, 8, false, false, 10, 10, 9, 95, 10},
        {"right, portrait", 1, 2, 8, false, false, 10, 10, 9, 95, 10},
        {"top, portrait", 1, 3, 8, false, false, 10, 10, 9, 96, 10},
        {"no binding position", 1, 10, 8, false, false, 10, 10, 9, 100, 10},
        {"left, landscape: the long side", 2, 1, 8, false, false, 10, 10, 9, 96, 10},
        {"N-up 8 turns portrait", 1, 1, 8, true, false, 10, 10, 9, 96, 10},
        {"N-up 5 turns landscape", 2, 1, 5, true, false, 10, 10, 9, 95, 10},
        {"N-up 10 keeps it", 1, 1, 10, true, false, 10, 10, 9, 95, 10},
        {"two-sided: the larger back margin", 1, 1, 8, false, true, 5, 12, 9, 94, 12},
        {"one-sided: the front margin", 1, 1, 8, false, false, 5, 12, 9, 97, 5},
        {"same size as the document", 1, 1, 8, false, false, 10, 10, 257, 95, 10},
    };
    for (const Case& c : cases) {
        context->lpOrientation->current = c.orientation;
        context->lpBindMargin->current = c.bindPosition;
        context->lpLayout->current = c.layout;
        // N-up has no effect while Layout_Check2 is 0, as the layout mode test shows, so a row
        // with N-up or two sides turns this switch on too.
        context->Layout_Check2.current = c.nup || c.twoSided ? 1 : 0;
        context->Nup_Check.current = c.nup ? 1 : 0;
        context->Duplex_Check.current = c.twoSided ? 1 : 0;
        context->fMargin.current = c.front;
        context->bMargin.current = c.back;
        Papers(9, c.output);
        SHORT zoom = 0, margin = 0;
        ComputeZoomAndSizes(context, &margin, &zoom, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(zoom, c.zoom) << c.name;
        EXPECT_EQ(margin, c.marginMm) << c.name;
    }
}

TEST_F(ZoomGeometry, BindingZoomSizesAreSwappedAndReduced) {
    context->lpOrientation->current = 2;
    context->lpBindMargin->current = 1;
    // Landscape swaps width and length of both sizes, and the margin shortens the target only:
    // 28888 - 1000 = 27888, with the other side unchanged.
    LONG sw = 0, sl = 0, tw = 0, tl = 0;
    ComputeZoomAndSizes(context, nullptr, nullptr, &sw, &sl, &tw, &tl);
    EXPECT_EQ(sw, 28888);
    EXPECT_EQ(sl, 20188);
    EXPECT_EQ(tw, 27888);
    EXPECT_EQ(tl, 20188);
}

TEST_F(ZoomGeometry, BindingZoomStaysWithinTheZoomMaximumAndWritesNothing) {
    // Without a binding position the zoom would be the fit zoom of 142, so a maximum of 130 shows
    // the cap at work. Computing only fills the output argument; ApplyBindingZoom is what stores
    // the zoom in the context.
    Papers(9, 8);
    context->Zoom.current = 77;
    context->Zoom.maximum = 130;
    EXPECT_EQ(BindingZoom(), 130);
    EXPECT_EQ(context->Zoom.current, 77) << "nothing written";
    ApplyBindingZoom(context);
    EXPECT_EQ(context->Zoom.current, 130);
    ComputeAutoFitZoom(context);
    EXPECT_EQ(context->Zoom.current, 142) << "the fit zoom is not capped";
}

TEST_F(ZoomGeometry, AutomaticZoomAfterAChange) {
    // The changed control decides whether the zoom is computed again at all, and some controls
    // count only in a certain state: 612 in graphics mode 1, 124 with N-up on, 155 outside margin
    // mode 1. An output of 257 has the document's size, so automatic zoom goes off with 100.
    // Binding in margin mode 2 gives the binding zoom of 95.
    struct Case {
        const char* name;
        WORD control;
        SHORT output, marginMode, graphicsMode;
        bool bindingOn, layoutSwitch;
        SHORT zoomCheck, zoom; // 77 and 0: untouched
    } cases[] = {
        {"a size", 111, 8, 1, 2, false, false, 1, 142},
        {"output paper 257", 114, 257, 1, 2, false, false, 0, 100},
        {"another control", 120, 8, 1, 2, false, false, 0, 77},
        {"binding under automatic reduction", 120, 9, 2, 2, true, false, 1, 95},
        {"parallel shift radio", 2301, 8, 1, 2, false, false, 1, 142},
        {"raster mode", 612, 8, 1, 1, false, false, 1, 142},
        {"vector mode", 612, 8, 1, 2, false, false, 0, 77},
        {"layout order with N-up", 124, 8, 1, 2, false, true, 1, 142},
        {"layout order without N-up", 124, 8, 1, 2, false, false, 0, 77},
        {"binding margin turned off", 155, 8, 2, 2, false, false, 1, 142},
        {"binding margin under parallel shift", 155, 8, 1, 2, false, false, 0, 77},
    };
    for (const Case& c : cases) {
        Papers(9, c.output);
        // Reset for each row, as the row before may have written both; 0 and 77 then mean that the
        // call changed nothing.
        context->ZoomCheck.current = 0;
        context->Zoom.current = 77;
        context->lpMarginMode->current = c.marginMode;
        context->lpGraphicsMode->current = c.graphicsMode;
        context->lpBindMargin->current = 1;
        context->BindMargin_Check.current = c.bindingOn ? 1 : 0;
        context->Layout_Check2.current = c.bindingOn || c.layoutSwitch ? 1 : 0;
        context->Nup_Check.current = c.layoutSwitch ? 1 : 0;
        // With no page window the context is still brought up to date; only the display falls
        // away.
        UpdateAutoZoomAfterChange(nullptr, context, c.control);
        EXPECT_EQ(context->ZoomCheck.current, c.zoomCheck) << c.name;
        EXPECT_EQ(context->Zoom.current, c.zoom) << c.name;
    }
}

TEST_F(ZoomGeometry, AutomaticZoomIsShownOnTheSetupPageOnly) {
    HWND page =
        CreateWindowExW(0, u"STATIC", u"", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // For a child window the menu argument carries the control number, here the 116 under which
    // the page's zoom field is looked up.
    HWND edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, page,
                                reinterpret_cast<HMENU>(116), nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    Papers(9, 8);
    context->wSubDialogId = 200;
    UpdateAutoZoomAfterChange(page, context, 111);
    // An empty field reads as 0, so this shows that nothing was written while the dialog number is
    // 200; with 100 the same call fills in 142.
    EXPECT_EQ(GetDlgItemInt(page, 116, nullptr, FALSE), 0u);
    context->wSubDialogId = 100;
    UpdateAutoZoomAfterChange(page, context, 111);
    EXPECT_EQ(GetDlgItemInt(page, 116, nullptr, FALSE), 142u);
    // The page has no parent to destroy it, and its edit field goes with it.
    DestroyWindow(page);
}

TEST_F(ZoomGeometry, AutomaticZoomWithoutAChange) {
    // Here no control has changed, and both values are written in every row. Binding goes before
    // the equal-size rule: output 257 gives check 0 and zoom 100 without it, but 1 and 95 with it.
    struct Case {
        SHORT output;
        bool binding;
        SHORT zoomCheck, zoom;
    } cases[] = {{257, false, 0, 100}, {8, false, 1, 142}, {9, true, 1, 95}, {257, true, 1, 95}};
    for (const Case& c : cases) {
        Papers(9, c.output);
        context->ZoomCheck.current = 7;
        context->Zoom.current = 77;
        context->lpBindMargin->current = 1;
        context->lpMarginMode->current = c.binding ? 2 : 1;
        // Binding is switched on through the print on demand switches this time; Layout_Check2 is
        // still 0 from SetUp, so these are the ones that count.
        context->POD_Check.current = c.binding ? 1 : 0;
        context->POD_BindMargin_Check.current = c.binding ? 1 : 0;
        UpdateAutoZoom(context);
        EXPECT_EQ(context->ZoomCheck.current, c.zoomCheck) << c.output;
        EXPECT_EQ(context->Zoom.current, c.zoom) << c.output;
    }
}

TEST_F(ZoomGeometry, LayoutMode) {
    // The selection is 1 for N-up, 2 for booklet and 0 for neither. Print on demand is looked at
    // only while Layout_Check2 is 0, and then with its own N-up switch: the fourth row, with both
    // groups on, gives 0 although POD_Nup_Check is set.
    struct Case {
        SHORT layout2, nup, booklet, engBooklet, pod, podNup;
        SHORT layoutCheck, select;
    } cases[] = {
        {1, 1, 1, 0, 0, 0, 1, 1},                           // N-up before booklet
        {1, 0, 1, 0, 0, 0, 1, 2}, {1, 0, 0, 1, 0, 0, 0, 0}, // the engine booklet takes no part
        {1, 0, 0, 0, 1, 1, 0, 0},                           // the layout switches win over print on demand
        {0, 1, 1, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 0, 0, 0}, {0, 1, 1, 0, 0, 0, 0, 0},
    };
    // These two second settings must turn up in lpBorder and lpBooklet after each update,
    // whichever layout mode results.
    context->lpBorder2->current = 2;
    context->lpBooklet2->current = 3;
    for (const Case& c : cases) {
        context->Layout_Check2.current = c.layout2;
        context->Nup_Check.current = c.nup;
        context->Booklet_Check.current = c.booklet;
        context->EngBooklet_Check.current = c.engBooklet;
        context->POD_Check.current = c.pod;
        context->POD_Nup_Check.current = c.podNup;
        // Preset to 9, a value no row expects, so that an expected 0 has to be written by the
        // update.
        context->Layout_Check.current = 9;
        context->lpLayout_Select->current = 9;
        UpdateLayoutMode(context);
        EXPECT_EQ(context->Layout_Check.current, c.layoutCheck);
        EXPECT_EQ(context->lpLayout_Select->current, c.select);
        EXPECT_EQ(context->lpBorder->current, 2);
        EXPECT_EQ(context->lpBooklet->current, 3);
    }
}

TEST_F(ZoomGeometry, UserSizeMarginsWithTheShippedMarginTable) {
    // The shipped record allows no printable width or length: each excess is
    // the whole size, split with the odd unit on the left and top.
    for (WORD feature : {WORD(111), WORD(114)}) {
        // Feature 111 fills the document's record and 114 the one for the output.
        const int record = feature == 111 ? kUserSizeDocument : kUserSizeOutput;
        ComputeUserSizeMargins(context, feature, 515);
        LONG width = 0, length = 0;
        GetPaperSizeMm100(515, &width, &length);
        const LONG* g = context->UserSizeGeometry[record];
        EXPECT_EQ(g[kGeometryWidth], width);
        EXPECT_EQ(g[kGeometryLength], length);
        // Adding 1 before halving gives the odd unit to the left: a width of 2101 splits into 1051
        // and 1050.
        EXPECT_EQ(g[kGeometryLeft], (width + 1) / 2);
        EXPECT_EQ(g[kGeometryRight], width - (width + 1) / 2);
        EXPECT_EQ(g[kGeometryTop], (length + 1) / 2);
        EXPECT_EQ(g[kGeometryBottom], length - (length + 1) / 2);
    }
    // A built-in code leaves the record alone.
    context->UserSizeGeometry[kUserSizeOutput][kGeometryWidth] = 1234;
    ComputeUserSizeMargins(context, 114, 9);
    EXPECT_EQ(context->UserSizeGeometry[kUserSizeOutput][kGeometryWidth], 1234);
    // So a user output size gives zoom 0, a user document size zoom 100.
    Papers(9, kUserOutput);
    // The two margins add up to the full size, so nothing printable is left. An empty target gives
    // zoom 0, while the empty source further down gives 100, as in the last two rows of the user
    // size test.
    ComputeUserSizeMargins(context, 114, kUserOutput);
    ComputeAutoFitZoom(context);
    EXPECT_EQ(context->Zoom.current, 0);
    Papers(kUserDocument, 9);
    ComputeUserSizeMargins(context, 111, kUserDocument);
    ComputeAutoFitZoom(context);
    EXPECT_EQ(context->Zoom.current, 100);
}

} // namespace
