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

// GlobalUnlock of an address that is no moveable block (a freed fixed block,
// a foreign address) answers TRUE and keeps the last error, as a fixed block
// does.
TEST_F(KernelMemory, UnlockingWhatIsNoMoveableBlockAnswersTrue) {
    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 8);
    ASSERT_EQ(GlobalFree(fixed), nullptr);
    alignas(8) int local = 0;
    for (HGLOBAL h : {fixed, static_cast<HGLOBAL>(&local)}) {
        SetLastError(ERROR_INVALID_DATA);
        EXPECT_TRUE(GlobalUnlock(h));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
    }
}

TEST_F(KernelMemory, SizesOfEmptyBlocks) {
    struct Case {
        const char* what;
        UINT flags;
        SIZE_T size;
        bool discarded;
    };
    const Case cases[] = {
        {"fixed", GMEM_FIXED, 1, false},
        {"fixed, zeroed", GPTR, 1, false},
        {"moveable", GMEM_MOVEABLE, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HGLOBAL h = GlobalAlloc(c.flags, 0);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GlobalSize(h), c.size);
        EXPECT_EQ((GlobalFlags(h) & GMEM_DISCARDED) != 0, c.discarded);
        EXPECT_EQ(GlobalFree(h), nullptr);
    }
    HLOCAL local = LocalAlloc(LMEM_FIXED, 0);
    EXPECT_EQ(LocalSize(local), 1u);
    EXPECT_EQ(LocalFree(local), nullptr);
}

// Reallocation flags on a moveable (unlocked) and a fixed block of 8 bytes:
// the block afterwards, or the failure.
TEST_F(KernelMemory, ReallocationFlagCombinations) {
    enum Result { SameHandle, NewHandle, Address, Fails };
    struct Case {
        const char* what;
        bool moveable;
        SIZE_T bytes;
        UINT flags;
        Result result;
        SIZE_T size;      // GlobalSize afterwards
        bool discarded;   // GMEM_DISCARDED afterwards
        bool discardable; // GMEM_DISCARDABLE afterwards
        bool nowMoveable; // the handle is no address
    };
    const Case cases[] = {
        {"moveable, 0 bytes, moveable", true, 0, GMEM_MOVEABLE, SameHandle, 0, true, false, true},
        {"moveable, modify discardable", true, 99, GMEM_MODIFY | GMEM_DISCARDABLE, SameHandle, 8, false, true,
         true},
        {"moveable, modify moveable", true, 99, GMEM_MODIFY | GMEM_MOVEABLE, SameHandle, 8, false, false,
         true},
        {"fixed, modify moveable", false, 99, GMEM_MODIFY | GMEM_MOVEABLE, NewHandle, 8, false, false, true},
        {"fixed, modify moveable discardable", false, 99, GMEM_MODIFY | GMEM_MOVEABLE | GMEM_DISCARDABLE,
         NewHandle, 8, false, true, true},
        {"fixed, modify discardable", false, 99, GMEM_MODIFY | GMEM_DISCARDABLE, SameHandle, 8, false, false,
         false},
        {"fixed, 0 bytes, fixed", false, 0, GMEM_FIXED, SameHandle, 0, false, false, false},
        {"fixed, 0 bytes, moveable", false, 0, GMEM_MOVEABLE, Address, 0, false, false, false},
        {"fixed, larger in place", false, 4096, GMEM_FIXED, Fails, 8, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HGLOBAL h = GlobalAlloc(c.moveable ? GMEM_MOVEABLE : GMEM_FIXED, 8);
        ASSERT_NE(h, nullptr);
        void* data = GlobalLock(h);
        std::memcpy(data, "eight!!", 8);
        GlobalUnlock(h);
        HGLOBAL r = GlobalReAlloc(h, c.bytes, c.flags);
        switch (c.result) {
        case SameHandle:
            EXPECT_EQ(r, h);
            break;
        case NewHandle:
            EXPECT_NE(r, h);
            break;
        case Address:
            EXPECT_NE(r, nullptr);
            break;
        case Fails:
            EXPECT_EQ(r, nullptr);
            r = h;
            break;
        }
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(GlobalSize(r), c.size);
        const UINT flags = GlobalFlags(r);
        EXPECT_EQ((flags & GMEM_DISCARDED) != 0, c.discarded);
        EXPECT_EQ((flags & GMEM_DISCARDABLE) != 0, c.discardable);
        void* p = GlobalLock(r);
        EXPECT_EQ(p != static_cast<void*>(r), c.nowMoveable);
        if (c.result == NewHandle) {
            EXPECT_EQ(p, data) << "the data stays where it was";
            EXPECT_EQ(GlobalHandle(data), r);
        }
        if (c.size == 8) {
            EXPECT_STREQ(static_cast<const char*>(p), "eight!!");
        }
        GlobalUnlock(r);
        EXPECT_EQ(GlobalFree(r), nullptr);
    }
}

// Answers of Windows recorded for values that are no block and for the
// reallocations without GMEM_MODIFY it refuses, each row as recorded. The
// last error is set to a marker before each call; a refused reallocation
// keeps the block of 12 bytes with its contents and its lock.
TEST_F(KernelMemory, RecordedWindowsAnswers) {
    enum Target {
        Moveable,
        LockedMoveable,
        Fixed,
        FreedMoveable,
        FreedFixedShared,
        InvalidHandle,
        NoBlockAddress
    };
    enum Call { Unlock, Free, ReAlloc };
    enum Answer { True, Itself, Null };
    constexpr DWORD kMarker = 0xDEAD;
    constexpr DWORD kSomeError = ~0u; // the fact names none: any error but the marker
    struct Fact {
        const char* fact;
        Target target;
        Call call;
        SIZE_T bytes;
        UINT flags;
        Answer answer;
        DWORD error;
    };
    constexpr UINT kMD = GMEM_MOVEABLE | GMEM_DISCARDABLE;
    const Fact facts[] = {
        {"GlobalUnlock of a freed moveable handle: TRUE, and the last error is ERROR_INVALID_HANDLE",
         FreedMoveable, Unlock, 0, 0, True, ERROR_INVALID_HANDLE},
        {"GlobalUnlock of an invalid handle: TRUE, and the last error is ERROR_INVALID_HANDLE", InvalidHandle,
         Unlock, 0, 0, True, ERROR_INVALID_HANDLE},
        {"GlobalFree of a fixed GMEM_DDESHARE block already freed: returns the block, with "
         "ERROR_INVALID_HANDLE",
         FreedFixedShared, Free, 0, 0, Itself, ERROR_INVALID_HANDLE},
        {"An address that is no block (0xdeadbee0): GlobalFree returns it, with ERROR_NOACCESS",
         NoBlockAddress, Free, 0, 0, Itself, ERROR_NOACCESS},
        {"An address that is no block (0xdeadbee0): GlobalReAlloc returns NULL, with ERROR_NOACCESS",
         NoBlockAddress, ReAlloc, 32, GMEM_MOVEABLE, Null, ERROR_NOACCESS},
        {"GlobalReAlloc without GMEM_MODIFY, MOVEABLE|DISCARDABLE to 512 bytes, on a moveable block: NULL, "
         "the block keeps its 12 bytes",
         Moveable, ReAlloc, 512, kMD, Null, kSomeError},
        {"GlobalReAlloc without GMEM_MODIFY, MOVEABLE|DISCARDABLE to 10 bytes, on a moveable block: NULL, "
         "the block keeps its 12 bytes",
         Moveable, ReAlloc, 10, kMD, Null, kSomeError},
        {"GlobalReAlloc without GMEM_MODIFY, MOVEABLE|DISCARDABLE to 0 bytes, on a moveable block: NULL, "
         "the block keeps its 12 bytes",
         Moveable, ReAlloc, 0, kMD, Null, kSomeError},
        {"GlobalReAlloc without GMEM_MODIFY, MOVEABLE|DISCARDABLE to 512 bytes, on a locked moveable block: "
         "NULL, the block keeps its 12 bytes and its lock count (one unlock ends it)",
         LockedMoveable, ReAlloc, 512, kMD, Null, kSomeError},
        {"GlobalReAlloc without GMEM_MODIFY, MOVEABLE|DISCARDABLE to 10 bytes, on a locked moveable block: "
         "NULL, the block keeps its 12 bytes and its lock count (one unlock ends it)",
         LockedMoveable, ReAlloc, 10, kMD, Null, kSomeError},
        {"GlobalReAlloc without GMEM_MODIFY, MOVEABLE|DISCARDABLE to 0 bytes, on a locked moveable block: "
         "NULL, the block keeps its 12 bytes and its lock count (one unlock ends it)",
         LockedMoveable, ReAlloc, 0, kMD, Null, kSomeError},
        {"GlobalReAlloc without GMEM_MODIFY, MOVEABLE|DISCARDABLE to 512 bytes, on a fixed block: NULL, the "
         "block keeps its 12 bytes",
         Fixed, ReAlloc, 512, kMD, Null, kSomeError},
        {"GlobalReAlloc without GMEM_MODIFY, MOVEABLE|DISCARDABLE to 10 bytes, on a fixed block: NULL, the "
         "block keeps its 12 bytes",
         Fixed, ReAlloc, 10, kMD, Null, kSomeError},
        {"GlobalReAlloc without GMEM_MODIFY, MOVEABLE|DISCARDABLE to 0 bytes, on a fixed block: NULL, the "
         "block keeps its 12 bytes",
         Fixed, ReAlloc, 0, kMD, Null, kSomeError},
        {"GlobalReAlloc without GMEM_MODIFY, FIXED to 0 bytes, on a moveable block: NULL and 12 bytes kept",
         Moveable, ReAlloc, 0, GMEM_FIXED, Null, kSomeError},
        {"GlobalReAlloc without GMEM_MODIFY, FIXED to 0 bytes, on a locked moveable block: NULL and 12 bytes "
         "kept (one unlock ends the lock)",
         LockedMoveable, ReAlloc, 0, GMEM_FIXED, Null, kSomeError},
    };
    for (const Fact& f : facts) {
        SCOPED_TRACE(f.fact);
        HGLOBAL h = nullptr;
        switch (f.target) {
        case Moveable:
        case LockedMoveable:
        case FreedMoveable:
            h = GlobalAlloc(GMEM_MOVEABLE, 12);
            break;
        case Fixed:
            h = GlobalAlloc(GMEM_FIXED, 12);
            break;
        case FreedFixedShared:
            h = GlobalAlloc(GMEM_FIXED | GMEM_DDESHARE, 12);
            break;
        case InvalidHandle:
            h = reinterpret_cast<HGLOBAL>(uintptr_t(0xdeadbee4));
            break;
        case NoBlockAddress:
            h = reinterpret_cast<HGLOBAL>(uintptr_t(0xdeadbee0));
            break;
        }
        ASSERT_NE(h, nullptr);
        const bool live = f.target == Moveable || f.target == LockedMoveable || f.target == Fixed;
        if (live) {
            std::memcpy(GlobalLock(h), "twelve bytes", 12);
            if (f.target != LockedMoveable) GlobalUnlock(h);
        }
        if (f.target == FreedMoveable || f.target == FreedFixedShared) {
            ASSERT_EQ(GlobalFree(h), nullptr);
        }

        SetLastError(kMarker);
        HGLOBAL answer = nullptr;
        switch (f.call) {
        case Unlock:
            answer = GlobalUnlock(h) ? h : nullptr;
            break;
        case Free:
            answer = GlobalFree(h);
            break;
        case ReAlloc:
            answer = GlobalReAlloc(h, f.bytes, f.flags);
            break;
        }
        EXPECT_EQ(answer, f.answer == Null ? nullptr : h);
        if (f.error == kSomeError) {
            EXPECT_NE(GetLastError(), kMarker) << "a failure sets an error";
        } else {
            EXPECT_EQ(GetLastError(), f.error);
        }
        if (!live) continue;
        EXPECT_EQ(GlobalSize(h), 12u);
        EXPECT_EQ(std::memcmp(GlobalLock(h), "twelve bytes", 12), 0);
        GlobalUnlock(h);
        if (f.target == LockedMoveable) {
            SetLastError(kMarker);
            EXPECT_FALSE(GlobalUnlock(h)) << "one unlock ends the lock kept";
            EXPECT_EQ(GetLastError(), DWORD(NO_ERROR));
        }
        EXPECT_EQ(GlobalFree(h), nullptr);
    }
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
