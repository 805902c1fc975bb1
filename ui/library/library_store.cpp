// The settings library in memory: opening a library from its index,
// saving and closing it, and the operations on its entries (add, import,
// move, delete, rename, comment), the writability probes, the remembered
// folders and the recall options.
#include "ui/library/settings_library.h"
#include "ui/library/library_notices.h"
#include "ui/library/library_own_files.h"

#include "settings/driver_services.h"
#include "settings/registry_access.h"
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "settings/ui_context_params.h"
#include "ui/library/library_text.h"
#include "ui/pages/dialog_helpers.h"

#include <cstring>
#include <utility>

namespace {

constexpr WCHAR kLibraryExtension[] = u"vsf";
constexpr WCHAR kProbeFileName[] = u"ruvruv24.tmp";
constexpr BYTE kInitialRecallOptions[kRecallOptionCount] = {0, 1, 1, 1, 0, 1, 1};
// CSIDL_PERSONAL: the user's documents folder.
constexpr int kCsidlPersonal = 5;

// Messages: text and caption ids of the resource library.
constexpr UINT kMsgWriteModifiedFailed = 25701;
constexpr UINT kMsgCreateEntryFailed = 25702;
constexpr UINT kMsgDeleteStandard = 25703;
constexpr UINT kMsgRenameRefused = 25704;
constexpr UINT kMsgNotWritable = 25705;
constexpr UINT kMsgImportUnreadable = 25706;
constexpr UINT kMsgImportStandard = 25707;
constexpr UINT kMsgNameExists = 25765;
constexpr UINT kMsgReplaceFile = 25755;
constexpr UINT kMsgTargetNotWritable = 25756;
constexpr UINT kCaptionSave = 21102;
constexpr UINT kCaptionAdd = 21103;
constexpr UINT kCaptionOrganise = 21105;
constexpr UINT kCaptionImport = 21106;
constexpr UINT kCaptionLoad = 21102;

bool SameText(LPCWSTR a, LPCWSTR b) {
    return lstrcmpiW(a, b) == 0;
}

int Warn(SETTINGS_LIBRARY* library, UINT textId, UINT captionId) {
    return ShowLibraryMessage(library, textId, captionId, MB_OK | MB_ICONWARNING);
}

LIBRARY_ENTRY* EntryAt(SETTINGS_LIBRARY* library, int position) {
    if (library == nullptr || position < 0 || position >= library->count) return nullptr;
    SHORT slot = library->displayOrder[position];
    if (slot < 0 || slot >= kLibraryMaxEntries) return nullptr;
    return library->slots[slot];
}

bool EntryFilePath(const LIBRARY_ENTRY* entry, LPWSTR path) {
    return MakeLibraryFilePath(path, entry->directory, entry->stem, entry->extension) != 0;
}

} // namespace

int MakeLibraryFilePath(LPWSTR out, LPCWSTR directory, LPCWSTR stem, LPCWSTR extension) {
    if (out == nullptr) return 0;
    out[0] = 0;
    if (directory == nullptr || stem == nullptr || extension == nullptr) return 0;
    int length = 0;
    if (Append(out, kLibraryPathChars, length, directory) && Append(out, kLibraryPathChars, length, u"\\") &&
        Append(out, kLibraryPathChars, length, stem) && Append(out, kLibraryPathChars, length, u".") &&
        Append(out, kLibraryPathChars, length, extension))
        return 1;
    out[0] = 0;
    return 0;
}

int ShowLibraryMessage(SETTINGS_LIBRARY* library, UINT textId, UINT captionId, UINT style) {
    HWND owner = library != nullptr ? library->owner : nullptr;
    // Texts handed out empty for want of memory make no question: the
    // person is told memory ran out and the answer is no.
    const DWORD shortfalls = GetResStringShortfalls();
    const LPCWSTR text = GetResString(textId);
    const LPCWSTR caption = GetResString(captionId);
    return AskQuestion(owner, text, caption, style, shortfalls);
}

int ShowLibraryNotice(SETTINGS_LIBRARY* library, LPCWSTR format, LPCWSTR detail, LPCWSTR more,
                      UINT captionId) {
    if (format == nullptr) return 0;
    // wsprintfW writes at most 1,024 characters; the detail is cut to fit.
    const int moreChars = more != nullptr ? lstrlenW(more) : 0;
    const int capacity = 1025 + 1 + moreChars;
    auto* text = static_cast<LPWSTR>(AllocLockedBlock(static_cast<DWORD>(capacity) * sizeof(WCHAR)));
    if (text == nullptr) return 0;
    WCHAR cut[513];
    CopyText(cut, 513, detail != nullptr ? detail : u"");
    wsprintfW(text, format, cut);
    if (more != nullptr) {
        lstrcatW(text, u"\n");
        lstrcatW(text, more);
    }
    HWND owner = library != nullptr ? library->owner : nullptr;
    int answer = MessageBoxW(owner, text, GetResString(captionId), MB_OK | MB_ICONWARNING);
    FreeLockedBlock(text);
    return answer;
}

// ---------------------------------------------------------------------------
// Opening, saving, closing.

namespace {

// The one word the user gets when the library cannot be opened; every
// dialog and menu that asked for it then does nothing.
void SayNotOpened(HWND owner) {
    MessageBoxW(owner, kNoticeLibraryNotOpened, GetResString(kCaptionLoad), MB_OK | MB_ICONWARNING);
}

SETTINGS_LIBRARY* NotOpened(SETTINGS_LIBRARY* library) {
    ReleaseLibraryFilesOf(library);
    FreeLockedBlock(library);
    return nullptr;
}

int SaveLibrary(SETTINGS_LIBRARY* library, bool tellIndex, LPCWSTR folderValue = nullptr,
                LPCWSTR folder = nullptr);

// The opening up to its save, with the index held against the other
// threads of the process: nothing of it is read while another thread writes
// it, and the opening's own save is written from what was read. Null when
// the library cannot be opened; `repaired` when the index was damaged.
SETTINGS_LIBRARY* OpenHoldingIndex(HWND owner, UI_CONTEXT* context, BYTE loadMode, bool* repaired) {
    const std::lock_guard guard(LibraryIndexMutex());
    auto* library = static_cast<SETTINGS_LIBRARY*>(AllocLockedBlock(sizeof(SETTINGS_LIBRARY)));
    if (library == nullptr) return nullptr;
    library->owner = owner;
    library->context = context;
    library->loadMode = loadMode;
    // What a program that died in an operation left goes first; then this
    // library's files are held until it closes.
    // An index change a program left under way is finished before that:
    // the set files it placed are then named by the index.
    const bool keyed = FillLibraryKeys(library) != 0;
    if (keyed) FinishLibraryIndexChange(library);
    RecoverLibraryFiles();
    if (!HoldLibraryFilesOf(library)) return NotOpened(library);
    // An index read that fails (for any reason but a missing key or value)
    // ends the opening before anything is stored: the library is never
    // rebuilt or pruned from what was not read.
    if (!keyed || !CheckLibraryIdentity(library)) return NotOpened(library);
    // A count that is missing while records are there, no number, or beyond
    // the limit is damage: the entries are taken from the records, and the
    // user is told once, as the save below writes the index whole again.
    LONG count = 0;
    const bool counted = ReadLibraryCountValue(library, &count) != 0;
    bool countDamaged =
        counted ? (count < 0 || count > kLibraryMaxEntries) : LibraryFileInfoExists(library, 0) != 0;
    if (!counted || countDamaged) count = 0;
    library->count = count;
    *repaired = RecoverLibraryOrder(library, countDamaged ? 1 : 0) != 0;
    if (library->readFailed) return NotOpened(library);
    // A library that lacks entries for want of memory is not saved: the save
    // would drop them from the index.
    if (!LoadLibraryEntries(library) || library->readFailed) {
        CloseSettingsLibrary(library);
        return nullptr;
    }
    // The opening's save stores the index as read (cleaned of missing files,
    // converted); one that cannot be stored leaves the index as it was for
    // the next opening to try again, and the library is used as read.
    const bool stored = SaveLibrary(library, false) != 0 || library->storedKnown != 0;
    if (!stored) *repaired = false;
    return library;
}

} // namespace

SETTINGS_LIBRARY* CreateSettingsLibrary(HWND owner, UI_CONTEXT* context, BYTE loadMode) {
    if (context == nullptr) return nullptr;
    bool repaired = false;
    SETTINGS_LIBRARY* library = OpenHoldingIndex(owner, context, loadMode, &repaired);
    if (library == nullptr) {
        SayNotOpened(owner);
        return nullptr;
    }
    if (repaired) ShowLibraryNotice(library, kNoticeIndexRepaired, nullptr, nullptr, kCaptionLoad);
    return library;
}

SETTINGS_LIBRARY* OpenSettingsLibrary(HWND owner, UI_CONTEXT* context) {
    return CreateSettingsLibrary(owner, context, kLoadHeadersOnly);
}

SETTINGS_LIBRARY* OpenSettingsLibraryWithSettings(HWND owner, UI_CONTEXT* context) {
    return CreateSettingsLibrary(owner, context, kLoadWithSettings);
}

void FreeLibraryEntries(SETTINGS_LIBRARY* library) {
    if (library == nullptr) return;
    for (LONG i = 0; i < library->count && i < kLibraryMaxEntries; ++i) {
        SHORT slot = library->displayOrder[i];
        if (slot < 0 || slot >= kLibraryMaxEntries) continue;
        FreeLibraryEntry(library->slots[slot]);
        library->slots[slot] = nullptr;
    }
    for (LONG h = 0; h < library->heldCount && h < kLibraryMaxEntries; ++h) {
        FreeLockedBlock(library->held[h]);
        library->held[h] = nullptr;
    }
    library->heldCount = 0;
}

LONG LibraryRecordCount(const SETTINGS_LIBRARY* library) {
    return library == nullptr ? 0 : library->count + library->heldCount;
}

int CloseSettingsLibrary(SETTINGS_LIBRARY* library) {
    if (library == nullptr) return 0;
    FreeLibraryEntries(library);
    ReleaseLibraryFilesOf(library);
    FreeLockedBlock(library);
    return 1;
}

void CompactLibraryEntries(SETTINGS_LIBRARY* library) {
    if (library == nullptr) return;
    LIBRARY_ENTRY* ordered[kLibraryMaxEntries] = {};
    LONG kept = 0;
    for (LONG i = 0; i < library->count && i < kLibraryMaxEntries; ++i) {
        SHORT slot = library->displayOrder[i];
        if (slot < 0 || slot >= kLibraryMaxEntries || library->slots[slot] == nullptr) continue;
        ordered[kept++] = library->slots[slot];
    }
    for (LONG i = 0; i < kLibraryMaxEntries; ++i) {
        library->slots[i] = ordered[i];
        library->displayOrder[i] = static_cast<SHORT>(i);
    }
    library->count = kept;
}

void DropMissingLibraryFiles(SETTINGS_LIBRARY* library) {
    if (library == nullptr) return;
    LONG count = library->count;
    if (count < 0 || count > kLibraryMaxEntries) count = 0;
    bool used[kLibraryMaxEntries] = {};
    SHORT order[kLibraryMaxEntries] = {};
    LONG kept = 0;
    for (LONG i = 0; i < count; ++i) {
        // A slot outside the library, or one that an earlier position already
        // named, is no entry of its own.
        LONG slot = ReadLibraryTurn(library, i);
        if (slot < 0 || slot >= kLibraryMaxEntries || used[slot]) continue;
        WCHAR folder[kLibraryPathChars + 1], stem[kLibraryNameChars + 1],
            extension[kLibraryExtensionChars + 1];
        WCHAR path[kLibraryPathChars];
        ReadLibraryFileInfo(library, slot, folder, stem, extension);
        // A record that could not be read drops nothing.
        if (library->readFailed) return;
        if (!MakeLibraryFilePath(path, folder, stem, extension) || !FileExists(nullptr, path)) continue;
        used[slot] = true;
        order[kept++] = static_cast<SHORT>(slot);
    }
    if (library->readFailed) return;
    std::memcpy(library->displayOrder, order, sizeof order);
    library->count = kept;
}

int RecoverLibraryOrder(SETTINGS_LIBRARY* library, int countDamaged) {
    if (library == nullptr) return 0;
    // A read that fails marks the library; what is kept then is not used
    // (the opening stores nothing), and no damage is reported.
    const LONG limit = countDamaged ? kLibraryMaxEntries : library->count;
    bool named[kLibraryMaxEntries] = {};
    bool damaged = countDamaged != 0;
    LONG kept = 0;
    WCHAR paths[kLibraryMaxEntries][kLibraryPathChars];
    auto keep = [&](LONG slot) {
        WCHAR folder[kLibraryPathChars + 1], stem[kLibraryNameChars + 1],
            extension[kLibraryExtensionChars + 1];
        WCHAR* path = paths[kept];
        ReadLibraryFileInfo(library, slot, folder, stem, extension);
        // A file deleted or moved away leaves the library without a word;
        // a file already kept is one entry.
        if (!MakeLibraryFilePath(path, folder, stem, extension) || !FileExists(nullptr, path)) return;
        for (LONG k = 0; k < kept; ++k)
            if (SameText(paths[k], path)) return;
        library->displayOrder[kept++] = static_cast<SHORT>(slot);
    };
    for (LONG i = 0; i < limit && i < kLibraryMaxEntries; ++i) {
        LONG slot = 0;
        if (!ReadLibraryTurnValue(library, i, &slot)) {
            damaged = damaged || !countDamaged;
            continue;
        }
        if (slot < 0 || slot >= kLibraryMaxEntries || named[slot] || !LibraryFileInfoExists(library, slot)) {
            damaged = true;
            continue;
        }
        named[slot] = true;
        keep(slot);
    }
    // Records that no position names are entries the index lost.
    for (LONG slot = 0; slot < kLibraryMaxEntries && kept < kLibraryMaxEntries; ++slot) {
        if (named[slot] || !LibraryFileInfoExists(library, slot)) continue;
        const LONG before = kept;
        keep(slot);
        if (kept != before) damaged = true;
    }
    library->count = kept;
    return damaged && !library->readFailed ? 1 : 0;
}

namespace {

// Keeps the index record of a file that cannot be read: it is not listed,
// and every save writes it back. False without memory for it.
bool HoldLibraryRecord(SETTINGS_LIBRARY* library, LONG slot, LPCWSTR folder, LPCWSTR stem, LPCWSTR extension,
                       const LIBRARY_ENTRY* after) {
    if (library->heldCount >= kLibraryMaxEntries) return false;
    auto* record = static_cast<LIBRARY_ENTRY*>(AllocLockedBlock(sizeof(LIBRARY_ENTRY)));
    if (record == nullptr) return false;
    CopyText(record->directory, kLibraryPathChars + 1, folder);
    CopyText(record->stem, kLibraryNameChars + 1, stem);
    CopyText(record->extension, kLibraryExtensionChars + 1, extension);
    record->attributes = ReadLibraryFileType(library, slot);
    library->heldAfter[library->heldCount] = after;
    library->held[library->heldCount++] = record;
    return true;
}

} // namespace

int LoadLibraryEntries(SETTINGS_LIBRARY* library) {
    if (library == nullptr) return 0;
    int complete = 1;
    SHORT named[kLibraryMaxEntries];
    std::memcpy(named, library->displayOrder, sizeof named);
    for (LONG i = 0; i < kLibraryMaxEntries; ++i)
        library->slots[i] = nullptr;
    // The files that cannot be read, one line each, for one notice.
    auto* list =
        static_cast<LPWSTR>(AllocLockedBlock(kLibraryMaxEntries * (kLibraryPathChars + 1) * sizeof(WCHAR)));
    for (LONG i = 0; i < library->count && i < kLibraryMaxEntries; ++i) {
        WCHAR folder[kLibraryPathChars + 1], stem[kLibraryNameChars + 1],
            extension[kLibraryExtensionChars + 1];
        ReadLibraryFileInfo(library, named[i], folder, stem, extension);
        LONG error = 0;
        // The listed entry before this position, which a held record follows.
        const LIBRARY_ENTRY* after = nullptr;
        for (LONG k = i - 1; k >= 0 && after == nullptr; --k)
            after = library->slots[k];
        library->slots[i] = LoadLibraryEntry(library, folder, stem, extension, &error, 1);
        library->displayOrder[i] = static_cast<SHORT>(i);
        if (library->slots[i] == nullptr &&
            (error == kLoadNoMemory || error == kLoadNoWorkingCopy || error == kLoadNoSettingsCopy))
            complete = 0;
        // A file that is there but cannot be read keeps its record: the
        // save must not drop a set the user may still mend.
        if (library->slots[i] == nullptr && (error == kLoadNoDriverInfo || error == kLoadUnreadable)) {
            if (!HoldLibraryRecord(library, named[i], folder, stem, extension, after)) complete = 0;
            WCHAR path[kLibraryPathChars];
            if (list != nullptr && MakeLibraryFilePath(path, folder, stem, extension)) {
                if (list[0] != 0) lstrcatW(list, u"\n");
                lstrcatW(list, path);
            }
        }
    }
    CompactLibraryEntries(library);
    if (list != nullptr && list[0] != 0)
        ShowLibraryNotice(library, kNoticeEntriesUnreadable, nullptr, list, kCaptionLoad);
    FreeLockedBlock(list);
    return complete;
}

namespace {

// Whether the index this library last stored names the entry's file.
bool StoredIndexNames(const SETTINGS_LIBRARY* library, const LIBRARY_ENTRY* entry) {
    if (!library->storedKnown) return false;
    for (LONG i = 0; i < library->storedCount && i < kLibraryMaxEntries; ++i) {
        const LIBRARY_INDEX_RECORD& stored = library->stored[i];
        if (SameText(stored.directory, entry->directory) && SameText(stored.stem, entry->stem) &&
            SameText(stored.extension, entry->extension))
            return true;
    }
    return false;
}

// What the index lists, in display order: every entry but a new one whose
// file is not on disk (with `allWritten`, as if every file were), each held
// record in its place after the entry it follows (one whose entry is gone
// last). Their number. A new entry that takes the place of a set the index
// names (a set saved again under its name) stays listed while its file
// cannot be seen: a folder taken away for a moment leaves the set's file
// whole, and the next opening drops a record whose file is truly gone.
LONG CollectIndexRecords(SETTINGS_LIBRARY* library, const LIBRARY_ENTRY** records, bool allWritten = false) {
    LONG count = 0;
    bool placed[kLibraryMaxEntries] = {};
    auto placeHeldAfter = [&](const LIBRARY_ENTRY* after, bool any) {
        for (LONG h = 0; h < library->heldCount && h < kLibraryMaxEntries && count < kLibraryMaxEntries;
             ++h) {
            if (placed[h] || (!any && library->heldAfter[h] != after)) continue;
            placed[h] = true;
            records[count++] = library->held[h];
        }
    };
    placeHeldAfter(nullptr, false);
    for (LONG i = 0; i < library->count && i < kLibraryMaxEntries; ++i) {
        const LIBRARY_ENTRY* entry = library->slots[library->displayOrder[i]];
        WCHAR path[kLibraryPathChars];
        if (entry != nullptr &&
            (allWritten || entry->state != kEntryNew || StoredIndexNames(library, entry) ||
             (EntryFilePath(entry, path) && FileExists(nullptr, path))) &&
            count < kLibraryMaxEntries)
            records[count++] = entry;
        if (entry != nullptr) placeHeldAfter(entry, false);
    }
    placeHeldAfter(nullptr, true);
    return count;
}

// Whether a held record has the stem (any folder), or with `folder` names
// that very file.
bool HeldRecordNames(const SETTINGS_LIBRARY* library, LPCWSTR stem, LPCWSTR folder = nullptr,
                     LPCWSTR extension = nullptr) {
    for (LONG h = 0; h < library->heldCount && h < kLibraryMaxEntries; ++h) {
        const LIBRARY_ENTRY* record = library->held[h];
        if (record != nullptr && SameText(record->stem, stem) &&
            (folder == nullptr ||
             (SameText(record->directory, folder) && SameText(record->extension, extension))))
            return true;
    }
    return false;
}

// The held records that follow `from` follow `to` from now on (`from` is
// freed or replaced).
void PassHeldRecords(SETTINGS_LIBRARY* library, const LIBRARY_ENTRY* from, const LIBRARY_ENTRY* to) {
    for (LONG h = 0; h < library->heldCount && h < kLibraryMaxEntries; ++h)
        if (library->heldAfter[h] == from) library->heldAfter[h] = to;
}

bool SameRecord(const LIBRARY_INDEX_RECORD& stored, const LIBRARY_ENTRY* record) {
    return lstrcmpW(stored.directory, record->directory) == 0 && lstrcmpW(stored.stem, record->stem) == 0 &&
           lstrcmpW(stored.extension, record->extension) == 0 && stored.attributes == record->attributes;
}

// Whether the index this library last stored is made of these records.
bool StoredIndexHolds(const SETTINGS_LIBRARY* library, const LIBRARY_ENTRY* const* records, LONG count) {
    if (!library->storedKnown || library->storedCount != count) return false;
    for (LONG i = 0; i < count; ++i)
        if (!SameRecord(library->stored[i], records[i])) return false;
    return true;
}

void NoteStoredIndex(SETTINGS_LIBRARY* library, const LIBRARY_ENTRY* const* records, LONG count) {
    for (LONG i = 0; i < count; ++i) {
        LIBRARY_INDEX_RECORD& stored = library->stored[i];
        std::memcpy(stored.directory, records[i]->directory, sizeof stored.directory);
        std::memcpy(stored.stem, records[i]->stem, sizeof stored.stem);
        std::memcpy(stored.extension, records[i]->extension, sizeof stored.extension);
        stored.attributes = records[i]->attributes;
    }
    library->storedCount = count;
    library->storedKnown = 1;
}

// The index written to list what the library holds on disk, as one change;
// 0 when it could not be, the index then left as it was. An index that
// this library stored already as it stands now is not read or written
// again: a save that changed no record (a comment, a set written over its
// own file, a rename the rename itself stored) has no index step to fail.
// A remembered folder given goes with a changed index as part of its change
// (`*remembered` then set).
int SaveLibraryIndex(SETTINGS_LIBRARY* library, LPCWSTR folderValue = nullptr, LPCWSTR folder = nullptr,
                     bool* remembered = nullptr) {
    const LIBRARY_ENTRY* records[kLibraryMaxEntries] = {};
    const LONG count = CollectIndexRecords(library, records);
    if (StoredIndexHolds(library, records, count)) return 1;
    if (remembered != nullptr) *remembered = folderValue != nullptr;
    if (!WriteLibraryIndexRemembering(library, records, count, folderValue, folder)) {
        library->storedKnown = 0;
        return 0;
    }
    NoteStoredIndex(library, records, count);
    return 1;
}

// A copy of `file` made beside it in `folder` under a name of the library's
// own ("vsk*.tmp", its folder noted for the clean-up after a kill), so that
// a change of the file can be taken back. None: no copy, because no name
// could be made or the file is held open by another program (which keeps a
// write from replacing it too); Failed: the copy could not be written.
enum class KeptCopy { Made, None, Failed };

KeptCopy KeepCopyBeside(LPCWSTR folder, LPCWSTR file, LPWSTR kept) {
    NoteLibraryFolder(folder);
    if (GetTempFileNameW(folder, u"vsk", 0, kept) == 0) {
        kept[0] = 0;
        return KeptCopy::None;
    }
    if (CopyFileW(file, kept, FALSE)) return KeptCopy::Made;
    const DWORD error = GetLastError();
    DeleteFileW(kept);
    kept[0] = 0;
    return error == ERROR_SHARING_VIOLATION ? KeptCopy::None : KeptCopy::Failed;
}

// The warning of a set whose file a save could not write, by its state.
void WarnNotWritten(SETTINGS_LIBRARY* library, BYTE state) {
    if (state == kEntryNew)
        Warn(library, kMsgNotWritable, kCaptionAdd);
    else if (state == kEntryModified)
        Warn(library, kMsgWriteModifiedFailed, kCaptionSave);
}

// SaveSettingsLibrary; with `tellIndex` 0 an index that cannot be stored is
// not told (the opening's own save: nothing of the person's is at stake,
// and the index stays as the opening read it).
int SaveLibrary(SETTINGS_LIBRARY* library, bool tellIndex, LPCWSTR folderValue, LPCWSTR folder) {
    if (library == nullptr || library->count < 0 || library->count > kLibraryMaxEntries) return 0;
    // Slots emptied since the last compaction are not written.
    CompactLibraryEntries(library);
    // The files first, so that the index then lists what is on disk: an
    // entry whose file could not be written is listed while its old file is
    // there; a new one without a file stays out of the index (and in the
    // library, for a later save to write). A file under an entry's former
    // name goes only once the index names the new one.
    int saved = 1;
    bool made[kLibraryMaxEntries] = {};
    LONG notes[kLibraryMaxEntries] = {};
    WCHAR oldFiles[kLibraryMaxEntries][kLibraryPathChars];
    struct WrittenNames {
        WCHAR directory[kLibraryPathChars + 1];
        WCHAR stem[kLibraryNameChars + 1];
        WCHAR extension[kLibraryExtensionChars + 1];
    };
    static_assert(sizeof(WrittenNames::directory) == sizeof(LIBRARY_ENTRY::writtenDirectory) &&
                  sizeof(WrittenNames::stem) == sizeof(LIBRARY_ENTRY::writtenStem) &&
                  sizeof(WrittenNames::extension) == sizeof(LIBRARY_ENTRY::writtenExtension));
    WrittenNames before[kLibraryMaxEntries];
    // A file written over in place (a changed comment, a set saved again
    // under its name) is copied aside first: when the index cannot be
    // stored, the file the index names is put back as it was, so that the
    // save changed nothing it did not say it stored.
    // A save whose index stays as this library stored it has nothing to
    // take back. A file that cannot be copied aside is written only once
    // the index is stored (`afterIndex`): the index names it either way,
    // and what could not be put back is not written before.
    WCHAR kept[kLibraryMaxEntries][MAX_PATH];
    BYTE states[kLibraryMaxEntries] = {};
    bool wrote[kLibraryMaxEntries] = {};
    bool afterIndex[kLibraryMaxEntries] = {};
    const LIBRARY_ENTRY* planned[kLibraryMaxEntries] = {};
    const bool indexChanges =
        !StoredIndexHolds(library, planned, CollectIndexRecords(library, planned, true));
    for (LONG i = 0; i < library->count; ++i) {
        oldFiles[i][0] = 0;
        kept[i][0] = 0;
        LIBRARY_ENTRY* entry = library->slots[library->displayOrder[i]];
        if (entry == nullptr || entry->attributes != kEntryUser) continue;
        std::memcpy(before[i].directory, entry->writtenDirectory, sizeof before[i].directory);
        std::memcpy(before[i].stem, entry->writtenStem, sizeof before[i].stem);
        std::memcpy(before[i].extension, entry->writtenExtension, sizeof before[i].extension);
        WCHAR path[kLibraryPathChars], writtenPath[kLibraryPathChars];
        const BYTE state = entry->state;
        states[i] = state;
        const bool named = EntryFilePath(entry, path);
        const bool existed = named && FileExists(nullptr, path);
        const bool rewrites =
            state == kEntryNew || (state == kEntryModified && library->loadMode != kLoadHeadersOnly);
        if (indexChanges && existed && rewrites &&
            MakeLibraryFilePath(writtenPath, entry->writtenDirectory, entry->writtenStem,
                                entry->writtenExtension) &&
            SameText(writtenPath, path) &&
            KeepCopyBeside(entry->directory, path, kept[i]) != KeptCopy::Made) {
            afterIndex[i] = true;
            continue;
        }
        if (named && WriteLibraryEntryKeepingOld(library, entry, path, 0, oldFiles[i], &notes[i])) {
            made[i] = !existed;
            wrote[i] = rewrites;
            continue;
        }
        saved = 0;
        WarnNotWritten(library, state);
    }
    // The remembered folder goes with a saved library only.
    bool remembered = false;
    const bool indexed = SaveLibraryIndex(library, saved ? folderValue : nullptr, folder, &remembered) != 0;
    // The files that could not be copied aside: written now that the index
    // stands; with the index as it was, not at all (the set keeps its change
    // for the next save).
    for (LONG i = 0; indexed && i < library->count; ++i) {
        LIBRARY_ENTRY* entry = library->slots[library->displayOrder[i]];
        WCHAR path[kLibraryPathChars];
        if (!afterIndex[i] || entry == nullptr) continue;
        if (EntryFilePath(entry, path) &&
            WriteLibraryEntryKeepingOld(library, entry, path, 0, oldFiles[i], &notes[i]))
            continue;
        saved = 0;
        WarnNotWritten(library, states[i]);
    }
    for (LONG i = 0; i < library->count; ++i) {
        LIBRARY_ENTRY* entry = library->slots[library->displayOrder[i]];
        WCHAR path[kLibraryPathChars];
        if (entry != nullptr && EntryFilePath(entry, path)) {
            if (indexed && oldFiles[i][0] != 0 && FileExists(nullptr, oldFiles[i]) &&
                !FileDelete(nullptr, oldFiles[i]))
                ShowLibraryNotice(library, kNoticeOldFileKept, oldFiles[i], nullptr, kCaptionOrganise);
            // The index lists the library as it was: the files this save
            // made go again, and their sets are written again by the next
            // save (a new one stays new; one under a new name keeps its
            // former file, which the index names).
            if (!indexed && made[i]) {
                FileDelete(nullptr, path);
                entry->state = kEntryNew;
            }
            if (!indexed && oldFiles[i][0] != 0) {
                std::memcpy(entry->writtenDirectory, before[i].directory, sizeof before[i].directory);
                std::memcpy(entry->writtenStem, before[i].stem, sizeof before[i].stem);
                std::memcpy(entry->writtenExtension, before[i].extension, sizeof before[i].extension);
                entry->state = kEntryModified;
            }
            // The file written over goes back as it was; the set keeps its
            // change for the next save.
            if (!indexed && wrote[i] && kept[i][0] != 0 &&
                MoveFileExW(kept[i], path, MOVEFILE_REPLACE_EXISTING))
                entry->state = states[i];
        }
        if (kept[i][0] != 0) DeleteFileW(kept[i]);
        SettleSetFile(notes[i]);
    }
    // An earlier index taken over as it stands: with its entries now under
    // the current index, the identity goes there too, so that the next
    // opening reads the current index (not before: the current index would
    // then be read without the entries).
    if (indexed && library->useEarlierKeys) {
        library->useEarlierKeys = 0;
        WriteLibraryIdentity(library, library->manufacturer, library->product, library->system,
                             library->model, library->version, library->driverVersion,
                             library->libraryVersion);
    }
    if (indexed && saved && !remembered && folderValue != nullptr)
        WriteLibraryString(library, folderValue, folder);
    if (indexed) return saved;
    if (tellIndex) ShowLibraryNotice(library, kNoticeIndexNotSaved, nullptr, nullptr, kCaptionSave);
    return 0;
}

} // namespace

int SaveSettingsLibrary(SETTINGS_LIBRARY* library) {
    return SaveLibrary(library, true);
}

int SaveSettingsLibraryRemembering(SETTINGS_LIBRARY* library, LPCWSTR folderValue, LPCWSTR folder) {
    if (folderValue == nullptr || folder == nullptr) return SaveSettingsLibrary(library);
    return SaveLibrary(library, true, folderValue, folder);
}

// ---------------------------------------------------------------------------
// Operations on entries.

int AddLibraryEntryFromCurrent(SETTINGS_LIBRARY* library, UI_CONTEXT* settings, LPCWSTR folder, LPCWSTR name,
                               LPCWSTR comment) {
    if (library == nullptr || settings == nullptr || IsEmpty(folder) || IsEmpty(name) || comment == nullptr ||
        LibraryRecordCount(library) >= kLibraryMaxEntries || library->count < 0)
        return 0;
    WCHAR path[kLibraryPathChars];
    if (lstrlenW(name) > kLibraryNameChars || !MakeLibraryFilePath(path, folder, name, kLibraryExtension)) {
        Warn(library, kMsgNotWritable, kCaptionAdd);
        return 0;
    }
    // The file of a set that could not be read at the opening (held open by
    // another program, damaged) is not written over: the set stays listed
    // in the index as it is.
    if (!IsFolderWritable(library->context, folder) ||
        HeldRecordNames(library, name, folder, kLibraryExtension) ||
        (FileExists(nullptr, path) && !IsFileWritable(library->context, path))) {
        Warn(library, kMsgNotWritable, kCaptionAdd);
        return 0;
    }
    int position = library->count;
    for (int i = 0; i < library->count; ++i) {
        LIBRARY_ENTRY* other = EntryAt(library, i);
        if (other != nullptr && SameText(other->directory, folder) && SameText(other->stem, name) &&
            SameText(other->extension, kLibraryExtension)) {
            position = i;
            break;
        }
    }
    // The new entry is made before the entry it replaces is freed, so that a
    // failure leaves the library as it was.
    LIBRARY_ENTRY* entry = CreateLibraryEntry(library, folder, name, kLibraryExtension, comment, settings);
    if (entry == nullptr) {
        Warn(library, kMsgCreateEntryFailed, kCaptionAdd);
        return 0;
    }
    if (position < library->count) {
        SHORT slot = library->displayOrder[position];
        PassHeldRecords(library, library->slots[slot], entry);
        FreeLibraryEntry(library->slots[slot]);
        library->slots[slot] = entry;
        return 1;
    }
    CompactLibraryEntries(library);
    position = library->count;
    library->displayOrder[position] = static_cast<SHORT>(position);
    library->slots[position] = entry;
    library->count = position + 1;
    return 1;
}

int ImportLibraryFile(SETTINGS_LIBRARY* library, LPCWSTR folder, LPCWSTR stem, LPCWSTR extension) {
    if (library == nullptr || IsEmpty(folder) || IsEmpty(stem) || IsEmpty(extension) || library->count < 0 ||
        library->count > kLibraryMaxEntries)
        return 0;
    for (int i = 0; i < library->count; ++i) {
        LIBRARY_ENTRY* other = EntryAt(library, i);
        if (other != nullptr && SameText(other->stem, stem)) {
            Warn(library, kMsgNameExists, kCaptionOrganise);
            return 0;
        }
    }
    if (HeldRecordNames(library, stem)) {
        Warn(library, kMsgNameExists, kCaptionOrganise);
        return 0;
    }
    if (LibraryRecordCount(library) >= kLibraryMaxEntries) return 0;
    LONG error = 0;
    LIBRARY_ENTRY* entry = LoadLibraryEntry(library, folder, stem, extension, &error, 0);
    if (entry == nullptr) {
        if (error == kLoadNoMemory || error == kLoadBadArgument || error == kLoadNoFile ||
            error == kLoadNoDriverInfo || error == kLoadNoWorkingCopy || error == kLoadNoSettingsCopy ||
            error == kLoadUnreadable)
            ShowLibraryMessage(library, kMsgImportUnreadable, kCaptionImport, MB_OK | MB_ICONWARNING);
        return 0;
    }
    for (int i = 0; i < library->count; ++i) {
        LIBRARY_ENTRY* other = EntryAt(library, i);
        if (other != nullptr && SameText(other->displayName, entry->displayName)) {
            FreeLibraryEntry(entry);
            Warn(library, kMsgNameExists, kCaptionOrganise);
            return 0;
        }
    }
    if (entry->attributes == kEntryStandard) {
        FreeLibraryEntry(entry);
        ShowLibraryMessage(library, kMsgImportStandard, kCaptionImport, MB_OK | MB_ICONWARNING);
        return 0;
    }
    CompactLibraryEntries(library);
    LONG position = library->count;
    library->displayOrder[position] = static_cast<SHORT>(position);
    library->slots[position] = entry;
    library->count = position + 1;
    return 1;
}

int MoveOrDeleteLibraryEntry(SETTINGS_LIBRARY* library, int position, int operation) {
    if (library == nullptr || position < 0 || position >= library->count) return 0;
    SHORT* order = library->displayOrder;
    switch (operation) {
    case kMoveEntryUp:
        if (position == 0) return 0;
        std::swap(order[position - 1], order[position]);
        return 1;
    case kMoveEntryDown:
        if (position + 1 >= library->count) return 0;
        std::swap(order[position], order[position + 1]);
        return 1;
    case kDeleteEntry: {
        LIBRARY_ENTRY* entry = EntryAt(library, position);
        if (entry == nullptr) return 0;
        if (entry->attributes == kEntryStandard) {
            Warn(library, kMsgDeleteStandard, kCaptionOrganise);
            return 0;
        }
        PassHeldRecords(library, entry, position > 0 ? EntryAt(library, position - 1) : nullptr);
        FreeLibraryEntry(entry);
        library->slots[order[position]] = nullptr;
        CompactLibraryEntries(library);
        return 1;
    }
    default:
        return 0;
    }
}

int RenameLibraryEntry(SETTINGS_LIBRARY* library, int position, LPCWSTR name) {
    LIBRARY_ENTRY* entry = EntryAt(library, position);
    if (entry == nullptr || IsEmpty(name)) return 0;
    if (lstrcmpW(name, entry->displayName) == 0) return 1;
    // A name the entry's records cannot hold, or one that names no file,
    // is refused like a name that is taken.
    WCHAR path[kLibraryPathChars];
    bool usable = lstrlenW(name) <= kLibraryNameChars &&
                  MakeLibraryFilePath(path, entry->directory, name, entry->extension) != 0;
    for (int i = 0; usable && i < library->count; ++i) {
        LIBRARY_ENTRY* other = EntryAt(library, i);
        if (other != nullptr && other != entry && SameText(other->stem, name)) usable = false;
    }
    if (HeldRecordNames(library, name)) usable = false;
    if (!usable) {
        Warn(library, kMsgRenameRefused, kCaptionOrganise);
        return 0;
    }
    // A file of that name that is not the entry's own is never replaced
    // silently. A settings file (one a set deleted from the list left
    // behind, or one copied into the folder) is treated as a save treats
    // it: replaced when it can be written and the user agrees. Any other
    // file the user put in the folder is never replaced.
    WCHAR ownPath[kLibraryPathChars];
    int replace = 0;
    if (FileExists(nullptr, path) && (!MakeLibraryFilePath(ownPath, entry->writtenDirectory,
                                                           entry->writtenStem, entry->writtenExtension) ||
                                      !SameText(ownPath, path))) {
        if (!IsLibrarySettingsFile(path)) {
            WCHAR fileName[kLibraryPathChars];
            wsprintfW(fileName, u"%s.%s", name, entry->extension);
            ShowLibraryNotice(library, kNoticeRenameTargetExists, fileName, nullptr, kCaptionOrganise);
            return 0;
        }
        if (IsLibraryTargetReadOnly(library->context, entry->directory, name, entry->extension)) {
            Warn(library, kMsgTargetNotWritable, kCaptionOrganise);
            return 0;
        }
        if (ShowLibraryMessage(library, kMsgReplaceFile, kCaptionOrganise, MB_YESNO | MB_ICONQUESTION) !=
            IDYES)
            return 0;
        replace = 1;
    }
    // The file as it stands is kept beside it until the index names the new
    // one, so that a rename that cannot be finished puts back the very file
    // it started from. A file held open by another program cannot be copied:
    // it is written again under its old name instead. A copy that fails
    // otherwise (a full disk) refuses the rename before anything changed.
    WCHAR oldPath[kLibraryPathChars], kept[MAX_PATH] = {};
    const bool hadOld =
        MakeLibraryFilePath(oldPath, entry->writtenDirectory, entry->writtenStem, entry->writtenExtension) &&
        FileExists(nullptr, oldPath);
    const KeptCopy copy = hadOld ? KeepCopyBeside(entry->writtenDirectory, oldPath, kept) : KeptCopy::None;
    if (copy == KeptCopy::Failed) {
        Warn(library, kMsgRenameRefused, kCaptionOrganise);
        return 0;
    }
    const bool haveKept = copy == KeptCopy::Made;
    WCHAR oldDisplayName[kLibraryNameChars + 1], oldStem[kLibraryNameChars + 1];
    std::memcpy(oldDisplayName, entry->displayName, sizeof oldDisplayName);
    std::memcpy(oldStem, entry->stem, sizeof oldStem);
    WCHAR oldWrittenStem[kLibraryNameChars + 1];
    std::memcpy(oldWrittenStem, entry->writtenStem, sizeof oldWrittenStem);
    BYTE oldState = entry->state;
    CopyText(entry->displayName, kLibraryNameChars + 1, name);
    CopyText(entry->stem, kLibraryNameChars + 1, name);
    entry->state = kEntryModified;
    // The old file stays until the index names the new one: a rename cut
    // short at any point leaves the set listed under one of its names.
    WCHAR oldFile[kLibraryPathChars];
    LONG note = 0;
    bool written = WriteLibraryEntryKeepingOld(library, entry, path, replace, oldFile, &note) != 0;
    if (written && SaveLibraryIndex(library)) {
        if (oldFile[0] != 0 && FileExists(nullptr, oldFile) && !FileDelete(nullptr, oldFile))
            ShowLibraryNotice(library, kNoticeOldFileKept, oldFile, nullptr, kCaptionOrganise);
        if (haveKept) DeleteFileW(kept);
        SettleSetFile(note);
        return 1;
    }
    // The index still names the old file: the new one goes, and the entry
    // keeps its old name.
    std::memcpy(entry->displayName, oldDisplayName, sizeof oldDisplayName);
    std::memcpy(entry->stem, oldStem, sizeof oldStem);
    if (written) {
        std::memcpy(entry->writtenStem, oldWrittenStem, sizeof oldWrittenStem);
        if (!SameText(path, oldPath)) {
            DeleteFileW(path);
        } else if (!haveKept) {
            // Written over its own file (a change of letter case only) with
            // no copy to put back: written again under its old name.
            entry->state = kEntryModified;
            WriteLibraryEntryOver(library, entry, oldPath, 0);
        }
    }
    // The very file the rename started from; a copy that cannot take its
    // name back stays beside it: nothing is lost.
    if (haveKept) MoveFileExW(kept, oldPath, MOVEFILE_REPLACE_EXISTING);
    SettleSetFile(note);
    entry->state = oldState;
    Warn(library, kMsgRenameRefused, kCaptionOrganise);
    return 0;
}

int SetLibraryEntryComment(SETTINGS_LIBRARY* library, int position, LPCWSTR comment) {
    LIBRARY_ENTRY* entry = EntryAt(library, position);
    if (entry == nullptr || comment == nullptr) return 0;
    if (lstrcmpW(comment, entry->comment) != 0) {
        CopyText(entry->comment, kLibraryCommentChars + 1, comment);
        entry->state = kEntryModified;
    }
    return 1;
}

int LibraryEntryExists(SETTINGS_LIBRARY* library, LPCWSTR folder, LPCWSTR name, LPCWSTR extension) {
    if (library == nullptr || IsEmpty(folder) || IsEmpty(name) || IsEmpty(extension) || library->count < 0 ||
        library->count > kLibraryMaxEntries)
        return 0;
    WCHAR path[kLibraryPathChars];
    if (MakeLibraryFilePath(path, folder, name, extension) && FileExists(nullptr, path)) return 1;
    for (int i = 0; i < library->count; ++i) {
        LIBRARY_ENTRY* other = EntryAt(library, i);
        if (other != nullptr && SameText(other->directory, folder) && SameText(other->stem, name) &&
            SameText(other->extension, extension))
            return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Writability probes.

int ProbeFolderWritable(UI_CONTEXT*, LPCWSTR folder) {
    WCHAR path[kLibraryPathChars];
    int length = 0;
    if (IsEmpty(folder) || !Append(path, kLibraryPathChars, length, folder) ||
        !Append(path, kLibraryPathChars, length, u"\\") ||
        !Append(path, kLibraryPathChars, length, kProbeFileName))
        return 0;
    // The probe's file is recorded (when the record can be had): a program
    // that dies between its making and its deletion does not leave the
    // folder looking read-only for good.
    const bool held = HoldLibraryFiles();
    if (held) NoteLibraryFolder(folder);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        DeleteFileW(path);
    }
    if (held) ReleaseLibraryFiles();
    return file != INVALID_HANDLE_VALUE ? 1 : 0;
}

int IsFolderWritable(UI_CONTEXT* context, LPCWSTR folder) {
    return ProbeFolderWritable(context, folder);
}

int IsLibraryFolderWritable(SETTINGS_LIBRARY* library, LPCWSTR folder) {
    return library == nullptr ? 0 : ProbeFolderWritable(library->context, folder);
}

int IsFileWritable(UI_CONTEXT*, LPCWSTR path) {
    if (IsEmpty(path)) return 0;
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    const DWORD refused =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
    return (attributes & refused) == 0 ? 1 : 0;
}

int IsLibraryTargetReadOnly(UI_CONTEXT* context, LPCWSTR folder, LPCWSTR name, LPCWSTR extension) {
    if (IsEmpty(folder) || IsEmpty(name) || IsEmpty(extension)) return 0;
    if (!ProbeFolderWritable(context, folder)) return 1;
    WCHAR path[kLibraryPathChars];
    if (!MakeLibraryFilePath(path, folder, name, extension)) return 1;
    return FileExists(nullptr, path) && !IsFileWritable(context, path) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Remembered folders.

int ReadLibraryString(SETTINGS_LIBRARY* library, LPCWSTR valueName, LPWSTR out, LPCWSTR defaultText,
                      DWORD outBytes, bool* failed) {
    if (failed != nullptr) *failed = false;
    int capacity = static_cast<int>(outBytes / sizeof(WCHAR));
    if (out == nullptr || capacity < 1) return 0;
    CopyText(out, capacity, defaultText);
    if (library == nullptr || valueName == nullptr) return 0;
    // A read that fails for another reason than a missing key or value (or
    // one too long for the buffer) is told apart from the value's absence.
    const auto answered = [](LSTATUS status) {
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_MORE_DATA;
    };
    HKEY key = nullptr;
    const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, library->baseKey, 0, KEY_READ, &key);
    if (opened != ERROR_SUCCESS) {
        if (failed != nullptr) *failed = !answered(opened);
        return 0;
    }
    // The value is read on the stack where it fits, so that a folder is never
    // taken for missing for want of memory.
    WCHAR local[kLibraryPathChars + 1];
    LPWSTR value = capacity <= kLibraryPathChars + 1
                       ? local
                       : static_cast<LPWSTR>(AllocLockedBlock(static_cast<DWORD>(capacity) * sizeof(WCHAR)));
    if (value == nullptr) {
        if (failed != nullptr) *failed = true;
    } else {
        DWORD type = 0;
        DWORD bytes = static_cast<DWORD>(capacity) * sizeof(WCHAR);
        const LSTATUS status =
            RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(value), &bytes);
        if (failed != nullptr) *failed = !answered(status);
        if (status == ERROR_SUCCESS && type == REG_SZ) {
            DWORD chars = bytes / sizeof(WCHAR);
            // A value stored without its terminator is taken when one fits.
            if ((chars > 0 && value[chars - 1] == 0) || chars < static_cast<DWORD>(capacity)) {
                if (chars < static_cast<DWORD>(capacity)) value[chars] = 0;
                CopyText(out, capacity, value);
            }
        }
        if (value != local) FreeLockedBlock(value);
    }
    RegCloseKey(key);
    return 1;
}

int WriteLibraryString(SETTINGS_LIBRARY* library, LPCWSTR valueName, LPCWSTR text) {
    if (library == nullptr || valueName == nullptr || text == nullptr) return 0;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, library->baseKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return 0;
    LSTATUS status = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                    static_cast<DWORD>(lstrlenW(text) + 1) * sizeof(WCHAR));
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 1 : 0;
}

int GetDefaultSettingsFolder(LPWSTR out, UINT chars) {
    if (out == nullptr || chars == 0) return 0;
    out[0] = 0;
    typedef HRESULT (*GetFolderPath)(HWND, int, HANDLE, DWORD, LPWSTR);
    bool found = false;
    HMODULE module = LoadLibraryW(u"SHFOLDER.DLL");
    if (module != nullptr) {
        auto getFolderPath = reinterpret_cast<GetFolderPath>(GetProcAddress(module, "SHGetFolderPathW"));
        // The call writes up to MAX_PATH characters.
        WCHAR folder[MAX_PATH] = {};
        if (getFolderPath != nullptr && getFolderPath(nullptr, kCsidlPersonal, nullptr, 0, folder) >= 0) {
            CopyText(out, static_cast<int>(chars), folder);
            found = true;
        }
        FreeLibrary(module);
    }
    if (!found) GetWindowsDirectoryW(out, chars);
    return 1;
}

// ---------------------------------------------------------------------------
// Recall options and settings copies.

BYTE* CreateRecallOptions() {
    auto* options = static_cast<BYTE*>(AllocLockedBlock(kRecallOptionsBytes));
    if (options != nullptr) std::memcpy(options, kInitialRecallOptions, sizeof kInitialRecallOptions);
    return options;
}

int SetRecallOption(BYTE* options, int index, BYTE value) {
    if (options == nullptr) return 0;
    if (index >= 0 && index < kRecallOptionCount) options[index] = value;
    return 1;
}

void FreeRecallOptions(BYTE* options) {
    FreeLockedBlock(options);
}

UI_CONTEXT* CreateSettingsCopy(UI_CONTEXT* context) {
    return context == nullptr ? nullptr : DuplicateContext(context);
}

void FreeSettingsCopy(UI_CONTEXT** copy) {
    if (copy != nullptr && *copy != nullptr) FreeContextCopy(copy);
}
