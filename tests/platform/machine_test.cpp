#include <w32/comctl_views.h>
#include <w32/keyboard.h>
#include <w32/kernel.h>
#include <w32/menu.h>
#include <w32/registry.h>
#include <w32/testing.h>
#include <w32/user.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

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

// A private machine's folder whose process was killed (its lock free) goes
// when a later machine starts in the same temporary folder; the folder of a
// process still running (its lock held) and a folder without a lock stay.
TEST(Machine, APrivateFolderLeftByAKilledProcessIsReclaimed) {
    std::string scratch = (fs::temp_directory_path() / "qr586-reclaim-XXXXXX").string();
    ASSERT_NE(mkdtemp(scratch.data()), nullptr);
    const fs::path temp = scratch;
    for (const char* name :
         {"qr586-machine-killed", "qr586-machine-living", "qr586-machine-nolock", "qr586-other-killed"}) {
        fs::create_directories(temp / name / "drive_c");
        std::ofstream(temp / name / "drive_c" / "job.spl") << "a spooled job";
        if (std::string(name) != "qr586-machine-nolock") std::ofstream(temp / name / "machine.lock") << "";
    }
    const int living = open((temp / "qr586-machine-living" / "machine.lock").c_str(), O_RDWR);
    ASSERT_GE(living, 0);
    ASSERT_EQ(flock(living, LOCK_EX), 0);

    const char* was = std::getenv("TMPDIR");
    const std::string before = was ? was : "";
    setenv("TMPDIR", scratch.c_str(), 1);
    w32test::StartMachine();
    const std::string root = w32test::MachineRoot();
    if (was)
        setenv("TMPDIR", before.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_FALSE(fs::exists(temp / "qr586-machine-killed"));
    EXPECT_TRUE(fs::exists(temp / "qr586-machine-living" / "drive_c" / "job.spl"));
    EXPECT_TRUE(fs::exists(temp / "qr586-machine-nolock" / "drive_c" / "job.spl"));
    EXPECT_TRUE(fs::exists(temp / "qr586-other-killed" / "drive_c" / "job.spl"));
    EXPECT_EQ(fs::path(root).parent_path(), temp);
    EXPECT_TRUE(fs::exists(fs::path(root) / "machine.lock")) << "the new machine's folder is locked";
    close(living);

    w32test::StartMachine();
    EXPECT_FALSE(fs::exists(root)) << "the machine's own folder goes when it is left";
    fs::remove_all(temp);
}

// A kept machine moved while it runs owns its old path no more: a named
// mutex and a save made after the move fail, and nothing is made where it
// was; the moved machine keeps what it saved and starts where it is now.
TEST(Machine, AKeptMachineMovedWhileItRunsMakesNothingAtItsOldPath) {
    std::string scratch = (fs::temp_directory_path() / "qr586-moved-XXXXXX").string();
    ASSERT_NE(mkdtemp(scratch.data()), nullptr);
    const std::string kept = scratch + "/machine", moved = scratch + "/moved";
    std::string error;
    ASSERT_TRUE(w32test::TryStartMachine(kept.c_str(), error)) << error;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Moved", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_TRUE(w32test::SaveMachine(&error)) << error;
    ASSERT_EQ(std::rename(kept.c_str(), moved.c_str()), 0);

    SetLastError(0);
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Global\\AfterTheMove"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(w32test::SaveMachine(&error));
    EXPECT_NE(error.find(kept + " is no longer where the machine started"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(fs::symlink_status(kept))) << "nothing is made at the old path";

    ASSERT_TRUE(w32test::TryStartMachine(moved.c_str(), error)) << error;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Moved", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    w32test::StartMachine();
    EXPECT_FALSE(fs::exists(fs::symlink_status(kept)));
    fs::remove_all(scratch);
}
