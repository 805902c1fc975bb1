// The thread's last error, the machine's clock, names and version, MulDiv and
// the captured debug output. The settable facts belong to the machine and are
// reset with it.
#include "kernel/kernel_internal.h"

#include "machine/machine.h"
#include "machine/paths.h"

#include <w32/kernel.h>
#include <w32/testing.h>
#include <w32/text.h>

#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

namespace w32::kernel {
namespace {

// Each thread starts at zero and sees just its own value, so no lock is needed; ResetSystem leaves
// it alone.
thread_local DWORD t_lastError = 0;

// One mutex guards all the other fields. It is not recursive, so a function holding it must not
// call Bias, NowUtcTicks or NameOf, which lock it themselves.
struct SystemState {
    std::mutex lock;
    bool clockSet = false;
    // Local wall time, not UTC. It stands still once set and is read only while clockSet is true.
    SYSTEMTIME clock{};
    bool biasSet = false;
    // Minutes to add to local time to get UTC, so a zone nine hours east is -540. Read only while
    // biasSet is true.
    LONG bias = 0;
    std::u16string userName;
    std::u16string computerName;
    DWORD major = 5, minor = 1, build = 2600, platform = VER_PLATFORM_WIN32_NT;
    std::u16string servicePack;
    std::string debug;
};

// Built on first use, so it can be reached during static initialization, whatever order the source
// files are initialized in.
SystemState& State() {
    static SystemState s;
    return s;
}

// Clearing the two flags is enough for the clock and the bias, because their stored values are
// ignored while the flags are false.
void ResetSystem() {
    SystemState& s = State();
    std::lock_guard guard(s.lock);
    s.clockSet = false;
    s.biasSet = false;
    s.userName = u"user";
    s.computerName = u"QRHOST";
    s.major = 5, s.minor = 1, s.build = 2600, s.platform = VER_PLATFORM_WIN32_NT;
    s.servicePack = u"Service Pack 3";
    s.debug.clear();
}

// Defined for its initializer, which hands ResetSystem to the machine during static
// initialization.
const bool g_registered = machine::RegisterPart({"kernel.system", ResetSystem, nullptr, nullptr, nullptr});

// FILETIME ticks (100 ns) between 1601-01-01 and 1970-01-01.
constexpr ULONGLONG kUnixEpochTicks = 116444736000000000ULL;
constexpr ULONGLONG kTicksPerMs = 10000;
constexpr ULONGLONG kTicksPerDay = 864000000000ULL;

// Days since 1601-01-01 of a proleptic Gregorian date.
LONGLONG DaysFrom1601(int y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the very end; January and February
    // therefore belong to the year before.
    y -= m <= 2;
    // Rounds down to a 400-year block. Division truncates toward zero, so negative years are
    // shifted by 399 first.
    const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 31 for
    // April, 61 for May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year block has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    const LONGLONG daysFrom1970 = era * 146097 + LONGLONG(doe) - 719468;
    return daysFrom1970 + 134774; // 1601-01-01 .. 1970-01-01
}

// The inverse of DaysFrom1601, with the same March-based years and 400-year blocks; the constants
// in both must stay in step.
void CivilFromDays(LONGLONG days1601, int& y, unsigned& m, unsigned& d) {
    LONGLONG z = days1601 - 134774 + 719468;
    const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes out the leap days so that dividing by 365 gives the year of the block. Its last day,
    // 146096, becomes 146096 - 100 + 4 - 1 = 145999, which gives year 399 and not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Undoes the month formula: day 31 gives 157 / 153 = 1, which is April, and the next line then
    // makes it day 1.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = int(LONGLONG(yoe) + era * 400 + (m <= 2));
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Checks every field except wDayOfWeek, which is ignored. The result is written only on success,
// so a caller must test the return value before reading an uninitialized variable.
bool ToTicks(const SYSTEMTIME& st, ULONGLONG& ticks) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1) return false;
    // The month has to be range-checked before it indexes the table. The leap test adds 1 for
    // February, as in 2000 but not in 1900.
    unsigned dim = kDays[st.wMonth - 1] + (st.wMonth == 2 && IsLeap(st.wYear));
    if (st.wDay > dim || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999)
        return false;
    LONGLONG days = DaysFrom1601(st.wYear, st.wMonth, st.wDay);
    // The time of day is summed in milliseconds and then scaled: 01:00:00.500 is 3600500 ms, or
    // 36005000000 ticks.
    ticks = ULONGLONG(days) * kTicksPerDay +
            (ULONGLONG(st.wHour) * 3600000 + st.wMinute * 60000 + st.wSecond * 1000 + st.wMilliseconds) *
                kTicksPerMs;
    return true;
}

void FromTicks(ULONGLONG ticks, SYSTEMTIME& st) {
    LONGLONG days = LONGLONG(ticks / kTicksPerDay);
    // Whatever is below a millisecond is dropped, so a trip through SYSTEMTIME can lose up to 9999
    // ticks.
    ULONGLONG ms = (ticks % kTicksPerDay) / kTicksPerMs;
    int y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    st.wYear = WORD(y);
    st.wMonth = WORD(m);
    st.wDay = WORD(d);
    // Sunday is 0. Day 0 gives 1, Monday; 1970-01-01 is day 134774 and gives 4, Thursday.
    st.wDayOfWeek = WORD((days + 1) % 7); // 1601-01-01 was a Monday
    st.wHour = WORD(ms / 3600000);
    st.wMinute = WORD(ms / 60000 % 60);
    st.wSecond = WORD(ms / 1000 % 60);
    st.wMilliseconds = WORD(ms % 1000);
}

ULONGLONG HostNowTicks() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    // A microsecond is ten ticks of 100 ns.
    return kUnixEpochTicks + ULONGLONG(us) * 10;
}

LONG HostBias() {
    time_t t = time(nullptr);
    struct tm tm {};
    localtime_r(&t, &tm);
    // tm_gmtoff is seconds east of UTC and the bias is minutes west, hence the sign change: 32400
    // becomes -540. Daylight saving in force on the host is already included.
    return LONG(-tm.tm_gmtoff / 60);
}

// Takes the state's lock, so it must be called without it. NowUtcTicks holds the lock and
// therefore repeats the choice in place.
LONG Bias() {
    SystemState& s = State();
    std::lock_guard guard(s.lock);
    return s.biasSet ? s.bias : HostBias();
}

// The machine's UTC now, in FILETIME ticks.
ULONGLONG NowUtcTicks() {
    SystemState& s = State();
    std::unique_lock guard(s.lock);
    // The host's time is already UTC, so a bias that was set plays no part here.
    if (!s.clockSet) return HostNowTicks();
    ULONGLONG local = 0;
    ToTicks(s.clock, local);
    LONG bias = s.biasSet ? s.bias : HostBias();
    // The set clock is local, so the bias is added: 09:00 with a bias of -540 is 00:00 UTC. A
    // negative product wraps in the unsigned sum and so subtracts correctly.
    return local + LONGLONG(bias) * 60 * 1000 * LONGLONG(kTicksPerMs);
}

ULONGLONG Ticks(const FILETIME& ft) {
    return (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
FILETIME FileTime(ULONGLONG t) {
    return FILETIME{DWORD(t), DWORD(t >> 32)};
}

// One of the machine's names, read under the state's lock.
std::u16string NameOf(std::u16string SystemState::*name) {
    SystemState& s = State();
    std::lock_guard guard(s.lock);
    // The copy is made before the guard releases the lock, so the caller can use it while another
    // thread changes the name.
    return s.*name;
}

// Copies a name into a caller's buffer of *size characters.
BOOL CopyName(const std::u16string& name, LPWSTR buffer, LPDWORD size, bool countTerminator, DWORD tooSmall) {
    if (!size) return Fail(ERROR_INVALID_PARAMETER);
    // A null buffer works as a size query. In both cases no character is written and *size
    // receives the length needed with the terminator, 7 for "QRHOST".
    if (!buffer || *size < name.size() + 1) {
        *size = DWORD(name.size() + 1);
        return Fail(tooSmall);
    }
    std::memcpy(buffer, name.data(), name.size() * sizeof(WCHAR));
    buffer[name.size()] = 0;
    *size = DWORD(name.size() + (countTerminator ? 1 : 0));
    return TRUE;
}

void Echo(const std::string& text) {
    // The environment is read once, at the first call; changing the variable later has no effect
    // in this process.
    static const bool echo = [] {
        const char* e = std::getenv("QR_DEBUG_ECHO");
        return e && std::strcmp(e, "1") == 0;
    }();
    if (echo) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
}

// Serves the wide and the narrow records, which differ in the character type of their service pack
// text; copyCsd does that part. The caller's size field decides whether the extended tail is
// written, and any size other than the two known ones fails before anything is stored.
template <typename Info, typename Char>
BOOL FillVersion(Info* info, size_t basicSize, size_t exSize, Char* csd,
                 void (*copyCsd)(Char*, const std::u16string&)) {
    if (!info) return Fail(ERROR_INVALID_PARAMETER);
    DWORD size = info->dwOSVersionInfoSize;
    if (size != basicSize && size != exSize) return Fail(ERROR_INSUFFICIENT_BUFFER);
    SystemState& s = State();
    std::lock_guard guard(s.lock);
    info->dwMajorVersion = s.major;
    info->dwMinorVersion = s.minor;
    info->dwBuildNumber = s.build;
    info->dwPlatformId = s.platform;
    copyCsd(csd, s.servicePack);
    if (size == exSize) {
        // The extended tail directly follows the basic record.
        auto* tail = reinterpret_cast<BYTE*>(info) + basicSize;
        WORD spMajor = 0, spMinor = 0, suite = VER_SUITE_SINGLEUSERTS;
        const std::u16string prefix = u"Service Pack ";
        // The major number is the run of digits after the prefix: "Service Pack 3" gives 3, and
        // text without the prefix leaves 0. The minor number stays 0.
        if (s.servicePack.compare(0, prefix.size(), prefix) == 0) {
            for (size_t i = prefix.size();
                 i < s.servicePack.size() && s.servicePack[i] >= u'0' && s.servicePack[i] <= u'9'; ++i)
                spMajor = WORD(spMajor * 10 + (s.servicePack[i] - u'0'));
        }
        // The pointer's type covers only the basic record, so the tail is written by byte offset:
        // major at 0, minor at 2, suite at 4, product type at 6 and a reserved byte at 7.
        std::memcpy(tail, &spMajor, 2);
        std::memcpy(tail + 2, &spMinor, 2);
        std::memcpy(tail + 4, &suite, 2);
        tail[6] = VER_NT_WORKSTATION;
        tail[7] = 0;
    }
    return TRUE;
}

// The field has 128 units. Zeroing it first and copying at most 127 guarantees the terminator and
// leaves no old text behind.
void CopyCsdW(WCHAR* out, const std::u16string& s) {
    size_t n = s.size() < 127 ? s.size() : 127;
    std::memset(out, 0, 128 * sizeof(WCHAR));
    std::memcpy(out, s.data(), n * sizeof(WCHAR));
}

// Works unit by unit, so a character outside ASCII becomes '?' and a surrogate pair becomes two.
void CopyCsdA(CHAR* out, const std::u16string& s) {
    std::memset(out, 0, 128);
    for (size_t i = 0; i < s.size() && i < 127; ++i)
        out[i] = s[i] < 0x80 ? CHAR(s[i]) : '?';
}

} // namespace

void AppendDebugOutput(const std::string& utf8) {
    {
        SystemState& s = State();
        std::lock_guard guard(s.lock);
        s.debug += utf8;
    }
    // Runs after the lock is released, so a slow stderr does not block other users of the state.
    // Lines from several threads may thus be echoed in another order than they were captured.
    Echo(utf8);
}

} // namespace w32::kernel

using namespace w32::kernel;

W32API DWORD GetLastError(void) {
    return t_lastError;
}
W32API void SetLastError(DWORD dwErrCode) {
    t_lastError = dwErrCode;
}

// ---------------------------------------------------------------------------
// Time.

W32API void GetSystemTime(LPSYSTEMTIME lpSystemTime) {
    if (lpSystemTime) FromTicks(NowUtcTicks(), *lpSystemTime);
}

W32API void GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    if (!lpSystemTime) return;
    {
        // The lock is confined to this block because NowUtcTicks and Bias below take it again.
        SystemState& s = State();
        std::lock_guard guard(s.lock);
        // A set clock is already local and is returned as stored, whatever the bias.
        if (s.clockSet) {
            *lpSystemTime = s.clock;
            return;
        }
    }
    FromTicks(NowUtcTicks() - LONGLONG(Bias()) * 60 * 1000 * LONGLONG(kTicksPerMs), *lpSystemTime);
}

W32API void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
    if (lpSystemTimeAsFileTime) *lpSystemTimeAsFileTime = FileTime(NowUtcTicks());
}

W32API DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation) {
    if (!lpTimeZoneInformation) return Fail(ERROR_INVALID_PARAMETER, TIME_ZONE_ID_INVALID);
    // Leaves the zone names empty and the daylight saving rules unset; the whole offset is carried
    // by Bias, which matches the TIME_ZONE_ID_UNKNOWN result.
    std::memset(lpTimeZoneInformation, 0, sizeof(*lpTimeZoneInformation));
    lpTimeZoneInformation->Bias = Bias();
    return TIME_ZONE_ID_UNKNOWN;
}

// Counts from the first call, which returns about 1000, and wraps after about 49.7 days. It
// follows the host's steady clock, so SetClock does not move it.
W32API DWORD GetTickCount(void) {
    static const auto start = std::chrono::steady_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return DWORD(ms.count()) + 1000;
}

W32API BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
    // Values with the top bit set would be negative as signed 64-bit ticks and are refused.
    if (!lpFileTime || !lpSystemTime || (lpFileTime->dwHighDateTime & 0x80000000))
        return Fail(ERROR_INVALID_PARAMETER);
    FromTicks(Ticks(*lpFileTime), *lpSystemTime);
    return TRUE;
}

W32API BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime) {
    ULONGLONG t;
    // The order of the tests matters: ToTicks runs only with valid pointers, and t is read only
    // after it succeeded.
    if (!lpSystemTime || !lpFileTime || !ToTicks(*lpSystemTime, t)) return Fail(ERROR_INVALID_PARAMETER);
    *lpFileTime = FileTime(t);
    return TRUE;
}

// Applies the bias in force now, not the one that held at the date being converted.
// LocalFileTimeToFileTime undoes it exactly as long as the bias stays the same.
W32API BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
    if (!lpFileTime || !lpLocalFileTime) return Fail(ERROR_INVALID_PARAMETER);
    *lpLocalFileTime = FileTime(Ticks(*lpFileTime) - LONGLONG(Bias()) * 60 * 1000 * LONGLONG(kTicksPerMs));
    return TRUE;
}

W32API BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime) {
    if (!lpFileTime || !lpLocalFileTime) return Fail(ERROR_INVALID_PARAMETER);
    *lpFileTime = FileTime(Ticks(*lpLocalFileTime) + LONGLONG(Bias()) * 60 * 1000 * LONGLONG(kTicksPerMs));
    return TRUE;
}

// Waits in real host time; a clock fixed by SetClock does not advance meanwhile.
W32API void Sleep(DWORD dwMilliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

// ---------------------------------------------------------------------------
// System facts.

W32API BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation) {
    return FillVersion(lpVersionInformation, sizeof(OSVERSIONINFOW), sizeof(OSVERSIONINFOEXW),
                       lpVersionInformation ? lpVersionInformation->szCSDVersion : nullptr, CopyCsdW);
}

W32API BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
    return FillVersion(lpVersionInformation, sizeof(OSVERSIONINFOA), sizeof(OSVERSIONINFOEXA),
                       lpVersionInformation ? lpVersionInformation->szCSDVersion : nullptr, CopyCsdA);
}

W32API DWORD GetVersion(void) {
    SystemState& s = State();
    std::lock_guard guard(s.lock);
    // Major goes in the low byte, minor in the next and, on NT, the build in the high word:
    // 5.1.2600 gives 0x0A280105. Other platforms set the top bit and report no build.
    DWORD v = (s.major & 0xFF) | ((s.minor & 0xFF) << 8);
    if (s.platform == VER_PLATFORM_WIN32_NT)
        v |= (s.build & 0x7FFF) << 16;
    else
        v |= 0x80000000;
    return v;
}

W32API BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
    // On success the count includes the terminator, so "user" reports 5.
    return CopyName(NameOf(&SystemState::userName), lpBuffer, pcbBuffer, true, ERROR_INSUFFICIENT_BUFFER);
}

W32API BOOL GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize) {
    // Here the count on success leaves the terminator out, so "QRHOST" reports 6, although a
    // failure still reports 7.
    return CopyName(NameOf(&SystemState::computerName), lpBuffer, nSize, false, ERROR_BUFFER_OVERFLOW);
}

W32API DWORD GetCurrentProcessId(void) {
    return DWORD(getpid());
}
W32API DWORD GetCurrentThreadId(void) {
    return DWORD(gettid());
}

W32API int MulDiv(int nNumber, int nNumerator, int nDenominator) {
    // -1 also reports a quotient that does not fit an int, so a caller cannot tell either case
    // from a true result of -1.
    if (nDenominator == 0) return -1;
    LONGLONG num = LONGLONG(nNumber) * nNumerator;
    LONGLONG den = nDenominator;
    // Makes the divisor positive so that rounding depends on the sign of num alone. In 64 bits
    // even the negated smallest int fits.
    if (den < 0) num = -num, den = -den;
    // Adding half the divisor rounds halves away from zero: 7 * 1 / 2 gives 4 and -7 * 1 / 2 gives
    // -4.
    LONGLONG q = num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
    if (q > INT32_MAX || q < INT32_MIN) return -1;
    return int(q);
}

// ---------------------------------------------------------------------------
// Debug output.

W32API void OutputDebugStringW(LPCWSTR lpOutputString) {
    if (!lpOutputString) return;
    AppendDebugOutput(w32::machine::ToUtf8(lpOutputString));
}

W32API void OutputDebugStringA(LPCSTR lpOutputString) {
    if (!lpOutputString) return;
    // A length of -1 makes the count include the terminator, which is why the text is cut to n - 1
    // after the conversion.
    int n = MultiByteToWideChar(CP_ACP, 0, lpOutputString, -1, nullptr, 0);
    if (n <= 0) return;
    std::u16string w(size_t(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, lpOutputString, -1, w.data(), n);
    w.resize(size_t(n - 1));
    AppendDebugOutput(w32::machine::ToUtf8(w));
}

W32API ULONG DbgPrint(LPCSTR Format, ...) {
    if (!Format) return 0;
    char buf[512];
    va_list ap;
    va_start(ap, Format);
    int n = std::vsnprintf(buf, sizeof buf, Format, ap);
    va_end(ap);
    if (n < 0) return 0;
    // vsnprintf returns the length the full text would have had, so longer output is limited to
    // the 511 bytes really in the buffer.
    std::string text(buf, size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1);
    OutputDebugStringA(text.c_str());
    return 0;
}

// ---------------------------------------------------------------------------
// Test-facing control.

namespace w32test {

void SetClock(const SYSTEMTIME& localTime) {
    SYSTEMTIME st = localTime;
    ULONGLONG t;
    // The caller's day of the week is replaced by the computed one. A date that ToTicks refuses is
    // stored unchanged.
    if (ToTicks(st, t)) FromTicks(t, st); // fills the day of the week
    SystemState& s = State();
    std::lock_guard guard(s.lock);
    s.clockSet = true;
    s.clock = st;
}

// A bias that was set stays in force; ResetSystem is what clears it.
void ResetClock() {
    SystemState& s = State();
    std::lock_guard guard(s.lock);
    s.clockSet = false;
}

// With a set clock this moves UTC and leaves local time as it is; with the host's clock it moves
// local time instead.
void SetTimeZoneBias(LONG biasMinutes) {
    SystemState& s = State();
    std::lock_guard guard(s.lock);
    s.biasSet = true;
    s.bias = biasMinutes;
}

void SetUserName(const std::u16string& name) {
    SystemState& s = State();
    std::lock_guard guard(s.lock);
    s.userName = name;
}

void SetComputerName(const std::u16string& name) {
    SystemState& s = State();
    std::lock_guard guard(s.lock);
    s.computerName = name;
}

// FillVersion reads the service pack's number out of this text, so it needs the form "Service Pack
// 2" for a number other than 0.
void SetWindowsVersion(DWORD major, DWORD minor, DWORD build, DWORD platformId,
                       const std::u16string& servicePack) {
    SystemState& s = State();
    std::lock_guard guard(s.lock);
    s.major = major, s.minor = minor, s.build = build, s.platform = platformId;
    s.servicePack = servicePack;
}

// Returns a copy of all text captured since the last clear or reset, whether or not it was echoed.
std::string DebugOutput() {
    SystemState& s = State();
    std::lock_guard guard(s.lock);
    return s.debug;
}

void ClearDebugOutput() {
    SystemState& s = State();
    std::lock_guard guard(s.lock);
    s.debug.clear();
}

int OpenKernelHandles() {
    return LiveHandles();
}
int LiveMemoryBlocks() {
    return LiveBlocks();
}

} // namespace w32test
