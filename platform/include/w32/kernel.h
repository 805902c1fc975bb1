// Kernel services of the simulated machine: global and local memory, the
// thread's last error, files, folders and temporary files, profile (INI)
// files, time, system facts and debug output.
#pragma once

#include <w32/types.h>

// Last-error codes of this family beyond the common ones (guarded: other
// families may name the same codes).
#ifndef ERROR_TOO_MANY_OPEN_FILES
#define ERROR_TOO_MANY_OPEN_FILES 4L
#endif
#ifndef ERROR_NO_MORE_FILES
#define ERROR_NO_MORE_FILES 18L
#endif
#ifndef ERROR_SHARING_VIOLATION
#define ERROR_SHARING_VIOLATION 32L
#endif
#ifndef ERROR_LOCK_VIOLATION
#define ERROR_LOCK_VIOLATION 33L
#endif
#ifndef ERROR_BUFFER_OVERFLOW
#define ERROR_BUFFER_OVERFLOW 111L
#endif
#ifndef ERROR_NEGATIVE_SEEK
#define ERROR_NEGATIVE_SEEK 131L
#endif
#ifndef ERROR_DISCARDED
#define ERROR_DISCARDED 157L
#endif
#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158L
#endif
#ifndef ERROR_FILENAME_EXCED_RANGE
#define ERROR_FILENAME_EXCED_RANGE 206L
#endif
#ifndef ERROR_DIRECTORY
#define ERROR_DIRECTORY 267L
#endif
#ifndef ERROR_INVALID_USER_BUFFER
#define ERROR_INVALID_USER_BUFFER 1784L
#endif

// ---------------------------------------------------------------------------
// Memory.

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_DISCARDED 0x4000
#define GMEM_INVALID_HANDLE 0x8000
#define GMEM_LOCKCOUNT 0x00FF
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_NOCOMPACT 0x0010
#define LMEM_NODISCARD 0x0020
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
#define LMEM_DISCARDABLE 0x0F00
#define LMEM_DISCARDED 0x4000
#define LMEM_INVALID_HANDLE 0x8000
#define LMEM_LOCKCOUNT 0x00FF
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// Global memory. A fixed block's handle is its address; a moveable block has
// a handle of its own and an address only while locked (GlobalLock counts
// locks; GlobalHandle finds the handle from the locked address). Every
// allocation may fail with ERROR_NOT_ENOUGH_MEMORY. GlobalFree returns null
// on success, else the handle (ERROR_INVALID_HANDLE for a handle that is not
// a live block and for the address of a fixed block already freed,
// ERROR_NOACCESS for any other address that is no block).
// GlobalReAlloc without GMEM_MODIFY takes GMEM_MOVEABLE and GMEM_ZEROINIT:
// GMEM_DISCARDABLE, or 0 bytes for a moveable block without GMEM_MOVEABLE,
// fails and keeps the block as it was.
W32API HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
W32API HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
W32API LPVOID GlobalLock(HGLOBAL hMem);
W32API BOOL GlobalUnlock(HGLOBAL hMem);
W32API HGLOBAL GlobalFree(HGLOBAL hMem);
W32API HGLOBAL GlobalHandle(LPCVOID pMem);
W32API SIZE_T GlobalSize(HGLOBAL hMem);
W32API UINT GlobalFlags(HGLOBAL hMem);

// Local memory: the same blocks under the local names.
W32API HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
W32API HLOCAL LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags);
W32API LPVOID LocalLock(HLOCAL hMem);
W32API BOOL LocalUnlock(HLOCAL hMem);
W32API HLOCAL LocalFree(HLOCAL hMem);
W32API HLOCAL LocalHandle(LPCVOID pMem);
W32API SIZE_T LocalSize(HLOCAL hMem);

// ---------------------------------------------------------------------------
// Last error (per thread).

W32API DWORD GetLastError(void);
W32API void SetLastError(DWORD dwErrCode);

// ---------------------------------------------------------------------------
// Files and folders.

#ifndef DELETE
#define DELETE 0x00010000L
#endif
#ifndef SYNCHRONIZE
#define SYNCHRONIZE 0x00100000L
#endif
#ifndef GENERIC_READ
#define GENERIC_READ 0x80000000L
#define GENERIC_WRITE 0x40000000L
#define GENERIC_EXECUTE 0x20000000L
#define GENERIC_ALL 0x10000000L
#endif

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_DEVICE 0x00000040
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

#define FILE_FLAG_WRITE_THROUGH 0x80000000
#define FILE_FLAG_OVERLAPPED 0x40000000
#define FILE_FLAG_NO_BUFFERING 0x20000000
#define FILE_FLAG_RANDOM_ACCESS 0x10000000
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_WRITE_THROUGH 0x00000008

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;
static_assert(sizeof(SECURITY_ATTRIBUTES) == 12);

typedef struct _OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;
static_assert(sizeof(OVERLAPPED) == 20);

typedef struct _WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *PWIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;
static_assert(sizeof(WIN32_FIND_DATAW) == 592);
static_assert(offsetof(WIN32_FIND_DATAW, nFileSizeHigh) == 28);
static_assert(offsetof(WIN32_FIND_DATAW, cFileName) == 44);

typedef struct _BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION, *PBY_HANDLE_FILE_INFORMATION, *LPBY_HANDLE_FILE_INFORMATION;
static_assert(sizeof(BY_HANDLE_FILE_INFORMATION) == 52);

// Open files honour access and share modes against the other open handles of
// the machine (ERROR_SHARING_VIOLATION). A read-only file cannot be opened
// for writing, deleted or overwritten (ERROR_ACCESS_DENIED). WriteFile may
// fail through the machine's fault injection (ERROR_DISK_FULL, nothing
// written).
W32API HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
W32API BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped);
W32API BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
W32API DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod);
W32API BOOL SetEndOfFile(HANDLE hFile);
W32API BOOL FlushFileBuffers(HANDLE hFile);
W32API DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
W32API BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                        LPFILETIME lpLastWriteTime);
W32API BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);
W32API BOOL CloseHandle(HANDLE hObject);

W32API BOOL DeleteFileW(LPCWSTR lpFileName);
W32API DWORD GetFileAttributesW(LPCWSTR lpFileName);
W32API BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes);
W32API BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
W32API BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
W32API BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
W32API BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
W32API BOOL RemoveDirectoryW(LPCWSTR lpPathName);

// Directory search: '*' and '?' match case-insensitively; "." and ".." are
// listed for folders below a drive root; entries come in name order.
W32API HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
W32API BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
W32API BOOL FindClose(HANDLE hFindFile);

// Folders of the machine. Each returns the length copied (without the
// terminator), or the size needed (with it) when the buffer is too small.
W32API DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
W32API UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
W32API UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);

// "<path>\<first three characters of prefix><hex number>.tmp" into a buffer of
// MAX_PATH characters. uUnique 0: a fresh number is taken and the file is
// created (empty, exclusively); otherwise only the name is made for the low
// 16 bits of uUnique. Returns the number used, 0 on failure.
W32API UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName);

// ---------------------------------------------------------------------------
// Profile (INI) files. Files are read in the encoding their first bytes
// announce (a UTF-16 or UTF-8 byte-order mark), else in the ANSI code page
// (932); changes are written in the file's own encoding, new files in the
// ANSI code page.
//
// GetPrivateProfileStringW: a value is returned trimmed of blanks and of one
// pair of enclosing quotes; a missing file, section or key gives the default
// (null: "") without its trailing blanks and ERROR_FILE_NOT_FOUND; a value
// cut to the buffer returns nSize - 1. A null section lists the section
// names, a null key the key names of the section, each terminated, the list
// ending in a second terminator; a list cut to the buffer returns nSize - 2.
// WritePrivateProfileStringW: a null value deletes the key, a null key the
// section; a new key goes after the last line of its section, a new section
// at the end of the file. A file name without a folder lies in the Windows
// folder; an empty one is ERROR_ACCESS_DENIED. A null section with a key or
// a value writes nothing: ERROR_FILE_NOT_FOUND.
// GetPrivateProfileSectionW without a buffer is ERROR_INVALID_PARAMETER.
// GetPrivateProfileSectionNamesW of a missing file writes one terminator.

W32API DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                      LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
W32API UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);
W32API BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                       LPCWSTR lpFileName);
W32API DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize,
                                       LPCWSTR lpFileName);
W32API BOOL WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName);
W32API DWORD GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName);

// ---------------------------------------------------------------------------
// Time.

typedef struct _TIME_ZONE_INFORMATION {
    LONG Bias;
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
} TIME_ZONE_INFORMATION, *PTIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;
static_assert(sizeof(TIME_ZONE_INFORMATION) == 172);
#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2
#define TIME_ZONE_ID_INVALID ((DWORD)0xFFFFFFFF)

// The machine's clock: the host's, or the time a test set (w32test::SetClock).
W32API void GetLocalTime(LPSYSTEMTIME lpSystemTime);
W32API void GetSystemTime(LPSYSTEMTIME lpSystemTime);
W32API void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
W32API DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation);
W32API DWORD GetTickCount(void);
W32API BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
W32API BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
W32API BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
W32API BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
W32API void Sleep(DWORD dwMilliseconds);

// ---------------------------------------------------------------------------
// System facts.

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003
#define VER_SUITE_SINGLEUSERTS 0x00000100

#define UNLEN 256
#define MAX_COMPUTERNAME_LENGTH 15

typedef struct _OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *POSVERSIONINFOW, *LPOSVERSIONINFOW;
static_assert(sizeof(OSVERSIONINFOW) == 276);

typedef struct _OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
} OSVERSIONINFOEXW, *POSVERSIONINFOEXW, *LPOSVERSIONINFOEXW;
static_assert(sizeof(OSVERSIONINFOEXW) == 284);

typedef struct _OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA;
static_assert(sizeof(OSVERSIONINFOA) == 148);

typedef struct _OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
} OSVERSIONINFOEXA, *POSVERSIONINFOEXA, *LPOSVERSIONINFOEXA;
static_assert(sizeof(OSVERSIONINFOEXA) == 156);

// The version record's size field selects the basic or the extended record;
// any other size fails with ERROR_INSUFFICIENT_BUFFER.
W32API BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation);
W32API BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);
W32API DWORD GetVersion(void);

// *pcbBuffer/ *nSize: in characters. GetUserNameW counts the terminator in
// what it returns; GetComputerNameW does not.
W32API BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer);
W32API BOOL GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize);
W32API DWORD GetCurrentProcessId(void);
W32API DWORD GetCurrentThreadId(void);

// nNumber * nNumerator / nDenominator with a 64-bit intermediate, rounded
// half away from zero; -1 when nDenominator is 0 or the result overflows.
W32API int MulDiv(int nNumber, int nNumerator, int nDenominator);

// ---------------------------------------------------------------------------
// Mutexes.

#ifndef ERROR_NOT_OWNER
#define ERROR_NOT_OWNER 288L
#endif
#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_TIMEOUT 258L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS 0x001F0001

// A mutex is owned by one thread at a time; its owner may wait on it again
// and releases it as often as it waited. A named mutex is one object for
// every process of the machine's session (the prefixes "Global\" and
// "Local\" name the same one; names are case-sensitive, at most MAX_PATH
// characters, without another backslash: ERROR_PATH_NOT_FOUND) and lives
// while any process holds a handle of it. An empty name, or a prefix alone,
// makes an unnamed mutex, which OpenMutexW cannot open
// (ERROR_FILE_NOT_FOUND).
// CreateMutexW of a name that exists opens it (bInitialOwner is then
// ignored) and sets ERROR_ALREADY_EXISTS; otherwise the last error is 0.
// OpenMutexW of a name no process holds fails with ERROR_FILE_NOT_FOUND.
// WaitForSingleObject answers WAIT_OBJECT_0 when the thread owns the mutex,
// WAIT_TIMEOUT when it did not within the time (INFINITE: no limit), and
// WAIT_ABANDONED when it owns it after an owner ended without releasing it
// (its thread or its whole process). ReleaseMutex by a thread that does not
// own it fails with ERROR_NOT_OWNER. CloseHandle closes a mutex's handle;
// the owner keeps its ownership. Handles of a mutex are the handles of the
// process that made them: a child process made by fork() has none.
W32API HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName);
W32API HANDLE OpenMutexW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
W32API BOOL ReleaseMutex(HANDLE hMutex);
W32API DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);

// ---------------------------------------------------------------------------
// Debug output: captured by the machine (w32test::DebugOutput), echoed to
// standard error when the environment variable QR_DEBUG_ECHO is 1.

W32API void OutputDebugStringW(LPCWSTR lpOutputString);
W32API void OutputDebugStringA(LPCSTR lpOutputString);
W32API ULONG DbgPrint(LPCSTR Format, ...) __attribute__((format(printf, 1, 2)));

// The generic names of a Unicode build.
#define CreateFile CreateFileW
#define DeleteFile DeleteFileW
#define GetFileAttributes GetFileAttributesW
#define SetFileAttributes SetFileAttributesW
#define CopyFile CopyFileW
#define MoveFile MoveFileW
#define MoveFileEx MoveFileExW
#define CreateDirectory CreateDirectoryW
#define RemoveDirectory RemoveDirectoryW
#define FindFirstFile FindFirstFileW
#define FindNextFile FindNextFileW
#define WIN32_FIND_DATA WIN32_FIND_DATAW
#define GetTempPath GetTempPathW
#define GetTempFileName GetTempFileNameW
#define GetSystemDirectory GetSystemDirectoryW
#define GetWindowsDirectory GetWindowsDirectoryW
#define GetPrivateProfileString GetPrivateProfileStringW
#define GetPrivateProfileInt GetPrivateProfileIntW
#define WritePrivateProfileString WritePrivateProfileStringW
#define GetPrivateProfileSection GetPrivateProfileSectionW
#define WritePrivateProfileSection WritePrivateProfileSectionW
#define GetPrivateProfileSectionNames GetPrivateProfileSectionNamesW
#define OSVERSIONINFO OSVERSIONINFOW
#define GetVersionEx GetVersionExW
#define GetUserName GetUserNameW
#define GetComputerName GetComputerNameW
#define OutputDebugString OutputDebugStringW
#define CreateMutex CreateMutexW
#define OpenMutex OpenMutexW
