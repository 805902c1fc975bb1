// Modules and resources of the stand-in: loading libraries by Windows path,
// their entry points, exports and file names, the host program's image, and
// the resources the libraries register (the resource library V586QBT3 and a
// probe library with static tables).
#include <w32/testing.h>
#include <w32/windows.h>

#include "platform/module/bitmap.h"
#include "platform/reslib/reslib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

std::u16string ResLibPath(const std::u16string& name = u"V586QBT3.DLL") {
    return w32test::DriverDirectory() + name;
}

std::u16string FileName(HMODULE h) {
    WCHAR buf[MAX_PATH];
    DWORD n = GetModuleFileNameW(h, buf, MAX_PATH);
    return std::u16string(buf, n);
}

std::u16string String(HINSTANCE h, UINT id) {
    WCHAR buf[256];
    int n = LoadStringW(h, id, buf, 256);
    return std::u16string(buf, size_t(n));
}

class ModuleTest : public ::testing::Test {
  protected:
    void SetUp() override { w32test::StartMachine(); }

    // Places the probe library on the machine under a Windows path: as a link
    // to the built file, or as a copy (a separate module).
    std::u16string InstallProbe(const std::u16string& winPath, bool copy = false) {
        fs::path resLink = w32test::HostPath(ResLibPath());
        fs::path built =
            fs::read_symlink(resLink).parent_path().parent_path() / "tests/fixtures/MODPROBE.DLL";
        EXPECT_TRUE(fs::exists(built)) << built;
        fs::path target = w32test::HostPath(winPath);
        fs::create_directories(target.parent_path());
        if (copy)
            fs::copy_file(built, target);
        else
            fs::create_symlink(built, target);
        return winPath;
    }
};

TEST_F(ModuleTest, LoadsTheResourceLibraryFromTheDriverDirectoryInAnyCase) {
    const std::u16string path = ResLibPath(u"v586qbt3.dll");
    HMODULE h = LoadLibraryW(path.c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(FileName(h), path);
    EXPECT_EQ(GetModuleHandleW(u"V586QBT3.DLL"), h);
    EXPECT_EQ(GetModuleHandleW(ResLibPath().c_str()), h);
    EXPECT_EQ(String(h, 21014), u"#21014[%s|%d|%d]");
    EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(ModuleTest, MissingLibrariesAreNotFound) {
    struct Case {
        std::u16string path;
    } cases[] = {
        {ResLibPath(u"NOSUCH.DLL")},
        {u"C:\\nowhere\\V586QBT3.DLL"},
        {u"NOSUCH"}, // searched for as NOSUCH.DLL
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(c.path.c_str()), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    }
    w32test::RemoveResourceLibrary();
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(ResLibPath().c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    w32test::StartMachine();
    HMODULE h = LoadLibraryW(ResLibPath().c_str());
    EXPECT_NE(h, nullptr);
    FreeLibrary(h);
}

TEST_F(ModuleTest, FreeLibraryCountsUses) {
    HMODULE a = LoadLibraryW(ResLibPath().c_str());
    HMODULE b = LoadLibraryW(ResLibPath(u"V586qbt3.DLL").c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_EQ(GetModuleHandleW(u"V586QBT3.DLL"), a);
    EXPECT_EQ(String(a, 30217), u"#30217");
    EXPECT_TRUE(FreeLibrary(a));
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleW(u"V586QBT3.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(a));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));

    // Loaded again, the library registers its resources again.
    HMODULE c = LoadLibraryW(ResLibPath().c_str());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(String(c, 30217), u"#30217");
    FreeLibrary(c);
}

TEST_F(ModuleTest, EntryPointHearsAttachAndDetach) {
    const std::u16string path = InstallProbe(u"C:\\probe\\MODPROBE.DLL");
    w32test::ClearDebugOutput();
    HMODULE h = LoadLibraryW(path.c_str());
    ASSERT_NE(h, nullptr);
    HMODULE again = LoadLibraryW(path.c_str());
    EXPECT_EQ(again, h);
    FreeLibrary(again);
    EXPECT_EQ(w32test::DebugOutput(), "probe 1 C:\\probe\\MODPROBE.DLL\n");

    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(h, "ProbeAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);

    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(w32test::DebugOutput(), "probe 1 C:\\probe\\MODPROBE.DLL\nprobe 0 C:\\probe\\MODPROBE.DLL\n");
}

TEST_F(ModuleTest, RefusedAttachFailsTheLoad) {
    const std::u16string path = InstallProbe(u"C:\\probe\\REFUSE.DLL", /*copy=*/true);
    w32test::ClearDebugOutput();
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(w32test::DebugOutput(), "probe 1 C:\\probe\\REFUSE.DLL\nprobe 0 C:\\probe\\REFUSE.DLL\n");
    EXPECT_EQ(GetModuleHandleW(u"REFUSE.DLL"), nullptr);
}

TEST_F(ModuleTest, DataFileLoadSkipsTheEntryPoint) {
    const std::u16string path = InstallProbe(u"C:\\probe\\MODPROBE.DLL");
    w32test::ClearDebugOutput();
    HMODULE h = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(String(h, 100), u"probe text");
    FreeLibrary(h);
    EXPECT_EQ(w32test::DebugOutput(), "");
}

TEST_F(ModuleTest, GetProcAddressFindsOnlyTheModulesOwnExports) {
    HMODULE res = LoadLibraryW(ResLibPath().c_str());
    ASSERT_NE(res, nullptr);
    HMODULE spool = LoadLibraryW(u"WINSPOOL.DRV");
    ASSERT_NE(spool, nullptr);
    EXPECT_EQ(LoadLibraryW(u"c:\\windows\\SYSTEM32\\winspool.drv"), spool);
    EXPECT_NE(LoadLibraryW(u"kernel32"), spool);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(spool, "LoadStringW")),
              reinterpret_cast<void*>(&LoadStringW));

    struct Case {
        HMODULE module;
        LPCSTR name;
        DWORD error;
    } cases[] = {
        {res, "W32RegisterModuleResources", ERROR_PROC_NOT_FOUND}, // a function it uses, not one it exports
        {res, "DllMain", ERROR_PROC_NOT_FOUND},
        {res, reinterpret_cast<LPCSTR>(1), ERROR_PROC_NOT_FOUND}, // ordinals
        {spool, "NoSuchFunction", ERROR_PROC_NOT_FOUND},
        {spool, "strlen", ERROR_PROC_NOT_FOUND}, // the C library is no system library
        {reinterpret_cast<HMODULE>(0x1230000), "LoadStringW", ERROR_MOD_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(c.module, c.name), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    FreeLibrary(res);
}

TEST_F(ModuleTest, AbsentSystemLibraryIsNotFoundUntilTheNextMachine) {
    w32test::MarkSystemLibraryAbsent(u"hhctrl.ocx");
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"HHCTRL.OCX"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_NE(LoadLibraryW(u"SHFOLDER.DLL"), nullptr);
    w32test::StartMachine();
    HMODULE h = LoadLibraryW(u"HHCTRL.OCX");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(FileName(h), u"C:\\WINDOWS\\system32\\HHCTRL.OCX");
}

TEST_F(ModuleTest, GetModuleFileNameCutsToTheBuffer) {
    const std::u16string path = ResLibPath();
    HMODULE h = LoadLibraryW(path.c_str());
    ASSERT_NE(h, nullptr);
    const DWORD len = DWORD(path.size());
    struct Case {
        DWORD size;
        DWORD result;
        std::u16string text;
        DWORD error;
    } cases[] = {
        {len + 1, len, path, ERROR_SUCCESS},
        {len, len, path.substr(0, len - 1), ERROR_INSUFFICIENT_BUFFER},
        {5, 5, path.substr(0, 4), ERROR_INSUFFICIENT_BUFFER},
        {1, 1, u"", ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Case& c : cases) {
        WCHAR buf[MAX_PATH + 1];
        std::fill(std::begin(buf), std::end(buf), u'X');
        SetLastError(12345);
        EXPECT_EQ(GetModuleFileNameW(h, buf, c.size), c.result) << c.size;
        EXPECT_EQ(std::u16string(buf), c.text) << c.size;
        EXPECT_EQ(GetLastError(), c.error) << c.size;
    }
    WCHAR untouched[4] = {u'X', 0};
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(h, untouched, 0), 0u);
    EXPECT_EQ(untouched[0], u'X');
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x1230000), untouched, 4), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    FreeLibrary(h);
}

TEST_F(ModuleTest, HostProgramImageNameIsSettable) {
    EXPECT_EQ(FileName(nullptr), u"C:\\WINDOWS\\system32\\qrhost.exe");
    HMODULE host = GetModuleHandleW(nullptr);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(FileName(host), u"C:\\WINDOWS\\system32\\qrhost.exe");

    const std::u16string excel = u"C:\\Program Files\\Microsoft Office\\OFFICE11\\EXCEL.EXE";
    w32test::SetProcessImageName(excel);
    EXPECT_EQ(FileName(nullptr), excel);
    EXPECT_EQ(GetModuleHandleW(u"excel.exe"), host);
    EXPECT_EQ(GetModuleHandleW(excel.c_str()), host);
    EXPECT_EQ(GetModuleHandleW(u"qrhost.exe"), nullptr);

    w32test::StartMachine();
    EXPECT_EQ(FileName(nullptr), u"C:\\WINDOWS\\system32\\qrhost.exe");
}

TEST_F(ModuleTest, LoadStringKeepsTheBufferRules) {
    HMODULE h = LoadLibraryW(ResLibPath().c_str());
    ASSERT_NE(h, nullptr);

    // Size 0: a read-only pointer to the text itself and its length.
    LPCWSTR text = nullptr;
    EXPECT_EQ(LoadStringW(h, 31500, reinterpret_cast<LPWSTR>(&text), 0), 17);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, 17), u"0123456789#* -EPT");

    struct Case {
        UINT id;
        int size;
        int result;
        std::u16string text;
    } cases[] = {
        {31500, 100, 17, u"0123456789#* -EPT"}, // a text of the library
        {30217, 100, 6, u"#30217"},             // a marker
        {21010, 100, 10, u"#21010[%d]"},        // a marker with the format fields of its callers
        {30217, 4, 3, u"#30"},                  // cut to size - 1 and terminated
        {30217, 1, 0, u""},
        {21200, 100, 0, u""}, // the empty text
        {19999, 100, 0, u""}, // outside the library's range
        {64001, 100, 0, u""},
    };
    for (const Case& c : cases) {
        WCHAR buf[100];
        std::fill(std::begin(buf), std::end(buf), u'X');
        EXPECT_EQ(LoadStringW(h, c.id, buf, c.size), c.result) << c.id << "/" << c.size;
        EXPECT_EQ(std::u16string(buf), c.text) << c.id << "/" << c.size;
    }
    WCHAR buf[8] = {u'X', 0};
    EXPECT_EQ(LoadStringW(h, 64000, buf, 8), 6);
    EXPECT_EQ(std::u16string(buf), u"#64000");

    // A module that registered nothing has no strings; a null instance means
    // the host program, which has none either.
    HMODULE k32 = LoadLibraryW(u"KERNEL32.DLL");
    EXPECT_EQ(LoadStringW(k32, 30217, buf, 8), 0);
    EXPECT_EQ(LoadStringW(nullptr, 30217, buf, 8), 0);
    EXPECT_EQ(buf[0], 0);
    FreeLibrary(h);
}

TEST_F(ModuleTest, ResourceLibraryStringTableIsSortedAndInRange) {
    UINT last = 0;
    for (const reslib::StringRow& row : reslib::kStrings) {
        EXPECT_GT(row.id, last) << "rows are sorted and unique";
        EXPECT_GE(row.id, reslib::kFirstString);
        EXPECT_LE(row.id, reslib::kLastString);
        EXPECT_NE(!row.text, !row.fields) << row.id << ": either a text or marker fields";
        last = row.id;
    }
}

TEST_F(ModuleTest, ResourceLibraryPicturesTellTheirId) {
    HMODULE h = LoadLibraryW(ResLibPath().c_str());
    ASSERT_NE(h, nullptr);
    for (UINT id : {10213u, 11202u, 11205u, 12000u, 15912u}) {
        HBITMAP bmp = LoadBitmapW(h, MAKEINTRESOURCEW(id));
        ASSERT_NE(bmp, nullptr) << id;
        BITMAP bm{};
        EXPECT_EQ(GetObjectW(bmp, sizeof bm, &bm), int(sizeof bm));
        EXPECT_EQ(bm.bmWidth, reslib::BitmapSize(id).cx);
        EXPECT_EQ(bm.bmHeight, reslib::BitmapSize(id).cy);
        EXPECT_EQ(bm.bmBitsPixel, 32);
        EXPECT_TRUE(DeleteObject(bmp));
        EXPECT_FALSE(DeleteObject(bmp));

        // The packed DIB: header, then bottom-up 24-bit rows.
        HRSRC info = FindResourceW(h, MAKEINTRESOURCEW(id), RT_BITMAP);
        ASSERT_NE(info, nullptr);
        auto* dib = static_cast<const BYTE*>(LockResource(LoadResource(h, info)));
        ASSERT_NE(dib, nullptr);
        LONG width, height;
        WORD bits;
        std::memcpy(&width, dib + 4, 4);
        std::memcpy(&height, dib + 8, 4);
        std::memcpy(&bits, dib + 14, 2);
        EXPECT_EQ(width, reslib::BitmapSize(id).cx);
        EXPECT_EQ(bits, 24);
        const size_t row = ((size_t(width) * 24 + 31) / 32) * 4;
        EXPECT_EQ(SizeofResource(h, info), 40 + row * size_t(height));
        const BYTE* px = dib + 40 + row * size_t(height / 2) + 3 * size_t(width / 2);
        EXPECT_EQ(RGB(px[2], px[1], px[0]), reslib::BitmapColor(id)) << id;
        EXPECT_EQ(dib[40], 0) << "framed in black";
    }
    SetLastError(0);
    EXPECT_EQ(LoadBitmapW(h, MAKEINTRESOURCEW(9999)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    FreeLibrary(h);
}

TEST_F(ModuleTest, CursorsAndIconsAreShared) {
    HMODULE h = LoadLibraryW(ResLibPath().c_str());
    ASSERT_NE(h, nullptr);
    HCURSOR hover = LoadCursorW(h, MAKEINTRESOURCEW(11000));
    HCURSOR drag = LoadCursorW(h, MAKEINTRESOURCEW(11001));
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    ASSERT_NE(hover, nullptr);
    ASSERT_NE(drag, nullptr);
    ASSERT_NE(arrow, nullptr);
    EXPECT_NE(hover, drag);
    EXPECT_NE(hover, arrow);
    EXPECT_EQ(LoadCursorW(h, MAKEINTRESOURCEW(11000)), hover);
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
    EXPECT_TRUE(DestroyCursor(hover));
    EXPECT_EQ(LoadCursorW(h, MAKEINTRESOURCEW(11000)), hover);

    // System cursors and icons come only with a null instance.
    EXPECT_EQ(LoadCursorW(h, IDC_ARROW), nullptr);
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(11000)), nullptr);
    EXPECT_NE(LoadIconW(nullptr, IDI_APPLICATION), nullptr);
    EXPECT_EQ(LoadIconW(h, MAKEINTRESOURCEW(64062)), nullptr);
    FreeLibrary(h);
}

TEST_F(ModuleTest, StaticResourceTablesAnswerEveryKind) {
    HMODULE h = LoadLibraryW(InstallProbe(u"C:\\probe\\MODPROBE.DLL").c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(String(h, 100), u"probe text");
    EXPECT_EQ(String(h, 101), u"");
    EXPECT_EQ(String(h, 102), u"");

    // A 1-bit bitmap with its colour table becomes a 32-bit bitmap.
    HBITMAP bmp = LoadBitmapW(h, u"#200");
    ASSERT_NE(bmp, nullptr);
    BITMAP bm{};
    EXPECT_EQ(GetObjectW(bmp, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 8);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmWidthBytes, 32);
    EXPECT_EQ(GetObjectW(bmp, 0, nullptr), int(sizeof bm));
    EXPECT_EQ(GetObjectW(bmp, 8, &bm), 8);
    const w32::bitmap::Bitmap* pixels = w32::bitmap::Lookup(bmp);
    ASSERT_NE(pixels, nullptr);
    auto at = [&](int x, int y) {
        DWORD v;
        std::memcpy(&v, &pixels->bits[size_t(y) * size_t(pixels->widthBytes) + size_t(x) * 4], 4);
        return v;
    };
    EXPECT_EQ(at(0, 0), 0u); // rows top-down: the top row is red on its right half
    EXPECT_EQ(at(7, 0), 0xFF0000u);
    EXPECT_EQ(at(0, 1), 0xFF0000u);
    EXPECT_EQ(at(7, 1), 0u);
    DeleteObject(bmp);

    HRSRC data = FindResourceW(h, MAKEINTRESOURCEW(300), RT_RCDATA);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(SizeofResource(h, data), 11u);
    EXPECT_STREQ(static_cast<const char*>(LockResource(LoadResource(h, data))), "probe data");
    EXPECT_EQ(FindResourceW(h, MAKEINTRESOURCEW(300), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));

    EXPECT_NE(LoadIconW(h, MAKEINTRESOURCEW(400)), nullptr);
    EXPECT_EQ(LoadCursorW(h, MAKEINTRESOURCEW(400)), nullptr);
    FreeLibrary(h);
}

} // namespace
