// The registry and printer-data layer: per-printer key paths, registry
// values and key trees, printer data through the spooler functions looked up
// at run time, decimal text and the thin wrappers.
#include "settings/registry_access.h"

#include "settings/driver_services.h"
#include "settings/profile_batch.h"

#include <cstring>

namespace {

constexpr WCHAR kSpoolerLibrary[] = u"WINSPOOL.DRV";

template <class Function> Function Lookup(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(GetProcAddress(module, name));
}

} // namespace

int LoadSpoolerFunctions(SPOOLER_FUNCTIONS* functions) {
    if (functions == nullptr) return 0;
    *functions = {};
    HMODULE module = LoadLibraryW(kSpoolerLibrary);
    if (module == nullptr) return 0;
    functions->module = module;
    functions->pfnOpenPrinterW = Lookup<decltype(&::OpenPrinterW)>(module, "OpenPrinterW");
    functions->pfnClosePrinter = Lookup<decltype(&::ClosePrinter)>(module, "ClosePrinter");
    functions->pfnGetPrinterW = Lookup<decltype(&::GetPrinterW)>(module, "GetPrinterW");
    functions->pfnGetPrinterDriverW = Lookup<decltype(&::GetPrinterDriverW)>(module, "GetPrinterDriverW");
    functions->pfnGetPrinterDataW = Lookup<decltype(&::GetPrinterDataW)>(module, "GetPrinterDataW");
    functions->pfnSetPrinterDataW = Lookup<decltype(&::SetPrinterDataW)>(module, "SetPrinterDataW");
    functions->pfnDeletePrinterDataW = Lookup<decltype(&::DeletePrinterDataW)>(module, "DeletePrinterDataW");
    functions->pfnSetPrinterDataExW = Lookup<decltype(&::SetPrinterDataExW)>(module, "SetPrinterDataExW");
    functions->pfnEnumPrintersW = Lookup<decltype(&::EnumPrintersW)>(module, "EnumPrintersW");
    return 1;
}

void FreeSpoolerFunctions(SPOOLER_FUNCTIONS* functions) {
    if (functions == nullptr) return;
    if (functions->module != nullptr) FreeLibrary(functions->module);
    *functions = {};
}

namespace {

// GetPrinterDataW's status for a read of a printer-data value; ERROR_INVALID_PARAMETER
// for a null handle, name or buffer or a size of 0, ERROR_MOD_NOT_FOUND for a
// missing spooler or function.
DWORD QueryPrinterData(HANDLE printer, LPCWSTR valueName, LPVOID buffer, DWORD size, LPDWORD needed) {
    if (printer == nullptr || valueName == nullptr || buffer == nullptr || size == 0)
        return ERROR_INVALID_PARAMETER;
    SPOOLER_FUNCTIONS spooler;
    if (!LoadSpoolerFunctions(&spooler)) return ERROR_MOD_NOT_FOUND;
    DWORD status = ERROR_MOD_NOT_FOUND;
    if (spooler.pfnGetPrinterDataW != nullptr) {
        DWORD type = 0;
        DWORD sizeNeeded = 0;
        status = spooler.pfnGetPrinterDataW(printer, valueName, &type, static_cast<LPBYTE>(buffer), size,
                                            &sizeNeeded);
        if (needed != nullptr) *needed = sizeNeeded;
    }
    FreeSpoolerFunctions(&spooler);
    return status;
}

} // namespace

DWORD ReadPrinterData(HANDLE printer, LPVOID /*ignored*/, LPCWSTR valueName, LPVOID buffer, DWORD size,
                      LPDWORD needed) {
    const DWORD status = QueryPrinterData(printer, valueName, buffer, size, needed);
    NoteReadFailure(status);
    return status == ERROR_SUCCESS ? 0 : 1;
}

StoredRead ReadStoredPrinterData(HANDLE printer, LPCWSTR valueName, LPVOID buffer, DWORD size,
                                 LPDWORD needed) {
    const DWORD status = QueryPrinterData(printer, valueName, buffer, size, needed);
    if (status == ERROR_SUCCESS) return StoredRead::Read;
    return NoteReadFailure(status) ? StoredRead::Failed : StoredRead::Absent;
}

bool IsReadFailure(LSTATUS status) {
    return status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND && status != ERROR_PATH_NOT_FOUND &&
           status != ERROR_MORE_DATA;
}

bool NoteReadFailure(LSTATUS status) {
    if (!IsReadFailure(status)) return false;
    SetLastError(static_cast<DWORD>(status));
    return true;
}

namespace {

constexpr WCHAR kPdlName[] = u"TVPDL2 V";
constexpr WCHAR kModelName[] = u"TESSALY VARROW QR-586";

// Every UTF-16 unit of a name gives at least one byte in the ANSI code page,
// so its first 31 units hold the 31 bytes that are kept; nothing beyond them
// is read.
constexpr int kShortenUnits = 31;
constexpr int kShortenBytes = 31;
constexpr int kShortenChars = 30;

// Appends `text` at `length` if it fits with its terminator in `capacity`
// characters.
bool Append(LPWSTR buffer, int capacity, int& length, LPCWSTR text) {
    int n = TextLength(text);
    if (length + n + 1 > capacity) return false;
    std::memcpy(buffer + length, text, n * sizeof(WCHAR));
    length += n;
    buffer[length] = 0;
    return true;
}

// A zero-filled block of moveable memory, locked; null when it cannot be had.
LPWSTR AllocPathBuffer(HGLOBAL* handle) {
    *handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kRegistryPathChars * sizeof(WCHAR));
    if (*handle == nullptr) return nullptr;
    auto* p = static_cast<LPWSTR>(GlobalLock(*handle));
    if (p == nullptr) {
        GlobalFree(*handle);
        *handle = nullptr;
    }
    return p;
}

void FreePathBuffer(HGLOBAL handle) {
    UnlockAndFreeBlock(handle);
}

// Makes sure a text read into `buffer` (`bytesRead` of `size` bytes) ends
// inside the buffer: a text without a terminator gets one after its last
// character read, or in place of its last character when it fills the
// buffer. The buffer may lie at any byte address.
void TerminateTextRead(LPVOID buffer, DWORD size, DWORD bytesRead) {
    DWORD chars = size / sizeof(WCHAR);
    if (chars == 0) return;
    auto* bytes = static_cast<BYTE*>(buffer);
    DWORD read = bytesRead / sizeof(WCHAR);
    if (read > chars) read = chars;
    for (DWORD i = 0; i < read; ++i)
        if (bytes[2 * i] == 0 && bytes[2 * i + 1] == 0) return;
    DWORD at = read < chars ? read : chars - 1;
    bytes[2 * at] = 0;
    bytes[2 * at + 1] = 0;
}

} // namespace

HKEY GetUserRootKey() {
    return HKEY_CURRENT_USER;
}

LPCWSTR GetPdlName() {
    return kPdlName;
}

LPCWSTR GetModelName() {
    return kModelName;
}

void BuildDriverKeyPath(LPWSTR path) {
    if (path == nullptr) return;
    path[0] = 0;
    int length = 0;
    const LPCWSTR parts[] = {
        u"Software", u"\\", u"TESSALY VARROW", u"\\", GetPdlName(), u"\\", GetModelName(), u"J", u"\\"};
    for (LPCWSTR part : parts)
        Append(path, kRegistryPathChars, length, part);
}

int ShortenPrinterName(LPCWSTR printerName, LPWSTR shortName) {
    if (shortName == nullptr) return 0;
    shortName[0] = 0;
    if (printerName == nullptr) return 0;
    int units = 0;
    while (units < kShortenUnits && printerName[units] != 0)
        ++units;
    if (units == 0) return 0;

    CHAR ansi[2 * kShortenUnits + 2] = {};
    int bytes = WideCharToMultiByte(CP_ACP, 0, printerName, units, ansi, sizeof ansi, nullptr, nullptr);
    if (bytes <= 0) return 0;
    // Keep at most 31 bytes, never half of a double-byte character.
    int cut = 0;
    while (cut < bytes) {
        int step = IsDBCSLeadByte(static_cast<BYTE>(ansi[cut])) && cut + 1 < bytes ? 2 : 1;
        if (cut + step > kShortenBytes) break;
        cut += step;
    }
    WCHAR wide[kKeyPrinterNameChars] = {};
    int chars = cut > 0 ? MultiByteToWideChar(CP_ACP, 0, ansi, cut, wide, kKeyPrinterNameChars) : 0;
    if (chars < 0) chars = 0;
    if (chars > kShortenChars) chars = kShortenChars;
    std::memcpy(shortName, wide, chars * sizeof(WCHAR));
    shortName[chars] = 0;
    return chars * static_cast<int>(sizeof(WCHAR));
}

int BuildPrinterKeyPath(LPWSTR path, LPCWSTR printerName, LPCWSTR section, LPCWSTR keyName) {
    if (path == nullptr) return 0;
    WCHAR shortName[kKeyPrinterNameChars] = {};
    ShortenPrinterName(printerName, shortName);
    LPCWSTR name = shortName;
    if (name[0] == u'\\' && name[1] == u'\\') name += 2;

    BuildDriverKeyPath(path);
    int length = TextLength(path);
    bool fits = Append(path, kRegistryPathChars, length, name);
    if (fits && section != nullptr) {
        fits = Append(path, kRegistryPathChars, length, u"\\") &&
               Append(path, kRegistryPathChars, length, section);
        if (fits && keyName != nullptr)
            fits = Append(path, kRegistryPathChars, length, u"\\") &&
                   Append(path, kRegistryPathChars, length, keyName);
    }
    if (!fits) {
        path[0] = 0;
        return 0;
    }
    return length;
}

StoredRead ReadKeyValue(HKEY key, DWORD type, LPCWSTR valueName, LPVOID buffer, DWORD size) {
    if (key == nullptr || buffer == nullptr) return StoredRead::Absent;
    DWORD storedType = 0;
    DWORD bytes = size;
    const LSTATUS status =
        RegQueryValueExW(key, valueName, nullptr, &storedType, static_cast<LPBYTE>(buffer), &bytes);
    if (status != ERROR_SUCCESS) return NoteReadFailure(status) ? StoredRead::Failed : StoredRead::Absent;
    if (type == REG_SZ || type == REG_EXPAND_SZ) TerminateTextRead(buffer, size, bytes);
    return StoredRead::Read;
}

StoredRead ReadStoredDword(HKEY key, LPCWSTR valueName, DWORD* value) {
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    const LSTATUS status =
        RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size);
    if (NoteReadFailure(status)) return StoredRead::Failed;
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data) return StoredRead::Absent;
    *value = data;
    return StoredRead::Read;
}

StoredRead OpenStoredKey(HKEY root, LPCWSTR keyPath, REGSAM access, PHKEY key) {
    *key = nullptr;
    const LSTATUS status = RegOpenKeyExW(root, keyPath, 0, access, key);
    if (status == ERROR_SUCCESS) return StoredRead::Read;
    *key = nullptr;
    return NoteReadFailure(status) ? StoredRead::Failed : StoredRead::Absent;
}

int RegReadKeyValue(HKEY key, DWORD type, LPCWSTR valueName, LPVOID buffer, DWORD size) {
    return ReadKeyValue(key, type, valueName, buffer, size) == StoredRead::Read ? 1 : 0;
}

int RegWriteKeyValue(HKEY key, DWORD type, LPCWSTR valueName, LPCVOID data, DWORD size) {
    if (key == nullptr) return 0;
    return RegSetValueExW(key, valueName, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS ? 1
                                                                                                          : 0;
}

int RegReadValue(HKEY root, LPCWSTR keyPath, DWORD type, LPCWSTR valueName, LPVOID buffer, DWORD size) {
    if (keyPath == nullptr || keyPath[0] == 0 || buffer == nullptr) return 0;
    HKEY key = nullptr;
    const LSTATUS opened = RegOpenKeyExW(root, keyPath, 0, KEY_ALL_ACCESS, &key);
    if (opened != ERROR_SUCCESS) {
        NoteReadFailure(opened);
        return 0;
    }
    const int result = RegReadKeyValue(key, type, valueName, buffer, size);
    RegCloseKey(key);
    return result;
}

int RegWriteValue(HKEY root, LPCWSTR keyPath, DWORD type, LPCWSTR valueName, LPCVOID data, DWORD size) {
    if (keyPath == nullptr || keyPath[0] == 0) return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, keyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
    const int result = RegWriteKeyValue(key, type, valueName, data, size);
    RegCloseKey(key);
    return result;
}

int DeleteKeyTree(HKEY root, LPCWSTR keyPath) {
    if (keyPath == nullptr || keyPath[0] == 0) return 0;
    HGLOBAL nameHandle = nullptr;
    HGLOBAL childHandle = nullptr;
    LPWSTR name = AllocPathBuffer(&nameHandle);
    LPWSTR child = name != nullptr ? AllocPathBuffer(&childHandle) : nullptr;
    int result = 0;
    HKEY key = nullptr;
    if (child != nullptr && RegOpenKeyExW(root, keyPath, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        DWORD index = 0;
        for (;;) {
            DWORD nameChars = kRegistryPathChars;
            if (RegEnumKeyExW(key, index, name, &nameChars, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            int length = 0;
            child[0] = 0;
            if (name[0] == 0 || !Append(child, kRegistryPathChars, length, keyPath) ||
                !Append(child, kRegistryPathChars, length, u"\\") ||
                !Append(child, kRegistryPathChars, length, name)) {
                ++index;
                continue;
            }
            // A deleted child moves the remaining subkeys down: start again.
            if (DeleteKeyTree(root, child) == 1)
                index = 0;
            else
                ++index;
        }
        result = RegDeleteKeyW(root, keyPath) == ERROR_SUCCESS ? 1 : 0;
    }
    if (key != nullptr) RegCloseKey(key);
    FreePathBuffer(childHandle);
    FreePathBuffer(nameHandle);
    return result;
}

int DeletePrinterKeyTree(HKEY root, LPCWSTR printerName, LPCWSTR keyPath) {
    if (printerName == nullptr || printerName[0] == 0 || keyPath == nullptr || keyPath[0] == 0) return 0;
    HGLOBAL handle = nullptr;
    LPWSTR printerKey = AllocPathBuffer(&handle);
    if (printerKey == nullptr) return 0;
    int result = 0;
    int length = BuildPrinterKeyPath(printerKey, printerName, nullptr, nullptr);
    // The path must be the printer key itself or lie below it; a printer key
    // without a name (the driver key path) guards nothing.
    bool inside = length > 0 && printerKey[length - 1] != u'\\';
    for (int i = 0; inside && i < length; ++i)
        if (keyPath[i] != printerKey[i]) inside = false;
    if (inside && keyPath[length] != 0 && keyPath[length] != u'\\') inside = false;
    if (inside) result = DeleteKeyTree(root, keyPath);
    FreePathBuffer(handle);
    return result;
}

int WritePrinterData(HANDLE printer, LPVOID /*ignored*/, LPCWSTR valueName, LPCVOID data, DWORD size,
                     DWORD type) {
    if (valueName == nullptr || data == nullptr || size == 0) return 0;
    SPOOLER_FUNCTIONS spooler;
    if (!LoadSpoolerFunctions(&spooler)) return 0;
    int result = 0;
    if (spooler.pfnSetPrinterDataW != nullptr) {
        auto* bytes = static_cast<LPBYTE>(const_cast<LPVOID>(data));
        result = spooler.pfnSetPrinterDataW(printer, valueName, type, bytes, size) == ERROR_SUCCESS ? 1 : 0;
    }
    FreeSpoolerFunctions(&spooler);
    return result;
}

DWORD DecimalToInt(LPCWSTR text) {
    if (text == nullptr) return 0;
    DWORD value = 0;
    for (int i = 0; text[i] != 0; ++i)
        value = value * 10u + static_cast<DWORD>(text[i] - u'0');
    return value;
}

BOOL ProfileWriteString(const void*, LPCWSTR section, LPCWSTR key, LPCWSTR text, LPCWSTR file) {
    BOOL result = FALSE;
    if (ProfileBatchWrite(section, key, text, file, &result)) return result;
    return WritePrivateProfileStringW(section, key, text, file);
}

DWORD ProfileReadString(const void*, LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, LPWSTR buffer,
                        DWORD size, LPCWSTR file) {
    DWORD length = 0;
    if (!ProfileBatchRead(section, key, defaultText, buffer, size, file, &length))
        length = GetPrivateProfileStringW(section, key, defaultText, buffer, size, file);
    if (buffer != nullptr && size > 0) buffer[length < size ? length : size - 1] = 0;
    return length;
}

WORD ProfileReadInt(const void*, LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file) {
    return static_cast<WORD>(GetPrivateProfileIntW(section, key, defaultValue, file) & 0xFFFFu);
}

BOOL FileCopy(const void*, LPCWSTR existingFile, LPCWSTR newFile, BOOL failIfExists) {
    return CopyFileW(existingFile, newFile, failIfExists);
}

HANDLE FileCreate(const void*, LPCWSTR file, DWORD access, DWORD disposition, DWORD flags,
                  HANDLE templateFile) {
    return CreateFileW(file, access, 0, nullptr, disposition, flags, templateFile);
}

BOOL FileDelete(const void*, LPCWSTR file) {
    return DeleteFileW(file);
}

DWORD FileGetAttributes(const void*, LPCWSTR file) {
    return GetFileAttributesW(file);
}

BOOL FileRead(const void*, HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead) {
    return ReadFile(file, buffer, bytesToRead, bytesRead, nullptr);
}

BOOL HandleClose(const void*, HANDLE handle) {
    return CloseHandle(handle);
}

LSTATUS RegCreateKeyWrap(const void*, HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass,
                         DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                         LPDWORD disposition) {
    return RegCreateKeyExW(key, subKey, reserved, keyClass, options, access, security, result, disposition);
}

LSTATUS RegOpenKeyWrap(const void*, HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    return RegOpenKeyExW(key, subKey, options, access, result);
}

LSTATUS RegCloseKeyWrap(const void*, HKEY key) {
    return RegCloseKey(key);
}

LSTATUS RegDeleteKeyWrap(const void*, HKEY key, LPCWSTR subKey) {
    return RegDeleteKeyW(key, subKey);
}

LSTATUS RegQueryValueWrap(const void*, HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                          LPBYTE data, LPDWORD dataSize) {
    return RegQueryValueExW(key, valueName, reserved, type, data, dataSize);
}

LSTATUS RegSetValueWrap(const void*, HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type,
                        const BYTE* data, DWORD dataSize) {
    return RegSetValueExW(key, valueName, reserved, type, data, dataSize);
}

int FileExists(const void*, LPCWSTR file) {
    HANDLE handle =
        CreateFileW(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return 1;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION ? 1 : 0;
}
