// The settings library: up to 25 named setting sets per printer and user,
// each kept in a settings-library file ("vsf") and listed in the per-user
// registry index "QR_UIPROFILE" of the printer. A library is opened for one
// dialog or one menu, worked on, saved and closed again; nothing of it stays
// in memory between uses.
//
// Results are 1 for success and 0 for failure unless a function says
// otherwise; entries are addressed by their display position.
#pragma once

#include <cstddef>
#include <mutex>
#include <w32/windows.h>

struct UI_CONTEXT;

// ---------------------------------------------------------------------------
// Limits.

constexpr int kLibraryMaxEntries = 25;     // slots and display positions 0..24
constexpr int kLibraryNameChars = 40;      // display name and stem
constexpr int kLibraryExtensionChars = 10; // extension
constexpr int kLibraryCommentChars = 512;  // comment, lines separated by CR LF
constexpr int kLibraryPathChars = 260;     // folder; every file-path buffer
constexpr int kLibraryKeyChars = 512;      // a registry path of the index
constexpr int kIdentityChars = 64;         // an identity text and its terminator
constexpr int kStandardEntryCount = 4;     // the standard entries of the driver directory

// Entry attributes ("File Type" in the index).
enum : LONG {
    kEntryStandard = 0,         // installed with the driver; never deleted
    kEntryUser = 1,             // made by the user; written by a save
    kEntryUserReadOnly = 2,     // a user entry whose folder or file cannot be written
    kEntryStandardDeletable = 3 // like a standard entry, but may be deleted
};

// Entry states.
enum : BYTE {
    kEntryUnchanged = 0,
    kEntryModified = 1, // must be rewritten
    kEntryNew = 2       // not yet on disk
};

// Load modes of a library.
enum : BYTE {
    kLoadHeadersOnly = 0,  // index and entry headers
    kLoadWithSettings = 1, // each entry's settings are read from its file
};

// ---------------------------------------------------------------------------
// Records. Both live in zero-filled blocks of moveable global memory, locked
// for their lifetime.

struct LIBRARY_ENTRY {
    BYTE state;      // kEntry{Unchanged,Modified,New}
    LONG attributes; // kEntry{Standard,User,...}: 16 bits kept in 32
    WCHAR directory[kLibraryPathChars + 1];
    WCHAR stem[kLibraryNameChars + 1];
    WCHAR extension[kLibraryExtensionChars + 1];
    // Where the file was last read or written; a difference to the three
    // above makes the next write delete the file under the old name.
    WCHAR writtenDirectory[kLibraryPathChars + 1];
    WCHAR writtenStem[kLibraryNameChars + 1];
    WCHAR writtenExtension[kLibraryExtensionChars + 1];
    WCHAR displayName[kLibraryNameChars + 1];
    WCHAR comment[kLibraryCommentChars + 1];
    UI_CONTEXT* settings; // the entry's settings copy, or null
    // The identity the file was written with.
    WCHAR manufacturer[kIdentityChars];
    WCHAR product[kIdentityChars];
    WCHAR system[kIdentityChars];
    WCHAR model[kIdentityChars];
    WCHAR version[kIdentityChars];
    LONG versionNumber;  // "versionnum": 1028 for an entry made from the current settings
    LONG libraryVersion; // "usetversion"
};

static_assert(offsetof(LIBRARY_ENTRY, attributes) == 4);
static_assert(offsetof(LIBRARY_ENTRY, directory) == 8);
static_assert(offsetof(LIBRARY_ENTRY, stem) == 530);
static_assert(offsetof(LIBRARY_ENTRY, extension) == 612);
static_assert(offsetof(LIBRARY_ENTRY, writtenDirectory) == 634);
static_assert(offsetof(LIBRARY_ENTRY, displayName) == 1260);
static_assert(offsetof(LIBRARY_ENTRY, comment) == 1342);
static_assert(offsetof(LIBRARY_ENTRY, settings) == 2368);
static_assert(offsetof(LIBRARY_ENTRY, manufacturer) == 2372);
static_assert(offsetof(LIBRARY_ENTRY, versionNumber) == 3012);
static_assert(sizeof(LIBRARY_ENTRY) == 3020);

// One record of the index as stored: a set's file and its attributes.
struct LIBRARY_INDEX_RECORD {
    WCHAR directory[kLibraryPathChars + 1];
    WCHAR stem[kLibraryNameChars + 1];
    WCHAR extension[kLibraryExtensionChars + 1];
    LONG attributes;
};

struct SETTINGS_LIBRARY {
    HWND owner;          // parent of every message box the library shows
    UI_CONTEXT* context; // the property sheet's settings
    BYTE loadMode;       // kLoadHeadersOnly / kLoadWithSettings
    // This driver's identity.
    WCHAR manufacturer[kIdentityChars];
    WCHAR product[kIdentityChars];
    WCHAR system[kIdentityChars];
    WCHAR model[kIdentityChars];
    WCHAR version[kIdentityChars + 1];
    LONG driverVersion;
    LONG libraryVersion;
    // The earlier identity of the driver.
    WCHAR earlierManufacturer[kIdentityChars];
    WCHAR earlierProduct[kIdentityChars];
    WCHAR earlierSystem[kIdentityChars];
    WCHAR earlierModel[kIdentityChars];
    WCHAR earlierVersion[kIdentityChars];
    LONG earlierDriverVersion;
    LONG earlierLibraryVersion;
    WCHAR earlierBaseKey[kLibraryKeyChars];
    WCHAR earlierIndexKey[kLibraryKeyChars];
    // While 1, index reads go to the earlier keys; writes go to the current
    // keys (ClearLibraryFileInfo excepted).
    BYTE useEarlierKeys;
    LONG count;                             // 0..25
    SHORT displayOrder[kLibraryMaxEntries]; // display position -> slot
    LIBRARY_ENTRY* slots[kLibraryMaxEntries];
    WCHAR baseKey[kLibraryKeyChars];
    WCHAR indexKey[kLibraryKeyChars];
    // Index records of files that could not be read at the opening (no
    // driver identity, or not readable): not listed, but written back by
    // every save, so that mending the file brings the set back. Their
    // entries hold the file's names and attributes only.
    LONG heldCount;
    LIBRARY_ENTRY* held[kLibraryMaxEntries];
    // Set by an index read that failed for another reason than a missing
    // key or value: what was read is not the index, and an opening that
    // meets it stores nothing and fails.
    LONG readFailed;
    // The records this library last stored as the index (1 in storedKnown):
    // a save whose records are these has no index to write, and nothing of
    // it can fail for the index. 0 until the first index write succeeds and
    // again after one that failed.
    LONG storedKnown;
    LONG storedCount;
    LIBRARY_INDEX_RECORD stored[kLibraryMaxEntries];
    // For each held record, the listed entry it follows in the index (null:
    // it comes first), so that every save writes it back in its place.
    const LIBRARY_ENTRY* heldAfter[kLibraryMaxEntries];
};

static_assert(offsetof(SETTINGS_LIBRARY, loadMode) == 8);
static_assert(offsetof(SETTINGS_LIBRARY, manufacturer) == 10);
static_assert(offsetof(SETTINGS_LIBRARY, version) == 522);
static_assert(offsetof(SETTINGS_LIBRARY, driverVersion) == 652);
static_assert(offsetof(SETTINGS_LIBRARY, earlierManufacturer) == 660);
static_assert(offsetof(SETTINGS_LIBRARY, earlierDriverVersion) == 1300);
static_assert(offsetof(SETTINGS_LIBRARY, earlierBaseKey) == 1308);
static_assert(offsetof(SETTINGS_LIBRARY, useEarlierKeys) == 3356);
static_assert(offsetof(SETTINGS_LIBRARY, count) == 3360);
static_assert(offsetof(SETTINGS_LIBRARY, displayOrder) == 3364);
static_assert(offsetof(SETTINGS_LIBRARY, slots) == 3416);
static_assert(offsetof(SETTINGS_LIBRARY, baseKey) == 3516);
static_assert(offsetof(SETTINGS_LIBRARY, indexKey) == 4540);
static_assert(offsetof(SETTINGS_LIBRARY, heldCount) == 5564);
static_assert(offsetof(SETTINGS_LIBRARY, readFailed) == 5668);
static_assert(offsetof(SETTINGS_LIBRARY, storedKnown) == 5672);

// The parts of a set that an apply copies: seven flags (1 = apply) in a
// block of 12 bytes.
constexpr int kRecallOptionCount = 7;
constexpr int kRecallOptionsBytes = 12;

// ---------------------------------------------------------------------------
// The store.

SETTINGS_LIBRARY* CreateSettingsLibrary(HWND owner, UI_CONTEXT* context, BYTE loadMode);
// CreateSettingsLibrary with load mode 0 (save dialog, settings menu) or 1
// (recall and organise dialogs, quick recall).
SETTINGS_LIBRARY* OpenSettingsLibrary(HWND owner, UI_CONTEXT* context);
SETTINGS_LIBRARY* OpenSettingsLibraryWithSettings(HWND owner, UI_CONTEXT* context);
// Frees every entry and the library; 0 for null.
int CloseSettingsLibrary(SETTINGS_LIBRARY* library);
// Writes every entry that needs writing, then the index of the entries whose
// files are there. 0 when an entry could not be written (its old file, if
// any, stays whole and listed; the user is told).
int SaveSettingsLibrary(SETTINGS_LIBRARY* library);
// The same, and when it saves, the folder a file dialog remembers written
// under the value `folderValue` of the library's base key: as part of the
// index's change when the index changes (so that a program ending between
// them leaves the next opening both to finish), else after the save.
int SaveSettingsLibraryRemembering(SETTINGS_LIBRARY* library, LPCWSTR folderValue, LPCWSTR folder);

// Frees the entries of display positions 0..count-1 and empties their slots,
// and the held records.
void FreeLibraryEntries(SETTINGS_LIBRARY* library);
// Entries and held records together: what the index holds, at most 25.
LONG LibraryRecordCount(const SETTINGS_LIBRARY* library);
// Removes the empty slots; the entries keep their display order and are
// renumbered so that display position = slot = 0..count-1.
void CompactLibraryEntries(SETTINGS_LIBRARY* library);
// The display order from the index's "Turn" values, keeping only slots whose
// file exists; count := the number kept.
void DropMissingLibraryFiles(SETTINGS_LIBRARY* library);
// The same for an index that may be damaged (a count that is no number or
// beyond the limit, positions that name no record or one record twice,
// records no position names): every record whose file exists is kept, those
// no position names after the others. 1 when the index was damaged.
int RecoverLibraryOrder(SETTINGS_LIBRARY* library, int countDamaged);
// Loads the entry of every display position (a file that cannot be used
// leaves the library), then compacts. 0 when a load failed for want of
// memory or of a temporary file: the library is then incomplete and must not
// be saved.
int LoadLibraryEntries(SETTINGS_LIBRARY* library);

int AddLibraryEntryFromCurrent(SETTINGS_LIBRARY* library, UI_CONTEXT* settings, LPCWSTR folder, LPCWSTR name,
                               LPCWSTR comment);
int ImportLibraryFile(SETTINGS_LIBRARY* library, LPCWSTR folder, LPCWSTR stem, LPCWSTR extension);
// Operations of MoveOrDeleteLibraryEntry.
enum : int { kMoveEntryUp = 1, kMoveEntryDown = 2, kDeleteEntry = 3 };
int MoveOrDeleteLibraryEntry(SETTINGS_LIBRARY* library, int position, int operation);
int RenameLibraryEntry(SETTINGS_LIBRARY* library, int position, LPCWSTR name);
int SetLibraryEntryComment(SETTINGS_LIBRARY* library, int position, LPCWSTR comment);
// 1 when the file (folder, name, extension) exists or an entry has that path
// (case-insensitive); 0 otherwise, also for missing arguments.
int LibraryEntryExists(SETTINGS_LIBRARY* library, LPCWSTR folder, LPCWSTR name, LPCWSTR extension);

// Writability probes. ProbeFolderWritable creates "ruvruv24.tmp" in the
// folder as a new file, closes and deletes it; a stale file of that name
// makes the folder count as not writable. IsFileWritable: the file exists
// and is neither read-only, hidden, system nor a directory.
int ProbeFolderWritable(UI_CONTEXT* context, LPCWSTR folder);
int IsFolderWritable(UI_CONTEXT* context, LPCWSTR folder);
int IsLibraryFolderWritable(SETTINGS_LIBRARY* library, LPCWSTR folder);
int IsFileWritable(UI_CONTEXT* context, LPCWSTR path);
// The save dialog's test for a target: 1 when the folder fails the probe or
// the file exists and is not writable; 0 otherwise and for missing arguments.
int IsLibraryTargetReadOnly(UI_CONTEXT* context, LPCWSTR folder, LPCWSTR name, LPCWSTR extension);

// REG_SZ values of the base key (the remembered folders). Read: 1 when the
// base key opened; `out` holds `outBytes` bytes and is always terminated
// (the default when the value is missing, not text or too long). `failed`,
// when given, is set when the key or the value could not be read for
// another reason than its absence (or memory ran out): the default then
// stands for a value that is not known.
int ReadLibraryString(SETTINGS_LIBRARY* library, LPCWSTR valueName, LPWSTR out, LPCWSTR defaultText,
                      DWORD outBytes, bool* failed = nullptr);
int WriteLibraryString(SETTINGS_LIBRARY* library, LPCWSTR valueName, LPCWSTR text);
// The user's documents folder (the Windows folder when it cannot be found).
int GetDefaultSettingsFolder(LPWSTR out, UINT chars);

BYTE* CreateRecallOptions();
int SetRecallOption(BYTE* options, int index, BYTE value);
void FreeRecallOptions(BYTE* options);
UI_CONTEXT* CreateSettingsCopy(UI_CONTEXT* context);
void FreeSettingsCopy(UI_CONTEXT** copy);

// "%s\%s.%s" into a buffer of kLibraryPathChars characters; 0 (the buffer
// emptied) when a part is missing or the path does not fit.
int MakeLibraryFilePath(LPWSTR out, LPCWSTR directory, LPCWSTR stem, LPCWSTR extension);

// A message box of the library: text and caption are resource strings.
int ShowLibraryMessage(SETTINGS_LIBRARY* library, UINT textId, UINT captionId, UINT style);

// ---------------------------------------------------------------------------
// The index (registry of the current user). Reads go to the earlier keys
// while the library's use-earlier-keys flag is 1; writes go to the current
// keys and create missing keys.

// Held by every write of the index and by an opening from its first read
// to its save: within the process, the index is read and written as one
// step each.
std::recursive_mutex& LibraryIndexMutex();

// Fills both identities and the four key paths; 0 when the printer name
// cannot be read or a path does not fit.
int FillLibraryKeys(SETTINGS_LIBRARY* library);
// The identity check and the version check of an opening; 0 when the
// conversion question could not be asked (no memory) or an index read
// failed: the index is then left as it is and the opening fails.
int CheckLibraryIdentity(SETTINGS_LIBRARY* library);

LONG ReadLibraryCount(SETTINGS_LIBRARY* library);
// The raw index values, telling a missing or damaged value from 0: 1 when
// the value is a REG_DWORD (any number), 0 otherwise.
int ReadLibraryCountValue(SETTINGS_LIBRARY* library, LONG* count);
int ReadLibraryTurnValue(SETTINGS_LIBRARY* library, LONG position, LONG* slot);
// 1 when the index holds the "File Info" key of the slot.
int LibraryFileInfoExists(SETTINGS_LIBRARY* library, LONG slot);
int WriteLibraryCount(SETTINGS_LIBRARY* library, LONG count);
LONG ReadLibraryTurn(SETTINGS_LIBRARY* library, LONG position);
int WriteLibraryTurn(SETTINGS_LIBRARY* library, LONG position, LONG slot);
// folder (kLibraryPathChars + 1), stem (kLibraryNameChars + 1), extension
// (kLibraryExtensionChars + 1): always terminated; defaults "", "", "vsf".
int ReadLibraryFileInfo(SETTINGS_LIBRARY* library, LONG slot, LPWSTR folder, LPWSTR stem, LPWSTR extension);
LONG ReadLibraryFileType(SETTINGS_LIBRARY* library, LONG slot);
// 1 when a record of the index under `indexKey` (listed at a position or
// not) names the file `path`; 0 when none does; -1 when a record could not
// be read (whether the file is named is not known).
int LibraryIndexNamesFile(LPCWSTR indexKey, LPCWSTR path);
int WriteLibraryFileInfo(SETTINGS_LIBRARY* library, LONG slot, LPCWSTR folder, LPCWSTR stem,
                         LPCWSTR extension, LONG attributes);
int ClearLibraryFileInfo(SETTINGS_LIBRARY* library, LONG slot);
int DeleteLibraryIndexKeys(SETTINGS_LIBRARY* library);
// Makes the stored index that of `count` records (display position = slot
// = 0..count-1, each record's folder, stem, extension and attributes) as one
// change: nothing is written when it is that already; else the records, the
// positions and the count are written over the old ones, and then the
// positions and records past them go. 1 when the index is the new one; 0
// when a write or deletion failed, the index then put back as it was.
int WriteLibraryIndex(SETTINGS_LIBRARY* library, const LIBRARY_ENTRY* const* records, LONG count);
// The same with the record of the change written whole beside the index
// first (a value of the base key) and removed last, so that a program that
// ends part-way leaves the next opening the change to finish
// (FinishLibraryIndexChange); with `folderValue`, the remembered folder
// `folder` is written under that value of the base key as part of the
// change once the index stands.
int WriteLibraryIndexRemembering(SETTINGS_LIBRARY* library, const LIBRARY_ENTRY* const* records, LONG count,
                                 LPCWSTR folderValue, LPCWSTR folder);
// Finishes an index change that a program which ended left (its record
// beside the index): the index and the folder written from the record, the
// record removed. Nothing when there is none or it cannot be read now; a
// record that is not whole goes. The library's keys must be filled.
void FinishLibraryIndexChange(SETTINGS_LIBRARY* library);
// Identity texts into buffers of kIdentityChars + 1 characters.
int ReadLibraryIdentity(SETTINGS_LIBRARY* library, LPWSTR manufacturer, LPWSTR product, LPWSTR system,
                        LPWSTR model, LPWSTR version, LONG* driverVersion, LONG* libraryVersion);
int WriteLibraryIdentity(SETTINGS_LIBRARY* library, LPCWSTR manufacturer, LPCWSTR product, LPCWSTR system,
                         LPCWSTR model, LPCWSTR version, LONG driverVersion, LONG libraryVersion);
int CreateStandardLibraryIndex(SETTINGS_LIBRARY* library);
// IDYES or IDNO; 0 when the question cannot be built (no memory).
int AskConvertLibrary(SETTINGS_LIBRARY* library);
int ConvertLibraryIndex(SETTINGS_LIBRARY* library);
// "V586QB3" followed by the index; `out` holds kLibraryNameChars + 1.
void MakeStandardEntryStem(LPWSTR out, LONG index);
// The earlier key prefix, with its trailing backslash.
void BuildOlderLibraryKey(LPWSTR out);

// ---------------------------------------------------------------------------
// The settings-library file: an entry's data around its file.

// Loads the entry of a file; *error gets 0 or the load error code (10..20).
LIBRARY_ENTRY* LoadLibraryEntry(SETTINGS_LIBRARY* library, LPCWSTR directory, LPCWSTR stem, LPCWSTR extension,
                                LONG* error, int loadAtOpen);
// A new entry (state 2, attributes 1) made from a settings copy.
LIBRARY_ENTRY* CreateLibraryEntry(SETTINGS_LIBRARY* library, LPCWSTR directory, LPCWSTR stem,
                                  LPCWSTR extension, LPCWSTR comment, UI_CONTEXT* settings);
// Deletes the entry's working file, frees its settings copy and the entry;
// 0 for null.
int FreeLibraryEntry(LIBRARY_ENTRY* entry);
// Writes the entry to `path`; 1 also when nothing needed writing.
int WriteLibraryEntry(SETTINGS_LIBRARY* library, LIBRARY_ENTRY* entry, LPCWSTR path);
// WriteLibraryEntry that, with `replace` set, also takes the place of a file
// of another name already at `path` (one the user agreed to replace).
int WriteLibraryEntryOver(SETTINGS_LIBRARY* library, LIBRARY_ENTRY* entry, LPCWSTR path, int replace);
// WriteLibraryEntryOver that leaves the file under the entry's former names
// where it is: its path goes into `oldFile` (kLibraryPathChars; empty when
// there is none), for the caller to delete once the index names `path`.
// The placing is noted in the record of the library's own files; the caller
// settles `*note` (SettleSetFile) when the index names what is on disk.
int WriteLibraryEntryKeepingOld(SETTINGS_LIBRARY* library, LIBRARY_ENTRY* entry, LPCWSTR path, int replace,
                                LPWSTR oldFile, LONG* note);
// The text between two asterisks of a value (out: kLibraryNameChars + 1);
// the length read, 0 when the default was taken.
int ReadStarredValue(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, LPWSTR out, LPCWSTR file);
// The display name a library file holds (out: kLibraryNameChars + 1; empty
// when none).
void ReadLibraryFileName(LPCWSTR file, LPWSTR name);
// Writes "*" + text + "*" after flushing the file's profile cache; the
// profile write's result.
BOOL WriteStarredValue(LPCWSTR section, LPCWSTR key, LPCWSTR text, LPCWSTR file);
// A comment (lines separated by CR LF) as one starred value per line under
// the keys "0", "1", ... and the line count "commentX". Tabs of the text
// become blanks in place. 1/0.
int WriteCommentSection(LPCWSTR section, LPWSTR text, LPCWSTR file);
// The joined comment into `out` (outBytes bytes); its length, 0 when nothing
// or the default was stored (a damaged line gives the default).
int ReadCommentSection(LPCWSTR section, LPCWSTR defaultText, LPWSTR out, DWORD outBytes, LPCWSTR file);
// The driver identity the entry was written with; 0 when a value could not
// be written.
int WriteDriverInfoSection(const LIBRARY_ENTRY* entry, LPCWSTR file);
// 1 when "manufacture" and "product" are not empty.
int ReadDriverInfoSection(LPCWSTR file, LIBRARY_ENTRY* entry);
// 1 when the file at `path` is a settings file as the library writes them
// (its driver identity names a maker and a product), whatever driver or
// version wrote it; 0 for any other file or none.
int IsLibrarySettingsFile(LPCWSTR path);
// Every settings key and the page lists into the file; 0 when a value could
// not be written.
int WriteUiParamSection(UI_CONTEXT* settings, LPCWSTR file);
// Every settings key and the page lists from the file, read once; 0 when
// the file does not open for reading. `report`, when given, names the keys
// the file could not give.
struct SETTINGS_IMPORT_REPORT;
int ReadSettingsFile(UI_CONTEXT* settings, LPCWSTR file, SETTINGS_IMPORT_REPORT* report = nullptr);
// The settings the save dialog shows and saves: a copy of the sheet's
// settings over a working file of its own, cleared of private settings.
UI_CONTEXT* CloneSettingsForSave(SETTINGS_LIBRARY* library, UI_CONTEXT* sheet);
int DeleteClonedSettings(SETTINGS_LIBRARY* library, UI_CONTEXT* copy);
// The reset of the settings a saved set must not carry, with its warning.
int ReportResetSettings(SETTINGS_LIBRARY* library, UI_CONTEXT* settings);
int HasPrivateOutputSettings(const UI_CONTEXT* settings);
// The warning's text: with a null text only measured (length in characters,
// terminator included; the settings are left as they were), else appended
// to `text`, which holds *length characters.
void BuildResetSettingsText(UI_CONTEXT* settings, LPWSTR text, int* length);
void AdjustLoadedEntrySettings(SETTINGS_LIBRARY* library, LIBRARY_ENTRY* entry);
// Clears the read-only attribute; 0 when the attributes cannot be read or
// changed.
int ClearReadOnly(LPCWSTR path);
LIBRARY_ENTRY* SetEntryState(LIBRARY_ENTRY* entry, BYTE state);

// Load error codes.
enum : LONG {
    kLoadNoMemory = 10,
    kLoadBadArgument = 11,
    kLoadNoFile = 12,
    kLoadNoDriverInfo = 13,
    kLoadOtherSystem = 14,
    kLoadOtherModel = 15,
    kLoadConversionDeclined = 16,
    kLoadNotRewritable = 17,
    kLoadNoWorkingCopy = 18,
    kLoadNoSettingsCopy = 19,
    kLoadUnreadable = 20,
};
