// The machine's clock, names, version, MulDiv and the captured debug output.
#include <w32/kernel.h>
#include <w32/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

namespace {

// Sets the simulated machine's clock, time zone, user and version through the test hooks and
// checks what the system calls then report, along with time conversion, MulDiv and captured debug
// text. Tests that depend on machine state call StartMachine first, and some call it again to
// prove that it drops earlier settings. Time builds the dates and leaves the weekday 0, so a test
// must fill in the expected weekday before it compares with Same.
SYSTEMTIME Time(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s = 0, WORD ms = 0) {
    SYSTEMTIME st{};
    st.wYear = y, st.wMonth = mo, st.wDay = d, st.wHour = h, st.wMinute = mi, st.wSecond = s,
    st.wMilliseconds = ms;
    return st;
}

// Comparing bytes works because SYSTEMTIME is eight WORDs without padding. The weekday and the
// milliseconds therefore count too.
bool Same(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(KernelClock, SetClockFixesLocalTimeAndBiasGivesUtc) {
    w32test::StartMachine();
    // The bias is in minutes and is added to local time to give UTC. With -540, 08:30 on 29
    // February becomes 23:30 on the 28th, which also moves the weekday back.
    w32test::SetTimeZoneBias(-540);
    w32test::SetClock(Time(2024, 2, 29, 8, 30, 15, 250));
    SYSTEMTIME local, utc;
    GetLocalTime(&local);
    SYSTEMTIME expected = Time(2024, 2, 29, 8, 30, 15, 250);
    expected.wDayOfWeek = 4; // a Thursday
    EXPECT_TRUE(Same(local, expected));
    GetSystemTime(&utc);
    SYSTEMTIME expectedUtc = Time(2024, 2, 28, 23, 30, 15, 250);
    expectedUtc.wDayOfWeek = 3;
    EXPECT_TRUE(Same(utc, expectedUtc)) << utc.wDay << " " << utc.wHour;

    // Goes from UTC ticks to local ticks and back to fields, and must end at the local time set
    // above, with its 250 milliseconds.
    FILETIME ft, lft;
    GetSystemTimeAsFileTime(&ft);
    ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &lft));
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&lft, &back));
    EXPECT_TRUE(Same(back, expected));

    w32test::StartMachine();
    GetLocalTime(&local);
    // The host clock is read a moment after the machine's, so only the year and the weekday are
    // compared; these differ only if midnight falls in between.
    time_t now = time(nullptr);
    struct tm host {};
    localtime_r(&now, &host);
    EXPECT_EQ(local.wYear, host.tm_year + 1900) << "a fresh machine runs on the host's clock";
    EXPECT_EQ(local.wDayOfWeek, host.tm_wday);
}

TEST(KernelClock, FileTimeConversions) {
    struct Case {
        SYSTEMTIME st;
        ULONGLONG ticks;
        WORD dayOfWeek;
    };
    // Ticks are 100 nanoseconds counted from 1601, so the first row is 0 and the single
    // millisecond of the last row adds 10000. The weekday passed in is 0 and is ignored; the
    // conversion back works it out from the date.
    const Case cases[] = {
        {Time(1601, 1, 1, 0, 0), 0, 1},
        {Time(1970, 1, 1, 0, 0), 116444736000000000ULL, 4},
        {Time(2000, 3, 1, 12, 0, 0, 1), 125963856000010000ULL, 3},
    };
    for (const Case& c : cases) {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
        // The high half is widened before the shift, because shifting a 32-bit value by 32 is
        // undefined.
        EXPECT_EQ((ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, c.ticks);
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        SYSTEMTIME expected = c.st;
        expected.wDayOfWeek = c.dayOfWeek;
        EXPECT_TRUE(Same(back, expected)) << c.st.wYear;
    }
    // The rows are a leap day in a common year, month 13, hour 24 and a date before the first
    // tick.
    for (const SYSTEMTIME& bad : {Time(2023, 2, 29, 0, 0), Time(2024, 13, 1, 0, 0), Time(2024, 1, 1, 24, 0),
                                  Time(1600, 12, 31, 0, 0)}) {
        FILETIME ft;
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft)) << bad.wYear << "-" << bad.wMonth << "-" << bad.wDay;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
}

TEST(KernelNames, UserAndComputerNamesProbeTheirBuffers) {
    w32test::StartMachine();
    w32test::SetUserName(u"山田");
    WCHAR buf[64];
    // Two characters would hold the name but not its terminator. The failed call stores the needed
    // size in n, and the next call relies on that.
    DWORD n = 2;
    SetLastError(0);
    EXPECT_FALSE(GetUserNameW(buf, &n));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(n, 3u) << "size needed, terminator included";
    ASSERT_TRUE(GetUserNameW(buf, &n));
    EXPECT_EQ(n, 3u) << "GetUserNameW counts the terminator";
    EXPECT_EQ(std::u16string(buf), u"山田");

    // The name has six characters, so one place is missing again. This call reports a different
    // error from GetUserNameW.
    n = 6;
    SetLastError(0);
    EXPECT_FALSE(GetComputerNameW(buf, &n));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(n, 7u);
    ASSERT_TRUE(GetComputerNameW(buf, &n));
    EXPECT_EQ(n, 6u) << "GetComputerNameW does not";
    EXPECT_EQ(std::u16string(buf), u"QRHOST");

    w32test::StartMachine();
    n = 64;
    ASSERT_TRUE(GetUserNameW(buf, &n));
    EXPECT_EQ(std::u16string(buf), u"user") << "a fresh machine has its default user";
}

TEST(KernelVersion, RecordsBySizeAndSettableVersion) {
    w32test::StartMachine();
    OSVERSIONINFOW vi{};
    // The size tells the call which record it was given: five DWORDs and 128 wide characters make
    // 20 + 256 = 276 bytes. One byte less is refused below.
    vi.dwOSVersionInfoSize = 276;
    ASSERT_TRUE(GetVersionExW(&vi));
    EXPECT_EQ(vi.dwMajorVersion, 5u);
    EXPECT_EQ(vi.dwMinorVersion, 1u);
    EXPECT_EQ(vi.dwBuildNumber, 2600u);
    EXPECT_EQ(vi.dwPlatformId, DWORD(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(std::u16string(vi.szCSDVersion), u"Service Pack 3");

    OSVERSIONINFOEXA va{};
    va.dwOSVersionInfoSize = sizeof va;
    // The cast works because the larger record begins with the same fields; its size is what asks
    // for the service pack and product type.
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&va)));
    EXPECT_STREQ(va.szCSDVersion, "Service Pack 3");
    EXPECT_EQ(va.wServicePackMajor, 3);
    EXPECT_EQ(va.wProductType, VER_NT_WORKSTATION);

    vi.dwOSVersionInfoSize = 275;
    SetLastError(0);
    EXPECT_FALSE(GetVersionExW(&vi));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

    w32test::SetWindowsVersion(6, 1, 7601);
    vi.dwOSVersionInfoSize = sizeof vi;
    ASSERT_TRUE(GetVersionExW(&vi));
    EXPECT_EQ(vi.dwMajorVersion, 6u);
    EXPECT_EQ(vi.dwMinorVersion, 1u);
    // The major version is in the lowest byte, the minor in the next and the build in the high
    // word, here 0x1DB10106.
    EXPECT_EQ(GetVersion(), DWORD(6 | (1 << 8) | (7601 << 16)));
}

TEST(KernelMath, MulDivRoundsHalfAwayFromZero) {
    struct Case {
        int a, b, c, expected;
    };
    // 10 * 3 / 4 is 7.5 and gives 8, while -7.5 gives -8. The row with 0x7FFFFFFF * 2 / 2 needs a
    // product wider than 32 bits. A zero divisor and a result that does not fit both give -1.
    const Case cases[] = {{10, 3, 4, 8},  {-10, 3, 4, -8},       {7, 1, 2, 4},
                          {-7, 1, 2, -4}, {7, 1, -2, -4},        {0x7FFFFFFF, 2, 2, 0x7FFFFFFF},
                          {1, 1, 0, -1},  {0x7FFFFFFF, 2, 1, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(KernelDebug, OutputIsCapturedAsUtf8UntilCleared) {
    w32test::StartMachine();
    OutputDebugStringW(u"UI:QX_DrvDocumentPropertySheets() Called\n");
    OutputDebugStringA("\x83\x65\x83\x58\x83\x67\n"); // "テスト" in code page 932
    DbgPrint("%s (%d): %s failed.\n", "tvpath", 120, "EngAllocMem");
    // Wide text, code page bytes and formatted output land in one UTF-8 string, in the order of
    // the calls.
    EXPECT_EQ(w32test::DebugOutput(), "UI:QX_DrvDocumentPropertySheets() Called\n"
                                      "テスト\n"
                                      "tvpath (120): EngAllocMem failed.\n");
    w32test::ClearDebugOutput();
    EXPECT_EQ(w32test::DebugOutput(), "");
    OutputDebugStringW(u"x");
    w32test::StartMachine();
    EXPECT_EQ(w32test::DebugOutput(), "") << "a fresh machine starts with no output";
}

} // namespace
