#include <w32/comctl_views.h>
#include <w32/keyboard.h>
#include <w32/kernel.h>
#include <w32/menu.h>
#include <w32/testing.h>
#include <w32/user.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(Machine, StartsInAPrivateFolder) {
    w32test::StartMachine();
    EXPECT_TRUE(fs::is_directory(w32test::MachineRoot()));
    EXPECT_TRUE(fs::is_directory(w32test::HostPath(w32test::DriverDirectory())));
}

// The window system's families keep no state from the previous machine: an
// open clipboard, a moved cursor, a registered class and a menu are all gone.
TEST(Machine, AFreshMachineForgetsTheWindowSystemsState) {
    w32test::StartMachine();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"FreshMachineClass";
    ASSERT_NE(RegisterClassW(&wc), 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(SetCursorPos(40, 50));
    HMENU menu = CreatePopupMenu();
    ASSERT_NE(menu, nullptr);

    w32test::StartMachine();
    EXPECT_NE(RegisterClassW(&wc), 0) << "the class went with the old machine";
    EXPECT_TRUE(OpenClipboard(nullptr)) << "the clipboard starts closed";
    POINT at{-1, -1};
    ASSERT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, 0);
    SetLastError(0);
    EXPECT_FALSE(DestroyMenu(menu));
    EXPECT_EQ(GetLastError(), 1401u) << "ERROR_INVALID_MENU_HANDLE";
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
