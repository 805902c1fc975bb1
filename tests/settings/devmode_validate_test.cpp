// The validation that repairs a DRV_DEVMODE: resolution, duplex, geometry,
// zoom, mirror and overlay mode, in both driver libraries' variants.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings/drv_devmode.h"
#include "settings/support/printer_fixture.h"

namespace {

// Starts from a default DRV_DEVMODE, changes a few fields, runs the validation in place and
// compares the repaired record with values worked out from the paper lists. The fixture owns the
// record and gets the library and printer handles from its base class. Validate() picks one of two
// entry points, and further calls in a test build on what the last one left. Tables whose cases
// must not influence one another call Restart() first, while other tests rely on the carried-over
// state, such as LastPaperSize.
constexpr char16_t kPrinter[] = u"QR-586";

using Rect = std::vector<LONG>;

// Copies n LONGs out of a raw array field so that gtest can compare and print them as one value.
// The default of 4 fits a rectangle; size pairs must pass 2, or the copy runs into the
// neighbouring field.
Rect Area(const LONG* field, int n = 4) {
    Rect r(n);
    std::memcpy(r.data(), field, n * sizeof(LONG));
    return r;
}

class DevmodeValidateTest : public settingstest::OpenPrinterTest {
  protected:
    DevmodeValidateTest() : OpenPrinterTest(kPrinter) {}
    void SetUp() override {
        OpenPrinterTest::SetUp();
        if (!printer) return; // the machine could not give the printer
        InitDefaultDevmode(lib, &dm, kPrinter, printer);
    }
    // Both variants work on the same dm, so a second call sees the first one's repairs. The flag
    // selects the rendering library's entry point, which treats a fax record differently.
    BOOL Validate(bool render = false) {
        return render ? ValidateDevmodeSettingsRender(lib, &dm, printer)
                      : ValidateDevmodeSettings(lib, &dm, printer);
    }
    // Writes the BookMode status under the current user's key for kPrinter. The ASSERT leaves just
    // this helper when the key cannot be created, so the calling test would carry on with the
    // failure recorded.
    void SetBookModeStatus(DWORD status) {
        std::u16string path =
            std::u16string(u"Software\\TESSALY VARROW\\TVPDL2 V\\TESSALY VARROW QR-586J\\") + kPrinter +
            u"\\BookMode";
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        DWORD version = 0x8404;
        RegSetValueExW(key, u"Version", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&version), 4);
        RegSetValueExW(key, u"Status", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&status), 4);
        RegCloseKey(key);
    }

    // Has no initialiser: its contents come from InitDefaultDevmode in SetUp and are indeterminate
    // if SetUp returns early.
    alignas(8) DRV_DEVMODE dm;
};

TEST_F(DevmodeValidateTest, DefaultsGetTheirGeometry) {
    // All bits set beforehand, so the exact 0x3703 afterwards proves that the mask is replaced and
    // not merged with the old one.
    dm.dmPublic.dmFields = 0xFFFFFFFF;
    ASSERT_EQ(Validate(), 1);
    // The unary plus makes a promoted temporary: the assertion then binds no reference to the
    // record's field, and BYTE values print as numbers instead of characters.
    EXPECT_EQ(+dm.dmPublic.dmFields, 0x3703u) << "reset to the stamp's bits";
    EXPECT_EQ(Area(dm.PaperPrintArea), (Rect{406, 406, 20594, 29294}));
    EXPECT_EQ(Area(dm.PaperPrintAreaDots), (Rect{96, 96, 4864, 6918}));
    // The dots are those of the 300-dpi list doubled, not a direct conversion at 600 dpi: 29700 *
    // 300 / 2540 is cut to 3507, and twice that is 7014, where a direct conversion would give
    // 7015.
    EXPECT_EQ(Area(dm.PaperSizeDots, 2), (Rect{4960, 7014}));
    EXPECT_EQ(Area(dm.OutputPrintArea), Area(dm.PaperPrintArea));
    EXPECT_EQ(Area(dm.OutputPrintAreaDots), Area(dm.PaperPrintAreaDots));
    EXPECT_EQ(Area(dm.OutputSizeDots, 2), Area(dm.PaperSizeDots, 2));
    // Paper widths and lengths count in 0.1 mm, while the areas above count in 0.01 mm, so 2100
    // here matches a sheet of 21000.
    EXPECT_EQ(+dm.OutputPaperWidth, 2100);
    EXPECT_EQ(+dm.OutputPaperLength, 2970);
    EXPECT_EQ(+dm.lpOutputPaper, 9);
    EXPECT_EQ(+dm.UDPaperWidth, 0);
    EXPECT_EQ(+dm.UDMediaLength, 0);
    // The mirror must equal the public part byte for byte over 220 bytes, so a repair of a public
    // field made after the mirror is taken would show up here.
    EXPECT_EQ(std::memcmp(&dm.PublicMirror, &dm.dmPublic, 220), 0);
    EXPECT_EQ(+dm.bGraphicsModeCode, 2);
    EXPECT_EQ(+dm.bSheetState[1], 1);
    EXPECT_EQ(+dm.bSheetState[3], 1);
    EXPECT_EQ(+dm.MaxCopies, 999);
    EXPECT_EQ(+dm.MediaSource, dm.dmPublic.dmDefaultSource);
}

// Without an option library the answer is 0 and the bad duplex value 7 stays, but the field mask
// and the private marker are still rewritten.
TEST_F(DevmodeValidateTest, WithoutOptionLibraryOnlyTheStamp) {
    dm.dmPublic.dmDuplex = 7;
    dm.dmPublic.dmFields = 0;
    dm.PrivateMarker[0] = 0;
    EXPECT_EQ(ValidateDevmodeSettings(nullptr, &dm, printer), 0);
    EXPECT_EQ(+dm.dmPublic.dmDuplex, 7);
    EXPECT_EQ(+dm.dmPublic.dmFields, 0x3703u);
    EXPECT_TRUE(HasPrivateMarker(&dm));
}

TEST_F(DevmodeValidateTest, DuplexRepairs) {
    // The first five columns are the input, the last four the expected record. An invalid duplex
    // of 0 or 7 becomes 1. A two-sided value sets the check of the section in force: Duplex_Check
    // with layout2, POD_Duplex_Check with pod. A booklet flag in that section keeps the check at
    // 0.
    struct Case {
        SHORT duplex;
        BYTE layout2, booklet, pod, podBooklet;
        SHORT outDuplex;
        BYTE lpDuplex, duplexCheck, podDuplexCheck;
    } cases[] = {
        {0, 1, 0, 0, 0, 1, 1, 0, 0}, {7, 1, 0, 0, 0, 1, 1, 0, 0}, {2, 1, 0, 0, 0, 2, 2, 1, 0},
        {3, 1, 0, 0, 0, 3, 3, 1, 0}, {3, 1, 1, 0, 0, 3, 2, 0, 0}, // booklet: nothing follows
        {3, 0, 0, 1, 0, 3, 3, 0, 1}, {1, 0, 0, 1, 0, 1, 1, 0, 0}, // the POD section
        {2, 0, 0, 1, 1, 2, 2, 0, 0},
    };
    for (const Case& c : cases) {
        Restart();
        dm.dmPublic.dmDuplex = c.duplex;
        dm.Layout_Check2 = c.layout2;
        dm.Booklet_Check = c.booklet;
        dm.POD_Check = c.pod;
        dm.POD_Booklet_Check = c.podBooklet;
        // Cleared so that a 1 found afterwards can only have been set by the validation.
        dm.POD_Duplex_Check = 0;
        Validate();
        EXPECT_EQ(+dm.dmPublic.dmDuplex, c.outDuplex) << c.duplex;
        EXPECT_EQ(+dm.lpDuplex, c.lpDuplex) << c.duplex;
        EXPECT_EQ(+dm.Duplex_Check, c.duplexCheck) << c.duplex;
        EXPECT_EQ(+dm.POD_Duplex_Check, c.podDuplexCheck) << c.duplex;
    }
}

TEST_F(DevmodeValidateTest, ZoomStaysInItsRange) {
    // The range 25 to 400 includes both ends. A value outside it becomes 100 and is not moved to
    // the nearer end: 10 gives 100, not 25. With the check off even a valid 250 is reset to 100.
    struct Case {
        BYTE check;
        SHORT zoom, result;
    } cases[] = {{1, 10, 100}, {1, 500, 100}, {1, 25, 25}, {1, 400, 400}, {0, 250, 100}, {0, 10, 100}};
    for (const Case& c : cases) {
        dm.ZoomCheck = c.check;
        dm.Zoom = c.zoom;
        Validate();
        EXPECT_EQ(+dm.Zoom, c.result) << int(c.check) << " " << c.zoom;
    }
}

// A new paper with zoom on is fitted onto the output paper once.
TEST_F(DevmodeValidateTest, NewPaperRefitsTheZoomOnce) {
    dm.ZoomCheck = 1;
    dm.lpOutputPaper = DMPAPER_A3;
    dm.TVOutputPaperSize = DMPAPER_A3;
    // Differs from the record's current paper, 9, which is what makes that paper count as new and
    // triggers the refit.
    dm.LastPaperSize = DMPAPER_A5;
    Validate();
    // The smaller of the two ratios wins, cut to a whole number: 28888 * 100 / 20188 is 143 and
    // 41188 * 100 / 28888 is 142, so the page fits both ways.
    EXPECT_EQ(+dm.Zoom, 142); // A4 area 20188 x 28888 into A3 area 28888 x 41188
    EXPECT_EQ(+dm.bZoomFitted, 1);
    EXPECT_EQ(+dm.LastPaperSize, 9);
    EXPECT_EQ(+dm.OutputPaperWidth, 2970);
    EXPECT_EQ(Area(dm.OutputSizeDots, 2), (Rect{7014, 9920}));
    // LastPaperSize now equals the paper, so the second run must leave a zoom chosen afterwards
    // alone.
    dm.Zoom = 120;
    Validate();
    EXPECT_EQ(+dm.Zoom, 120);
}

// The output paper still equals LastPaperSize, 9, so it moves along with the new A5. In the
// previous test the output paper was A3 and differed from the last size, so it stayed.
TEST_F(DevmodeValidateTest, OutputPaperFollowsANewPaperWhenItIsTheSame) {
    dm.dmPublic.dmPaperSize = DMPAPER_A5; // LastPaperSize stays 9
    dm.ZoomCheck = 1;
    Validate();
    EXPECT_EQ(+dm.lpOutputPaper, DMPAPER_A5);
    EXPECT_EQ(+dm.Zoom, 100) << "A5 fitted onto itself";
    EXPECT_EQ(+dm.dmPublic.dmPaperWidth, 1480);
}

// A record last validated at 300 dpi meets the 600-dpi list.
TEST_F(DevmodeValidateTest, ResolutionChangeFrom300) {
    // A zoom that was not fitted is dropped: check off, 100. A fitted zoom is scaled by 300 / 600
    // and range-checked afterwards: 150 gives 75, 40 gives 20 and falls back to 100, and 800 gives
    // 400, which is accepted although 800 itself is out of range.
    struct Case {
        BYTE fitted;
        SHORT zoom;
        BYTE check;
        SHORT result;
    } cases[] = {{0, 150, 0, 100}, {1, 150, 1, 75}, {1, 40, 1, 100}, {1, 800, 1, 400}};
    for (const Case& c : cases) {
        Restart();
        dm.lpResolution = 300;
        dm.dmPublic.dmPrintQuality = 300;
        dm.ZoomCheck = 1;
        dm.Zoom = c.zoom;
        dm.bZoomFitted = c.fitted;
        Validate();
        EXPECT_EQ(+dm.dmPublic.dmPrintQuality, 600);
        EXPECT_EQ(+dm.dmPublic.dmYResolution, 600);
        EXPECT_EQ(+dm.lpResolution, 600);
        EXPECT_EQ(+dm.ZoomCheck, c.check) << c.zoom;
        EXPECT_EQ(+dm.Zoom, c.result) << c.zoom;
    }
}

TEST_F(DevmodeValidateTest, FaxRecordByLibraryAndRecipients) {
    // An output of 1 is a fax record, 2 a print record. Which one remains depends on the library
    // variant, the recipient count and the BookMode status together.
    struct Case {
        bool render;
        SHORT recipients;
        int bookMode; // -1: no key
        BYTE output;
        SHORT quality, resolution;
    } cases[] = {
        {false, 0, -1, 2, 600, 600}, // no recipients, status 0: a print record again
        {true, 0, -1, 1, 200, 400},  // the rendering library keeps the fax
        {false, 3, -1, 1, 200, 400}, // recipients: the fax resolution
        {false, 0, 1, 1, 400, 400},  // BookMode status 1: resolution left as it was
    };
    for (const Case& c : cases) {
        Restart();
        if (c.bookMode >= 0) SetBookModeStatus(c.bookMode);
        dm.lpOutput = 1;
        // Deliberately different from the 400 put into dmPrintQuality below, so the result tells a
        // replaced resolution (200) from one left alone (400) and from the print default (600).
        dm.lpQuality = 200;
        dm.wRecipientCount = c.recipients;
        dm.dmPublic.dmPrintQuality = 400;
        Validate(c.render);
        EXPECT_EQ(+dm.lpOutput, c.output) << c.render << c.recipients;
        EXPECT_EQ(+dm.dmPublic.dmPrintQuality, c.quality) << c.render << c.recipients;
        EXPECT_EQ(+dm.lpResolution, c.resolution) << "a fax keeps the resolution it came with";
    }
}

// At 200 dpi there is no shift: list-22 dots are scaled by 200 / 300.
TEST_F(DevmodeValidateTest, FaxGeometryAt200Dpi) {
    dm.lpOutput = 1;
    dm.lpQuality = 200;
    // Uses the rendering variant because the other one turns a fax without recipients back into a
    // print record, which would be measured at 600 dpi.
    Validate(true);
    EXPECT_EQ(Area(dm.PaperPrintAreaDots), (Rect{32, 32, 1621, 2306}));
    // 2480 * 200 / 300 is cut to 1653, and 3507 * 200 / 300 is 2338.
    EXPECT_EQ(Area(dm.PaperSizeDots, 2), (Rect{1653, 2338}));
}

TEST_F(DevmodeValidateTest, UserPaperGeometry) {
    dm.dmPublic.dmPaperSize = DMPAPER_USER;
    dm.dmPublic.dmPaperWidth = 1000;
    dm.dmPublic.dmPaperLength = 1500;
    Validate();
    // The margin table allows no printable size: the area collapses at the centre.
    EXPECT_EQ(Area(dm.PaperPrintArea), (Rect{5000, 7500, 5000, 7500}));
    // The centre in dots is rounded, not cut: 7500 * 600 / 2540 is 1771.65 and gives 1772.
    EXPECT_EQ(Area(dm.PaperPrintAreaDots), (Rect{1181, 1772, 1181, 1772}));
    EXPECT_EQ(Area(dm.UserPaperPrintAreaDots), Area(dm.PaperPrintAreaDots));
    // User paper is converted directly at 600 dpi: 15000 * 600 / 2540 is cut to 3543, an odd
    // number that doubling a 300-dpi value could not give.
    EXPECT_EQ(Area(dm.PaperSizeDots, 2), (Rect{2362, 3543}));
    EXPECT_EQ(+dm.UDPaperWidth, 1000);
    EXPECT_EQ(+dm.UDPaperLength, 1500);
    EXPECT_EQ(+dm.UDMediaWidth, 1000);
    // 0xC is DM_PAPERLENGTH with DM_PAPERWIDTH. The default mask 0x3703 holds neither bit, so the
    // validation adds them for a user paper.
    EXPECT_EQ(+dm.dmPublic.dmFields & 0xC, 0xCu);

    dm.dmPublic.dmPaperSize = 515; // a built-in user paper, 210 mm square
    Validate();
    EXPECT_EQ(+dm.dmPublic.dmPaperWidth, 2100);
    EXPECT_EQ(+dm.dmPublic.dmPaperLength, 2100);

    dm.dmPublic.dmPaperSize = DMPAPER_USER;
    // A width above the range takes the default 2100 and is not cut to 5000.
    dm.dmPublic.dmPaperWidth = 6000; // beyond the 0..5000 range
    Validate();
    EXPECT_EQ(+dm.dmPublic.dmPaperWidth, 2100) << "the range's default";
}

TEST_F(DevmodeValidateTest, UserOutputPaper) {
    dm.ZoomCheck = 1;
    dm.lpOutputPaper = 513;
    dm.TVOutputPaperSize = 513;
    Validate();
    EXPECT_EQ(+dm.OutputPaperWidth, 2100);
    EXPECT_EQ(+dm.OutputPaperLength, 2100);
    EXPECT_EQ(+dm.UDMediaWidth, 2100);
    EXPECT_EQ(Area(dm.OutputPrintArea), (Rect{10500, 10500, 10500, 10500}));
    // The paper itself is still a standard one; a user-defined output paper alone does not set the
    // length and width bits.
    EXPECT_EQ(+dm.dmPublic.dmFields & 0xC, 0u);
}

// A code the paper list does not hold takes the geometry of its first paper.
TEST_F(DevmodeValidateTest, UnknownPaperUsesTheFirstPapersGeometry) {
    dm.dmPublic.dmPaperSize = 70;
    Validate();
    EXPECT_EQ(+dm.dmPublic.dmPaperSize, 70);
    EXPECT_EQ(+dm.dmPublic.dmPaperWidth, 2970);
    EXPECT_EQ(+dm.dmPublic.dmPaperLength, 4200);
}

TEST_F(DevmodeValidateTest, BindingZoom) {
    dm.ZoomCheck = 1;
    dm.BindMargin_Check = 1;
    dm.lpMarginMode = 2;
    dm.fMargin = 10;
    dm.lpBindMargin = 1;
    Validate();
    // The margin of 10 counts as 1000 in 0.01 mm. Edge 1 takes it from the width, so 19188 * 100 /
    // 20188 is cut to 95; edge 3 below takes it from the height.
    EXPECT_EQ(+dm.Zoom, 95); // (20188 - 1000) * 100 / 20188

    dm.lpBindMargin = 3;
    Validate();
    EXPECT_EQ(+dm.Zoom, 96); // (28888 - 1000) * 100 / 28888

    dm.lpBindMargin = 10;
    // The direct calls from here on read the PaperPrintArea left by the last Validate(), so at
    // least one validation must have run before them.
    EXPECT_EQ(ComputeBindingZoom(&dm), 100) << "edge 10: no margin";

    // Two-sided with the larger back margin; landscape swaps the sides.
    dm.lpBindMargin = 1;
    dm.dmPublic.dmDuplex = 2;
    dm.bMargin = 30;
    dm.dmPublic.dmOrientation = 2;
    EXPECT_EQ(ComputeBindingZoom(&dm), 89); // (28888 - 3000) * 100 / 28888

    // Left and right are equal, so the width is 0. Both zoom functions must answer 100 here and
    // not divide by it.
    LONG empty[4] = {406, 406, 406, 29294};
    std::memcpy(dm.PaperPrintArea, empty, sizeof(empty));
    EXPECT_EQ(ComputeBindingZoom(&dm), 100);
    EXPECT_EQ(ComputeFitZoom(empty, empty), 100);
    LONG a[4] = {0, 0, 100, 200}, b[4] = {10, 10, 60, 210};
    // The target is 50 x 200 and the source 100 x 200: the ratios are 50 and 100, and the smaller
    // one is taken.
    EXPECT_EQ(ComputeFitZoom(a, b), 50);
}

TEST_F(DevmodeValidateTest, OverlayModeWithoutAForm) {
    // Overlay modes 2 and 3 need a form. With an empty name or exactly QX_DEFAULT they fall back
    // to 1; the comparison is case-sensitive, so qx_default counts as a real form and keeps 3.
    struct Case {
        const char16_t* file;
        BYTE overlay, result;
    } cases[] = {
        {u"QX_DEFAULT", 3, 1}, {u"qx_default", 3, 3}, {u"", 2, 1}, {u"FORM1.vfo", 3, 3}, {u"", 1, 1}};
    for (const Case& c : cases) {
        // The copy below brings no terminator, so without this clearing a shorter name would keep
        // the tail of the one before it.
        std::memset(dm.szOverlayFile, 0, sizeof(dm.szOverlayFile));
        std::memcpy(dm.szOverlayFile, c.file, std::char_traits<char16_t>::length(c.file) * 2);
        dm.lpOverlay = c.overlay;
        Validate();
        EXPECT_EQ(+dm.lpOverlay, c.result);
    }
}

// A failed allocation anywhere in the validation changes none of its
// answers: no list check is skipped and no paper falls back to the list's
// first for want of memory.
TEST_F(DevmodeValidateTest, AFailedAllocationChangesNoAnswer) {
    // Each change sends the validation down a different path through the option lists; the last
    // one also goes through the rendering variant.
    struct Case {
        const char* what;
        bool render;
        void (*change)(DRV_DEVMODE&);
    } cases[] = {
        {"1200 dpi", false, [](DRV_DEVMODE& d) { d.dmPublic.dmPrintQuality = 1200; }},
        {"A3", false, [](DRV_DEVMODE& d) { d.dmPublic.dmPaperSize = DMPAPER_A3; }},
        {"A3 printed on A5", false,
         [](DRV_DEVMODE& d) {
             d.dmPublic.dmPaperSize = DMPAPER_A3;
             d.ZoomCheck = 1;
             d.lpOutputPaper = DMPAPER_A5;
         }},
        {"job record with unlisted values", true,
         [](DRV_DEVMODE& d) {
             d.dmPublic.dmPaperSize = 70;
             d.dmPublic.dmOrientation = 7;
             d.dmPublic.dmDefaultSource = 99;
         }},
    };
    alignas(8) const DRV_DEVMODE start = dm;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dm = start;
        c.change(dm);
        alignas(8) const DRV_DEVMODE input = dm;
        // Resetting here makes the count cover just the one undisturbed run, whose record and
        // number of allocations then serve as the reference for the failing runs.
        w32test::ResetOperationCounts();
        ASSERT_EQ(Validate(c.render), 1);
        alignas(8) const DRV_DEVMODE expected = dm;
        const int allocations = w32test::CountedOperations(w32test::Fault::Alloc);
        // Fails one allocation per round. The extra round asks for a failure beyond the counted
        // allocations and so checks that a repeated undisturbed run gives the same record.
        for (int n = 1; n <= allocations + 1; ++n) {
            dm = input;
            w32test::FailNth(w32test::Fault::Alloc, n);
            EXPECT_EQ(Validate(c.render), 1) << "allocation " << n;
            // Switches the injection off before the comparison, so that a pending failure cannot
            // hit later code.
            w32test::FailNth(w32test::Fault::Alloc, 0);
            EXPECT_EQ(std::memcmp(&dm, &expected, sizeof(dm)), 0) << "allocation " << n;
        }
    }
}

} // namespace
