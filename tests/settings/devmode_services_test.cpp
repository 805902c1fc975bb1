// The small services both driver libraries carry: DEVMODE copy, locked
// blocks and the password scrambling.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <cstring>
#include <vector>

#include "settings/driver_services.h"
#include "settings/drv_devmode.h"

namespace {

// Checks the DEVMODE copy, the locked memory blocks and the password scrambling, each on a freshly
// started machine. Buffers are filled with a known byte first, so a write beyond the expected
// length shows. Memory is judged by the count of live blocks before and after, which also covers
// the failed allocation.
class DriverServicesTest : public ::testing::Test {
  protected:
    void SetUp() override { w32test::StartMachine(); }
};

TEST_F(DriverServicesTest, CopyDevmodeCopiesHeaderSizes) {
    alignas(8) DRV_DEVMODE dm;
    InitDefaultDevmodeRender(nullptr, &dm, u"P", nullptr);
    std::vector<BYTE> target(DRV_DEVMODE_SIZE + 8, 0xEE);
    // The length comes from the header, 220 + 2395 = 2615 bytes, but the result is dmDriverExtra
    // alone. A public-only copy therefore returns 0 without having failed.
    EXPECT_EQ(CopyDevmode(&dm.dmPublic, target.data()), 2395);
    EXPECT_EQ(std::memcmp(target.data(), &dm, DRV_DEVMODE_SIZE), 0);
    EXPECT_EQ(target[DRV_DEVMODE_SIZE], 0xEE);

    // A public-only DEVMODE: 220 bytes and nothing more.
    DEVMODEW pub{};
    pub.dmSize = sizeof(pub);
    std::fill(target.begin(), target.end(), 0xEE);
    EXPECT_EQ(CopyDevmode(&pub, target.data()), 0);
    EXPECT_EQ(target[219], 0);
    EXPECT_EQ(target[220], 0xEE);
}

TEST_F(DriverServicesTest, LockedBlocksAreZeroedAndFreedThroughTheirHandle) {
    int before = w32test::LiveMemoryBlocks();
    BYTE* block = static_cast<BYTE*>(AllocLockedBlock(64));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(w32test::LiveMemoryBlocks(), before + 1);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(block[i], 0);
    // Callers keep only the pointer; the handle needed for freeing is recovered from it.
    HGLOBAL handle = GlobalHandle(block);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GlobalFlags(handle) & GMEM_LOCKCOUNT, 1u) << "locked for the life of the block";
    FreeLockedBlock(block);
    EXPECT_EQ(w32test::LiveMemoryBlocks(), before);
    FreeLockedBlock(nullptr);

    w32test::FailNth(w32test::Fault::Alloc, 1);
    EXPECT_EQ(AllocLockedBlock(64), nullptr);
    EXPECT_EQ(w32test::LiveMemoryBlocks(), before);
}

TEST_F(DriverServicesTest, ScramblePasswordInvertsAndIsItsOwnInverse) {
    struct Case {
        // At most 11 units are written, so a password of 11 or more characters is stored without a
        // terminator.
        std::u16string password;
        int written; // units written, terminator included
    } cases[] = {{u"", 1}, {u"abc", 4}, {u"0123456789", 11}, {u"0123456789A", 11}, {u"0123456789ABCD", 11}};
    for (const Case& c : cases) {
        // Into an odd offset, as in the DEVMODE.
        BYTE stored[2 + 2 * 12];
        std::memset(stored, 0x5A, sizeof(stored));
        ScramblePassword(c.password.c_str(), stored + 1);
        for (int i = 0; i < c.written; ++i) {
            WORD unit;
            std::memcpy(&unit, stored + 1 + 2 * i, 2);
            // 'a', 0x0061, becomes 0xFF9E; the terminator stays 0 and is not inverted, so the way
            // back can find the end.
            WORD expected = i < static_cast<int>(c.password.size()) ? static_cast<WORD>(~c.password[i]) : 0;
            ASSERT_EQ(unit, expected) << i;
        }
        EXPECT_EQ(stored[1 + 2 * c.written], 0x5A) << "written past unit " << c.written;

        WCHAR back[12];
        // The twelfth unit stays 0 and ends the string when all 11 units are characters.
        std::fill(std::begin(back), std::end(back), 0);
        ScramblePassword(stored + 1, back);
        EXPECT_EQ(std::u16string(back), c.password.substr(0, 11));
    }
}

} // namespace
