// The PDEV through the DDI table of the built library: its layout, the job
// DEVMODE it is built from, the GDIINFO and DEVINFO the engine receives, the
// surfaces of raster and vector jobs, the reset in the middle of a document
// and the teardown.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/engine/surfaces.h"
#include "render/customnt/tvddigfx/pdev.h"
#include "render/output/output_channel.h"
#include "tests/render/support/driver_fixture.h"
#include "tools/jobreader/jobreader.h"

namespace {

using entrytest::Driver;
using entrytest::EnabledPdev;
using entrytest::JobDevmode;

// The packed rectangles lie at odd offsets: copied, never bound.
LONG Field(const void* rect, int i) {
    // Index i must be 0 to 3, in the order SetRect writes them: left, top, right, bottom. A width
    // is therefore element 2 minus element 0, a height element 3 minus element 1.
    LONG v[4];
    memcpy(v, rect, sizeof v);
    return v[i];
}

void SetRect(void* rect, LONG left, LONG top, LONG right, LONG bottom) {
    LONG v[4] = {left, top, right, bottom};
    memcpy(rect, v, sizeof v);
}

// Fixture for calling the driver's entry points directly. Tests edit devmode first and call Enable
// afterwards, since Enable passes the record as it stands at that moment; a later edit is meant
// for the next PDEV.
class Pdev : public entrytest::PrintingTest {
  protected:
    void SetUp() override {
        StartPrinter();
        driver = std::make_unique<Driver>();
    }
    void TearDown() override {
        // The Driver has to go before the base fixture takes down the printer environment it was
        // created in.
        driver.reset();
        PrintingTest::TearDown();
    }
    // With withSurface false the caller gets a PDEV without a surface, can alter its fields, and
    // then calls EnableSurface itself.
    std::unique_ptr<EnabledPdev> Enable(bool withSurface = true) {
        return std::make_unique<EnabledPdev>(*driver, devmode->Public(), machine->printer, withSurface);
    }
    // A PDEV in a document "Report" that the spooler and the driver started,
    // its first page sent.
    std::unique_ptr<EnabledPdev> InADocument() {
        DOC_INFO_1W doc = {const_cast<LPWSTR>(u"Report"), nullptr, const_cast<LPWSTR>(u"RAW")};
        // EXPECT is used here because ASSERT needs a function returning void. A failure does not
        // stop this helper, so callers check HasFailure() before they go on.
        EXPECT_NE(StartDocPrinterW(machine->printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
        auto pdev = Enable();
        std::u16string name = u"Report";
        // The order is the one the engine follows: document, page, send. DrvEndDoc is left out, so
        // the returned PDEV is in an open document with one page counted, and the test has to
        // finish it.
        EXPECT_TRUE(driver->Get<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(pdev->Surface(), name.data(), 1));
        EXPECT_TRUE(driver->Get<PFN_DrvStartPage>(INDEX_DrvStartPage)(pdev->Surface()));
        EXPECT_TRUE(driver->Get<PFN_DrvSendPage>(INDEX_DrvSendPage)(pdev->Surface()));
        return pdev;
    }
    // Graphics mode 1 gives bitmap surfaces. In this mode the colour value decides the depth: 1
    // leads to 1 bit per pixel, 2 to 24.
    void SetRaster(short color) {
        (*devmode)->lpGraphicsMode = 1;
        (*devmode)->dmPublic.dmColor = color;
    }

    std::unique_ptr<Driver> driver;
};

// The fields are read at literal byte offsets, not through the struct's members, so a shifted
// member shows up even when all code compiles against the same header.
TEST_F(Pdev, LayoutAndSignatures) {
    auto p = Enable();
    ASSERT_NE(p->pdev, nullptr);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(p->pdev);
    EXPECT_EQ(memcmp(bytes, "DLXP", 4), 0);
    EXPECT_EQ(memcmp(bytes + 6456, "DLXP", 4), 0);
    // Both values are unsigned 16-bit: the size, 37183, would turn negative in a signed short. The
    // environment offset counts from the start of the PDEV, so 7876 lies 1416 bytes into the
    // DEVMODE that begins at 6460.
    WORD envOffset, size;
    memcpy(&envOffset, bytes + 6452, 2);
    memcpy(&size, bytes + 6454, 2);
    EXPECT_EQ(envOffset, 7876);
    EXPECT_EQ(size, 37183);
    DWORD capacity;
    memcpy(&capacity, bytes + 20, 4);
    EXPECT_EQ(capacity, 4092u);
    // The job DRV_DEVMODE at 6,460 with ENV_EXTRA at the environment offset.
    const auto* dm = reinterpret_cast<const DRV_DEVMODE*>(bytes + 6460);
    EXPECT_EQ(dm->dmPublic.dmDriverExtra, DRV_DRIVER_EXTRA);
    DWORD envSignature;
    memcpy(&envSignature, bytes + 7876, 4);
    EXPECT_EQ(envSignature, DRV_ENV_SIGNATURE);
    EXPECT_EQ(p->pdev->copies, dm->PublicMirror.dmCopies);
    // Scale is in hundredths of a percent: 10000 is full size, as in the path tests, where 5000
    // halves the coordinates.
    EXPECT_EQ(p->pdev->scale, 10000);
    for (HSURF pattern : p->patterns)
        EXPECT_EQ(pattern, nullptr) << "the library supplies no pattern surfaces";
}

// At 1 bit, 4960 pixels take 620 bytes a row and the page of 7016 rows about 4.3 million bytes,
// which stays one bitmap. At 24 bits a row takes 14,880 bytes and the page about 104 million, so
// the bitmap holds 585 rows, and twelve such bands (7020 rows) cover the page.
TEST_F(Pdev, RasterSurfacesAreBandedByTheirRowSize) {
    struct Case {
        short color;
        ULONG format;
        LONG rows; // rows of the bitmap
        bool banded;
    } cases[] = {{1, BMF_1BPP, 7016, false}, {2, BMF_24BPP, 585, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        SetRaster(c.color);
        // No surface yet: the printable area must be replaced before EnableSurface derives the
        // bitmap size from it.
        auto p = Enable(false);
        ASSERT_NE(p->pdev, nullptr);
        // The nonzero origin makes sure that the size comes from differences: right is 5060, but
        // the expected width is 5060 - 100 = 4960.
        SetRect(p->pdev->devmode.PaperPrintAreaDots, 100, 120, 100 + 4960, 120 + 7016);
        ASSERT_NE(p->EnableSurface(), nullptr);
        SURFOBJ* so = p->Surface();
        EXPECT_EQ(so->iType, STYPE_BITMAP);
        EXPECT_EQ(so->iBitmapFormat, c.format);
        EXPECT_EQ(so->sizlBitmap.cx, 4960);
        EXPECT_EQ(so->sizlBitmap.cy, c.rows);
        EXPECT_EQ(so->pvScan0, so->pvBits) << "top-down";
        EXPECT_EQ(so->dhpdev, reinterpret_cast<DHPDEV>(p->pdev));
        auto* s = w32::engine::SurfaceFromHandle(p->hsurf);
        EXPECT_EQ(s->banding, c.banded);
        EXPECT_EQ(s->hooks, 0x24EBu) << "the engine's mask replaces the device layer's";
        // The PDEV keeps the height of the whole page, also when the bitmap is one band of 585
        // rows.
        EXPECT_EQ(p->pdev->pageHeight, 7016);
        EXPECT_EQ(p->pdev->surface, p->hsurf);
    }
}

// In vector mode the surface has no bitmap of its own. Its format still tells the engine the
// colour depth, and its size is the printable area, turned for landscape.
TEST_F(Pdev, VectorSurfacesAreDeviceSurfacesOfThePrintableArea) {
    struct Case {
        BYTE onePlane;
        short orientation;
        ULONG format;
        bool swapped;
    } cases[] = {
        {0, 1, BMF_24BPP, false}, {0, 2, BMF_24BPP, true}, {1, 1, BMF_1BPP, false}, {1, 2, BMF_1BPP, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.onePlane) << " " << c.orientation);
        (*devmode)->lpGraphicsMode = 2;
        (*devmode)->f1Plane1Bit_Check = c.onePlane;
        (*devmode)->dmPublic.dmOrientation = c.orientation;
        // Cleared in each round so that a trace written for an earlier case cannot count for this
        // one.
        w32test::ClearDebugOutput();
        auto p = Enable();
        ASSERT_NE(p->pdev, nullptr);
        ASSERT_NE(p->Surface(), nullptr);
        const DRV_DEVMODE& dm = p->pdev->devmode;
        // The rectangle in the job DEVMODE is not turned with the page. For orientation 2 its
        // width is compared with the surface's height and the other way round.
        LONG w = Field(dm.PaperPrintAreaDots, 2) - Field(dm.PaperPrintAreaDots, 0);
        LONG h = Field(dm.PaperPrintAreaDots, 3) - Field(dm.PaperPrintAreaDots, 1);
        EXPECT_GT(w, 0);
        EXPECT_EQ(p->Surface()->iType, STYPE_DEVICE);
        EXPECT_EQ(p->Surface()->iBitmapFormat, c.format);
        EXPECT_EQ(p->Surface()->sizlBitmap.cx, c.swapped ? h : w);
        EXPECT_EQ(p->Surface()->sizlBitmap.cy, c.swapped ? w : h);
        EXPECT_EQ(w32::engine::SurfaceFromHandle(p->hsurf)->hooks, 0x24EBu);
        // A trace counts when both the module prefix and the entry line are found; it is expected
        // for the one-plane cases.
        bool traced = w32test::DebugOutput().find("tvddigfx (") != std::string::npos &&
                      w32test::DebugOutput().find("\n\nEnter  DrvEnableSurface\n\n") != std::string::npos;
        EXPECT_EQ(traced, c.onePlane == 1);
    }
}

TEST_F(Pdev, GdiInfoAndDevInfoFollowTheMode) {
    struct Case {
        BYTE mode;
        short color;
        BYTE onePlane;
        // In raster mode the depth follows the colour setting. In vector mode it follows the
        // one-plane flag: the third case has colour 1 and still gets 24 bits. The text
        // capabilities depend on the mode alone.
        ULONG bits, colours, caps, textCaps, ditherFormat, paletteColours;
    } cases[] = {
        {1, 1, 0, 1, 2, 0x80253F, 0x1817, BMF_1BPP, 2},
        {1, 2, 0, 24, 8, 0x211F, 0x1817, BMF_24BPP, 0},
        {2, 1, 0, 24, 8, 0x253D, 0x19F7, BMF_24BPP, 0},
        {2, 1, 1, 1, 2, 0x253D, 0x19F7, BMF_1BPP, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.color << " " << int(c.onePlane));
        (*devmode)->lpGraphicsMode = c.mode;
        (*devmode)->dmPublic.dmColor = c.color;
        (*devmode)->f1Plane1Bit_Check = c.onePlane;
        auto p = Enable(false);
        ASSERT_NE(p->pdev, nullptr);
        const GDIINFO& g = p->gdiinfo;
        const DRV_DEVMODE& dm = p->pdev->devmode;
        EXPECT_EQ(g.ulVersion, 0x500u);
        EXPECT_EQ(g.ulTechnology, 2u);
        EXPECT_EQ(g.cBitsPixel, c.bits);
        EXPECT_EQ(g.ulNumColors, c.colours);
        EXPECT_EQ(g.cPlanes, 1u);
        EXPECT_EQ(g.flTextCaps, c.textCaps);
        EXPECT_EQ(g.ulLogPixelsX, ULONG(dm.PublicMirror.dmPrintQuality));
        // The diagonal resolution is the horizontal one times the square root of two in integer
        // arithmetic: 600 * 1414 / 1000 = 848, the fraction dropped. Multiplying first keeps the
        // precision.
        EXPECT_EQ(g.ulAspectXY, ULONG(dm.PublicMirror.dmPrintQuality) * 1414 / 1000);
        EXPECT_EQ(g.ulHorzRes, ULONG(Field(dm.PaperPrintAreaDots, 2) - Field(dm.PaperPrintAreaDots, 0)));
        // GDIINFO wants millimetres, and the division by 100 brings the paper rectangle to that
        // unit. The subtraction comes first, so only the final width is truncated.
        EXPECT_EQ(g.ulHorzSize, ULONG((Field(dm.PaperPrintArea, 2) - Field(dm.PaperPrintArea, 0)) / 100));
        EXPECT_EQ(g.ptlPhysOffset.x, Field(dm.PaperPrintAreaDots, 0));
        // COLORINFO values carry four implied decimals: 6380 stands for 0.638 and a gamma of 10000
        // for 1.0.
        EXPECT_EQ(g.ciDevice.Red.x, 6380);
        EXPECT_EQ(g.ciDevice.MagentaInYellowDye, 10000);
        EXPECT_EQ(g.ciDevice.RedGamma, c.onePlane ? 0 : 10000);
        EXPECT_EQ(g.flHTFlags, ULONG(HT_FLAG_HAS_BLACK_DYE));
        const DEVINFO& d = p->devinfo;
        EXPECT_EQ(d.flGraphicsCaps, c.caps);
        EXPECT_EQ(d.iDitherFormat, c.ditherFormat);
        // Zero tells the engine that the device has no fonts of its own to enumerate.
        EXPECT_EQ(d.cFonts, 0u);
        ASSERT_NE(d.hpalDefault, nullptr);
        EXPECT_EQ(d.hpalDefault, p->pdev->palette);
        auto* palette = w32::engine::PaletteFromHandle(d.hpalDefault);
        ASSERT_NE(palette, nullptr);
        // A 1-bit format needs a colour table, with black at index 0 and white at index 1. At 24
        // bits pixels hold their colour directly, so the palette exists but has no entries.
        EXPECT_EQ(palette->colors.size(), c.paletteColours);
        if (c.paletteColours) {
            EXPECT_EQ(palette->colors[0], 0u);
            EXPECT_EQ(palette->colors[1], 0xFFFFFFu);
            EXPECT_EQ(d.cxDither, 8);
        }
    }
}

TEST_F(Pdev, DefaultFontsAreTenPointAtTheResolution) {
    for (BYTE mode : {1, 2}) {
        (*devmode)->lpGraphicsMode = mode;
        auto p = Enable(false);
        ASSERT_NE(p->pdev, nullptr);
        LONG res = p->pdev->devmode.PublicMirror.dmPrintQuality;
        // The heights below hold for this resolution only: ten points are 10 * 600 / 72 = 83.3
        // pixels, truncated to 83. The vector width of 41 is half of that, truncated again.
        ASSERT_EQ(res, 600) << "the driver's default resolution";
        const DEVINFO& d = p->devinfo;
        const bool vector = mode == 2;
        EXPECT_EQ(d.lfDefaultFont.lfHeight, 83);
        EXPECT_EQ(d.lfDefaultFont.lfWidth, vector ? 41 : 0);
        EXPECT_EQ(d.lfDefaultFont.lfWeight, vector ? 400 : 0);
        EXPECT_EQ(d.lfDefaultFont.lfCharSet, SHIFTJIS_CHARSET);
        // The low bits give the pitch and the high ones the family: 0x11 is fixed pitch and roman,
        // 0x12 variable pitch and roman, 0x31 fixed pitch and modern.
        EXPECT_EQ(d.lfDefaultFont.lfPitchAndFamily, 0x11);
        EXPECT_EQ(std::u16string(d.lfDefaultFont.lfFaceName), vector ? u"HG明朝L" : u"");
        EXPECT_EQ(d.lfAnsiVarFont.lfHeight, 83);
        EXPECT_EQ(d.lfAnsiVarFont.lfPitchAndFamily, 0x12);
        EXPECT_EQ(d.lfAnsiFixFont.lfPitchAndFamily, 0x31);
        EXPECT_EQ(d.lfAnsiFixFont.lfWeight, 0);
    }
}

TEST_F(Pdev, LandscapeSwapsTheGeometry) {
    // Both PDEVs are alive together. The portrait one is built before the orientation changes, so
    // the two results differ by that one setting.
    auto portrait = Enable(false);
    (*devmode)->dmPublic.dmOrientation = 2;
    auto landscape = Enable(false);
    const GDIINFO &a = portrait->gdiinfo, &b = landscape->gdiinfo;
    EXPECT_EQ(a.ulHorzRes, b.ulVertRes);
    EXPECT_EQ(a.ulVertRes, b.ulHorzRes);
    EXPECT_EQ(a.ulHorzSize, b.ulVertSize);
    EXPECT_EQ(a.szlPhysSize.cx, b.szlPhysSize.cy);
    EXPECT_EQ(a.ptlPhysOffset.x, b.ptlPhysOffset.y);
    EXPECT_EQ(landscape->pdev->pageOrientation, 2);
}

// Both buffers are filled with 0xCC and are longer than the sizes passed, 12 and 100 bytes. A byte
// changed past those sizes means that the driver wrote a whole structure where the engine had room
// for a part.
TEST_F(Pdev, ShortCapabilityBuffersAreNotOverrun) {
    auto enable = driver->Get<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
    BYTE gdi[sizeof(GDIINFO) + 8], dev[sizeof(DEVINFO) + 8];
    memset(gdi, 0xCC, sizeof gdi);
    memset(dev, 0xCC, sizeof dev);
    std::u16string name = entrytest::kPrinter;
    auto pdev = enable(devmode->Public(), name.data(), 0, nullptr, 12, reinterpret_cast<ULONG*>(gdi), 100,
                       reinterpret_cast<DEVINFO*>(dev), nullptr, name.data(), machine->printer);
    // This PDEV was made by calling the entry point directly, without an EnabledPdev to release
    // it, hence the explicit DrvDisablePDEV at the end.
    ASSERT_NE(pdev, nullptr);
    ULONG version;
    memcpy(&version, gdi, 4);
    EXPECT_EQ(version, 0x500u);
    for (size_t i = 12; i < sizeof gdi; ++i)
        ASSERT_EQ(gdi[i], 0xCC) << i;
    for (size_t i = 100; i < sizeof dev; ++i)
        ASSERT_EQ(dev[i], 0xCC) << i;
    driver->Get<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(pdev);
}

TEST_F(Pdev, JobDevmodeRules) {
    // Without N-up and zoom the sheet is the document's paper at 100 %.
    (*devmode)->Layout_Check = 0;
    (*devmode)->ZoomCheck = 0;
    (*devmode)->lpOutputPaper = 999;
    {
        auto p = Enable(false);
        const DRV_DEVMODE& dm = p->pdev->devmode;
        // The output paper 999 set above is replaced by the document's own paper size, because
        // neither N-up nor zoom asks for another sheet.
        EXPECT_EQ(dm.lpOutputPaper, dm.PublicMirror.dmPaperSize);
        EXPECT_EQ(dm.Zoom, 100);
        EXPECT_EQ(dm.lpLayout, 1);
        EXPECT_EQ(dm.FontSubstList, 0u);
    }
    // 2-up of a portrait document: the sheet is turned, the logical page not.
    (*devmode)->Layout_Check = 1;
    (*devmode)->lpLayout = 3;
    (*devmode)->dmPublic.dmOrientation = 1;
    {
        auto p = Enable(false);
        // The PDEV keeps the orientation of the logical page, 1, while the mirrored public DEVMODE
        // describes the sheet, which two portrait pages side by side turn to landscape, 2.
        EXPECT_EQ(p->pdev->pageOrientation, 1);
        EXPECT_EQ(p->pdev->devmode.PublicMirror.dmOrientation, 2);
        EXPECT_EQ(p->pdev->devmode.ZoomCheck, 0);
    }
    // Booklet page order.
    struct Booklet {
        // With store order 4 the layout becomes 8 or 9 although N-up is switched off; the booklet
        // flag picks which, and with it the page order. Both cases force duplex value 3, binding
        // on the short edge.
        BYTE booklet, layout, order;
    } booklets[] = {{0, 8, 1}, {1, 9, 2}};
    for (const Booklet& b : booklets) {
        (*devmode)->Layout_Check = 0;
        (*devmode)->bStoreOrder = 4;
        (*devmode)->lpBooklet = b.booklet;
        auto p = Enable(false);
        const DRV_DEVMODE& dm = p->pdev->devmode;
        EXPECT_EQ(dm.lpLayout, b.layout) << int(b.booklet);
        EXPECT_EQ(dm.lpOrder, b.order) << int(b.booklet);
        EXPECT_EQ(dm.PublicMirror.dmDuplex, 3) << int(b.booklet);
    }
}

TEST_F(Pdev, ForeignDevmodeGivesOnlyItsPublicFields) {
    (*devmode)->lpGraphicsMode = 2; // this driver's record carries its private fields
    {
        auto p = Enable(false);
        EXPECT_EQ(p->pdev->devmode.lpGraphicsMode, 2);
    }
    // A fresh record for the same printer supplies the expected default, so the test does not
    // depend on which graphics mode that is.
    JobDevmode defaults(machine->printer);
    DEVMODEW foreign = {};
    foreign.dmSpecVersion = 0x401;
    foreign.dmSize = sizeof foreign;
    // Only the copies flag is set and dmDriverExtra stays zero. The three copies must be taken
    // over, and the private fields must come from the printer's defaults.
    foreign.dmFields = DM_COPIES;
    foreign.dmCopies = 3;
    // Built by hand because Enable always passes the fixture's own DEVMODE.
    auto p = std::make_unique<EnabledPdev>(*driver, &foreign, machine->printer, false);
    ASSERT_NE(p->pdev, nullptr);
    EXPECT_EQ(p->pdev->devmode.PublicMirror.dmCopies, 3);
    EXPECT_EQ(p->pdev->copies, 3);
    EXPECT_EQ(p->pdev->devmode.lpGraphicsMode, defaults->lpGraphicsMode);
}

TEST_F(Pdev, ResetBeforeTheDocumentCarriesNoDocumentState) {
    auto old = Enable();
    auto fresh = Enable();
    auto reset = driver->Get<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
    ASSERT_TRUE(reset(reinterpret_cast<DHPDEV>(old->pdev), reinterpret_cast<DHPDEV>(fresh->pdev)));
    // Neither PDEV has seen DrvStartDoc, so the reset succeeds but has no name, page count or flag
    // to hand over.
    EXPECT_EQ(fresh->pdev->flags, 0u);
    EXPECT_EQ(fresh->pdev->documentName, nullptr);
    EXPECT_EQ(fresh->pdev->pageCounter, 0u);
}

TEST_F(Pdev, ResetInsideADocumentContinuesIt) {
    auto old = InADocument();
    ASSERT_FALSE(HasFailure());
    // Remembered before the reset, which moves the pointer and leaves null in the old PDEV.
    OUTPUT_CHANNEL* channel = old->pdev->outputChannel;
    ASSERT_NE(channel, nullptr);

    (*devmode)->dmPublic.dmCopies = 7;
    // The new PDEV is built from a DEVMODE asking for 7 copies. The reset must put back the old
    // PDEV's count, as the comparison further down checks.
    auto fresh = Enable();
    auto reset = driver->Get<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
    ASSERT_TRUE(reset(reinterpret_cast<DHPDEV>(old->pdev), reinterpret_cast<DHPDEV>(fresh->pdev)));
    PDEV* p = fresh->pdev;
    EXPECT_EQ(p->flags & (PDEV_DOCUMENT_STARTED | PDEV_RESET | PDEV_OUTPUT_OPEN),
              PDEV_DOCUMENT_STARTED | PDEV_RESET | PDEV_OUTPUT_OPEN);
    EXPECT_EQ(p->pageCounter, 1u);
    ASSERT_NE(p->documentName, nullptr);
    // The name must be a copy of its own: the old PDEV is destroyed below while the new one still
    // uses it.
    EXPECT_NE(p->documentName, old->pdev->documentName);
    EXPECT_EQ(std::u16string(p->documentName), u"Report");
    EXPECT_EQ(p->outputChannel, channel) << "the output channel moves to the new PDEV";
    EXPECT_EQ(old->pdev->outputChannel, nullptr);
    EXPECT_EQ(p->devmode.PublicMirror.dmCopies, old->pdev->devmode.PublicMirror.dmCopies)
        << "copies stay as the document started";

    // The old PDEV goes; the new one continues the document without a new open.
    old.reset();
    std::u16string name = u"Report";
    // The second DrvStartDoc is the engine's usual call after a reset. It must neither open
    // another channel nor restart the count: the page sent by the old PDEV stays 1 and the next
    // becomes 2.
    ASSERT_TRUE(driver->Get<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(fresh->Surface(), name.data(), 1));
    EXPECT_EQ(p->pageCounter, 1u);
    EXPECT_EQ(p->outputChannel, channel);
    ASSERT_TRUE(driver->Get<PFN_DrvStartPage>(INDEX_DrvStartPage)(fresh->Surface()));
    EXPECT_EQ(p->pageCounter, 2u);
    ASSERT_TRUE(driver->Get<PFN_DrvSendPage>(INDEX_DrvSendPage)(fresh->Surface()));
    ASSERT_TRUE(driver->Get<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(fresh->Surface(), 0));
    EXPECT_EQ(p->flags & (PDEV_DOCUMENT_STARTED | PDEV_RESET | PDEV_OUTPUT_OPEN), 0u);
    // DrvEndDoc closes the driver's side; the spooler job that InADocument opened has to be ended
    // separately.
    EXPECT_TRUE(EndDocPrinter(machine->printer));
}

// A reset that cannot copy the document name fails before it takes anything
// from the old PDEV: the document goes on there.
TEST_F(Pdev, AFailedResetLeavesTheDocumentWithTheOldPdev) {
    auto old = InADocument();
    ASSERT_FALSE(HasFailure());
    OUTPUT_CHANNEL* channel = old->pdev->outputChannel;
    const DWORD flags = old->pdev->flags;

    // Created before the fault is armed, so that the first allocation to fail is one inside
    // DrvResetPDEV and not one made while building the PDEV.
    auto fresh = Enable();
    w32test::FailNth(w32test::Fault::Alloc, 1);
    EXPECT_FALSE(driver->Get<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)(reinterpret_cast<DHPDEV>(old->pdev),
                                                                   reinterpret_cast<DHPDEV>(fresh->pdev)));
    // A count of 0 switches the fault off again; the rest of the document must allocate normally.
    w32test::FailNth(w32test::Fault::Alloc, 0);
    EXPECT_EQ(old->pdev->outputChannel, channel);
    EXPECT_EQ(old->pdev->flags, flags);
    EXPECT_EQ(fresh->pdev->outputChannel, nullptr);
    EXPECT_EQ(fresh->pdev->flags, 0u);
    fresh.reset(); // the engine drops the new PDEV

    ASSERT_TRUE(driver->Get<PFN_DrvStartPage>(INDEX_DrvStartPage)(old->Surface()));
    ASSERT_TRUE(driver->Get<PFN_DrvSendPage>(INDEX_DrvSendPage)(old->Surface()));
    ASSERT_TRUE(driver->Get<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(old->Surface(), 0));
    ASSERT_TRUE(EndDocPrinter(machine->printer));
    // One page was sent in InADocument before the failed reset and one after it, and both must be
    // in the same job.
    EXPECT_EQ(jobreader::PageCount(jobreader::ReadJob(w32test::PortBytes(entrytest::kPrinter))), 2);
}

// A surface the engine will not take with the library's hook mask is still
// returned; the refusal and the refused retry are written to the debug output.
TEST_F(Pdev, AFailedSurfaceAssociationIsReportedAndRetried) {
    (*devmode)->lpGraphicsMode = 2;
    (*devmode)->f1Plane1Bit_Check = 0;
    // The surface is requested only after the engine device has been cleared, which makes the
    // association fail twice. With the one-plane flag off no trace is written, so the debug output
    // can be compared as a whole.
    auto p = Enable(false);
    ASSERT_NE(p->pdev, nullptr);
    p->pdev->engineDevice = nullptr; // no device the engine knows
    w32test::ClearDebugOutput();
    ASSERT_NE(p->EnableSurface(), nullptr);
    EXPECT_EQ(p->pdev->surface, p->hsurf);
    EXPECT_EQ(w32test::DebugOutput(), "EngAssociateSurface()エラー\nEngAssociateSurface()再トライエラー\n");
}

TEST_F(Pdev, InvalidPdevsAreRefused) {
    // Full PDEV size, so that a check reading either signature, at 0 or at 6456, stays inside the
    // buffer. All bytes are zero, so neither matches.
    BYTE junk[PDEV_SIZE] = {};
    DHPDEV bogus = reinterpret_cast<DHPDEV>(junk);
    auto p = Enable();
    DHPDEV good = reinterpret_cast<DHPDEV>(p->pdev);
    auto reset = driver->Get<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
    // The pairs put the bad handle first as the old PDEV, then as the new one, and last a null as
    // the new one: each argument is checked, not just the first.
    for (auto pair :
         {std::make_pair(bogus, good), std::make_pair(good, bogus), std::make_pair(good, DHPDEV{})}) {
        // Cleared before each call so that the error code found afterwards was set by that call.
        SetLastError(0);
        EXPECT_FALSE(reset(pair.first, pair.second));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    w32test::ClearDebugOutput();
    SetLastError(0);
    EXPECT_EQ(driver->Get<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(bogus), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_NE(w32test::DebugOutput().find("tvddigfx ("), std::string::npos);
    EXPECT_NE(w32test::DebugOutput().find("): _bValidatePDEV failed.\n"), std::string::npos);
    SetLastError(0);
    driver->Get<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(bogus, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    driver->Get<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(bogus);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // This call returns nothing and no error code is compared; it only has to come back without
    // touching the bogus PDEV.
    driver->Get<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(bogus);
    w32test::ClearDebugOutput();
    SetLastError(0);
    ULONG brush[8];
    EXPECT_EQ(driver->Get<PFN_DrvDitherColor>(INDEX_DrvDitherColor)(bogus, 0, 0x808080, brush), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_NE(w32test::DebugOutput().find("tgcmnnt ("), std::string::npos);
    // Without a DEVMODE and without any output buffers the call has to return null, even though
    // the printer handle is valid.
    EXPECT_EQ(driver->Get<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)(
                  nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, machine->printer),
              nullptr);
}

// A PDEV disabled in the middle of a document (no DrvEndDoc) takes the job
// buffers of its JOB_STATE with it, also after they moved to it in a reset.
TEST_F(Pdev, ADocumentLeftOpenGoesWithThePdev) {
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset inside the document" : "one PDEV");
        // Taken anew in each round, before a PDEV exists, so that blocks are counted for this
        // round only.
        const int baseline = w32test::LiveMemoryBlocks();
        DOC_INFO_1W doc = {const_cast<LPWSTR>(u"Left open"), nullptr, const_cast<LPWSTR>(u"RAW")};
        ASSERT_NE(StartDocPrinterW(machine->printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
        {
            // The inner scope destroys the last PDEV before the block count is compared.
            auto p = Enable();
            std::u16string name = u"Left open";
            ASSERT_TRUE(driver->Get<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(p->Surface(), name.data(), 1));
            ASSERT_TRUE(driver->Get<PFN_DrvStartPage>(INDEX_DrvStartPage)(p->Surface()));
            BYTE* insertedSheets = p->pdev->jobState.insertedSheets;
            EXPECT_NE(insertedSheets, nullptr) << "the document holds job buffers";
            if (reset) {
                auto fresh = Enable();
                ASSERT_TRUE(driver->Get<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)(
                    reinterpret_cast<DHPDEV>(p->pdev), reinterpret_cast<DHPDEV>(fresh->pdev)));
                // The old PDEV goes first, while the new one still holds the buffers. If both
                // still owned them, they would be freed twice, here and at the end of this block.
                p.reset();
                insertedSheets = fresh->pdev->jobState.insertedSheets;
                EXPECT_NE(insertedSheets, nullptr) << "the buffers moved to the new PDEV";
            }
        }
        EXPECT_EQ(w32test::LiveMemoryBlocks(), baseline);
        // The spooler job was started but never ended, so it is dropped here before the next round
        // starts its own.
        AbortPrinter(machine->printer);
    }
}

TEST_F(Pdev, EverythingGoesWithThePdevEvenWhenMemoryRunsOut) {
    const int baseline = w32test::LiveMemoryBlocks();
    { auto p = Enable(); }
    // A run without faults comes first: a leak here belongs to the normal path and not to the
    // error handling below.
    EXPECT_EQ(w32test::LiveMemoryBlocks(), baseline);
    int built = 0;
    // Each round fails a later allocation, so the set-up breaks off at a different step every time
    // and has to release just what it had built up to there.
    for (int n = 1; n <= 30; ++n) {
        w32test::FailNth(w32test::Fault::Alloc, n);
        {
            auto p = Enable();
            if (p->pdev) ++built;
        }
        w32test::FailNth(w32test::Fault::Alloc, 0);
        EXPECT_EQ(w32test::LiveMemoryBlocks(), baseline) << "failure at allocation " << n;
    }
    // At least one PDEV must have come up in the loop; otherwise the teardown of a complete one
    // would not have been covered with a fault armed.
    EXPECT_GT(built, 0);
}

} // namespace
