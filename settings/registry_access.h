// The layer through which the settings model reaches the registry of the
// current user (the per-printer key) and the printer data of the printer
// object, and the thin wrappers over the profile, file and registry
// functions.
//
// The layer keeps no state: each operation opens what it needs, does one
// thing and closes it again. Every composed path is held in a buffer of
// MAX_PATH wide characters.
#pragma once

#include <w32/windows.h>

// Capacity in wide characters of a key printer name (30 characters and the
// terminator fit).
constexpr int kKeyPrinterNameChars = 32;
// Capacity in wide characters of a composed registry path.
constexpr int kRegistryPathChars = MAX_PATH;

// ---------------------------------------------------------------------------
// Registry paths and values.

// HKEY_CURRENT_USER: every registry path of the driver is relative to it.
HKEY GetUserRootKey();
// The page-language product text "TVPDL2 V" and the model text
// "TESSALY VARROW QR-586".
LPCWSTR GetPdlName();
LPCWSTR GetModelName();

// Writes "Software\TESSALY VARROW\TVPDL2 V\TESSALY VARROW QR-586J\" (with
// its trailing backslash) into a buffer of kRegistryPathChars; nothing for a
// null buffer.
void BuildDriverKeyPath(LPWSTR path);

// The form of a printer name that names its key: the name passed through the
// ANSI code page and cut to its first 31 bytes there (never inside a
// double-byte character), then to at most 30 characters. `shortName` holds
// kKeyPrinterNameChars characters and is always terminated. Returns the
// bytes of the characters kept (twice their number).
int ShortenPrinterName(LPCWSTR printerName, LPWSTR shortName);

// Writes the printer key path: the driver key path and the shortened printer
// name without a leading "\\"; then "\" and the section when one is given,
// and "\" and the key name when a section and a key name are given. `path`
// holds kRegistryPathChars characters. Returns the path's length in
// characters; 0, with `path` emptied, when the parts do not fit.
int BuildPrinterKeyPath(LPWSTR path, LPCWSTR printerName, LPCWSTR section, LPCWSTR keyName);

// How the read of a stored value came out. A failed read is not a missing
// value: the value may well be stored, and nothing may be written over it on
// the strength of that read.
enum class StoredRead {
    Read,
    // The value or its key is missing, or the value does not fit the buffer
    // (a number: is not a REG_DWORD of 4 bytes); it counts as not stored.
    Absent,
    // Any other failure (no memory, access refused, ...).
    Failed,
};
// Whether the status of a registry or printer-data read is a failure other
// than the value's or key's absence or a buffer too small for the value.
bool IsReadFailure(LSTATUS status);
// IsReadFailure that also makes a failure's status the thread's last error.
// The registry functions return their status and leave the last error
// alone: a call of the driver that fails because of the read tells its
// caller why through this (the clean-up on its way out keeps it).
bool NoteReadFailure(LSTATUS status);
// RegReadKeyValue that tells a failed read from a missing value (a null key
// or buffer: Absent).
StoredRead ReadKeyValue(HKEY key, DWORD type, LPCWSTR valueName, LPVOID buffer, DWORD size);
// A REG_DWORD of 4 bytes; `value` is set only when it was read.
StoredRead ReadStoredDword(HKEY key, LPCWSTR valueName, DWORD* value);
// RegOpenKeyExW of an existing key; `key` is null unless it was opened.
StoredRead OpenStoredKey(HKEY root, LPCWSTR keyPath, REGSAM access, PHKEY key);

// Reads a value of an existing key into `buffer` (at most `size` bytes):
// 1 when it was read; 0 when the key cannot be opened or the value is
// missing or larger than the buffer. For a text type (REG_SZ,
// REG_EXPAND_SZ) the text is terminated inside the buffer, cut by its last
// character when it fills the buffer.
int RegReadValue(HKEY root, LPCWSTR keyPath, DWORD type, LPCWSTR valueName, LPVOID buffer, DWORD size);
// Writes a value into an existing key (the key is not created): 1 on
// success, 0 when the key does not exist or the write fails.
int RegWriteValue(HKEY root, LPCWSTR keyPath, DWORD type, LPCWSTR valueName, LPCVOID data, DWORD size);
// RegReadValue and RegWriteValue on a key already open (null: 0, nothing
// read or written), for callers that reach many values of one key.
int RegReadKeyValue(HKEY key, DWORD type, LPCWSTR valueName, LPVOID buffer, DWORD size);
int RegWriteKeyValue(HKEY key, DWORD type, LPCWSTR valueName, LPCVOID data, DWORD size);
// Deletes the key with all its subkeys; 1 when the key itself was deleted.
// Subkeys that cannot be deleted are passed over (the key then stays).
int DeleteKeyTree(HKEY root, LPCWSTR keyPath);
// DeleteKeyTree for the printer key of `printerName` or a key below it; 0,
// and nothing deleted, for any other path.
int DeletePrinterKeyTree(HKEY root, LPCWSTR printerName, LPCWSTR keyPath);

// ---------------------------------------------------------------------------
// Printer data, through the spooler functions of WINSPOOL.DRV looked up at
// run time.

// Reads a printer-data value into `buffer` (at most `size` bytes). Returns
// 0 when the value was read (the spooler's convention); 1 for a null handle,
// name or buffer, a size of 0, a missing spooler, and every failure of
// GetPrinterDataW: a missing value, or one larger than the buffer (its size
// is then stored in *needed). `needed` may be null.
DWORD ReadPrinterData(HANDLE printer, LPVOID ignored, LPCWSTR valueName, LPVOID buffer, DWORD size,
                      LPDWORD needed);
// ReadPrinterData that tells a failed read from a missing value or a buffer
// too small (Absent; the size needed is then in *needed).
StoredRead ReadStoredPrinterData(HANDLE printer, LPCWSTR valueName, LPVOID buffer, DWORD size,
                                 LPDWORD needed);
// Writes a printer-data value: 1 on success; 0 for a null name or data, a
// size of 0, a missing spooler, or a failure of SetPrinterDataW.
int WritePrinterData(HANDLE printer, LPVOID ignored, LPCWSTR valueName, LPCVOID data, DWORD size, DWORD type);

// The printer functions of WINSPOOL.DRV, looked up at run time. Each pointer
// is null when the library lacks that function.
struct SPOOLER_FUNCTIONS {
    HMODULE module;
    decltype(&::OpenPrinterW) pfnOpenPrinterW;
    decltype(&::ClosePrinter) pfnClosePrinter;
    decltype(&::GetPrinterW) pfnGetPrinterW;
    decltype(&::GetPrinterDriverW) pfnGetPrinterDriverW;
    decltype(&::GetPrinterDataW) pfnGetPrinterDataW;
    decltype(&::SetPrinterDataW) pfnSetPrinterDataW;
    decltype(&::DeletePrinterDataW) pfnDeletePrinterDataW;
    decltype(&::SetPrinterDataExW) pfnSetPrinterDataExW;
    decltype(&::EnumPrintersW) pfnEnumPrintersW;
};
// Loads WINSPOOL.DRV and looks its printer functions up: 1 when the library
// loaded (free it with FreeSpoolerFunctions), 0 (all pointers null) when it
// is missing.
int LoadSpoolerFunctions(SPOOLER_FUNCTIONS* functions);
void FreeSpoolerFunctions(SPOOLER_FUNCTIONS* functions);

// ---------------------------------------------------------------------------
// Decimal text.

// The value of a text of decimal digits, in 32-bit arithmetic (wrapping);
// 0 for an empty or null text. Other characters are not rejected.
DWORD DecimalToInt(LPCWSTR text);

// ---------------------------------------------------------------------------
// Thin wrappers. Each takes a leading argument that it ignores (callers pass
// their own context or 0) and otherwise behaves as the Windows function.

BOOL ProfileWriteString(const void* ignored, LPCWSTR section, LPCWSTR key, LPCWSTR text, LPCWSTR file);
// The text read is always terminated inside `buffer` (size > 0).
DWORD ProfileReadString(const void* ignored, LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, LPWSTR buffer,
                        DWORD size, LPCWSTR file);
// The result cut to its low 16 bits.
WORD ProfileReadInt(const void* ignored, LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file);
BOOL FileCopy(const void* ignored, LPCWSTR existingFile, LPCWSTR newFile, BOOL failIfExists);
// CreateFileW without sharing (share mode 0) and without security attributes.
HANDLE FileCreate(const void* ignored, LPCWSTR file, DWORD access, DWORD disposition, DWORD flags,
                  HANDLE templateFile);
BOOL FileDelete(const void* ignored, LPCWSTR file);
DWORD FileGetAttributes(const void* ignored, LPCWSTR file);
// Synchronous ReadFile.
BOOL FileRead(const void* ignored, HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead);
BOOL HandleClose(const void* ignored, HANDLE handle);
LSTATUS RegCreateKeyWrap(const void* ignored, HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass,
                         DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                         LPDWORD disposition);
LSTATUS RegOpenKeyWrap(const void* ignored, HKEY key, LPCWSTR subKey, DWORD options, REGSAM access,
                       PHKEY result);
LSTATUS RegCloseKeyWrap(const void* ignored, HKEY key);
LSTATUS RegDeleteKeyWrap(const void* ignored, HKEY key, LPCWSTR subKey);
LSTATUS RegQueryValueWrap(const void* ignored, HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                          LPBYTE data, LPDWORD dataSize);
LSTATUS RegSetValueWrap(const void* ignored, HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type,
                        const BYTE* data, DWORD dataSize);

// 1 when the file exists: it opens for reading, or another process holds it
// open without sharing; 0 otherwise.
int FileExists(const void* ignored, LPCWSTR file);
