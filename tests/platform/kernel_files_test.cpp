// Files, folders, directory search and temporary files, driven through the
// Windows calls and checked on the machine's folder.
#include <w32/kernel.h>
#include <w32/testing.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads through the host's file system instead of the Windows calls under test, so a test can
// check what really reached the disk. Binary mode keeps the bytes as they are. A file that cannot
// be opened reads as an empty string, the same as an empty file.
std::string ReadHost(const std::u16string& winPath) {
    std::ifstream in(w32test::HostPath(winPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Places a file without using the Windows calls under test. Missing parent folders are made on the
// way, and an existing file is replaced. The stream is a temporary that is destroyed at the end of
// its statement, so the bytes are written and the file closed before the caller goes on.
void WriteHost(const std::u16string& winPath, const std::string& bytes) {
    std::string host = w32test::HostPath(winPath);
    fs::create_directories(fs::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
}

// Gives a test a started machine with an empty folder C:\Work, and checks afterwards that the test
// closed the handles it opened.
class KernelFiles : public testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Work", nullptr));
        // Counted after the setup calls, so handles already open at this point belong to the
        // baseline and not to the test.
        handles_ = w32test::OpenKernelHandles();
    }
    // The comparison is for equality, so a count that fell below the baseline fails as well as a
    // leak. A new test has to close its handles before it returns.
    void TearDown() override { EXPECT_EQ(w32test::OpenKernelHandles(), handles_) << "handles leaked"; }
    int handles_ = 0;
};

// Dispositions against a missing and an existing file of 5 bytes.
struct DispositionCase {
    DWORD disposition;
    bool exists;
    bool opens;
    // Also checked when the open succeeds: CREATE_ALWAYS and OPEN_ALWAYS report
    // ERROR_ALREADY_EXISTS along with a valid handle.
    DWORD error;    // last error after the call
    long sizeAfter; // -1: no file
};

// The five dispositions, each against a missing and then an existing file. CREATE_ALWAYS and
// OPEN_ALWAYS on an existing file differ only in the size left: the first empties it to 0 bytes,
// the second keeps the 5.
const DispositionCase kDispositions[] = {
    {CREATE_NEW, false, true, NO_ERROR, 0},
    {CREATE_NEW, true, false, ERROR_FILE_EXISTS, 5},
    {CREATE_ALWAYS, false, true, NO_ERROR, 0},
    {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 0},
    {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, -1},
    {OPEN_EXISTING, true, true, NO_ERROR, 5},
    {OPEN_ALWAYS, false, true, NO_ERROR, 0},
    {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 5},
    {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, -1},
    {TRUNCATE_EXISTING, true, true, NO_ERROR, 0},
};

TEST_F(KernelFiles, CreationDispositions) {
    for (const DispositionCase& c : kDispositions) {
        SCOPED_TRACE(testing::Message()
                     << "disposition " << c.disposition << (c.exists ? " existing" : " missing"));
        const std::u16string path = u"C:\\Work\\d.bin";
        // Removes what the previous row left, since a row for a missing file would otherwise meet
        // it. The result is ignored because there may be nothing to delete, as on the first pass.
        DeleteFileW(path.c_str());
        if (c.exists) WriteHost(path, "hello");
        // A marker that no row expects. Rows with NO_ERROR pass only if the call itself resets the
        // last error; starting from 0 would hide a call that leaves it alone.
        SetLastError(0xDEAD);
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        EXPECT_EQ(GetLastError(), c.error);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        std::error_code ec;
        // The overload with an error code does not throw for a missing file, so that case can be
        // turned into the table's -1 below.
        auto size = fs::file_size(w32test::HostPath(path), ec);
        EXPECT_EQ(ec ? -1L : long(size), c.sizeAfter);
    }
}

TEST_F(KernelFiles, WriteSeekReadRoundTrip) {
    // The folder was created as C:\Work and the file is read back below as rt.dat, so the mixed
    // case here is part of the test.
    HANDLE h = CreateFileW(u"c:\\work\\RT.dat", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(GetFileSize(h, nullptr), 10u);
    // Offset from the end of the 10 bytes: 10 - 4 = 6, which leaves "6789" to read.
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
    char buf[16] = {};
    // Asks for 16 bytes and gets the 4 that remain. The buffer starts zeroed, so the text is still
    // terminated for the string comparison.
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 4u);
    EXPECT_STREQ(buf, "6789");
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr)) << "end of file is not an error";
    EXPECT_EQ(n, 0u);
    SetLastError(0);
    // INVALID_SET_FILE_POINTER can also be the low half of a valid position, so the last error has
    // to be checked along with it.
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
    // SetEndOfFile cuts the file at the current position, so this seek decides the new length: 3
    // bytes, "012".
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 3u);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(ReadHost(u"C:\\Work\\rt.dat"), "012") << "names resolve case-insensitively";

    // No Windows call has opened another handle since the first close, so the old value cannot
    // have been given out again and must be refused.
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(h)) << "closed twice";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(KernelFiles, AccessModeOfTheHandleIsEnforced) {
    WriteHost(u"C:\\Work\\r.txt", "abc");
    HANDLE h = CreateFileW(u"C:\\Work\\r.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // A nonzero start value shows that the failing write itself sets the count to 0.
    DWORD n = 99;
    SetLastError(0);
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(n, 0u);
    CloseHandle(h);
}

TEST_F(KernelFiles, WriteFaultFailsTheDueWriteOnly) {
    HANDLE h = CreateFileW(u"C:\\Work\\f.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Armed after the file is open; the count starts here. The first write passes, the second
    // fails, and the third passes again without the fault being reset.
    w32test::FailNth(w32test::Fault::FileWrite, 2);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "one", 3, &n, nullptr));
    SetLastError(0);
    EXPECT_FALSE(WriteFile(h, "two", 3, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(WriteFile(h, "six", 3, &n, nullptr));
    CloseHandle(h);
    EXPECT_EQ(ReadHost(u"C:\\Work\\f.bin"), "onesix") << "the failed write wrote nothing";
}

// A copy is one file write: when it fails, the copy reports the full disk
// and leaves no destination behind, whether or not one was there before.
TEST_F(KernelFiles, AFailedCopyLeavesNoDestination) {
    WriteHost(u"C:\\Work\\src.txt", "new bytes");
    WriteHost(u"C:\\Work\\old.txt", "old bytes");
    // The first target does not exist before the copy, the second does. Both have to be gone
    // afterwards, so a failed overwrite costs the old content too.
    for (const char16_t* target : {u"C:\\Work\\fresh.txt", u"C:\\Work\\old.txt"}) {
        w32test::FailNth(w32test::Fault::FileWrite, 1);
        SetLastError(0);
        EXPECT_FALSE(CopyFileW(u"C:\\Work\\src.txt", target, FALSE));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
        EXPECT_EQ(GetFileAttributesW(target), INVALID_FILE_ATTRIBUTES);
        // Back to 0 before the next copy, because the one after the loop has to succeed.
        w32test::FailNth(w32test::Fault::FileWrite, 0);
    }
    // The failed copy removed old.txt, so this one creates it anew.
    EXPECT_TRUE(CopyFileW(u"C:\\Work\\src.txt", u"C:\\Work\\old.txt", FALSE));
    EXPECT_EQ(ReadHost(u"C:\\Work\\old.txt"), "new bytes");
}

// A second opener meets the first one's share mode and vice versa.
struct ShareCase {
    // The first pair belongs to the handle that stays open while the second pair is tried.
    DWORD access1, share1, access2, share2;
    bool secondOpens;
};

// Both directions must agree. In the fourth row the first handle lets others read, but the second
// opener does not tolerate the existing writer and is refused. The fifth row differs only in
// adding FILE_SHARE_WRITE to the second opener, and it opens.
const ShareCase kShares[] = {
    {GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ, false},
    {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
    {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},
    {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, false},
    {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
    {GENERIC_READ, 0, 0, 0, true}, // a query without access never conflicts
};

TEST_F(KernelFiles, ShareModesOfOpenHandles) {
    WriteHost(u"C:\\Work\\s.txt", "s");
    for (const ShareCase& c : kShares) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2);
        HANDLE a = CreateFileW(u"C:\\Work\\s.txt", c.access1, c.share1, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(a, INVALID_HANDLE_VALUE);
        SetLastError(0);
        HANDLE b = CreateFileW(u"C:\\Work\\s.txt", c.access2, c.share2, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.secondOpens);
        if (b == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        } else {
            CloseHandle(b);
        }
        // Closed within the pass, so the next row's first open does not run into this row's share
        // mode.
        CloseHandle(a);
    }
}

TEST_F(KernelFiles, OpenFileCannotBeDeletedWithoutShareDelete) {
    WriteHost(u"C:\\Work\\open.txt", "x");
    // Sharing for reading does not cover deletion. The same delete succeeds once the handle is
    // closed, which shows that the open handle was the only obstacle.
    HANDLE h =
        CreateFileW(u"C:\\Work\\open.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    SetLastError(0);
    EXPECT_FALSE(DeleteFileW(u"C:\\Work\\open.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    CloseHandle(h);
    EXPECT_TRUE(DeleteFileW(u"C:\\Work\\open.txt"));
}

TEST_F(KernelFiles, ReadOnlyFilesRefuseChangesAndTheirCopiesStayReadOnly) {
    WriteHost(u"C:\\Work\\ro.txt", "keep");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\Work\\ro.txt", FILE_ATTRIBUTE_READONLY));
    // An exact comparison: setting attributes replaces the whole set, so no archive bit remains
    // beside the read-only one.
    EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\ro.txt"), DWORD(FILE_ATTRIBUTE_READONLY));

    SetLastError(0);
    EXPECT_EQ(CreateFileW(u"C:\\Work\\ro.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    SetLastError(0);
    EXPECT_FALSE(DeleteFileW(u"C:\\Work\\ro.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

    // TRUE means fail if the target exists. There is no copy.txt yet, so the copy goes through.
    ASSERT_TRUE(CopyFileW(u"C:\\Work\\ro.txt", u"C:\\Work\\copy.txt", TRUE));
    EXPECT_EQ(ReadHost(u"C:\\Work\\copy.txt"), "keep");
    DWORD attrs = GetFileAttributesW(u"C:\\Work\\copy.txt");
    EXPECT_TRUE(attrs & FILE_ATTRIBUTE_READONLY) << "a copy keeps the attributes";
    SetLastError(0);
    EXPECT_FALSE(CopyFileW(u"C:\\Work\\ro.txt", u"C:\\Work\\copy.txt", FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << "a read-only target is not overwritten";

    // Clears just the read-only bit and keeps the other attributes, so that the target can be
    // overwritten.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\Work\\copy.txt", attrs & ~FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(CopyFileW(u"C:\\Work\\ro.txt", u"C:\\Work\\copy.txt", FALSE));
    SetLastError(0);
    // The copy above made the target read-only again, yet the error is ERROR_FILE_EXISTS and not
    // ERROR_ACCESS_DENIED: the existence check comes first.
    EXPECT_FALSE(CopyFileW(u"C:\\Work\\ro.txt", u"C:\\Work\\copy.txt", TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
}

TEST_F(KernelFiles, UnwritableFolderTakesNoNewEntries) {
    WriteHost(u"C:\\Work\\Locked\\old.txt", "old");
    const std::string locked = w32test::HostPath(u"C:\\Work\\Locked");
    // Takes the write permission from the host folder itself. Adding or removing entries needs it;
    // writing to a file already inside depends on that file's own permissions.
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::remove);
    SetLastError(0);
    EXPECT_EQ(CreateFileW(u"C:\\Work\\Locked\\ruvruv24.tmp", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    WCHAR name[MAX_PATH];
    SetLastError(0);
    // The folder exists, so the failure is ERROR_ACCESS_DENIED and not the ERROR_DIRECTORY that a
    // missing folder gives.
    EXPECT_EQ(GetTempFileNameW(u"C:\\Work\\Locked", u"vsf", 0, name), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    SetLastError(0);
    EXPECT_FALSE(DeleteFileW(u"C:\\Work\\Locked\\old.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

    HANDLE h =
        CreateFileW(u"C:\\Work\\Locked\\old.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << "a file in it stays writable";
    CloseHandle(h);
    // Gives the permission back, so that the folder's entries can be removed again later.
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(KernelFiles, HiddenAndSystemAttributesAreKeptPerFile) {
    WriteHost(u"C:\\Work\\h.txt", "h");
    // A file placed from the host, for which no attributes were ever set, reports the archive
    // attribute.
    EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\h.txt"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_TRUE(SetFileAttributesW(u"C:\\Work\\h.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\h.txt"), DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(SetFileAttributesW(u"C:\\Work\\h.txt", FILE_ATTRIBUTE_NORMAL));
    // Once set, NORMAL is kept as such and does not fall back to the archive attribute the file
    // had at first.
    EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\h.txt"), DWORD(FILE_ATTRIBUTE_NORMAL));
    // Hidden right before the deletion, so that attributes remembered under the name would show up
    // on the new file created below.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\Work\\h.txt", FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(DeleteFileW(u"C:\\Work\\h.txt"));
    HANDLE h = CreateFileW(u"C:\\Work\\h.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    CloseHandle(h);
    EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\h.txt"), DWORD(FILE_ATTRIBUTE_ARCHIVE))
        << "a new file starts afresh";
}

// Missing names: the file or a folder on its way.
struct MissingCase {
    const char16_t* path;
    DWORD error;
};

// The last folder on the way decides between the first two: C:\Work exists and only the file is
// missing, while C:\NoFolder is missing itself. The third name holds a character that Windows does
// not allow in names.
const MissingCase kMissing[] = {
    {u"C:\\Work\\none.txt", ERROR_FILE_NOT_FOUND},
    {u"C:\\NoFolder\\none.txt", ERROR_PATH_NOT_FOUND},
    {u"C:\\Work\\bad|name.txt", ERROR_INVALID_NAME},
};

// Opening, querying attributes and deleting must all report the same error for the same name. The
// last error is reset before each call, so a code left by the previous one cannot pass for its
// own.
TEST_F(KernelFiles, MissingNamesReportTheirError) {
    for (const MissingCase& c : kMissing) {
        SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
        SetLastError(0);
        EXPECT_EQ(CreateFileW(c.path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesW(c.path), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), c.error);
        SetLastError(0);
        EXPECT_FALSE(DeleteFileW(c.path));
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(KernelFiles, FoldersAndMoves) {
    SetLastError(0);
    EXPECT_FALSE(CreateDirectoryW(u"C:\\work", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFileAttributesW(u"C:\\Work"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    SetLastError(0);
    // Only the last part of a path is created; C:\No is missing, so the call fails.
    EXPECT_FALSE(CreateDirectoryW(u"C:\\No\\Deeper", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

    WriteHost(u"C:\\Work\\a.txt", "a");
    WriteHost(u"C:\\Work\\b.txt", "b");
    SetLastError(0);
    EXPECT_FALSE(MoveFileW(u"C:\\Work\\a.txt", u"C:\\Work\\b.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // The replacing move leaves b.txt as the only file in the folder, which the removals below
    // rely on.
    EXPECT_TRUE(MoveFileExW(u"C:\\Work\\a.txt", u"C:\\Work\\b.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadHost(u"C:\\Work\\b.txt"), "a");

    SetLastError(0);
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\Work"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
    SetLastError(0);
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\Work\\b.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
    // Deletes the last entry, under a name in different case, so that the folder is empty and can
    // be removed.
    EXPECT_TRUE(DeleteFileW(u"C:\\Work\\B.TXT"));
    EXPECT_TRUE(RemoveDirectoryW(u"C:\\Work"));
    EXPECT_TRUE(CreateDirectoryW(u"C:\\Work", nullptr));
}

// Returns the names in the order the search delivers them. The error is that of the failed first
// call or, after a successful start, the one that ended the enumeration.
std::vector<std::u16string> FindAll(const std::u16string& pattern, DWORD& error) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW fd;
    SetLastError(0);
    HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return names;
    }
    // FindFirstFileW has already filled in the first entry, so it is stored before the next one is
    // asked for.
    do
        names.push_back(fd.cFileName);
    while (FindNextFileW(h, &fd));
    // Fetched before FindClose, which could change the last error.
    error = GetLastError();
    EXPECT_TRUE(FindClose(h));
    return names;
}

struct FindCase {
    const char16_t* pattern;
    std::vector<std::u16string> names;
    DWORD error; // after the last entry, or of the failed search
};

TEST_F(KernelFiles, DirectorySearchMatchesWildcardsCaseInsensitively) {
    for (const char16_t* n : {u"b.VSF", u"a.vsf", u"c.txt", u"noext", u"ab.vsf.bak"})
        WriteHost(u"C:\\Work\\" + std::u16string(n), "x");
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Work\\Sub", nullptr));
    // The lists are compared in order: the dot entries first, then names sorted without regard to
    // case, so noext comes before Sub. A pattern must match to the end of the name, which keeps
    // ab.vsf.bak out of *.vsf. The pattern noext.* also finds a name without a dot, and *. finds
    // only names without an extension. No match in an existing folder and a missing folder give
    // different errors.
    const FindCase cases[] = {
        {u"C:\\Work\\*.vsf", {u"a.vsf", u"b.VSF"}, ERROR_NO_MORE_FILES},
        {u"C:\\work\\*",
         {u".", u"..", u"a.vsf", u"ab.vsf.bak", u"b.VSF", u"c.txt", u"noext", u"Sub"},
         ERROR_NO_MORE_FILES},
        {u"C:\\Work\\?.TXT", {u"c.txt"}, ERROR_NO_MORE_FILES},
        {u"C:\\Work\\noext.*", {u"noext"}, ERROR_NO_MORE_FILES},
        {u"C:\\Work\\*.", {u".", u"..", u"noext", u"Sub"}, ERROR_NO_MORE_FILES},
        {u"C:\\Work\\zz*", {}, ERROR_FILE_NOT_FOUND},
        {u"C:\\Missing\\*", {}, ERROR_PATH_NOT_FOUND},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern)));
        DWORD error = 0;
        EXPECT_EQ(FindAll(c.pattern, error), c.names);
        EXPECT_EQ(error, c.error);
    }
    WIN32_FIND_DATAW fd;
    // Without a wildcard the search describes the folder entry itself, not its contents.
    HANDLE h = FindFirstFileW(u"C:\\Work\\Sub", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(fd.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    FindClose(h);
    h = FindFirstFileW(u"C:\\Work\\c.txt", &fd);
    EXPECT_EQ(fd.nFileSizeLow, 1u);
    EXPECT_EQ(fd.dwFileAttributes, DWORD(FILE_ATTRIBUTE_ARCHIVE));
    FindClose(h);
}

// The folder queries return the length without the terminator, or the size
// needed with it.
struct FolderCase {
    const char* name;
    // Puts the size first for all three calls. Two of them take the buffer first, so their
    // wrappers swap the arguments.
    DWORD (*query)(DWORD size, LPWSTR buffer);
    std::u16string expected;
};

// Uses no fixture, so it starts the machine itself and has neither C:\Work nor the handle check.
TEST(KernelFolders, BufferProbing) {
    w32test::StartMachine();
    const FolderCase cases[] = {
        {"GetTempPathW", [](DWORD n, LPWSTR b) { return GetTempPathW(n, b); }, u"C:\\WINDOWS\\Temp\\"},
        {"GetSystemDirectoryW", [](DWORD n, LPWSTR b) { return DWORD(GetSystemDirectoryW(b, n)); },
         u"C:\\WINDOWS\\system32"},
        {"GetWindowsDirectoryW", [](DWORD n, LPWSTR b) { return DWORD(GetWindowsDirectoryW(b, n)); },
         u"C:\\WINDOWS"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DWORD len = DWORD(c.expected.size());
        WCHAR buf[MAX_PATH];
        // For C:\WINDOWS, 10 characters long, sizes 0 and 10 both return 11, the size needed with
        // the terminator. Size 11 is enough and returns 10.
        EXPECT_EQ(c.query(0, nullptr), len + 1);
        EXPECT_EQ(c.query(len, buf), len + 1);
        EXPECT_EQ(c.query(len + 1, buf), len);
        EXPECT_EQ(std::u16string(buf), c.expected);
    }
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    EXPECT_EQ(GetFileAttributesW(temp), DWORD(FILE_ATTRIBUTE_DIRECTORY)) << "the temporary folder exists";
}

class KernelTempFiles : public KernelFiles {
  protected:
    // The path ends in a backslash, so tests append a file name directly.
    std::u16string Temp() {
        WCHAR buf[MAX_PATH];
        GetTempPathW(MAX_PATH, buf);
        return buf;
    }
};

TEST_F(KernelTempFiles, ZeroUniqueCreatesFreshEmptyFilesAndSkipsTakenNumbers) {
    WCHAR name[MAX_PATH];
    // With 0 as the number the call picks one itself, creates the file and returns the number
    // used.
    const UINT first = GetTempFileNameW(Temp().c_str(), u"vsfile", 0, name);
    ASSERT_NE(first, 0u);
    std::u16string expected = Temp() + u"vsf";
    EXPECT_EQ(std::u16string(name).substr(0, expected.size()), expected) << "prefix cut to three characters";
    EXPECT_EQ(std::u16string(name).substr(std::u16string(name).size() - 4), u".tmp");
    const std::string host = w32test::HostPath(name);
    ASSERT_TRUE(fs::exists(host));
    EXPECT_EQ(fs::file_size(host), 0u);
    struct stat st;
    ASSERT_EQ(stat(host.c_str(), &st), 0);
    // The mask drops the file type bits, leaving only the permissions to compare.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "private to the owner";

    // Taking the number that follows: occupied by a file and by a link to a
    // file outside, both skipped, and the link's target is left alone.
    WCHAR probe[MAX_PATH];
    // A nonzero number only forms the name, so this yields the path of the next candidate without
    // creating it.
    GetTempFileNameW(Temp().c_str(), u"vsf", first + 1, probe);
    WriteHost(probe, "taken");
    GetTempFileNameW(Temp().c_str(), u"vsf", first + 2, probe);
    const std::string outside = w32test::MachineRoot() + "/outside.txt";
    std::ofstream(outside) << "precious";
    fs::create_symlink(outside, w32test::HostPath(probe));

    WCHAR next[MAX_PATH];
    const UINT second = GetTempFileNameW(Temp().c_str(), u"vsf", 0, next);
    // first + 1 is taken by the file and first + 2 by the link, which leaves first + 3.
    EXPECT_EQ(second, first + 3);
    // The probe still names the link, so the read follows it to the 8 bytes of "precious".
    EXPECT_EQ(ReadHost(probe).size(), 8u);
    std::ifstream in(outside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
    EXPECT_TRUE(DeleteFileW(name));
    EXPECT_TRUE(DeleteFileW(next));
}

TEST_F(KernelTempFiles, GivenUniqueOnlyFormsTheName) {
    WCHAR name[MAX_PATH];
    // A given number is returned as it is and written into the name as upper-case hexadecimal.
    EXPECT_EQ(GetTempFileNameW(u"C:\\Work", u"vpb", 0x12AB, name), 0x12ABu);
    EXPECT_EQ(std::u16string(name), u"C:\\Work\\vpb12AB.tmp") << "a backslash is added to the folder";
    EXPECT_FALSE(fs::exists(w32test::HostPath(name))) << "no file is made";
    // 0x10007 keeps only its low 16 bits, 7, and the name shows it without leading zeros. A prefix
    // shorter than three characters is not padded either.
    EXPECT_EQ(GetTempFileNameW(u"C:\\Work\\", u"e", 0x10007, name), 7u) << "low 16 bits only";
    EXPECT_EQ(std::u16string(name), u"C:\\Work\\e7.tmp");
}

TEST_F(KernelTempFiles, Failures) {
    WriteHost(u"C:\\Work\\file.txt", "x");
    // 3 + 244 = 247 characters: shorter than MAX_PATH, but still too long for the folder of a
    // temporary file.
    const std::u16string longPath = u"C:\\" + std::u16string(MAX_PATH - 16, u'x');
    struct Case {
        std::u16string folder;
        UINT unique;
        DWORD error;
    };
    // The folders are tried with 0 and with a given number, because the folder is checked even
    // when no file is to be made. The long path does not exist either, yet it reports
    // ERROR_BUFFER_OVERFLOW, so the length is checked before the folder.
    const Case cases[] = {
        {u"C:\\NoSuchFolder\\", 0, ERROR_DIRECTORY}, {u"C:\\NoSuchFolder\\", 0x12, ERROR_DIRECTORY},
        {u"C:\\Work\\file.txt", 0, ERROR_DIRECTORY}, {u"C:\\Work\\file.txt", 0x12, ERROR_DIRECTORY},
        {longPath, 0, ERROR_BUFFER_OVERFLOW},        {longPath, 0x12, ERROR_BUFFER_OVERFLOW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unique << " " << c.folder.size());
        WCHAR name[MAX_PATH] = u"untouched";
        SetLastError(0);
        EXPECT_EQ(GetTempFileNameW(c.folder.c_str(), u"eco", c.unique, name), 0u);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

} // namespace
