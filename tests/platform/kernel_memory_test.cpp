// Global and local memory and the thread's last error, as a driver uses them:
// moveable zero-filled blocks locked while used, the handle found again from
// a locked address, failures by fault injection.
#include <w32/kernel.h>
#include <w32/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

class KernelMemory : public testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        baseline_ = w32test::LiveMemoryBlocks();
    }
    void TearDown() override { EXPECT_EQ(w32test::LiveMemoryBlocks(), baseline_) << "blocks leaked"; }
    int baseline_ = 0;
};

TEST_F(KernelMemory, MoveableBlockIsZeroedLockedCountedAndFoundFromItsAddress) {
    HGLOBAL h = GlobalAlloc(GHND, 100);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 100u);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);

    auto* p = static_cast<BYTE*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(static_cast<void*>(p), h) << "a moveable handle is not its address";
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(p[i], 0) << i;
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);

    EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
    SetLastError(ERROR_INVALID_DATA);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), DWORD(NO_ERROR)) << "unlocked for the last time";
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_LOCKED));

    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(KernelMemory, FixedBlockIsItsOwnHandle) {
    auto* p = static_cast<BYTE*>(GlobalAlloc(GPTR, 16));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(p[i], 0);
    EXPECT_EQ(GlobalLock(p), p);
    EXPECT_EQ(GlobalHandle(p), p);
    EXPECT_TRUE(GlobalUnlock(p));
    EXPECT_EQ(GlobalFree(p), nullptr);
}

TEST_F(KernelMemory, FreedOrForeignHandlesAreRefused) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(GlobalFree(h), nullptr);

    SetLastError(0);
    EXPECT_EQ(GlobalFree(h), h) << "double free is refused";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    int local = 0;
    SetLastError(0);
    EXPECT_EQ(GlobalHandle(&local), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST_F(KernelMemory, ReallocationKeepsContentsAndZeroesTheGrowth) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(h), "abcd", 4);
    GlobalUnlock(h);

    HGLOBAL h2 = GlobalReAlloc(h, 64, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_EQ(h2, h) << "a moveable block keeps its handle";
    EXPECT_EQ(GlobalSize(h), 64u);
    auto* p = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
    for (int i = 4; i < 64; ++i)
        ASSERT_EQ(p[i], 0) << i;

    // Locked: it may not move unless the caller allows it.
    SetLastError(0);
    EXPECT_EQ(GlobalReAlloc(h, 4096, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GlobalSize(h), 64u);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);

    // A fixed block moves only with GMEM_MOVEABLE; its new address is its handle.
    auto* f = static_cast<char*>(GlobalAlloc(GMEM_FIXED, 8));
    std::memcpy(f, "fixed!!", 8);
    auto* g = static_cast<char*>(GlobalReAlloc(f, 1 << 16, GMEM_MOVEABLE));
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g, "fixed!!");
    EXPECT_EQ(GlobalHandle(g), g);
    EXPECT_EQ(GlobalFree(g), nullptr);
}

TEST_F(KernelMemory, EmptyMoveableBlockIsDiscarded) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISCARDED));
    EXPECT_TRUE(GlobalFlags(h) & GMEM_DISCARDED);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

// Every allocator counts towards the allocation fault; the due one fails with
// ERROR_NOT_ENOUGH_MEMORY and the next succeeds again.
struct AllocatorCase {
    const char* name;
    HGLOBAL (*allocate)(HGLOBAL existing);
};

const AllocatorCase kAllocators[] = {
    {"GlobalAlloc", [](HGLOBAL) { return GlobalAlloc(GHND, 32); }},
    {"LocalAlloc", [](HGLOBAL) -> HGLOBAL { return LocalAlloc(LPTR, 32); }},
    {"GlobalReAlloc", [](HGLOBAL existing) { return GlobalReAlloc(existing, 128, GMEM_MOVEABLE); }},
};

TEST_F(KernelMemory, AllocationFaultFailsExactlyTheNthAllocation) {
    for (const AllocatorCase& c : kAllocators) {
        SCOPED_TRACE(c.name);
        HGLOBAL existing = GlobalAlloc(GMEM_MOVEABLE, 16);
        ASSERT_NE(existing, nullptr);
        w32test::FailNth(w32test::Fault::Alloc, 2);
        HGLOBAL first = c.allocate(existing);
        ASSERT_NE(first, nullptr);
        if (first != existing) GlobalFree(first);
        SetLastError(0);
        EXPECT_EQ(c.allocate(existing), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
        HGLOBAL third = c.allocate(existing);
        EXPECT_NE(third, nullptr);
        if (third && third != existing) GlobalFree(third);
        EXPECT_EQ(GlobalFree(existing), nullptr) << "a failed reallocation keeps the block";
    }
}

TEST_F(KernelMemory, LastErrorBelongsToTheThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD seen = 1234;
    std::thread t([&] {
        seen = GetLastError();
        SetLastError(ERROR_FILE_NOT_FOUND);
    });
    t.join();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

} // namespace
