// Merging a foreign DEVMODE's public fields into a driver record, and the
// range and list checks behind it.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <cstdlib>
#include <cstring>

#include "settings/drv_devmode.h"

namespace {

// Feeds DEVMODEs of varying content and size to MergePublicFields and compares the driver record
// before and after. The later tests call the helpers for ranges, option lists, paper codes and
// installed options directly. Each test starts on a new simulated machine with an open option
// library and a target set to A3, so a field that was refused shows its starting value. Tables
// with several merges call Restart before each case, because a merge changes the shared target.
class DevmodeMergeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        lib = OpenOptionLibrary();
        InitDefaultDevmodeRender(lib, &target, u"QR-586", nullptr);
        // Code and dimensions are set together so that they agree: A3 is 2970 x 4200 in tenths of
        // a millimetre.
        target.dmPublic.dmPaperSize = DMPAPER_A3;
        target.dmPublic.dmPaperWidth = 2970;
        target.dmPublic.dmPaperLength = 4200;
    }
    void TearDown() override {
        CloseOptionLibrary(lib);
        lib = nullptr;
    }
    // A fresh machine for the next case of a table.
    void Restart() {
        // TearDown goes first because SetUp overwrites lib; the handle already open would
        // otherwise never be closed. The framework's own final TearDown then closes the last one.
        TearDown();
        SetUp();
    }
    OPTION_LIB lib = nullptr;
    alignas(8) DRV_DEVMODE target;
};

// Serves as input and as expectation. In an expectation, fields is left 0 and not compared.
struct PublicFields {
    DWORD fields;
    SHORT paper, width, length, quality, orientation, copies, duplex, source;
};

// Each case: the input's fields, and what the target holds afterwards
// (started from A3 2970 x 4200, 600 dpi, portrait, 1 copy, simplex, source 7).
TEST_F(DevmodeMergeTest, PublicFieldsByDmFields) {
    // The paper rows show the precedence. A size matching a listed paper sets its code, even with
    // the sides swapped: 2970 x 2100 gives 9 and keeps the turned size. If a code is named too,
    // the given size still wins over the paper's own, and an unknown code leaves 8 in place even
    // when the size is that of A4. Naming just one of width and length takes both.
    struct Case {
        const char* what;
        PublicFields in;
        PublicFields out;
    } cases[] = {
        // fields                               paper w     l     dpi  or cp   dx src
        {"A4 by code", {DM_PAPERSIZE, 9, 0, 0, 0, 0, 0, 0, 0}, {0, 9, 2100, 2970, 600, 1, 1, 1, 7}},
        {"A4 turned by size",
         {DM_PAPERWIDTH | DM_PAPERLENGTH, 0, 2970, 2100, 0, 0, 0, 0, 0},
         {0, 9, 2970, 2100, 600, 1, 1, 1, 7}},
        {"size of no paper",
         {DM_PAPERWIDTH, 0, 1234, 2345, 0, 0, 0, 0, 0},
         {0, 8, 1234, 2345, 600, 1, 1, 1, 7}},
        {"code and size",
         {DM_PAPERSIZE | DM_PAPERLENGTH, 9, 1000, 1100, 0, 0, 0, 0, 0},
         {0, 9, 1000, 1100, 600, 1, 1, 1, 7}},
        {"user paper code", {DM_PAPERSIZE, 256, 0, 0, 0, 0, 0, 0, 0}, {0, 8, 2970, 4200, 600, 1, 1, 1, 7}},
        {"unknown code with size",
         {DM_PAPERSIZE | DM_PAPERWIDTH, 70, 2100, 2970, 0, 0, 0, 0, 0},
         {0, 8, 2100, 2970, 600, 1, 1, 1, 7}},
        {"copies 0", {DM_COPIES, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 8, 2970, 4200, 600, 1, 1, 1, 7}},
        {"copies 1000", {DM_COPIES, 0, 0, 0, 0, 0, 1000, 0, 0}, {0, 8, 2970, 4200, 600, 1, 1, 1, 7}},
        {"copies 999", {DM_COPIES, 0, 0, 0, 0, 0, 999, 0, 0}, {0, 8, 2970, 4200, 600, 1, 999, 1, 7}},
        {"duplex 4", {DM_DUPLEX, 0, 0, 0, 0, 0, 0, 4, 0}, {0, 8, 2970, 4200, 600, 1, 1, 1, 7}},
        {"duplex 3", {DM_DUPLEX, 0, 0, 0, 0, 0, 0, 3, 0}, {0, 8, 2970, 4200, 600, 1, 1, 3, 7}},
        {"300 dpi", {DM_PRINTQUALITY, 0, 0, 0, 300, 0, 0, 0, 0}, {0, 8, 2970, 4200, 600, 1, 1, 1, 7}},
        {"landscape", {DM_ORIENTATION, 0, 0, 0, 0, 2, 0, 0, 0}, {0, 8, 2970, 4200, 600, 2, 1, 1, 7}},
        {"orientation 3", {DM_ORIENTATION, 0, 0, 0, 0, 3, 0, 0, 0}, {0, 8, 2970, 4200, 600, 1, 1, 1, 7}},
        {"source 258", {DM_DEFAULTSOURCE, 0, 0, 0, 0, 0, 0, 0, 258}, {0, 8, 2970, 4200, 600, 1, 1, 1, 258}},
        {"source 99", {DM_DEFAULTSOURCE, 0, 0, 0, 0, 0, 0, 0, 99}, {0, 8, 2970, 4200, 600, 1, 1, 1, 7}},
        {"fields not named", {0, 9, 2100, 2970, 600, 2, 5, 2, 1}, {0, 8, 2970, 4200, 600, 1, 1, 1, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        DEVMODEW in{};
        // Must be set, because the merge reads no field beyond dmSize; with 0 every field would
        // lie outside.
        in.dmSize = sizeof(in);
        in.dmFields = c.in.fields;
        in.dmPaperSize = c.in.paper;
        in.dmPaperWidth = c.in.width;
        in.dmPaperLength = c.in.length;
        in.dmPrintQuality = c.in.quality;
        in.dmOrientation = c.in.orientation;
        in.dmCopies = c.in.copies;
        in.dmDuplex = c.in.duplex;
        in.dmDefaultSource = c.in.source;
        MergePublicFields(lib, &in, &target);
        const DEVMODEW& out = target.dmPublic;
        EXPECT_EQ(+out.dmPaperSize, c.out.paper);
        EXPECT_EQ(+out.dmPaperWidth, c.out.width);
        EXPECT_EQ(+out.dmPaperLength, c.out.length);
        EXPECT_EQ(+out.dmPrintQuality, c.out.quality);
        EXPECT_EQ(+out.dmOrientation, c.out.orientation);
        EXPECT_EQ(+out.dmCopies, c.out.copies);
        EXPECT_EQ(+out.dmDuplex, c.out.duplex);
        EXPECT_EQ(+out.dmDefaultSource, c.out.source);
        // 0x3703 is the sum of the flags for orientation 0x1, paper size 0x2, copies 0x100, source
        // 0x200, print quality 0x400, duplex 0x1000 and Y resolution 0x2000. The width and length
        // flags are not added even when a size was merged.
        EXPECT_EQ(+out.dmFields, 0x3703u) << "the target's own dmFields stay";
    }
}

TEST_F(DevmodeMergeTest, AcceptedResolutionAlsoSetsTheYResolution) {
    // Neither seed is a resolution the merge could have left by chance, so both 600s below must
    // come from it. The input does not name DM_YRESOLUTION.
    target.dmPublic.dmPrintQuality = 1;
    target.dmPublic.dmYResolution = 2;
    DEVMODEW in{};
    in.dmSize = sizeof(in);
    in.dmFields = DM_PRINTQUALITY;
    in.dmPrintQuality = 600;
    MergePublicFields(lib, &in, &target);
    EXPECT_EQ(+target.dmPublic.dmPrintQuality, 600);
    EXPECT_EQ(+target.dmPublic.dmYResolution, 600);
}

// A smaller foreign DEVMODE is read only up to its dmSize; the input sits at
// the end of an allocation of exactly that size.
TEST_F(DevmodeMergeTest, ShortDevmodeIsReadOnlyInsideItsSize) {
    // The sizes end exactly behind a field: dmFields covers bytes 72 to 75, dmOrientation 76 to
    // 77, dmPaperSize 78 to 79 and dmCopies 86 to 87. A field counts only if it fits completely.
    struct Case {
        WORD size;
        SHORT orientation, paper, copies;
    } cases[] = {
        {72, 1, 8, 1}, // dmFields itself lies outside
        {78, 2, 8, 1}, // orientation only
        {80, 2, 9, 1}, // orientation and paper size
        {88, 2, 9, 7}, // copies too
    };
    for (const Case& c : cases) {
        Restart();
        DEVMODEW full{};
        full.dmSize = c.size;
        // All five flags are set for every size, so dmSize alone decides what is taken.
        full.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DUPLEX | DM_DEFAULTSOURCE;
        full.dmOrientation = 2;
        full.dmPaperSize = 9;
        full.dmCopies = 7;
        full.dmDuplex = 2;
        full.dmDefaultSource = 1;
        // An exact allocation lets a memory checker catch a read even one byte beyond dmSize.
        BYTE* block = static_cast<BYTE*>(std::malloc(c.size));
        std::memcpy(block, &full, c.size);
        MergePublicFields(lib, reinterpret_cast<const DEVMODEW*>(block), &target);
        std::free(block);
        EXPECT_EQ(+target.dmPublic.dmOrientation, c.orientation) << c.size;
        EXPECT_EQ(+target.dmPublic.dmPaperSize, c.paper) << c.size;
        EXPECT_EQ(+target.dmPublic.dmCopies, c.copies) << c.size;
        // Duplex (bytes 94 to 95) and source (88 to 89) lie outside even the largest size, 88, so
        // the starting values remain.
        EXPECT_EQ(+target.dmPublic.dmDuplex, 1) << c.size;
        EXPECT_EQ(+target.dmPublic.dmDefaultSource, 7) << c.size;
    }
}

// Without the option library nothing is merged; a failed allocation does not
// drop the input's settings.
TEST_F(DevmodeMergeTest, NothingWithoutLibraryAllWhenMemoryFails) {
    DEVMODEW in{};
    in.dmSize = sizeof(in);
    in.dmFields = DM_ORIENTATION | DM_PAPERWIDTH | DM_PAPERLENGTH;
    in.dmOrientation = 2;
    in.dmPaperWidth = 2970;
    in.dmPaperLength = 2100;
    // Orientation needs no paper lookup, yet it too stays unchanged without a library.
    MergePublicFields(nullptr, &in, &target);
    EXPECT_EQ(+target.dmPublic.dmOrientation, 1);
    EXPECT_EQ(+target.dmPublic.dmPaperSize, DMPAPER_A3);
    // Makes the next allocation fail; the call with 0 ends the fault, so later allocations are not
    // affected.
    w32test::FailNth(w32test::Fault::Alloc, 1);
    MergePublicFields(lib, &in, &target);
    w32test::FailNth(w32test::Fault::Alloc, 0);
    EXPECT_EQ(+target.dmPublic.dmOrientation, 2);
    EXPECT_EQ(+target.dmPublic.dmPaperSize, DMPAPER_A4) << "the list's paper of that size";
}

TEST_F(DevmodeMergeTest, RangeAndListChecks) {
    EXPECT_EQ(ClampToRange(lib, OPTLIST_ZOOM, 25), 25);
    EXPECT_EQ(ClampToRange(lib, OPTLIST_ZOOM, 400), 400);
    // A value outside the range becomes the option's default, not the nearest limit: 24 gives 100,
    // not 25.
    EXPECT_EQ(ClampToRange(lib, OPTLIST_ZOOM, 24), 100);
    EXPECT_EQ(ClampToRange(lib, OPTLIST_ZOOM, 401), 100);
    EXPECT_EQ(ClampToRange(lib, 56, -2), -2) << "signed compare";
    EXPECT_EQ(ClampToRange(lib, 56, -3), 0);
    EXPECT_EQ(ClampToRange(lib, OPTLIST_UD_WIDTH, 0), 0);

    // Writing from the second byte on mimics the record's fields at odd offsets, which is why the
    // result is checked byte by byte. 0x0102 is stored low byte first.
    BYTE odd[3] = {0xEE, 0xEE, 0xEE};
    EXPECT_EQ(TakeIfInRange(lib, OPTLIST_COPIES, 0, odd + 1), 0);
    EXPECT_EQ(odd[1], 0xEE);
    EXPECT_EQ(TakeIfInRange(lib, OPTLIST_COPIES, 0x0102, odd + 1), 1);
    EXPECT_EQ(odd[1], 0x02);
    EXPECT_EQ(odd[2], 0x01);

    LONG scratch[MATCH_SCRATCH_ENTRIES];
    // One guard byte stands before the result, which takes up to four bytes for a 32-bit match.
    BYTE out[6];
    // The match kind sets how many low bytes are compared and also how many are written. 258 +
    // 0x10000 is 0x10102: its low 16 bits are 258 and match at index 3, while all 32 bits match
    // nothing. On a miss the index is -1 and nothing is written.
    struct Case {
        SHORT list;
        LONG value;
        SHORT match;
        SHORT index;
        int bytes;
    } cases[] = {
        {OPTLIST_SOURCE, 258, MATCH_16, 3, 2},
        {OPTLIST_SOURCE, 258 + 0x10000, MATCH_16, 3, 2},
        {OPTLIST_SOURCE, 258 + 0x10000, MATCH_32, -1, 0},
        {OPTLIST_SOURCE, 258, MATCH_32, 3, 4},
        {OPTLIST_SOURCE, 2, MATCH_8, 2, 1},
        {OPTLIST_SOURCE, 258, MATCH_8, 2, 1}, // low byte 2
        {OPTLIST_PAPER, 2049, MATCH_16, 13, 2},
        {OPTLIST_PAPER, 10, MATCH_16, -1, 0},
        {97, 0, MATCH_16, -1, 0},
        {31, 2, MATCH_16, 1, 2}, // first of two equal values
    };
    for (const Case& c : cases) {
        std::memset(out, 0xEE, sizeof(out));
        EXPECT_EQ(MatchListValue(lib, scratch, c.list, c.value, out + 1, c.match), c.index)
            << c.list << " " << c.value;
        for (int i = 0; i < 4; ++i) {
            BYTE expected = i < c.bytes ? static_cast<BYTE>(c.value >> (8 * i)) : 0xEE;
            EXPECT_EQ(out[1 + i], expected) << c.list << " " << c.value << " byte " << i;
        }
        EXPECT_EQ(out[0], 0xEE);
    }
}

TEST_F(DevmodeMergeTest, PaperIndexAndUserPaperCodes) {
    EXPECT_EQ(FindPaperIndex(lib, 8), 0);
    EXPECT_EQ(FindPaperIndex(lib, 9), 1);
    EXPECT_EQ(FindPaperIndex(lib, 2049), 13);
    // An unknown code gives 0, which is also the index of code 8, so the result alone cannot tell
    // the two apart.
    EXPECT_EQ(FindPaperIndex(lib, 70), 0);
    EXPECT_EQ(FindPaperIndex(nullptr, 9), 0);
    w32test::FailNth(w32test::Fault::Alloc, 1);
    EXPECT_EQ(FindPaperIndex(lib, 9), 1) << "a failed allocation is no unknown code";
    w32test::FailNth(w32test::Fault::Alloc, 0);

    // Codes 513 to 521 stand for user papers 1 to 9 and 256 for number 10. The neighbours 512 and
    // 522 check both ends of the run, and other codes give index 0.
    struct Case {
        SHORT code;
        bool user;
        SHORT index;
    } codes[] = {{256, true, 10}, {512, false, 0}, {513, true, 1}, {521, true, 9},
                 {522, false, 0}, {9, false, 0},   {-1, false, 0}};
    for (const Case& c : codes) {
        EXPECT_EQ(IsUserPaperCode(c.code), c.user ? 1 : 0) << c.code;
        EXPECT_EQ(UserPaperIndexFromCode(c.code), c.index) << c.code;
    }
    // The way back from number to code. Numbers outside 1 to 10 fall back to the first user paper,
    // 513.
    struct Back {
        SHORT number, code;
    } numbers[] = {{0, 513}, {1, 513}, {2, 514}, {9, 521}, {10, 256}, {11, 513}, {-4, 513}};
    for (const Back& b : numbers)
        EXPECT_EQ(UserPaperCodeFromIndex(b.number), b.code) << b.number;

    // The built-in user papers are 210 mm square.
    LONG w = 0, l = 0;
    GetUserPaperSize(513, &w, &l, nullptr);
    EXPECT_EQ(w, 2100);
    EXPECT_EQ(l, 2100);
    GetUserPaperSize(256, &w, &l, nullptr);
    EXPECT_EQ(w, 2100);
}

TEST_F(DevmodeMergeTest, CopyDeviceConfigTakesOnlyTheInstalledOptions) {
    alignas(8) DRV_DEVMODE stored = target;
    stored.lpFinisher = 3;
    stored.lpSaddleUnit = 2;
    stored.lpPDLType = 1;
    // 18 bytes are the eight characters and the terminator, two bytes each.
    std::memcpy(stored.szNetworkAddress, u"10.0.0.1", 18);
    stored.dmPublic.dmCopies = 9;
    stored.lpParam28 = 5;
    // The snapshot shows that a call with a null argument leaves the whole target unchanged. The
    // source is the first argument, the target the second.
    alignas(8) DRV_DEVMODE before = target;
    EXPECT_EQ(CopyDeviceConfig(&stored, nullptr), 0);
    EXPECT_EQ(CopyDeviceConfig(nullptr, &target), 0);
    EXPECT_EQ(std::memcmp(&before, &target, sizeof(target)), 0);
    EXPECT_EQ(CopyDeviceConfig(&stored, &target), 1);
    EXPECT_EQ(+target.lpFinisher, 3);
    EXPECT_EQ(+target.lpSaddleUnit, 2);
    EXPECT_EQ(+target.lpPDLType, 1);
    EXPECT_EQ(std::memcmp(target.szNetworkAddress, u"10.0.0.1", 18), 0);
    // Copies and lpParam28 differ in the source too, but they are job settings and stay as they
    // were.
    EXPECT_EQ(+target.dmPublic.dmCopies, 1);
    EXPECT_EQ(+target.lpParam28, 0);
}

} // namespace
