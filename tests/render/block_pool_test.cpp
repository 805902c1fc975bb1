/*
 * Exercises a pool of zero-filled memory blocks through create, allocate, free, move and destroy,
 * reading the pool's list back after the steps that change it. The fixture gives each test a fresh
 * pool and compares the machine's count of live blocks before and after, so a leak on any path a
 * test takes fails that test in teardown. A test that destroys or swaps the pool must leave the
 * member null or pointing at a live pool.
 */
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/customnt/tvddigfx/block_pool.h"
#include "tests/render/support/pdev_fixture.h"

namespace {

class BlockPool : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        // Counted before the pool exists, so the handle itself is part of what teardown expects to
        // be gone.
        baseline = w32test::LiveMemoryBlocks();
        pool = PoolCreate();
        ASSERT_NE(pool, nullptr);
    }
    void TearDown() override {
        // Null when creation failed in SetUp or when the test has already destroyed the pool.
        if (pool) PoolDestroy(pool);
        EXPECT_EQ(w32test::LiveMemoryBlocks(), baseline) << "blocks left behind";
    }
    // The blocks of the pool from the newest, by their caller addresses.
    std::vector<void*> Blocks() const { return rendertest::PoolBlocks(pool); }

    int baseline = 0;
    BLOCK_POOL* pool = nullptr;
};

TEST_F(BlockPool, BlocksAreZeroFilledAndListedNewestFirst) {
    BYTE* a = static_cast<BYTE*>(PoolAlloc(pool, 100));
    BYTE* b = static_cast<BYTE*>(PoolAlloc(pool, 37183));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(std::count(a, a + 100, 0), 100);
    EXPECT_EQ(std::count(b, b + 37183, 0), 37183);
    EXPECT_EQ(Blocks(), (std::vector<void*>{b, a}));
    EXPECT_EQ(w32test::LiveMemoryBlocks(), baseline + 3); // handle and two blocks
}

TEST_F(BlockPool, ZeroBytesGiveAUsableAddress) {
    void* p = PoolAlloc(pool, 0);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(Blocks(), std::vector<void*>{p});
}

TEST_F(BlockPool, FreeingUnlinksOnlyTheBlockAsked) {
    void* oldest = PoolAlloc(pool, 8);
    void* middle = PoolAlloc(pool, 8);
    void* newest = PoolAlloc(pool, 8);

    PoolFree(pool, oldest);
    EXPECT_EQ(Blocks(), (std::vector<void*>{newest, middle}));
    PoolFree(pool, oldest); // a second time: no block of the pool
    int foreign = 0;
    PoolFree(pool, &foreign);
    PoolFree(pool, nullptr);
    PoolFree(nullptr, middle);
    EXPECT_EQ(Blocks(), (std::vector<void*>{newest, middle}));

    PoolFree(pool, newest);
    EXPECT_EQ(Blocks(), std::vector<void*>{middle});
    PoolFree(pool, middle);
    EXPECT_TRUE(Blocks().empty());
    PoolFree(pool, middle); // empty pool
}

TEST_F(BlockPool, DestroyFreesEveryBlock) {
    // The sizes run from 0 to 9000 bytes, so the first block is an empty one.
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(PoolAlloc(pool, 1000 * i), nullptr);
    PoolDestroy(pool);
    pool = nullptr; // TearDown checks that nothing is left
}

TEST_F(BlockPool, AMovedBlockGoesWithItsNewPool) {
    BLOCK_POOL* other = PoolCreate();
    ASSERT_NE(other, nullptr);
    void* staying = PoolAlloc(pool, 8);
    BYTE* moving = static_cast<BYTE*>(PoolAlloc(pool, 64));
    void* theirs = PoolAlloc(other, 8);
    // Marks the last of the 64 bytes, to show later that the move and the end of the old pool
    // leave the contents alone.
    moving[63] = 0x5A;

    EXPECT_TRUE(PoolMove(pool, other, moving));
    EXPECT_EQ(Blocks(), std::vector<void*>{staying});
    int foreign = 0;
    EXPECT_FALSE(PoolMove(pool, other, moving)); // no longer a block of pool
    EXPECT_FALSE(PoolMove(pool, other, &foreign));
    EXPECT_FALSE(PoolMove(pool, nullptr, staying));
    EXPECT_FALSE(PoolMove(nullptr, other, staying));
    EXPECT_EQ(Blocks(), std::vector<void*>{staying});

    PoolDestroy(pool); // the moved block lives on with the other pool
    // Teardown now destroys the other pool, which would otherwise count as left behind.
    pool = other;
    // The moved block heads the list although theirs was allocated after it: a move links at the
    // front, as an allocation does.
    EXPECT_EQ(Blocks(), (std::vector<void*>{moving, theirs}));
    EXPECT_EQ(moving[63], 0x5A);
    PoolFree(pool, moving);
    EXPECT_EQ(Blocks(), std::vector<void*>{theirs});
}

TEST_F(BlockPool, FailuresReturnNullAndKeepThePool) {
    void* kept = PoolAlloc(pool, 16);
    // Armed only after kept is allocated, so the fault hits the next request.
    w32test::FailNth(w32test::Fault::Alloc, 1);
    EXPECT_EQ(PoolAlloc(pool, 16), nullptr);
    EXPECT_EQ(PoolAlloc(nullptr, 16), nullptr);
    // With a link of 4 bytes the sum is 0x100000001, which would wrap to a request of 1 byte.
    EXPECT_EQ(PoolAlloc(pool, 0xFFFFFFFDu), nullptr); // size and link exceed 32 bits
    EXPECT_EQ(Blocks(), std::vector<void*>{kept});

    w32test::FailNth(w32test::Fault::Alloc, 1);
    EXPECT_EQ(PoolCreate(), nullptr);
}

} // namespace
