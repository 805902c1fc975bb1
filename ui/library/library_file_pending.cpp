// Placeholders for the settings-library file: the reading and writing of an
// entry's file. Weak: the real definitions win. Until they exist an entry
// is known by its index data alone: a load keeps the entry (with the
// attributes its file records) without its settings, a new entry is made
// from the settings copy, and nothing is ever written to a file, so every
// write that would be needed reports failure.
#include "ui/library/settings_library.h"

#include "settings/driver_services.h"
#include "settings/registry_access.h"

namespace {

// Cuts the text to capacity - 1 characters and writes the terminator in every case, so a null text
// gives an empty string. With capacity 4, "abcde" becomes "abc". The capacity counts the
// terminator and must be at least 1.
void CopyText(LPWSTR out, int capacity, LPCWSTR text) {
    int n = 0;
    if (text != nullptr)
        for (; n + 1 < capacity && text[n] != 0; ++n)
            out[n] = text[n];
    out[n] = 0;
}

bool IsEmpty(LPCWSTR text) {
    return text == nullptr || text[0] == 0;
}

// The current and the written names start out equal. The stem also serves as the display name,
// since no name is read from the file here.
void SetNames(LIBRARY_ENTRY* entry, LPCWSTR directory, LPCWSTR stem, LPCWSTR extension) {
    CopyText(entry->directory, kLibraryPathChars + 1, directory);
    CopyText(entry->stem, kLibraryNameChars + 1, stem);
    CopyText(entry->extension, kLibraryExtensionChars + 1, extension);
    CopyText(entry->writtenDirectory, kLibraryPathChars + 1, directory);
    CopyText(entry->writtenStem, kLibraryNameChars + 1, stem);
    CopyText(entry->writtenExtension, kLibraryExtensionChars + 1, extension);
    CopyText(entry->displayName, kLibraryNameChars + 1, stem);
}

} // namespace

// Reads nothing: the default text, or an empty one for null, goes to `out`, which must hold
// kLibraryNameChars + 1 characters. The result is 0 even when the default was copied.
__attribute__((weak)) int ReadStarredValue(LPCWSTR, LPCWSTR, LPCWSTR defaultText, LPWSTR out, LPCWSTR) {
    if (out != nullptr) CopyText(out, kLibraryNameChars + 1, defaultText);
    return 0;
}

// The error code is set before each check, so every early return already carries its own reason.
// The caller owns the entry returned and releases it with FreeLibraryEntry.
__attribute__((weak)) LIBRARY_ENTRY* LoadLibraryEntry(SETTINGS_LIBRARY* library, LPCWSTR directory,
                                                      LPCWSTR stem, LPCWSTR extension, LONG* error, int) {
    LONG ignored = 0;
    // A caller may pass no error pointer; the stand-by local keeps the later stores valid.
    if (error == nullptr) error = &ignored;
    *error = kLoadBadArgument;
    if (library == nullptr || IsEmpty(directory) || IsEmpty(stem) || IsEmpty(extension)) return nullptr;
    WCHAR path[kLibraryPathChars];
    *error = kLoadNoFile;
    if (!MakeLibraryFilePath(path, directory, stem, extension) || !FileExists(nullptr, path)) return nullptr;
    // Allocated only after the arguments and the file have passed, so no failing path has a block
    // to release.
    auto* entry = static_cast<LIBRARY_ENTRY*>(AllocLockedBlock(sizeof(LIBRARY_ENTRY)));
    *error = kLoadNoMemory;
    if (entry == nullptr) return nullptr;
    SetNames(entry, directory, stem, extension);
    // A standard file stays a standard entry.
    entry->attributes = static_cast<LONG>(GetPrivateProfileIntW(u"QR_SETTING LIBRARY DRIVERINFO",
                                                                u"attributes", kEntryUser, path)) &
                        0xFFFF;
    // Only a plain user entry is turned read-only, when either its folder or its file cannot be
    // written. Other attributes stay as the file records them.
    if (entry->attributes == kEntryUser &&
        (!IsLibraryFolderWritable(library, directory) || !IsFileWritable(library->context, path)))
        entry->attributes = kEntryUserReadOnly;
    entry->state = kEntryUnchanged;
    *error = 0;
    return entry;
}

__attribute__((weak)) LIBRARY_ENTRY* CreateLibraryEntry(SETTINGS_LIBRARY* library, LPCWSTR directory,
                                                        LPCWSTR stem, LPCWSTR extension, LPCWSTR comment,
                                                        UI_CONTEXT* settings) {
    // Only these two are required. Null names or a null comment become empty texts through
    // CopyText.
    if (library == nullptr || settings == nullptr) return nullptr;
    auto* entry = static_cast<LIBRARY_ENTRY*>(AllocLockedBlock(sizeof(LIBRARY_ENTRY)));
    if (entry == nullptr) return nullptr;
    entry->settings = CreateSettingsCopy(settings);
    if (entry->settings == nullptr) {
        // Nothing but the block itself exists yet, so it is freed directly.
        FreeLockedBlock(entry);
        return nullptr;
    }
    SetNames(entry, directory, stem, extension);
    CopyText(entry->comment, kLibraryCommentChars + 1, comment);
    CopyText(entry->manufacturer, kIdentityChars, library->manufacturer);
    CopyText(entry->product, kIdentityChars, library->product);
    CopyText(entry->system, kIdentityChars, library->system);
    CopyText(entry->model, kIdentityChars, library->model);
    CopyText(entry->version, kIdentityChars, library->version);
    entry->versionNumber = library->driverVersion;
    entry->libraryVersion = library->libraryVersion;
    entry->attributes = kEntryUser;
    // In this state WriteLibraryEntry reports 0 for the entry.
    entry->state = kEntryNew;
    return entry;
}

__attribute__((weak)) int FreeLibraryEntry(LIBRARY_ENTRY* entry) {
    if (entry == nullptr) return 0;
    // The settings go first, because the pointer to them lies in the block freed next.
    FreeSettingsCopy(&entry->settings);
    FreeLockedBlock(entry);
    return 1;
}

__attribute__((weak)) int WriteLibraryEntry(SETTINGS_LIBRARY* library, LIBRARY_ENTRY* entry, LPCWSTR) {
    // Tested before the state, so a read-only entry gets 0 even when it is unchanged.
    if (entry == nullptr || entry->settings == nullptr || entry->attributes == kEntryUserReadOnly) return 0;
    if (entry->state == kEntryUnchanged) return 1;
    // With only headers loaded, a modified entry counts as written although no file is touched; a
    // new one still fails.
    if (library != nullptr && library->loadMode == kLoadHeadersOnly && entry->state == kEntryModified)
        return 1;
    return 0;
}
