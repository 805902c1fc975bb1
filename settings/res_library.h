// The shared instance of the resource library V586QBT3 (texts, bitmaps,
// cursors and icons by numeric id) and the cache through which its texts are
// handed out.
//
// The instance, its use count and the string cache are process-wide state of
// each driver library, shared by every thread under one lock: LoadResLibrary
// and FreeResLibrary calls come in pairs on the caller's thread. A text
// returned by GetResString stays valid, at the same address, until the last
// FreeResLibrary of the process releases the library.
#pragma once

#include <w32/windows.h>

// The string ids the resource library answers; 21200 is the empty text.
constexpr UINT kFirstResStringId = 20000;
constexpr UINT kLastResStringId = 64000;
constexpr UINT kEmptyResStringId = 21200;

// Counts one more use. While no module is loaded, loads V586QBT3.DLL from the
// spooler's driver directory (the system directory followed by
// "\spool\drivers\w32x86\3\") and creates the string cache; otherwise loads
// nothing. Returns the module, or null when the library is missing (which is
// not reported; texts then come back empty).
HMODULE LoadResLibrary();

// Counts one use less. The last release frees the library and the string
// cache; a release without a use does nothing.
void FreeResLibrary();

// Creates the string cache: an offset for every id 20000..64000 (all "not
// cached") and an empty text pool. 1 on success (or when the cache exists),
// 0 when memory runs out (nothing is kept then).
int InitResStringCache();

// The text of a string id (terminated UTF-16, at most 999 characters). The
// empty text for an id outside 20000..64000, for 21200, without a module,
// for a missing or empty string and when memory runs out. Each string is
// loaded once; later calls return the same address.
LPCWSTR GetResString(UINT id);

// How many times GetResString handed out the empty text because memory ran
// out, since the process started (the count only grows): a caller that must
// not go on with a text missing compares the count before and after.
DWORD GetResStringShortfalls();

// The length in characters of a string as the library reports it (at most
// 999); 0 outside 20000..64000, without a module, or without memory for the
// load buffer. Nothing is cached.
int GetResStringLength(UINT id);

// Bitmap, cursor and icon of the given module (callers pass the shared
// module); null when the module or the resource is missing.
HBITMAP LoadResBitmap(HMODULE module, LPCWSTR name);
HCURSOR LoadResCursor(HMODULE module, LPCWSTR name);
HICON LoadResIcon(HMODULE module, LPCWSTR name);

// The plain system calls.
HMODULE WrapLoadLibrary(LPCWSTR path);
BOOL WrapFreeLibrary(HMODULE module);
int WrapLoadString(HMODULE module, UINT id, LPWSTR buffer, int size);
