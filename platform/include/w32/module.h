// Modules and resources: loading libraries by Windows path, looking up their
// exports, and the resources (strings, bitmaps, cursors, icons, templates)
// that a module carries.
//
// A module handle (HMODULE / HINSTANCE) is the load address of the module, as
// on Windows. A library in the driver directory, or anywhere on the machine,
// is the shared object behind its Windows path; the system libraries
// (KERNEL32.DLL, USER32.DLL, WINSPOOL.DRV, SHFOLDER.DLL, HHCTRL.OCX, ...) are
// all played by this stand-in itself.
//
// A module's resources are not read from its file: the module registers them
// from a static initialiser with W32RegisterModuleResources (below), which
// keeps the module's exports exactly those it names.
#pragma once

#include <w32/types.h>

// Exported functions can be cast to any function pointer type without a
// warning (void (*)(void) converts cleanly to every function type).
typedef void (*FARPROC)(void);
typedef FARPROC PROC;
typedef FARPROC NEARPROC;

// Entry-point reasons (DllMain-style entry points: BOOL (HINSTANCE, DWORD, LPVOID)).
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// LoadLibraryExW flags.
#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_IGNORE_CODE_AUTHZ_LEVEL 0x00000010
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200
#define LOAD_LIBRARY_SEARCH_USER_DIRS 0x00000400
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000

#ifndef ERROR_DLL_INIT_FAILED
#define ERROR_DLL_INIT_FAILED 1114L
#endif
#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif

// Resource types.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONTDIR MAKEINTRESOURCEW(7)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_HTML MAKEINTRESOURCEW(23)
#define RT_MANIFEST MAKEINTRESOURCEW(24)

// System cursors (LoadCursorW with a null instance).
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_UPARROW MAKEINTRESOURCEW(32516)
#define IDC_SIZE MAKEINTRESOURCEW(32640)
#define IDC_ICON MAKEINTRESOURCEW(32641)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define IDC_HELP MAKEINTRESOURCEW(32651)

// System icons (LoadIconW with a null instance).
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#define IDI_WINLOGO MAKEINTRESOURCEW(32517)
#define IDI_SHIELD MAKEINTRESOURCEW(32518)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

// A bitmap object as GetObjectW describes it.
typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;
static_assert(sizeof(BITMAP) == 24);

// ---------------------------------------------------------------------------
// Libraries

// Loads a library by Windows path (a name without a folder is searched for in
// the host program's folder, the system directory and the Windows directory;
// a name without an extension gets ".DLL"). Each successful load counts one
// use; the entry point is called with DLL_PROCESS_ATTACH on the first.
// Missing file: NULL, ERROR_MOD_NOT_FOUND. Entry point refusing: NULL,
// ERROR_DLL_INIT_FAILED.
W32API HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
// As LoadLibraryW; LOAD_LIBRARY_AS_DATAFILE (and the image-resource forms)
// skip the entry point. hFile must be null.
W32API HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
// Releases one use; the last one calls the entry point with
// DLL_PROCESS_DETACH and unloads the library. Unknown handle: FALSE,
// ERROR_MOD_NOT_FOUND.
W32API BOOL WINAPI FreeLibrary(HMODULE hLibModule);
// An export of the module (a null module means the host program). Names only,
// no ordinals. Missing: NULL, ERROR_PROC_NOT_FOUND; unknown module: NULL,
// ERROR_MOD_NOT_FOUND.
W32API FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// The full Windows path of a module (null: the host program's image). Returns
// the characters copied without the terminator; a short buffer receives the
// path cut to nSize - 1 characters and a terminator, the result is nSize and
// the last error ERROR_INSUFFICIENT_BUFFER. Unknown module: 0,
// ERROR_MOD_NOT_FOUND.
W32API DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
// A loaded module by file name or full path (null: the host program), without
// counting a use. Not loaded: NULL, ERROR_MOD_NOT_FOUND.
W32API HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);
// GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS: the module containing the address
// given as lpModuleName (the other flags are accepted; no use is counted).
#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004
W32API BOOL WINAPI GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule);

// ---------------------------------------------------------------------------
// Resources of a module (a null instance means the host program, except for
// the system cursors and icons).

// Loads string uID. nBufferMax 0: stores a read-only pointer to the text in
// *(LPCWSTR*)lpBuffer and returns its length. Otherwise copies at most
// nBufferMax - 1 characters and a terminator and returns the characters
// copied. Missing string (or an empty one): 0, buffer emptied.
W32API int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
// A new bitmap object (32 bits per pixel, like a screen bitmap) made from the
// module's bitmap resource; the caller deletes it with DeleteObject. Missing:
// NULL, ERROR_RESOURCE_NAME_NOT_FOUND.
W32API HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);
// Shared cursor and icon objects: the same handle for every load of one
// resource. Null instance: the system cursors (IDC_*) and icons (IDI_*).
W32API HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
W32API HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
// Shared cursors and icons stay; the call succeeds for any cursor or icon.
W32API BOOL WINAPI DestroyCursor(HCURSOR hCursor);
W32API BOOL WINAPI DestroyIcon(HICON hIcon);

// Raw resources: the items a module registered by type (RT_DIALOG, RT_MENU,
// RT_RCDATA, ...) and its bitmaps (RT_BITMAP: a packed DIB, header, colour
// table and bits). Names are integer ids (MAKEINTRESOURCEW) or "#id".
W32API HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
W32API HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);
W32API HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
W32API LPVOID WINAPI LockResource(HGLOBAL hResData);
W32API DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
W32API BOOL WINAPI FreeResource(HGLOBAL hResData);

// Bitmap objects. These two serve every bitmap object of the stand-in until
// the graphics family answers them for all its objects.
// GetObjectW: a null buffer returns sizeof(BITMAP); otherwise copies at most
// cbBuffer bytes of the BITMAP and returns the bytes copied; 0 for an unknown
// object.
W32API int WINAPI GetObjectW(HGDIOBJ h, int c, LPVOID pv);
W32API BOOL WINAPI DeleteObject(HGDIOBJ ho);

// ---------------------------------------------------------------------------
// Resource registration (the stand-in's own interface for modules).
//
// A module describes its resources with a W32_RESOURCE_TABLE of static data and
// registers it from a static initialiser:
//
//     static const bool registered = W32RegisterModuleResources(&registered, &kTable);
//
// The module is the one containing addressInModule (any address of the
// module's code or data). A module may register several tables; lookups see
// them all, the first registered first. The tables and everything they point
// to must live as long as the module: the stand-in keeps pointers, not copies.
// The registering file must be linked into the module as an object file (a
// file in a static library that nothing references is left out by the linker,
// and its initialiser with it). Tables with items are `const`, not `constexpr`
// (MAKEINTRESOURCEW is a cast).

typedef struct W32_RESOURCE_STRING {
    UINT id;
    LPCWSTR text; // terminated; "" is an empty string (LoadStringW returns 0)
} W32_RESOURCE_STRING;

// A device-independent bitmap: bitCount 1, 4, 8, 16 (5-5-5), 24 or 32; rows
// bottom-up (top-down for a negative height), each padded to a multiple of 4
// bytes, as in a BMP file; null bits make a black picture. colors: 1 << bitCount
// entries 0x00RRGGBB for bitCount <= 8, else unused.
typedef struct W32_RESOURCE_BITMAP {
    UINT id;
    LONG width;
    LONG height;
    WORD bitCount;
    const DWORD* colors;
    const BYTE* bits;
} W32_RESOURCE_BITMAP;

// A cursor or icon: its size, hot spot (cursors) and optional picture, rows
// top-down, one 0xAARRGGBB per pixel (alpha 0 is transparent).
typedef struct W32_RESOURCE_ICON {
    UINT id;
    LONG width;
    LONG height;
    LONG xHotspot;
    LONG yHotspot;
    const DWORD* pixels;
} W32_RESOURCE_ICON;

// Any other resource by type and id. RT_DIALOG and RT_MENU items point at the
// template records the window system defines; size may be 0 for such records.
typedef struct W32_RESOURCE_ITEM {
    LPCWSTR type; // MAKEINTRESOURCEW(RT_...) or a type name
    UINT id;
    const void* data;
    DWORD size;
} W32_RESOURCE_ITEM;

typedef struct W32_RESOURCE_TABLE {
    const W32_RESOURCE_STRING* strings;
    UINT stringCount;
    const W32_RESOURCE_BITMAP* bitmaps;
    UINT bitmapCount;
    const W32_RESOURCE_ICON* cursors;
    UINT cursorCount;
    const W32_RESOURCE_ICON* icons;
    UINT iconCount;
    const W32_RESOURCE_ITEM* items;
    UINT itemCount;
    // Optional: asked for string ids that no table lists. Returns the text (it
    // must live as long as the module) or null when the module has no such string.
    LPCWSTR (*findString)(UINT id);
    // Optional: asked for bitmap ids that no table lists; the same lifetime rule.
    const W32_RESOURCE_BITMAP* (*findBitmap)(UINT id);
} W32_RESOURCE_TABLE;

// Registers a table for the module that contains addressInModule; returns TRUE
// (FALSE for a null argument or an address outside every module).
W32API BOOL W32RegisterModuleResources(const void* addressInModule, const W32_RESOURCE_TABLE* table);
