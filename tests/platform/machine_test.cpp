#include <w32/testing.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(Machine, StartsInAPrivateFolder) {
    w32test::StartMachine();
    EXPECT_TRUE(fs::is_directory(w32test::MachineRoot()));
    EXPECT_TRUE(fs::is_directory(w32test::HostPath(w32test::DriverDirectory())));
}

TEST(Machine, WindowsPathsMapIntoTheMachineCaseInsensitively) {
    w32test::StartMachine();
    const std::string root = w32test::MachineRoot();
    fs::create_directories(root + "/drive_c/Temp/Sub");
    EXPECT_EQ(w32test::HostPath(u"c:\\TEMP\\sub\\New.txt"), root + "/drive_c/Temp/Sub/New.txt");
    EXPECT_EQ(w32test::HostPath(u"D:/x/../y"), root + "/drive_d/y");
    EXPECT_EQ(w32test::HostPath(u"C:\\a\\.\\b.\\"), root + "/drive_c/a/b");
    EXPECT_EQ(w32test::HostPath(u"C:\\..\\x"), "");
    EXPECT_EQ(w32test::HostPath(u"C:\\a?b"), "");
    EXPECT_EQ(w32test::HostPath(u""), "");
}
