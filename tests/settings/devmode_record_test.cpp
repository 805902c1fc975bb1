// The DRV_DEVMODE record: its field table, and the identity checks that decide
// whether a DEVMODE is one of this driver's.
#include <gtest/gtest.h>
#include <w32/testing.h>

#include <cstring>
#include <set>
#include <string>

#include "settings/devmode_fields.h"
#include "settings/drv_devmode.h"

namespace {

// Checks the driver record's layout through its field table, and the tests by which a DEVMODE is
// recognised as this driver's. The table walk uses the element size of each width kind; an unknown
// kind gives 0 bytes, so a row of nonzero size with such a kind fails. The identity tests start
// from a record that passes every check and damage one part at a time: version, sizes, marker or
// tag. Others place differing or guard bytes right behind a field to show that reads and writes
// stay inside it.
int WidthElementBytes(int width) {
    switch (width) {
    case kWidthU8:
    case kWidthBytes:
        return 1;
    case kWidthU16:
    case kWidthI16:
    case kWidthText:
        return 2;
    case kWidthI32:
    case kWidthU32:
        return 4;
    default:
        return 0;
    }
}

TEST(DevmodeFields, CoverTheRecordWithoutGapOrOverlap) {
    ASSERT_GT(g_DevmodeFieldCount, 0);
    // The offset at which the next row must start. A higher offset in the table means a gap, a
    // lower one an overlap or rows out of order.
    int next = 0;
    std::set<std::string> names;
    for (int i = 0; i < g_DevmodeFieldCount; ++i) {
        const DEVMODE_FIELD& f = g_DevmodeFields[i];
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.offset, next);
        EXPECT_EQ(f.size, f.count * WidthElementBytes(f.width));
        EXPECT_TRUE(names.insert(f.name).second) << "duplicate name";
        next = f.offset + f.size;
    }
    // The last row must end exactly at the record's end; the loop alone would not notice rows
    // missing there.
    EXPECT_EQ(next, DRV_DEVMODE_SIZE);
    // The record's layout is documented in 269 rows: 21 rows for the public
    // fields up to dmLogPixels, one row for the thirteen 32-bit fields at
    // 168..219 (dmBitsPerPel to dmPanningHeight), and 247 rows for the
    // private parts, their reserved runs included (21 + 247 = 268 rows name
    // fields one by one). This table gives callers every public DEVMODEW
    // field its own row, so it holds 269 - 1 + 13 = 34 + 247 = 281 rows.
    EXPECT_EQ(g_DevmodeFieldCount, 34 + 247);
}

TEST(DevmodeFields, LookUpByNameAndOffset) {
    // The size is that of the whole field, the width that of one element: PaperPrintArea has four
    // 32-bit values in 16 bytes, szSecurePassword eleven 16-bit units in 22.
    struct Case {
        const char* name;
        WORD offset;
        WORD size;
        SHORT width;
        SHORT list;
    } cases[] = {
        {"dmPaperSize", 78, 2, kWidthI16, 0},
        {"lpParam28", 1581, 2, kWidthI16, 1001},
        {"szSecurePassword", 1473, 22, kWidthText, -1},
        {"ModelTag", 2593, 18, kWidthBytes, -1},
        {"EnvTrailer", 2611, 4, kWidthU32, -1},
        {"PaperPrintArea", 791, 16, kWidthI32, -1},
        {"lpDuplex", 1427, 1, kWidthU8, 7},
        {"Punch_Check", 1430, 1, kWidthU8, 97},
    };
    for (const Case& c : cases) {
        const DEVMODE_FIELD* f = FindDevmodeField(c.name);
        // Has to stop the test, since the checks below use the pointer.
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->offset, c.offset) << c.name;
        EXPECT_EQ(f->size, c.size) << c.name;
        EXPECT_EQ(f->width, c.width) << c.name;
        EXPECT_EQ(f->list, c.list) << c.name;
        // Both lookups must return the same table row, not merely equal contents.
        EXPECT_EQ(FindDevmodeFieldAt(c.offset), f);
    }
    // Names are compared with case. Offset 1582 is the second byte of lpParam28, and only a
    // field's first byte finds it.
    EXPECT_EQ(FindDevmodeField("lpparam28"), nullptr);
    EXPECT_EQ(FindDevmodeField(nullptr), nullptr);
    EXPECT_EQ(FindDevmodeFieldAt(1582), nullptr);
}

// A record that passes every identity check; tests damage one piece each.
DRV_DEVMODE ValidRecord() {
    alignas(8) DRV_DEVMODE dm;
    // Clears the record first, so that bytes the initialiser does not write have a known value.
    std::memset(&dm, 0, sizeof(dm));
    InitPublicDevmodeRender(&dm, u"QR-586");
    return dm;
}

// The top two bits are ignored: 0xC404 and 0x8404 both reduce to 0x0404. Bit 13 still counts, so
// 0xA404 reduces to 0x2404 and differs.
TEST(DevmodeIdentity, DriverVersionsCompareOnFourteenBits) {
    EXPECT_TRUE(IsSameDriverVersion(0x8404, 0x8404));
    EXPECT_TRUE(IsSameDriverVersion(0xC404, 0x8404));
    EXPECT_TRUE(IsSameDriverVersion(0x0404, 0x4404));
    EXPECT_FALSE(IsSameDriverVersion(0x8405, 0x8404));
    EXPECT_FALSE(IsSameDriverVersion(0x8404, 0xA404));
}

TEST(DevmodeIdentity, ValidityOfDamagedRecords) {
    // The tag ends at its first zero byte. Overwriting that zero at index 5 makes the tag longer
    // and invalid, while the 12 bytes from index 6 on are not compared. The signatures and
    // dmFields play no part in validity either.
    struct Case {
        const char* what;
        void (*damage)(DRV_DEVMODE&);
        bool valid;
    } cases[] = {
        {"fresh", [](DRV_DEVMODE&) {}, true},
        {"version top bits", [](DRV_DEVMODE& d) { d.dmPublic.dmDriverVersion = 0xC404; }, true},
        {"version 0x8405", [](DRV_DEVMODE& d) { d.dmPublic.dmDriverVersion = 0x8405; }, false},
        {"dmSpecVersion", [](DRV_DEVMODE& d) { d.dmPublic.dmSpecVersion = 0x400; }, false},
        {"size", [](DRV_DEVMODE& d) { d.dmPublic.dmSize = 156; }, false},
        {"driver extra", [](DRV_DEVMODE& d) { d.dmPublic.dmDriverExtra = 2394; }, false},
        {"marker", [](DRV_DEVMODE& d) { d.PrivateMarker[3] = u'X'; }, false},
        {"tag", [](DRV_DEVMODE& d) { d.ModelTag[4] = 'C'; }, false},
        {"tag longer", [](DRV_DEVMODE& d) { d.ModelTag[5] = 'X'; }, false},
        {"bytes after the tag's end", [](DRV_DEVMODE& d) { std::memset(d.ModelTag + 6, 0x5A, 12); }, true},
        {"signatures", [](DRV_DEVMODE& d) { d.EnvSignature = 0, d.EnvTrailer = 7; }, true},
        {"dmFields", [](DRV_DEVMODE& d) { d.dmPublic.dmFields = 0; }, true},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so damage does not add up.
        alignas(8) DRV_DEVMODE dm = ValidRecord();
        c.damage(dm);
        EXPECT_EQ(IsValidDevmode(&dm), c.valid ? 1 : 0) << c.what;
    }
    EXPECT_EQ(IsValidDevmode(nullptr), 0);
}

// A tag without any zero byte is read within its 18 bytes only.
TEST(DevmodeIdentity, TagWithoutTerminatorStaysInsideItsField) {
    alignas(8) DRV_DEVMODE a = ValidRecord();
    alignas(8) DRV_DEVMODE b = ValidRecord();
    std::memset(a.ModelTag, 'Q', sizeof(a.ModelTag));
    std::memset(b.ModelTag, 'Q', sizeof(b.ModelTag));
    // EnvTrailer follows the tag directly (2593 + 18 = 2611). With different values there, a
    // compare running past 18 bytes would report different tags.
    a.EnvTrailer = 1;
    b.EnvTrailer = 2;
    EXPECT_FALSE(HasModelTag(&a));
    EXPECT_TRUE(IsSameModelTag(&a, &b));
}

TEST(DevmodeIdentity, HeaderCompareNeedsTheFirstRecordsMarker) {
    alignas(8) DRV_DEVMODE a = ValidRecord();
    alignas(8) DRV_DEVMODE b = ValidRecord();
    // Clears the marker in one record only, to show that the order of arguments matters: the first
    // record must carry the marker, the second is not asked for it.
    std::memset(b.PrivateMarker, 0, sizeof(b.PrivateMarker));
    EXPECT_EQ(IsSameDevmodeHeader(&a, &b), 1);
    EXPECT_EQ(IsSameDevmodeHeader(&b, &a), 0);
    EXPECT_EQ(IsSameDevmodeHeader(&a, nullptr), 0);
    EXPECT_EQ(IsSameDevmodeHeader(nullptr, &a), 0);

    alignas(8) DRV_DEVMODE c = ValidRecord();
    c.dmPublic.dmDriverVersion = 0x4404;
    EXPECT_EQ(IsSameDevmodeHeader(&c, &a), 1);
    // Copies five characters without a terminator; the zero already at index 5 still ends the tag.
    std::memcpy(c.ModelTag, "586QC", 5);
    EXPECT_EQ(IsSameDevmodeHeader(&c, &a), 0);
    // Restores version and tag, so that dmDriverExtra is the one remaining difference.
    c = ValidRecord();
    c.dmPublic.dmDriverExtra = 0;
    EXPECT_EQ(IsSameDevmodeHeader(&c, &a), 0);
}

// A public-only DEVMODE (no private part behind it) is told apart by its
// header alone: nothing past its 220 bytes is read.
TEST(DevmodeIdentity, PublicOnlyDevmodeIsNotReadPastItsEnd) {
    alignas(8) DRV_DEVMODE ours = ValidRecord();
    // Allocated at exactly the public size, so that a memory checker sees a read behind it.
    // Version and sizes match ours except dmDriverExtra, which is 0 and must lead to the refusal
    // before the marker at byte 440 is read.
    DEVMODEW* foreign = new DEVMODEW{};
    foreign->dmSpecVersion = DRV_SPEC_VERSION;
    foreign->dmSize = sizeof(DEVMODEW);
    foreign->dmDriverVersion = DRV_DRIVER_VERSION;
    EXPECT_EQ(IsSameDevmodeHeader(reinterpret_cast<const DRV_DEVMODE*>(foreign), &ours), 0);
    delete foreign;
}

TEST(DevmodeIdentity, MarkerAndTagWriters) {
    alignas(8) DRV_DEVMODE dm;
    // The fill makes bytes the writers should leave alone visible, such as 448 and 2611 just
    // behind the two fields.
    std::memset(&dm, 0xEE, sizeof(dm));
    SetPrivateMarker(&dm);
    BYTE* tag = SetModelTag(&dm);
    EXPECT_EQ(tag, dm.ModelTag);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&dm);
    const BYTE marker[] = {'V', 0, 'D', 0, 'R', 0, 'V', 0};
    EXPECT_EQ(std::memcmp(bytes + 440, marker, 8), 0);
    EXPECT_EQ(bytes[448], 0xEE) << "no terminator after the marker";
    // The 18 bytes are the five-letter tag with its zero, two more zero bytes, and five 16-bit
    // letters without a terminator.
    const BYTE tagBytes[18] = {'5', '8', '6', 'Q', 'B', 0, 0, 0, 'T', 0, 'V', 0, 'P', 0, 'B', 0, 'K', 0};
    EXPECT_EQ(std::memcmp(bytes + 2593, tagBytes, 18), 0);
    EXPECT_EQ(bytes[2611], 0xEE);
    EXPECT_TRUE(HasPrivateMarker(&dm));
    EXPECT_TRUE(HasModelTag(&dm));
    SetPrivateMarker(nullptr);
    EXPECT_EQ(SetModelTag(nullptr), nullptr);
    EXPECT_FALSE(HasPrivateMarker(nullptr));
    EXPECT_FALSE(HasModelTag(nullptr));
    EXPECT_FALSE(IsSameModelTag(&dm, nullptr));
}

TEST(DevmodeIdentity, BoundedWideCopy) {
    // The limit counts bytes, not characters: 6 allows three units, written to bytes 1 to 6, so
    // byte 7 must keep its fill.
    BYTE target[12];
    std::memset(target, '#', sizeof(target));
    // Into an odd address: 3 units fit, the source fills them, no terminator.
    CopyWideBounded(target + 1, u"ABCDEF", 6);
    EXPECT_EQ(std::memcmp(target + 1, u"ABC", 6), 0);
    EXPECT_EQ(target[7], '#');
    std::memset(target, '#', sizeof(target));
    // Ten bytes would hold five units, but the copy ends after the letter and its terminator, four
    // bytes in all, and does not pad the rest.
    CopyWideBounded(target + 1, u"A", 10);
    EXPECT_EQ(std::memcmp(target + 1, u"A", 4), 0) << "copies the terminator";
    EXPECT_EQ(target[5], '#') << "stops after it";
    EXPECT_EQ(GetEnvExtraSize(), 1199u);
}

} // namespace
