// The ground of the graphics tests that draw into a bitmap and read its
// pixels back: a fresh machine and a memory DC holding a bitmap of its own.
#pragma once

#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <optional>

#include "support/memory_bitmap.h"

namespace platformtest {

// Each case starts a fresh machine and draws into a memory DC holding a
// width by height bitmap (its content as the bitmap was made); the DC and
// the bitmap are deleted at the end.
class MemoryDcTest : public ::testing::Test {
  protected:
    MemoryDcTest(int width, int height) : width_(width), height_(height) {}

    void SetUp() override {
        w32test::StartMachine();
        memory_.emplace(width_, height_);
        dc = memory_->dc;
        ASSERT_NE(dc, nullptr);
        ASSERT_NE(memory_->bitmap, nullptr);
        ASSERT_NE(memory_->original, nullptr);
    }
    void TearDown() override { memory_.reset(); }

    HDC dc = nullptr;

  private:
    const int width_, height_;
    std::optional<drawing::MemoryBitmap> memory_;
};

} // namespace platformtest
