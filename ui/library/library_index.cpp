// The settings library's index in the registry of the current user: the
// identity of the driver that wrote it, the entries' files with their
// display order and attributes, and the remembered folders of the file
// dialogs. Also the identity check of every opening, the migration from the
// index of the driver's earlier identity, the conversion after a version
// change and the four standard entries.
//
// Every value read from the registry is untrusted: counts, positions and
// slots are bounded to the library's 25 entries, texts must be REG_SZ values
// that fit their buffers, numbers REG_DWORD values of four bytes; anything
// else reads as missing.
#include "ui/library/settings_library.h"

#include "settings/drv_devmode.h"
#include "settings/registry_access.h"
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "settings/ui_registry_key_copy.h"
#include "settings/driver_services.h"
#include "ui/library/library_text.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct IDENTITY_TEXTS {
    LPCWSTR manufacturer;
    LPCWSTR product;
    LPCWSTR system;
    LPCWSTR model;
    LPCWSTR version;
    LONG driverVersion;
    LONG libraryVersion;
};

// This driver's identity and the identity it had before.
constexpr IDENTITY_TEXTS kCurrentIdentity = {u"TESSALY VARROW",
                                             u"TESSALY VARROW TVPDL Driver",
                                             u"MS Windows 2000",
                                             u"TESSALY VARROW QR-586 TVPDL2 V",
                                             u"04.04",
                                             1028,
                                             1};
constexpr IDENTITY_TEXTS kEarlierIdentity = {
    u"Tessaly", u"Tessaly TVPDL Driver", u"MS Windows NT/2000/XP", u"Tessaly QR-586 TVPDL2 V", u"04.04", 1028,
    1};

constexpr WCHAR kProfileKey[] = u"QR_UIPROFILE";
constexpr WCHAR kIndexSubkey[] = u"Locate Info";
constexpr WCHAR kEarlierProfileOwner[] = u"Tessaly QR-586 TVPDL2 V";
constexpr WCHAR kStandardStemPrefix[] = u"V586QB3";
constexpr WCHAR kLibraryExtension[] = u"vsf";

// The question lists at most this many names.
constexpr int kListedNames = 22;

// A path below the index key: "<index key>\<sub>".
constexpr int kSubkeyChars = kLibraryKeyChars + 32;

LPCWSTR ReadBaseKey(const SETTINGS_LIBRARY* library) {
    return library->useEarlierKeys ? library->earlierBaseKey : library->baseKey;
}

LPCWSTR ReadIndexKey(const SETTINGS_LIBRARY* library) {
    return library->useEarlierKeys ? library->earlierIndexKey : library->indexKey;
}

// "<index key>\<sub>" (and " %02d" of a slot for the file-info keys).
bool IndexSubkey(LPWSTR out, LPCWSTR indexKey, LPCWSTR sub) {
    int length = 0;
    out[0] = 0;
    return Append(out, kSubkeyChars, length, indexKey) && Append(out, kSubkeyChars, length, u"\\") &&
           Append(out, kSubkeyChars, length, sub);
}

// A slot's record: the key "File Info %02d" of the index key.
void FileInfoName(WCHAR (&name)[32], LONG slot) {
    wsprintfW(name, u"File Info %02d", static_cast<int>(slot));
}

bool FileInfoSubkey(LPWSTR out, LPCWSTR indexKey, LONG slot) {
    WCHAR name[32];
    FileInfoName(name, slot);
    return IndexSubkey(out, indexKey, name);
}

bool IsSlot(LONG slot) {
    return slot >= 0 && slot < kLibraryMaxEntries;
}

// Whether a read's answer says only that the key or value is not there (or
// does not fit its buffer, which reads as missing too); any other failure
// is no answer at all.
bool Answered(LSTATUS status) {
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_MORE_DATA;
}

// A key of the user's registry, opened once for the values read from it or
// written into it; a key that is missing (or cannot be made) has none. A
// read that failed for another reason than a missing key or value is kept
// (Failed): the caller must not take it for a missing value.
class OpenedKey {
  public:
    static OpenedKey ForReading(LPCWSTR path) {
        OpenedKey opened;
        const LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &opened.key_);
        if (status != ERROR_SUCCESS) opened.key_ = nullptr;
        opened.failed_ = !Answered(status);
        return opened;
    }
    static OpenedKey ForWriting(LPCWSTR path) {
        OpenedKey opened;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE, nullptr, &opened.key_,
                            nullptr) != ERROR_SUCCESS)
            opened.key_ = nullptr;
        return opened;
    }
    OpenedKey(OpenedKey&& other) : key_(other.key_), failed_(other.failed_) { other.key_ = nullptr; }
    OpenedKey(const OpenedKey&) = delete;
    OpenedKey& operator=(const OpenedKey&) = delete;
    ~OpenedKey() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    HKEY get() const { return key_; }
    // A read of this key failed for another reason than absence.
    bool Failed() const { return failed_; }

    // A REG_DWORD value of four bytes.
    bool Dword(LPCWSTR name, LONG* value) const {
        if (key_ == nullptr) return false;
        DWORD type = 0;
        DWORD data = 0;
        DWORD bytes = sizeof data;
        LSTATUS status =
            RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<LPBYTE>(&data), &bytes);
        failed_ = failed_ || !Answered(status);
        if (status != ERROR_SUCCESS || type != REG_DWORD || bytes != sizeof data) return false;
        *value = static_cast<LONG>(data);
        return true;
    }
    // A REG_SZ value that fits `capacity` characters with its terminator; a
    // value stored without a terminator is accepted when the terminator fits.
    bool Text(LPCWSTR name, LPWSTR out, int capacity) const {
        if (key_ == nullptr) return false;
        DWORD type = 0;
        DWORD bytes = static_cast<DWORD>(capacity) * sizeof(WCHAR);
        LSTATUS status = RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<LPBYTE>(out), &bytes);
        failed_ = failed_ || !Answered(status);
        if (status != ERROR_SUCCESS || type != REG_SZ) return false;
        DWORD chars = bytes / sizeof(WCHAR);
        if (chars > 0 && out[chars - 1] == 0) return true;
        if (chars >= static_cast<DWORD>(capacity)) return false;
        out[chars] = 0;
        return true;
    }
    bool SetDword(LPCWSTR name, LONG value) const {
        DWORD data = static_cast<DWORD>(value);
        return Set(name, REG_DWORD, &data, sizeof data);
    }
    bool SetText(LPCWSTR name, LPCWSTR text) const {
        return Set(name, REG_SZ, text, static_cast<DWORD>(lstrlenW(text) + 1) * sizeof(WCHAR));
    }

  private:
    OpenedKey() = default;
    bool Set(LPCWSTR name, DWORD type, const void* data, DWORD bytes) const {
        return key_ != nullptr &&
               RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), bytes) == ERROR_SUCCESS;
    }
    HKEY key_ = nullptr;
    mutable bool failed_ = false;
};

// A read that failed marks the library: its opening then stores nothing.
void NoteRead(SETTINGS_LIBRARY* library, const OpenedKey& key) {
    if (key.Failed()) library->readFailed = 1;
}

bool QueryDword(SETTINGS_LIBRARY* library, LPCWSTR path, LPCWSTR name, LONG* value) {
    const OpenedKey key = OpenedKey::ForReading(path);
    const bool read = key.Dword(name, value);
    NoteRead(library, key);
    return read;
}

bool SetDword(LPCWSTR path, LPCWSTR name, LONG value) {
    return OpenedKey::ForWriting(path).SetDword(name, value);
}

bool SetText(LPCWSTR path, LPCWSTR name, LPCWSTR text) {
    return OpenedKey::ForWriting(path).SetText(name, text);
}

bool SameText(LPCWSTR a, LPCWSTR b) {
    return lstrcmpiW(a, b) == 0;
}

// What the conversion and its question need of the index the flag selects,
// read once before anything is written.
struct INDEX_SNAPSHOT {
    LONG count;                    // 0..25
    LONG turn[kLibraryMaxEntries]; // display position -> slot (may be out of range)
    LONG type[kLibraryMaxEntries]; // "File Type" by slot
};

// 0 when the index's count is beyond the library's limit, or a read failed
// (the library is then marked).
bool TakeSnapshot(SETTINGS_LIBRARY* library, INDEX_SNAPSHOT* snapshot) {
    std::memset(snapshot, 0, sizeof *snapshot);
    LONG count = ReadLibraryCount(library);
    if (count < 0 || count > kLibraryMaxEntries) return false;
    snapshot->count = count;
    for (LONG k = 0; k < count; ++k)
        snapshot->turn[k] = ReadLibraryTurn(library, k);
    for (LONG slot = 0; slot < kLibraryMaxEntries; ++slot)
        snapshot->type[slot] = ReadLibraryFileType(library, slot);
    return library->readFailed == 0;
}

bool IsUserType(LONG type) {
    return type == kEntryUser || type == kEntryUserReadOnly;
}

// The file of the slot the snapshot's position k names; false when the
// slot is out of range, not a user entry or its file is missing.
bool UserEntryFile(SETTINGS_LIBRARY* library, const INDEX_SNAPSHOT& snapshot, LONG k, LPWSTR path) {
    LONG slot = snapshot.turn[k];
    if (!IsSlot(slot) || !IsUserType(snapshot.type[slot])) return false;
    WCHAR folder[kLibraryPathChars + 1], stem[kLibraryNameChars + 1], extension[kLibraryExtensionChars + 1];
    ReadLibraryFileInfo(library, slot, folder, stem, extension);
    return MakeLibraryFilePath(path, folder, stem, extension) && FileExists(nullptr, path);
}

// The standard file j's display name is taken when the file exists and a
// user entry of the index whose file exists carries the same display name.
// An empty name is no name and is never taken.
bool IsStandardNameTaken(SETTINGS_LIBRARY* library, const INDEX_SNAPSHOT& snapshot, LONG j) {
    WCHAR stem[kLibraryNameChars + 1];
    WCHAR path[kLibraryPathChars];
    MakeStandardEntryStem(stem, j);
    if (!MakeLibraryFilePath(path, library->context->szDriverDirectory, stem, kLibraryExtension) ||
        !FileExists(nullptr, path))
        return false;
    WCHAR standardName[kLibraryNameChars + 1];
    ReadLibraryFileName(path, standardName);
    if (standardName[0] == 0) return false;
    for (LONG k = 0; k < snapshot.count; ++k) {
        WCHAR userPath[kLibraryPathChars];
        if (!UserEntryFile(library, snapshot, k, userPath)) continue;
        WCHAR userName[kLibraryNameChars + 1];
        ReadLibraryFileName(userPath, userName);
        if (SameText(userName, standardName)) return true;
    }
    return false;
}

int WriteStandardFileInfo(SETTINGS_LIBRARY* library, LONG slot, LONG j) {
    WCHAR stem[kLibraryNameChars + 1];
    MakeStandardEntryStem(stem, j);
    return WriteLibraryFileInfo(library, slot, library->context->szDriverDirectory, stem, kLibraryExtension,
                                kEntryStandard);
}

// A slot of the current index that must not come back: its path is empty,
// so the opening drops it.
void WriteDroppedSlot(SETTINGS_LIBRARY* library, LONG slot, LONG j) {
    WCHAR stem[kLibraryNameChars + 1];
    MakeStandardEntryStem(stem, j);
    WriteLibraryFileInfo(library, slot, u"", stem, kLibraryExtension, kEntryStandard);
}

bool AcceptsCurrent(const WCHAR texts[4][kIdentityChars + 1]) {
    return SameText(texts[0], kCurrentIdentity.manufacturer) &&
           SameText(texts[1], kCurrentIdentity.product) && SameText(texts[2], kCurrentIdentity.system) &&
           SameText(texts[3], kCurrentIdentity.model);
}

bool AcceptsEarlier(const WCHAR texts[4][kIdentityChars + 1]) {
    const LPCWSTR earlier[4] = {kEarlierIdentity.manufacturer, kEarlierIdentity.product,
                                kEarlierIdentity.system, kEarlierIdentity.model};
    const LPCWSTR current[4] = {kCurrentIdentity.manufacturer, kCurrentIdentity.product,
                                kCurrentIdentity.system, kCurrentIdentity.model};
    for (int i = 0; i < 4; ++i)
        if (!SameText(texts[i], earlier[i]) && !SameText(texts[i], current[i])) return false;
    return true;
}

// Reads the identity under the base key the flag selects; true when it is
// accepted, with its version text in `version`.
bool ReadAcceptedIdentity(SETTINGS_LIBRARY* library, bool earlier, LPWSTR version) {
    WCHAR texts[4][kIdentityChars + 1] = {};
    LONG driverVersion = 0, libraryVersion = 0;
    if (!ReadLibraryIdentity(library, texts[0], texts[1], texts[2], texts[3], version, &driverVersion,
                             &libraryVersion))
        return false;
    if (libraryVersion != kCurrentIdentity.libraryVersion) return false;
    return earlier ? AcceptsEarlier(texts) : AcceptsCurrent(texts);
}

int WriteOwnIdentity(SETTINGS_LIBRARY* library) {
    return WriteLibraryIdentity(library, library->manufacturer, library->product, library->system,
                                library->model, library->version, library->driverVersion,
                                library->libraryVersion);
}

} // namespace

std::recursive_mutex& LibraryIndexMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

void BuildOlderLibraryKey(LPWSTR out) {
    if (out == nullptr) return;
    out[0] = 0;
    int length = 0;
    const LPCWSTR parts[] = {u"Software",       u"\\", u"Tessaly", u"\\", u"TVPDL2 V", u"\\",
                             u"Tessaly QR-586", u"J",  u"\\"};
    for (LPCWSTR part : parts)
        Append(out, kLibraryKeyChars, length, part);
}

namespace {

// A library's keys below the driver key already in baseKey (`length`
// characters): the owner's profile key (owner\QR_UIPROFILE) and the index
// key below it (indexKey). False when a key does not fit.
bool AppendProfileKeys(LPWSTR baseKey, int length, LPCWSTR owner, LPWSTR indexKey) {
    if (!Append(baseKey, kLibraryKeyChars, length, owner) ||
        !Append(baseKey, kLibraryKeyChars, length, u"\\") ||
        !Append(baseKey, kLibraryKeyChars, length, kProfileKey))
        return false;
    int indexLength = 0;
    return Append(indexKey, kLibraryKeyChars, indexLength, baseKey) &&
           Append(indexKey, kLibraryKeyChars, indexLength, u"\\") &&
           Append(indexKey, kLibraryKeyChars, indexLength, kIndexSubkey);
}

} // namespace

void MakeStandardEntryStem(LPWSTR out, LONG index) {
    if (out == nullptr) return;
    wsprintfW(out, u"%s%ld", kStandardStemPrefix, static_cast<long>(index));
}

int FillLibraryKeys(SETTINGS_LIBRARY* library) {
    if (library == nullptr || library->context == nullptr) return 0;
    const IDENTITY_TEXTS& own = kCurrentIdentity;
    CopyText(library->manufacturer, kIdentityChars, own.manufacturer);
    CopyText(library->product, kIdentityChars, own.product);
    CopyText(library->system, kIdentityChars, own.system);
    CopyText(library->model, kIdentityChars, own.model);
    CopyText(library->version, kIdentityChars + 1, own.version);
    library->driverVersion = own.driverVersion;
    library->libraryVersion = own.libraryVersion;
    const IDENTITY_TEXTS& old = kEarlierIdentity;
    CopyText(library->earlierManufacturer, kIdentityChars, old.manufacturer);
    CopyText(library->earlierProduct, kIdentityChars, old.product);
    CopyText(library->earlierSystem, kIdentityChars, old.system);
    CopyText(library->earlierModel, kIdentityChars, old.model);
    CopyText(library->earlierVersion, kIdentityChars, old.version);
    library->earlierDriverVersion = old.driverVersion;
    library->earlierLibraryVersion = old.libraryVersion;
    library->useEarlierKeys = 0;

    // The index lies under the printer's full name (a leading "\\" dropped),
    // neither converted nor shortened; the context knows it by its handle.
    WCHAR printerName[kLibraryPathChars + 1] = {};
    if (!GetPrinterNameFromHandle(library->context->hPrinter, printerName, kLibraryPathChars + 1) ||
        printerName[0] == 0)
        return 0;
    LPCWSTR name = printerName;
    if (name[0] == u'\\' && name[1] == u'\\') name += 2;

    WCHAR prefix[kRegistryPathChars];
    BuildDriverKeyPath(prefix);
    int length = 0;
    library->baseKey[0] = 0;
    bool fits = Append(library->baseKey, kLibraryKeyChars, length, prefix) &&
                AppendProfileKeys(library->baseKey, length, name, library->indexKey);

    BuildOlderLibraryKey(library->earlierBaseKey);
    length = lstrlenW(library->earlierBaseKey);
    fits = fits &&
           AppendProfileKeys(library->earlierBaseKey, length, kEarlierProfileOwner, library->earlierIndexKey);
    return fits ? 1 : 0;
}

int CheckLibraryIdentity(SETTINGS_LIBRARY* library) {
    if (library == nullptr) return 0;
    WCHAR version[kIdentityChars + 1] = {};
    library->useEarlierKeys = 0;
    // An identity that could not be read is no other driver's: nothing is
    // replaced on its account, and the opening fails.
    if (!ReadAcceptedIdentity(library, false, version)) {
        if (library->readFailed) return 0;
        library->useEarlierKeys = 1;
        if (!ReadAcceptedIdentity(library, true, version)) {
            library->useEarlierKeys = 0;
            if (library->readFailed) return 0;
            CreateStandardLibraryIndex(library);
            if (library->readFailed) return 0;
            WriteOwnIdentity(library);
            return 1;
        }
    }
    if (SameText(version, kCurrentIdentity.version)) return 1;
    int answer = AskConvertLibrary(library);
    if (answer != IDYES && answer != IDNO) return 0;
    if (answer == IDYES) {
        library->loadMode = kLoadWithSettings;
        ConvertLibraryIndex(library);
    } else {
        library->useEarlierKeys = 0;
        CreateStandardLibraryIndex(library);
    }
    library->useEarlierKeys = 0;
    // The identity says the index is converted: not before it is.
    if (library->readFailed) return 0;
    WriteOwnIdentity(library);
    return 1;
}

LONG ReadLibraryCount(SETTINGS_LIBRARY* library) {
    WCHAR path[kSubkeyChars];
    LONG count = 0;
    if (library == nullptr || !IndexSubkey(path, ReadIndexKey(library), u"Count")) return 0;
    return QueryDword(library, path, u"count", &count) ? count : 0;
}

int ReadLibraryCountValue(SETTINGS_LIBRARY* library, LONG* count) {
    WCHAR path[kSubkeyChars];
    if (library == nullptr || count == nullptr || !IndexSubkey(path, ReadIndexKey(library), u"Count"))
        return 0;
    return QueryDword(library, path, u"count", count) ? 1 : 0;
}

int ReadLibraryTurnValue(SETTINGS_LIBRARY* library, LONG position, LONG* slot) {
    WCHAR path[kSubkeyChars];
    WCHAR name[16];
    if (library == nullptr || slot == nullptr || !IndexSubkey(path, ReadIndexKey(library), u"Turn")) return 0;
    wsprintfW(name, u"%d", static_cast<int>(position));
    return QueryDword(library, path, name, slot) ? 1 : 0;
}

int LibraryFileInfoExists(SETTINGS_LIBRARY* library, LONG slot) {
    WCHAR path[kSubkeyChars];
    if (library == nullptr || !IsSlot(slot) || !FileInfoSubkey(path, ReadIndexKey(library), slot)) return 0;
    const OpenedKey key = OpenedKey::ForReading(path);
    NoteRead(library, key);
    return key.get() != nullptr ? 1 : 0;
}

int WriteLibraryCount(SETTINGS_LIBRARY* library, LONG count) {
    WCHAR path[kSubkeyChars];
    if (library == nullptr || !IndexSubkey(path, library->indexKey, u"Count")) return 0;
    return SetDword(path, u"count", count) ? 1 : 0;
}

LONG ReadLibraryTurn(SETTINGS_LIBRARY* library, LONG position) {
    WCHAR path[kSubkeyChars];
    WCHAR name[16];
    LONG slot = 0;
    if (library == nullptr || !IndexSubkey(path, ReadIndexKey(library), u"Turn")) return 0;
    wsprintfW(name, u"%d", static_cast<int>(position));
    return QueryDword(library, path, name, &slot) ? slot : 0;
}

int WriteLibraryTurn(SETTINGS_LIBRARY* library, LONG position, LONG slot) {
    WCHAR path[kSubkeyChars];
    WCHAR name[16];
    if (library == nullptr || !IndexSubkey(path, library->indexKey, u"Turn")) return 0;
    wsprintfW(name, u"%d", static_cast<int>(position));
    return SetDword(path, name, slot) ? 1 : 0;
}

int ReadLibraryFileInfo(SETTINGS_LIBRARY* library, LONG slot, LPWSTR folder, LPWSTR stem, LPWSTR extension) {
    if (folder == nullptr || stem == nullptr || extension == nullptr) return 0;
    folder[0] = 0;
    stem[0] = 0;
    CopyText(extension, kLibraryExtensionChars + 1, kLibraryExtension);
    WCHAR path[kSubkeyChars];
    if (library == nullptr || !IsSlot(slot) || !FileInfoSubkey(path, ReadIndexKey(library), slot)) return 0;
    const OpenedKey key = OpenedKey::ForReading(path);
    if (key.get() == nullptr) {
        NoteRead(library, key);
        return 0;
    }
    if (!key.Text(u"Name", stem, kLibraryNameChars + 1)) stem[0] = 0;
    if (!key.Text(u"Extent", extension, kLibraryExtensionChars + 1))
        CopyText(extension, kLibraryExtensionChars + 1, kLibraryExtension);
    if (!key.Text(u"Path", folder, kLibraryPathChars + 1)) folder[0] = 0;
    NoteRead(library, key);
    return 1;
}

int LibraryIndexNamesFile(LPCWSTR indexKey, LPCWSTR file) {
    if (IsEmpty(indexKey) || IsEmpty(file)) return 0;
    bool unknown = false;
    for (LONG slot = 0; slot < kLibraryMaxEntries; ++slot) {
        WCHAR path[kSubkeyChars];
        if (!FileInfoSubkey(path, indexKey, slot)) return 0;
        const OpenedKey key = OpenedKey::ForReading(path);
        WCHAR folder[kLibraryPathChars + 1], stem[kLibraryNameChars + 1],
            extension[kLibraryExtensionChars + 1], named[kLibraryPathChars];
        const bool read = key.get() != nullptr && key.Text(u"Name", stem, kLibraryNameChars + 1) &&
                          key.Text(u"Path", folder, kLibraryPathChars + 1);
        if (read && !key.Text(u"Extent", extension, kLibraryExtensionChars + 1))
            CopyText(extension, kLibraryExtensionChars + 1, kLibraryExtension);
        // A record that could not be read may be the one naming the file.
        if (key.Failed()) {
            unknown = true;
            continue;
        }
        if (read && MakeLibraryFilePath(named, folder, stem, extension) && SameText(named, file)) return 1;
    }
    return unknown ? -1 : 0;
}

LONG ReadLibraryFileType(SETTINGS_LIBRARY* library, LONG slot) {
    WCHAR path[kSubkeyChars];
    LONG type = 0;
    if (library == nullptr || !IsSlot(slot) || !FileInfoSubkey(path, ReadIndexKey(library), slot)) return 0;
    return QueryDword(library, path, u"File Type", &type) ? (type & 0xFFFF) : 0;
}

int WriteLibraryFileInfo(SETTINGS_LIBRARY* library, LONG slot, LPCWSTR folder, LPCWSTR stem,
                         LPCWSTR extension, LONG attributes) {
    WCHAR path[kSubkeyChars];
    if (library == nullptr || folder == nullptr || stem == nullptr || extension == nullptr || !IsSlot(slot) ||
        !FileInfoSubkey(path, library->indexKey, slot))
        return 0;
    const OpenedKey key = OpenedKey::ForWriting(path);
    return key.SetText(u"Name", stem) && key.SetText(u"Extent", extension) && key.SetText(u"Path", folder) &&
                   key.SetDword(u"File Type", attributes)
               ? 1
               : 0;
}

int ClearLibraryFileInfo(SETTINGS_LIBRARY* library, LONG slot) {
    WCHAR path[kSubkeyChars];
    if (library == nullptr || !IsSlot(slot) || !FileInfoSubkey(path, ReadIndexKey(library), slot)) return 0;
    return SetText(path, u"Path", u"") ? 1 : 0;
}

int DeleteLibraryIndexKeys(SETTINGS_LIBRARY* library) {
    if (library == nullptr) return 1;
    WCHAR path[kSubkeyChars];
    if (IndexSubkey(path, library->indexKey, u"Turn")) RegDeleteKeyW(HKEY_CURRENT_USER, path);
    // Every slot's record goes, also past a gap: a record left behind would
    // come back as an entry the index lost.
    // They lie in the index key, opened once for them (a missing one has
    // none).
    if (!FileInfoSubkey(path, library->indexKey, 0)) return 1;
    const OpenedKey index = OpenedKey::ForReading(library->indexKey);
    NoteRead(library, index);
    if (index.get() == nullptr) return 1;
    for (LONG slot = 0; slot < kLibraryMaxEntries; ++slot) {
        WCHAR name[32];
        FileInfoName(name, slot);
        RegDeleteKeyW(index.get(), name);
    }
    return 1;
}

int ReadLibraryIdentity(SETTINGS_LIBRARY* library, LPWSTR manufacturer, LPWSTR product, LPWSTR system,
                        LPWSTR model, LPWSTR version, LONG* driverVersion, LONG* libraryVersion) {
    if (library == nullptr) return 0;
    const OpenedKey base = OpenedKey::ForReading(ReadBaseKey(library));
    const bool read = base.Text(u"Manufacture", manufacturer, kIdentityChars + 1) &&
                      base.Text(u"Product", product, kIdentityChars + 1) &&
                      base.Text(u"System", system, kIdentityChars + 1) &&
                      base.Text(u"Model", model, kIdentityChars + 1) &&
                      base.Text(u"Version", version, kIdentityChars + 1) &&
                      base.Dword(u"DrvVersion", driverVersion) && base.Dword(u"UsetVersion", libraryVersion);
    NoteRead(library, base);
    return read ? 1 : 0;
}

int WriteLibraryIdentity(SETTINGS_LIBRARY* library, LPCWSTR manufacturer, LPCWSTR product, LPCWSTR system,
                         LPCWSTR model, LPCWSTR version, LONG driverVersion, LONG libraryVersion) {
    if (library == nullptr) return 0;
    const OpenedKey base = OpenedKey::ForWriting(library->baseKey);
    return base.SetText(u"Manufacture", manufacturer) && base.SetText(u"Product", product) &&
                   base.SetText(u"System", system) && base.SetText(u"Model", model) &&
                   base.SetText(u"Version", version) && base.SetDword(u"DrvVersion", driverVersion) &&
                   base.SetDword(u"UsetVersion", libraryVersion)
               ? 1
               : 0;
}

int CreateStandardLibraryIndex(SETTINGS_LIBRARY* library) {
    if (library == nullptr || library->context == nullptr) return 0;
    if (!WriteLibraryCount(library, kStandardEntryCount)) return 0;
    // The records of the index it replaces go, so that none of them is
    // taken for an entry the index lost.
    DeleteLibraryIndexKeys(library);
    for (LONG i = 0; i < kStandardEntryCount; ++i) {
        WriteLibraryTurn(library, i, i);
        WriteStandardFileInfo(library, i, i);
    }
    return 1;
}

int AskConvertLibrary(SETTINGS_LIBRARY* library) {
    if (library == nullptr) return IDNO;
    INDEX_SNAPSHOT snapshot;
    if (!TakeSnapshot(library, &snapshot)) return library->readFailed ? 0 : IDNO;
    LONG users = 0;
    for (LONG k = 0; k < snapshot.count; ++k) {
        LONG slot = snapshot.turn[k];
        if (IsSlot(slot) && IsUserType(snapshot.type[slot])) ++users;
    }
    if (users == 0) return IDNO;

    // The names of the listed entries, at most 22 of 40 characters.
    WCHAR names[kListedNames][kLibraryNameChars + 1];
    int listed = 0;
    bool more = false;
    for (LONG k = 0; k < snapshot.count; ++k) {
        WCHAR path[kLibraryPathChars];
        if (!UserEntryFile(library, snapshot, k, path)) continue;
        if (listed == kListedNames) {
            more = true;
            break;
        }
        ReadLibraryFileName(path, names[listed++]);
    }
    if (library->readFailed) return 0;

    // A question whose words could not all be had (memory ran out for
    // one) is not asked: the opening fails, as when the text's block
    // cannot be had, and nothing of the earlier version's is dropped.
    const DWORD shortfalls = GetResStringShortfalls();
    const LPCWSTR head = GetResString(25714);
    const LPCWSTR item = GetResString(25715);
    const LPCWSTR ellipsis = GetResString(25716);
    const LPCWSTR tail1 = GetResString(25717);
    const LPCWSTR tail2 = GetResString(25718);
    // The formatted head is at most 1,024 characters (wsprintfW's limit).
    int capacity = 1024 + 1 + lstrlenW(tail1) + lstrlenW(tail2) + 2 * lstrlenW(ellipsis) +
                   listed * (lstrlenW(item) + kLibraryNameChars + 1);
    LPWSTR text = static_cast<LPWSTR>(AllocLockedBlock(static_cast<DWORD>(capacity) * sizeof(WCHAR)));
    if (text == nullptr) return 0;
    wsprintfW(text, head, static_cast<int>(users));
    int length = lstrlenW(text);
    for (int i = 0; i < listed; ++i) {
        Append(text, capacity, length, item);
        Append(text, capacity, length, names[i]);
        Append(text, capacity, length, u"\n");
    }
    if (more) {
        Append(text, capacity, length, ellipsis);
        Append(text, capacity, length, ellipsis);
    }
    Append(text, capacity, length, tail1);
    Append(text, capacity, length, tail2);
    const LPCWSTR caption = GetResString(21102);
    int answer = 0;
    if (GetResStringShortfalls() == shortfalls)
        answer = MessageBoxW(library->owner, text, caption, MB_YESNO | MB_ICONINFORMATION);
    FreeLockedBlock(text);
    if (answer == 0) return 0;
    return answer == IDYES ? IDYES : IDNO;
}

int ConvertLibraryIndex(SETTINGS_LIBRARY* library) {
    if (library == nullptr || library->context == nullptr) return 0;
    INDEX_SNAPSHOT snapshot;
    if (!TakeSnapshot(library, &snapshot)) return 0;
    bool taken[kStandardEntryCount];
    for (LONG j = 0; j < kStandardEntryCount; ++j)
        taken[j] = IsStandardNameTaken(library, snapshot, j);
    // The records that are copied, read before anything is written (a
    // standard slot's as step 1 leaves it: without a path).
    struct FILE_INFO {
        WCHAR folder[kLibraryPathChars + 1];
        WCHAR stem[kLibraryNameChars + 1];
        WCHAR extension[kLibraryExtensionChars + 1];
    };
    std::vector<FILE_INFO> infos(kLibraryMaxEntries);
    for (LONG k = 0; k < snapshot.count; ++k) {
        const LONG slot = snapshot.turn[k];
        if (!IsSlot(slot)) continue;
        FILE_INFO& info = infos[static_cast<size_t>(slot)];
        ReadLibraryFileInfo(library, slot, info.folder, info.stem, info.extension);
        if (snapshot.type[slot] == kEntryStandard || snapshot.type[slot] == kEntryStandardDeletable)
            info.folder[0] = 0;
    }
    if (library->readFailed) return 0;

    // 1. Standard slots lose their path; they are re-added below.
    LONG i = snapshot.count;
    LONG standard = 0;
    for (LONG slot = 0; slot < i; ++slot) {
        LONG type = snapshot.type[slot];
        if (type != kEntryStandard && type != kEntryStandardDeletable) continue;
        ClearLibraryFileInfo(library, slot);
        ++standard;
    }
    // 2. The count.
    LONG users = i - standard;
    LONG place =
        users + kStandardEntryCount > kLibraryMaxEntries ? kLibraryMaxEntries - users : kStandardEntryCount;
    if (!WriteLibraryCount(library, users + place)) return 0;

    // 3. User entries keep their place; standard places take the standard
    //    entries in order.
    LONG j = 0;
    for (LONG k = 0; k < i; ++k) {
        LONG slot = snapshot.turn[k];
        WriteLibraryTurn(library, k, slot);
        if (!IsSlot(slot)) continue; // the opening drops it
        LONG type = snapshot.type[slot];
        if ((type != kEntryStandard && type != kEntryStandardDeletable) || j >= place) {
            const FILE_INFO& info = infos[static_cast<size_t>(slot)];
            WriteLibraryFileInfo(library, slot, info.folder, info.stem, info.extension, type);
            continue;
        }
        if (taken[j])
            WriteDroppedSlot(library, slot, j);
        else
            WriteStandardFileInfo(library, slot, j);
        ++j;
    }
    // 4. The standard entries still missing are appended.
    for (; i < users + place && j < place; ++j) {
        WriteLibraryTurn(library, i, i);
        if (taken[j]) continue; // the position goes to the next standard entry
        WriteStandardFileInfo(library, i, j);
        ++i;
    }
    // A taken name leaves fewer entries than counted: the count says how many
    // positions were really written.
    if (i < users + place) WriteLibraryCount(library, i);
    return 1;
}

// ---------------------------------------------------------------------------
// The index written as one change.

namespace {

// Copies the key at `path`; a missing key gives `present` false.
bool CopyIndexKey(const std::u16string& path, REG_KEY_COPY* copy, bool* present) {
    return CopyRegistryKey(HKEY_CURRENT_USER, path, true, nullptr, nullptr, copy, present);
}

// The subkey of a copied key by its name (its path below the copied key
// when `copy` is that key itself).
const REG_KEY_COPY* FindKey(const REG_KEY_COPY& copy, LPCWSTR name) {
    for (const REG_KEY_COPY& key : copy.keys)
        if (SameText(key.relative.c_str(), RegistryPathBelow(copy.relative, name).c_str())) return &key;
    return nullptr;
}

const REG_VALUE_COPY* FindValue(const REG_KEY_COPY* copy, LPCWSTR name) {
    if (copy == nullptr) return nullptr;
    for (const REG_VALUE_COPY& value : copy->values)
        if (SameText(value.name.c_str(), name)) return &value;
    return nullptr;
}

bool HoldsDword(const REG_KEY_COPY* key, LPCWSTR name, LONG number) {
    const REG_VALUE_COPY* value = FindValue(key, name);
    DWORD data = static_cast<DWORD>(number);
    return value != nullptr && value->type == REG_DWORD && value->data.size() == sizeof data &&
           std::memcmp(value->data.data(), &data, sizeof data) == 0;
}

bool HoldsText(const REG_KEY_COPY* key, LPCWSTR name, LPCWSTR text) {
    const REG_VALUE_COPY* value = FindValue(key, name);
    const size_t bytes = static_cast<size_t>(lstrlenW(text) + 1) * sizeof(WCHAR);
    return value != nullptr && value->type == REG_SZ && value->data.size() == bytes &&
           std::memcmp(value->data.data(), text, bytes) == 0;
}

// Whether the index as copied is the one of these records already: the
// count, the positions naming their slots and nothing more, each record
// as written, and no record past them.
template <typename Record>
bool IndexHolds(const REG_KEY_COPY& index, const Record* const* records, LONG count) {
    if (!HoldsDword(FindKey(index, u"Count"), u"count", count)) return false;
    const REG_KEY_COPY* turn = FindKey(index, u"Turn");
    if (count > 0 && (turn == nullptr || turn->values.size() != static_cast<size_t>(count))) return false;
    if (count == 0 && turn != nullptr && !turn->values.empty()) return false;
    for (LONG slot = 0; slot < kLibraryMaxEntries; ++slot) {
        WCHAR name[32], position[16];
        FileInfoName(name, slot);
        const REG_KEY_COPY* info = FindKey(index, name);
        if (slot >= count) {
            if (info != nullptr) return false;
            continue;
        }
        wsprintfW(position, u"%d", static_cast<int>(slot));
        const Record* record = records[slot];
        if (!HoldsDword(turn, position, slot) || !HoldsText(info, u"Name", record->stem) ||
            !HoldsText(info, u"Extent", record->extension) || !HoldsText(info, u"Path", record->directory) ||
            !HoldsDword(info, u"File Type", record->attributes))
            return false;
    }
    return true;
}

// Makes the key of the copy below `top` what the copy holds: its values
// written, values and subkeys the copy lacks deleted, its subkeys made
// alike. False when a change failed.
bool PutKeyBack(const std::u16string& top, const REG_KEY_COPY& copy) {
    const std::u16string path = RegistryPathBelow(top, copy.relative);
    bool ok = false;
    HKEY key = WriteCopiedValues(HKEY_CURRENT_USER, top, copy, &ok);
    if (key == nullptr) return false;
    std::vector<std::u16string> names, subkeys;
    ok = EnumRegistryNames(key, true, &names) && EnumRegistryNames(key, false, &subkeys) && ok;
    for (const std::u16string& name : names)
        if (FindValue(&copy, name.c_str()) == nullptr)
            ok = RegDeleteValueW(key, name.c_str()) == ERROR_SUCCESS && ok;
    RegCloseKey(key);
    for (const std::u16string& name : subkeys)
        if (FindKey(copy, name.c_str()) == nullptr)
            ok = DeleteKeyTree(HKEY_CURRENT_USER, RegistryPathBelow(path, name).c_str()) == 1 && ok;
    for (const REG_KEY_COPY& below : copy.keys)
        ok = PutKeyBack(top, below) && ok;
    return ok;
}

// Deletes what the index of `count` records does not use: positions and
// records past them. False when a deletion failed.
bool RemoveUnusedIndexKeys(SETTINGS_LIBRARY* library, const REG_KEY_COPY& old, LONG count) {
    bool ok = true;
    WCHAR path[kSubkeyChars];
    const REG_KEY_COPY* turn = FindKey(old, u"Turn");
    if (turn != nullptr && !turn->values.empty()) {
        if (!IndexSubkey(path, library->indexKey, u"Turn")) return false;
        const OpenedKey key = OpenedKey::ForWriting(path);
        for (const REG_VALUE_COPY& value : turn->values) {
            bool used = false;
            for (LONG position = 0; position < count && !used; ++position) {
                WCHAR name[16];
                wsprintfW(name, u"%d", static_cast<int>(position));
                used = lstrcmpW(name, value.name.c_str()) == 0;
            }
            if (!used)
                ok = key.get() != nullptr &&
                     RegDeleteValueW(key.get(), value.name.c_str()) == ERROR_SUCCESS && ok;
        }
    }
    for (LONG slot = count; slot < kLibraryMaxEntries; ++slot) {
        WCHAR name[32];
        FileInfoName(name, slot);
        if (FindKey(old, name) == nullptr) continue;
        ok = FileInfoSubkey(path, library->indexKey, slot) && DeleteKeyTree(HKEY_CURRENT_USER, path) == 1 &&
             ok;
    }
    return ok;
}

// `beforeFirstWrite` is called once the index is known to change, before
// its first write.
template <typename Record, typename BeforeFirstWrite>
int WriteIndexOf(SETTINGS_LIBRARY* library, const Record* const* records, LONG count,
                 BeforeFirstWrite beforeFirstWrite) {
    if (library == nullptr || count < 0 || count > kLibraryMaxEntries || (count > 0 && records == nullptr))
        return 0;
    const std::lock_guard guard(LibraryIndexMutex());
    const std::u16string indexKey = library->indexKey;
    REG_KEY_COPY old;
    bool present = false;
    if (!CopyIndexKey(indexKey, &old, &present)) return 0;
    if (present && IndexHolds(old, records, count)) return 1;
    beforeFirstWrite();
    // The records first, then the positions naming them and the count, all
    // over the values they replace; only then what is no longer used goes.
    bool ok = true;
    for (LONG slot = 0; ok && slot < count; ++slot)
        ok = WriteLibraryFileInfo(library, slot, records[slot]->directory, records[slot]->stem,
                                  records[slot]->extension, records[slot]->attributes) != 0;
    for (LONG position = 0; ok && position < count; ++position)
        ok = WriteLibraryTurn(library, position, position) != 0;
    ok = ok && WriteLibraryCount(library, count) && RemoveUnusedIndexKeys(library, old, count);
    if (ok) return 1;
    // Back to the index as it was.
    if (present)
        PutKeyBack(indexKey, old);
    else
        DeleteKeyTree(HKEY_CURRENT_USER, library->indexKey);
    return 0;
}

template <typename Record>
int WriteIndexOf(SETTINGS_LIBRARY* library, const Record* const* records, LONG count) {
    return WriteIndexOf(library, records, count, [] {});
}

// An index change under way: the new index whole (the index key it goes
// to, then the count and each record's folder, stem, extension and
// attributes) and the remembered folder that goes with it (its value name,
// empty for none, and its text), written as one value of the base key before
// the index's first write and removed after the folder's. A program that
// ends between them leaves the record, and the next opening finishes the
// change from it (FinishLibraryIndexChange). Each text is stored as its
// length in characters (a WORD) and the characters.
constexpr WCHAR kIndexChangeValue[] = u"Locate Info Storing";

void PutText(std::vector<BYTE>* out, LPCWSTR text) {
    const WORD length = static_cast<WORD>(lstrlenW(text));
    const BYTE* at = reinterpret_cast<const BYTE*>(&length);
    out->insert(out->end(), at, at + sizeof length);
    at = reinterpret_cast<const BYTE*>(text);
    out->insert(out->end(), at, at + length * sizeof(WCHAR));
}

// The next text of a record into `out` (`capacity` characters with the
// terminator); false when the record ends first or the text does not fit.
bool TakeText(const std::vector<BYTE>& in, size_t* at, LPWSTR out, int capacity) {
    WORD length = 0;
    if (in.size() - *at < sizeof length) return false;
    std::memcpy(&length, in.data() + *at, sizeof length);
    *at += sizeof length;
    if (length >= capacity || in.size() - *at < length * sizeof(WCHAR)) return false;
    std::memcpy(out, in.data() + *at, length * sizeof(WCHAR));
    out[length] = 0;
    *at += length * sizeof(WCHAR);
    return true;
}

bool TakeNumber(const std::vector<BYTE>& in, size_t* at, LONG* number) {
    WCHAR text[16];
    if (!TakeText(in, at, text, 16)) return false;
    LONG value = 0;
    for (int i = 0; text[i] != 0; ++i) {
        if (text[i] < u'0' || text[i] > u'9' || value > 0x0FFFFFFF) return false;
        value = value * 10 + (text[i] - u'0');
    }
    *number = value;
    return text[0] != 0;
}

// Removes the record through its key opened for the change; tried twice (a
// failed write is seldom failed again at once).
void RemoveIndexChange(HKEY key) {
    if (RegDeleteValueW(key, kIndexChangeValue) == ERROR_SUCCESS) return;
    RegDeleteValueW(key, kIndexChangeValue);
}

} // namespace

int WriteLibraryIndex(SETTINGS_LIBRARY* library, const LIBRARY_ENTRY* const* records, LONG count) {
    return WriteIndexOf(library, records, count);
}

int WriteLibraryIndexRemembering(SETTINGS_LIBRARY* library, const LIBRARY_ENTRY* const* records, LONG count,
                                 LPCWSTR folderValue, LPCWSTR folder) {
    if (library == nullptr || count < 0 || count > kLibraryMaxEntries || (count > 0 && records == nullptr))
        return 0;
    const std::lock_guard guard(LibraryIndexMutex());
    const bool remembers = folderValue != nullptr && folder != nullptr;
    // The record: a base key that cannot be opened, or a record that cannot
    // be written, does not stop the change; it only keeps a program that
    // ends part-way from leaving half of it.
    const OpenedKey base = OpenedKey::ForWriting(library->baseKey);
    std::vector<BYTE> record;
    PutText(&record, library->indexKey);
    PutText(&record, remembers ? folderValue : u"");
    PutText(&record, remembers ? folder : u"");
    WCHAR number[16];
    wsprintfW(number, u"%d", static_cast<int>(count));
    PutText(&record, number);
    for (LONG i = 0; i < count; ++i) {
        PutText(&record, records[i]->directory);
        PutText(&record, records[i]->stem);
        PutText(&record, records[i]->extension);
        wsprintfW(number, u"%d", static_cast<int>(records[i]->attributes));
        PutText(&record, number);
    }
    // Written only when the index changes: an index that stands as it is
    // has no change to finish.
    bool recorded = false;
    const int written = WriteIndexOf(library, records, count, [&] {
        recorded = base.get() != nullptr &&
                   RegSetValueExW(base.get(), kIndexChangeValue, 0, REG_BINARY, record.data(),
                                  static_cast<DWORD>(record.size())) == ERROR_SUCCESS;
    });
    // The folder goes with a stored index only; one that cannot be written
    // leaves the folder remembered before.
    if (written && remembers) base.SetText(folderValue, folder);
    if (recorded) RemoveIndexChange(base.get());
    return written;
}

void FinishLibraryIndexChange(SETTINGS_LIBRARY* library) {
    if (library == nullptr || library->baseKey[0] == 0) return;
    const std::lock_guard guard(LibraryIndexMutex());
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, library->baseKey, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    DWORD type = 0, bytes = 0;
    // A record that cannot be read now waits for a later opening.
    if (RegQueryValueExW(key, kIndexChangeValue, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return;
    }
    std::vector<BYTE> in(bytes);
    if (bytes > 0 &&
        RegQueryValueExW(key, kIndexChangeValue, nullptr, &type, in.data(), &bytes) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return;
    }
    in.resize(bytes);
    // The records read into the library's own copy of the stored index,
    // which the opening reads afresh after.
    WCHAR indexKey[kLibraryKeyChars], folderValue[64], folder[kLibraryPathChars + 1];
    LONG count = -1;
    size_t at = 0;
    bool whole = type == REG_BINARY && TakeText(in, &at, indexKey, kLibraryKeyChars) &&
                 SameText(indexKey, library->indexKey) && TakeText(in, &at, folderValue, 64) &&
                 TakeText(in, &at, folder, kLibraryPathChars + 1) && TakeNumber(in, &at, &count) &&
                 count <= kLibraryMaxEntries;
    const LIBRARY_INDEX_RECORD* records[kLibraryMaxEntries] = {};
    for (LONG i = 0; whole && i < count; ++i) {
        LIBRARY_INDEX_RECORD& r = library->stored[i];
        whole = TakeText(in, &at, r.directory, kLibraryPathChars + 1) &&
                TakeText(in, &at, r.stem, kLibraryNameChars + 1) &&
                TakeText(in, &at, r.extension, kLibraryExtensionChars + 1) &&
                TakeNumber(in, &at, &r.attributes);
        records[i] = &r;
    }
    library->storedKnown = 0;
    // A record this driver did not write whole is no change: it goes.
    bool finished = !whole || at != in.size();
    if (!finished) {
        finished =
            WriteIndexOf(library, records, count) != 0 &&
            (folderValue[0] == 0 ||
             RegSetValueExW(key, folderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                            static_cast<DWORD>(lstrlenW(folder) + 1) * sizeof(WCHAR)) == ERROR_SUCCESS);
    }
    // One that could not be finished stays for the next opening.
    if (finished) RemoveIndexChange(key);
    RegCloseKey(key);
}
