#include <w32/testing.h>

#include <gtest/gtest.h>

#include <filesystem>

TEST(Machine, StartsInAPrivateFolder) {
    w32test::StartMachine();
    EXPECT_TRUE(std::filesystem::is_directory(w32test::MachineRoot()));
}
