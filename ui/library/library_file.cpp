// The settings-library file: one saved setting set as a profile-style "vsf"
// file. Around the settings themselves (written and read key by key by the
// settings text format) it holds the set's display name, its comment and the
// identity of the driver that wrote it. Every entry works on a private
// working copy of its file in the temporary directory; a write goes to the
// working copy first and reaches the entry's file through a staging copy.
#include "ui/library/settings_library.h"
#include "ui/library/library_services.h"
#include "ui/library/library_notices.h"
#include "ui/library/library_own_files.h"

#include "settings/driver_services.h"
#include "settings/profile_batch.h"
#include "settings/registry_access.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "settings/ui_settings_text.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/table_rules.h"
#include "ui/library/library_text.h"
#include "ui/pages/dialog_helpers.h"

#include <cstring>

namespace {

constexpr WCHAR kNameSection[] = u"QR_SETTING LIBRARY NAME";
constexpr WCHAR kCommentSection[] = u"QR_SETTING LIBRARY COMMENT";
constexpr WCHAR kDriverInfoSection[] = u"QR_SETTING LIBRARY DRIVERINFO";
constexpr WCHAR kUiParamSection[] = u"QR_SETTING LIBRARY UIPARAM";
constexpr WCHAR kNameKey[] = u"name";
constexpr WCHAR kCommentCountKey[] = u"commentX";
constexpr WCHAR kPageSpecKey[] = u"pagenumStr";
constexpr WCHAR kCurrentFileVersion[] = u"04.04";
constexpr WCHAR kWorkingPrefix[] = u"vsf";
constexpr WCHAR kStagingPrefix[] = u"ppp";

// A starred value is read into 43 characters: at most 40 inside the stars.
constexpr DWORD kStarredReadChars = kLibraryNameChars + 3;
// A comment line is read into 515 characters (at most 514).
constexpr DWORD kCommentLineChars = 515;
// wsprintfW writes at most 1,024 characters and the terminator.
constexpr int kFormatChars = 1025;
// Work buffer of one piece of the reset warning.
constexpr int kPieceChars = 256;

// Messages of a load (caption 21102, information icon).
constexpr UINT kMsgForeignFile = 25708;
constexpr UINT kMsgNotRewritable = 25709;
constexpr UINT kMsgNotRewritableAtOpen = 25710;
constexpr UINT kMsgNotRewritableImport = 25711;
constexpr UINT kMsgConvertQuestion1 = 25712;
constexpr UINT kMsgConvertQuestion2 = 25713;
constexpr UINT kLabelSystem = 21107;
constexpr UINT kLabelModel = 21108;
constexpr UINT kLabelVersion = 21109;
constexpr UINT kCaptionLoad = 21102;
// The notice of a rename's old file (caption 21105).
constexpr UINT kCaptionRename = 21105;
// The reset warning (caption 21103).
constexpr UINT kCaptionReset = 21103;

// Features the print output may change when a set's fax output is reset.
constexpr WORD kFeatureOutputPaper = 114;
constexpr WORD kFeaturePaperSource = 120;
constexpr WORD kFeatureMediaType = 122;
constexpr WORD kFeatureOutputTray = 139;

int Length(LPCWSTR text) {
    return text == nullptr ? 0 : lstrlenW(text);
}

// Flushes the profile cache of every file.
void FlushProfile(LPCWSTR file) {
    ProfileWriteString(nullptr, nullptr, nullptr, nullptr, file);
}

// Writes "*" + the first `length` characters of text + "*".
BOOL WriteStarredText(LPCWSTR section, LPCWSTR key, LPCWSTR text, int length, LPCWSTR file) {
    auto* value = static_cast<LPWSTR>(AllocLockedBlock(static_cast<DWORD>(length + 3) * sizeof(WCHAR)));
    if (value == nullptr) return FALSE;
    value[0] = u'*';
    if (length > 0) std::memcpy(value + 1, text, static_cast<size_t>(length) * sizeof(WCHAR));
    value[length + 1] = u'*';
    value[length + 2] = 0;
    BOOL result = ProfileWriteString(nullptr, section, key, value, file);
    FreeLockedBlock(value);
    return result;
}

// What became of a copy into a new file.
enum class CopyResult { Made, NoFile, NotCopied };

// A new file in the folder with the prefix, holding a copy of `source` when
// one is given, its read-only attribute cleared. NoFile when the folder takes
// no new file; NotCopied when the copy into it failed. No file is left behind
// on failure.
CopyResult MakeCopyIn(LPCWSTR folder, LPCWSTR prefix, LPCWSTR source, LPWSTR path) {
    path[0] = 0;
    if (GetTempFileNameW(folder, prefix, 0, path) == 0) {
        path[0] = 0;
        return CopyResult::NoFile;
    }
    if (source != nullptr && !FileCopy(nullptr, source, path, FALSE)) {
        FileDelete(nullptr, path);
        path[0] = 0;
        return CopyResult::NotCopied;
    }
    ClearReadOnly(path);
    return CopyResult::Made;
}

// The same in the temporary directory; true when made.
bool MakeTemporaryCopy(LPCWSTR prefix, LPCWSTR source, LPWSTR path) {
    WCHAR folder[MAX_PATH];
    path[0] = 0;
    DWORD chars = GetTempPathW(MAX_PATH, folder);
    if (chars == 0 || chars >= MAX_PATH) return false;
    return MakeCopyIn(folder, prefix, source, path) == CopyResult::Made;
}

// The same in the folder that holds `target`, so that the copy can take the
// target's place by a rename; NoFile for a target without a folder of its own
// there (FolderOfPath).
CopyResult MakeCopyBeside(LPCWSTR target, LPCWSTR prefix, LPCWSTR source, LPWSTR path) {
    WCHAR folder[MAX_PATH];
    path[0] = 0;
    if (!FolderOfPath(target, folder)) return CopyResult::NoFile;
    return MakeCopyIn(folder, prefix, source, path);
}

void DeleteWorkingFile(UI_CONTEXT* settings) {
    if (settings == nullptr || settings->szWorkingFilePath[0] == 0) return;
    FileDelete(nullptr, settings->szWorkingFilePath);
    settings->szWorkingFilePath[0] = 0;
}

// A settings copy of the context without files of its own yet (a copy of a
// library copy would otherwise name the source's working file).
UI_CONTEXT* NewSettingsCopy(UI_CONTEXT* source) {
    UI_CONTEXT* copy = CreateSettingsCopy(source);
    if (copy != nullptr) {
        copy->szSettingsFilePath[0] = 0;
        copy->szWorkingFilePath[0] = 0;
    }
    return copy;
}

// The settings copy of an entry with its working file, and the entry.
void DiscardEntry(LIBRARY_ENTRY* entry, LPCWSTR workingFile) {
    if (entry == nullptr) return;
    if (workingFile != nullptr && workingFile[0] != 0) FileDelete(nullptr, workingFile);
    FreeLibraryEntry(entry);
}

// Message 25708 about a file that another driver wrote, followed by further
// texts; the box's answer, 0 when the text cannot be built.
int ShowForeignFileMessage(SETTINGS_LIBRARY* library, const LIBRARY_ENTRY* entry, UINT labelId,
                           LPCWSTR fileValue, LPCWSTR driverValue, const UINT* more, int moreCount,
                           UINT style) {
    // Texts handed out empty for want of memory make no question: the
    // person is told memory ran out and the answer is no.
    const DWORD shortfalls = GetResStringShortfalls();
    int capacity = kFormatChars;
    for (int i = 0; i < moreCount; ++i)
        capacity += Length(GetResString(more[i]));
    auto* text = static_cast<LPWSTR>(AllocLockedBlock(static_cast<DWORD>(capacity) * sizeof(WCHAR)));
    if (text == nullptr) return 0;
    LPCWSTR label = GetResString(labelId);
    wsprintfW(text, GetResString(kMsgForeignFile), entry->displayName, label, fileValue, label, driverValue,
              label, label);
    for (int i = 0; i < moreCount; ++i)
        lstrcatW(text, GetResString(more[i]));
    HWND owner = library != nullptr ? library->owner : nullptr;
    int answer = AskQuestion(owner, text, GetResString(kCaptionLoad), style, shortfalls);
    FreeLockedBlock(text);
    return answer;
}

bool SameText(LPCWSTR a, LPCWSTR b) {
    return lstrcmpiW(a, b) == 0;
}

// The current value of a list slot, 0 without the list.
SHORT ListValue(const OPTION_LIST* list) {
    return list != nullptr ? list->current : 0;
}
SHORT ListValue(const VALUE_LIST* list) {
    return list != nullptr ? list->current : 0;
}
template <class List> void SetListValue(List* list, SHORT value) {
    if (list != nullptr) list->current = value;
}

// Appends a piece to the warning text, or only counts it.
void AddPiece(LPWSTR text, int* length, LPCWSTR piece) {
    *length += Length(piece);
    if (text != nullptr) lstrcatW(text, piece);
}

// The slot of a feature whose value the print output may change.
OPTION_LIST* FeatureList(UI_CONTEXT* settings, WORD feature) {
    switch (feature) {
    case kFeatureOutputPaper:
        return settings->lpOutputPaper;
    case kFeaturePaperSource:
        return settings->lpMediaSource;
    case kFeatureMediaType:
        return settings->lpMediaType;
    case kFeatureOutputTray:
        return settings->lpOutputTray;
    default:
        return nullptr;
    }
}

LPCWSTR ValueName(WORD feature, SHORT value) {
    LPCWSTR name = GetValueName(feature, value);
    return name != nullptr ? name : u"";
}

// Where the library's own sections are read from: a set file already read
// whole (the one reader of a load), or a file read through the profile
// functions.
struct VALUE_SOURCE {
    const SETTINGS_FILE* opened;
    LPCWSTR path;
};

// A text value (the default when missing); its length in characters.
int SourceText(const VALUE_SOURCE& source, LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, LPWSTR out,
               DWORD chars) {
    if (source.opened == nullptr)
        return static_cast<int>(
            ProfileReadString(nullptr, section, key, defaultText, out, chars, source.path));
    ReadSettingsFileValue(source.opened, section, key, defaultText, out, static_cast<LONG>(chars));
    return lstrlenW(out);
}

// A number as the profile functions read one: leading digits with a sign,
// 0 for a value that is no number, the default when missing.
int SourceInt(const VALUE_SOURCE& source, LPCWSTR section, LPCWSTR key, int defaultValue) {
    if (source.opened == nullptr) return ProfileReadInt(nullptr, section, key, defaultValue, source.path);
    WCHAR text[32];
    ReadSettingsFileValue(source.opened, section, key, SETTINGS_MISSING_TEXT, text, 32);
    if (lstrcmpW(text, SETTINGS_MISSING_TEXT) == 0) return defaultValue;
    const WCHAR* p = text;
    while (*p == u' ' || *p == u'\t')
        ++p;
    const bool negative = *p == u'-';
    if (*p == u'-' || *p == u'+') ++p;
    int value = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p)
        value = value * 10 + (*p - u'0');
    return negative ? -value : value;
}

int ReadStarred(const VALUE_SOURCE& source, LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, LPWSTR out) {
    if (out == nullptr) return 0;
    WCHAR value[kStarredReadChars];
    const int length = SourceText(source, section, key, u"**", value, kStarredReadChars);
    if (length > 2 && length < static_cast<int>(kStarredReadChars) && value[0] == u'*' &&
        value[length - 1] == u'*') {
        value[length - 1] = 0;
        CopyText(out, kLibraryNameChars + 1, value + 1);
        return length - 2;
    }
    CopyText(out, kLibraryNameChars + 1, defaultText);
    return 0;
}

int ReadComment(const VALUE_SOURCE& source, LPCWSTR section, LPCWSTR defaultText, LPWSTR out,
                DWORD outBytes) {
    const int capacity = static_cast<int>(outBytes / sizeof(WCHAR));
    if (out == nullptr || capacity < 1) return 0;
    const int count = SourceInt(source, section, kCommentCountKey, 0);
    if (count == 0) return 0;
    // On the stack: a comment is never lost for want of memory.
    WCHAR line[kCommentLineChars];
    int length = 0;
    bool damaged = false;
    for (int k = 0; k < count && !damaged; ++k) {
        WCHAR key[16];
        wsprintfW(key, u"%d", k);
        const int n = SourceText(source, section, key, u"**", line, kCommentLineChars);
        if (n < 2 || line[0] != u'*' || line[n - 1] != u'*') {
            damaged = true;
            break;
        }
        const int inside = n - 2;
        const bool last = k + 1 == count;
        if (length + inside + (last ? 1 : 3) > capacity) {
            damaged = true;
            break;
        }
        std::memcpy(out + length, line + 1, static_cast<size_t>(inside) * sizeof(WCHAR));
        length += inside;
        if (!last) {
            out[length++] = u'\r';
            out[length++] = u'\n';
        }
        out[length] = 0;
    }
    if (damaged) {
        CopyText(out, capacity, defaultText);
        return 0;
    }
    return length;
}

int ReadDriverInfo(const VALUE_SOURCE& source, LPCWSTR file, LIBRARY_ENTRY* entry) {
    if (entry == nullptr || file == nullptr) return 0;
    SourceText(source, kDriverInfoSection, u"manufacture", u"", entry->manufacturer, kIdentityChars);
    SourceText(source, kDriverInfoSection, u"product", u"", entry->product, kIdentityChars);
    SourceText(source, kDriverInfoSection, u"system", u"", entry->system, kIdentityChars);
    SourceText(source, kDriverInfoSection, u"model", u"", entry->model, kIdentityChars);
    SourceText(source, kDriverInfoSection, u"version", u"", entry->version, kIdentityChars);
    entry->libraryVersion = SourceInt(source, kDriverInfoSection, u"usetversion", 0);
    LONG attributes = SourceInt(source, kDriverInfoSection, u"attributes", kEntryUser);
    // A value the library does not know makes an ordinary user entry.
    if (attributes > kEntryStandardDeletable) attributes = kEntryUser;
    if (attributes == kEntryUser &&
        (!ProbeFolderWritable(entry->settings, entry->directory) || !IsFileWritable(entry->settings, file)))
        attributes = kEntryUserReadOnly;
    entry->attributes = attributes;
    return entry->manufacturer[0] != 0 && entry->product[0] != 0 ? 1 : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Values of the library's own sections.

BOOL WriteStarredValue(LPCWSTR section, LPCWSTR key, LPCWSTR text, LPCWSTR file) {
    FlushProfile(file);
    int length = Length(text);
    if (length > kLibraryCommentChars) length = kLibraryCommentChars;
    return WriteStarredText(section, key, text, length, file);
}

int ReadStarredValue(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, LPWSTR out, LPCWSTR file) {
    return ReadStarred(VALUE_SOURCE{nullptr, file}, section, key, defaultText, out);
}

void ReadLibraryFileName(LPCWSTR file, LPWSTR name) {
    name[0] = 0;
    ReadStarredValue(kNameSection, kNameKey, u"", name, file);
    name[kLibraryNameChars] = 0;
}

int WriteCommentSection(LPCWSTR section, LPWSTR text, LPCWSTR file) {
    if (section == nullptr || text == nullptr || file == nullptr) return 0;
    FlushProfile(file);
    if (!ProfileWriteString(nullptr, section, nullptr, nullptr, file)) return 0;
    int line = 0;
    int start = 0;
    for (int i = 0;; ++i) {
        if (text[i] == u'\t') text[i] = u' ';
        // A line ends at CR LF, at LF, or at a CR alone, which the file would
        // otherwise take as the end of the value.
        if (text[i] != u'\n' && text[i] != u'\r' && text[i] != 0) continue;
        WCHAR key[16];
        wsprintfW(key, u"%d", line);
        if (!WriteStarredText(section, key, text + start, i - start, file)) return 0;
        ++line;
        if (text[i] == 0) break;
        if (text[i] == u'\r' && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    WCHAR count[16];
    wsprintfW(count, u"%d", line);
    return ProfileWriteString(nullptr, section, kCommentCountKey, count, file) ? 1 : 0;
}

int ReadCommentSection(LPCWSTR section, LPCWSTR defaultText, LPWSTR out, DWORD outBytes, LPCWSTR file) {
    return ReadComment(VALUE_SOURCE{nullptr, file}, section, defaultText, out, outBytes);
}

// ---------------------------------------------------------------------------
// The driver identity.

int WriteDriverInfoSection(const LIBRARY_ENTRY* entry, LPCWSTR file) {
    if (entry == nullptr || file == nullptr) return 0;
    WCHAR versionNumber[32], libraryVersion[32];
    wsprintfW(versionNumber, u"%ld", static_cast<long>(entry->versionNumber));
    wsprintfW(libraryVersion, u"%d", static_cast<int>(entry->libraryVersion));
    const struct {
        LPCWSTR key;
        LPCWSTR text;
    } values[] = {{u"manufacture", entry->manufacturer},
                  {u"product", entry->product},
                  {u"system", entry->system},
                  {u"model", entry->model},
                  {u"version", entry->version},
                  {u"versionnum", versionNumber},
                  {u"usetversion", libraryVersion},
                  {u"reserved0", u""},
                  {u"reserved1", u""},
                  {u"reserved2", u""},
                  {u"reserved3", u""},
                  {u"reserved4", u""}};
    for (const auto& value : values)
        if (!ProfileWriteString(nullptr, kDriverInfoSection, value.key, value.text, file)) return 0;
    return 1;
}

int ReadDriverInfoSection(LPCWSTR file, LIBRARY_ENTRY* entry) {
    return ReadDriverInfo(VALUE_SOURCE{nullptr, file}, file, entry);
}

int IsLibrarySettingsFile(LPCWSTR path) {
    if (IsEmpty(path) || !FileExists(nullptr, path)) return 0;
    WCHAR manufacturer[kIdentityChars] = {}, product[kIdentityChars] = {};
    const VALUE_SOURCE source{nullptr, path};
    SourceText(source, kDriverInfoSection, u"manufacture", u"", manufacturer, kIdentityChars);
    SourceText(source, kDriverInfoSection, u"product", u"", product, kIdentityChars);
    return manufacturer[0] != 0 && product[0] != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The settings.

int WriteUiParamSection(UI_CONTEXT* settings, LPCWSTR file) {
    if (settings == nullptr || file == nullptr) return 0;
    int result = ExportSettingsFile(settings, file);
    const int bytes = MeasurePageSpecText();
    auto* text = static_cast<WCHAR*>(AllocLockedBlock(static_cast<DWORD>(bytes)));
    if (text == nullptr) return 0;
    FormatPageSpec(settings, text);
    if (!ProfileWriteString(nullptr, kUiParamSection, kPageSpecKey, text, file)) result = 0;
    FreeLockedBlock(text);
    return result;
}

namespace {

// ReadSettingsFile from the file's bytes read already (`read`, the same bytes
// as the file's), or read here when `read` is null.
int ReadSettingsFrom(UI_CONTEXT* settings, LPCWSTR file, const SETTINGS_FILE* read,
                     SETTINGS_IMPORT_REPORT* report) {
    if (settings == nullptr || IsEmpty(file)) return 0;
    HANDLE handle = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(handle);
    // The file is read once; the settings and the page lists come from it.
    SETTINGS_FILE* own = read == nullptr ? OpenSettingsFile(settings, file) : nullptr;
    const SETTINGS_FILE* opened = read != nullptr ? read : own;
    if (opened != nullptr) {
        ImportOpenedSettingsFile(settings, opened, report);
    } else {
        // An empty file holds no settings: the blocks are emptied and the
        // settings repaired as for any import, and none of them was read.
        ImportSettingsFile(settings, file);
        if (report != nullptr) {
            report->unread = 1;
            CopyText(report->names, kImportReportChars, kUiParamSection);
        }
    }
    // The inserted-sheet lists give their names to the list of lists.
    OPTION_LIST* names = settings->lpInterSheetList;
    if (names != nullptr && settings->pBlockSet != nullptr && settings->pBlockSet->interSheet != nullptr &&
        settings->pBlockSet->interSheet->lists != nullptr) {
        const INTERSHEET_LIST* lists = settings->pBlockSet->interSheet->lists;
        for (int i = 0; i < names->count && i < kInterSheetListCount; ++i) {
            WCHAR name[18] = {};
            std::memcpy(name, lists[i].name, sizeof lists[i].name);
            CopyText(names->items[i].name, OPTION_NAME_CHARS, name);
        }
    }
    // On the stack: the page lists are never lost for want of memory.
    WCHAR text[kSettingsValueChars];
    const DWORD chars = static_cast<DWORD>(MeasurePageSpecText()) / sizeof(WCHAR);
    SourceText(VALUE_SOURCE{opened, file}, kUiParamSection, kPageSpecKey, u"", text,
               chars < kSettingsValueChars ? chars : kSettingsValueChars);
    ParsePageSpec(settings, text);
    CloseSettingsFile(own);
    CopyText(settings->szSettingsFilePath, MAX_PATH, file);
    CopyText(settings->szWorkingFilePath, MAX_PATH, file);
    return 1;
}

} // namespace

int ReadSettingsFile(UI_CONTEXT* settings, LPCWSTR file, SETTINGS_IMPORT_REPORT* report) {
    return ReadSettingsFrom(settings, file, nullptr, report);
}

// ---------------------------------------------------------------------------
// Entries.

LIBRARY_ENTRY* SetEntryState(LIBRARY_ENTRY* entry, BYTE state) {
    if (entry != nullptr) entry->state = state;
    return entry;
}

int ClearReadOnly(LPCWSTR path) {
    DWORD attributes = FileGetAttributes(nullptr, path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return 1;
    return SetFileAttributesW(path, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) ? 1 : 0;
}

namespace {

// An entry's file, as it is named and as it was last written (the same until
// a rename or move is saved).
void NameEntryFile(LIBRARY_ENTRY* entry, LPCWSTR directory, LPCWSTR stem, LPCWSTR extension) {
    CopyText(entry->directory, kLibraryPathChars + 1, directory);
    CopyText(entry->stem, kLibraryNameChars + 1, stem);
    CopyText(entry->extension, kLibraryExtensionChars + 1, extension);
    CopyText(entry->writtenDirectory, kLibraryPathChars + 1, directory);
    CopyText(entry->writtenStem, kLibraryNameChars + 1, stem);
    CopyText(entry->writtenExtension, kLibraryExtensionChars + 1, extension);
}

} // namespace

LIBRARY_ENTRY* LoadLibraryEntry(SETTINGS_LIBRARY* library, LPCWSTR directory, LPCWSTR stem, LPCWSTR extension,
                                LONG* error, int loadAtOpen) {
    LONG ignored = 0;
    if (error == nullptr) error = &ignored;
    *error = kLoadBadArgument;
    if (library == nullptr || library->context == nullptr || IsEmpty(directory) || IsEmpty(stem) ||
        IsEmpty(extension))
        return nullptr;
    WCHAR path[kLibraryPathChars];
    *error = kLoadNoFile;
    if (lstrlenW(directory) > kLibraryPathChars || lstrlenW(stem) > kLibraryNameChars ||
        lstrlenW(extension) > kLibraryExtensionChars ||
        !MakeLibraryFilePath(path, directory, stem, extension) || !FileExists(nullptr, path))
        return nullptr;
    *error = kLoadNoMemory;
    auto* entry = static_cast<LIBRARY_ENTRY*>(AllocLockedBlock(sizeof(LIBRARY_ENTRY)));
    if (entry == nullptr) return nullptr;

    NameEntryFile(entry, directory, stem, extension);
    // The library's sections are read with the same reader as the settings,
    // from the file read once; its working copy holds the same bytes, so
    // the settings come from this reading too.
    struct ReadOnce {
        SETTINGS_FILE* file;
        ~ReadOnce() { CloseSettingsFile(file); }
    } opened{OpenSettingsFile(library->context, path)};
    const VALUE_SOURCE source{opened.file, path};
    ReadComment(source, kCommentSection, u"", entry->comment, sizeof entry->comment);
    ReadStarred(source, kNameSection, kNameKey, stem, entry->displayName);
    const int identified = ReadDriverInfo(source, path, entry);
    if (!identified) {
        FreeLibraryEntry(entry);
        *error = kLoadNoDriverInfo;
        return nullptr;
    }
    entry->state = kEntryUnchanged;

    if (!SameText(entry->system, library->system) && !SameText(entry->system, library->earlierSystem)) {
        ShowForeignFileMessage(library, entry, kLabelSystem, entry->system, library->system, nullptr, 0,
                               MB_OK | MB_ICONINFORMATION);
        FreeLibraryEntry(entry);
        *error = kLoadOtherSystem;
        return nullptr;
    }
    if (!SameText(entry->model, library->model) && !SameText(entry->model, library->earlierModel)) {
        ShowForeignFileMessage(library, entry, kLabelModel, entry->model, library->model, nullptr, 0,
                               MB_OK | MB_ICONINFORMATION);
        FreeLibraryEntry(entry);
        *error = kLoadOtherModel;
        return nullptr;
    }
    if (!SameText(entry->version, kCurrentFileVersion)) {
        if (entry->attributes == kEntryUserReadOnly) {
            const UINT atOpen[] = {kMsgNotRewritable, kMsgNotRewritableAtOpen};
            const UINT atImport[] = {kMsgNotRewritableImport};
            if (loadAtOpen == 1)
                ShowForeignFileMessage(library, entry, kLabelVersion, entry->version, kCurrentFileVersion,
                                       atOpen, 2, MB_OK | MB_ICONINFORMATION);
            else
                ShowForeignFileMessage(library, entry, kLabelVersion, entry->version, kCurrentFileVersion,
                                       atImport, 1, MB_OK | MB_ICONINFORMATION);
            FreeLibraryEntry(entry);
            *error = kLoadNotRewritable;
            return nullptr;
        }
        const UINT question[] = {kMsgConvertQuestion1, kMsgConvertQuestion2};
        if (ShowForeignFileMessage(library, entry, kLabelVersion, entry->version, kCurrentFileVersion,
                                   question, 2, MB_YESNO | MB_ICONINFORMATION) != IDYES) {
            FreeLibraryEntry(entry);
            *error = kLoadConversionDeclined;
            return nullptr;
        }
        CopyText(entry->version, kIdentityChars, kCurrentFileVersion);
        entry->state = kEntryModified;
    }

    WCHAR working[MAX_PATH];
    if (!MakeTemporaryCopy(kWorkingPrefix, path, working)) {
        FreeLibraryEntry(entry);
        *error = kLoadNoWorkingCopy;
        return nullptr;
    }
    entry->settings = NewSettingsCopy(library->context);
    if (entry->settings == nullptr) {
        DiscardEntry(entry, working);
        *error = kLoadNoSettingsCopy;
        return nullptr;
    }
    CopyText(entry->settings->szWorkingFilePath, MAX_PATH, working);
    if (library->loadMode == kLoadWithSettings) {
        SETTINGS_IMPORT_REPORT report{};
        if (!ReadSettingsFrom(entry->settings, working, opened.file, &report)) {
            DiscardEntry(entry, working);
            *error = kLoadUnreadable;
            return nullptr;
        }
        AdjustLoadedEntrySettings(library, entry);
        // A set that lacks settings is never recalled without a word.
        if (report.unread > 0)
            ShowLibraryNotice(library, kNoticeSetIncomplete, entry->displayName, report.names, kCaptionLoad);
    }
    *error = 0;
    return entry;
}

LIBRARY_ENTRY* CreateLibraryEntry(SETTINGS_LIBRARY* library, LPCWSTR directory, LPCWSTR stem,
                                  LPCWSTR extension, LPCWSTR comment, UI_CONTEXT* settings) {
    if (library == nullptr || settings == nullptr) return nullptr;
    auto* entry = static_cast<LIBRARY_ENTRY*>(AllocLockedBlock(sizeof(LIBRARY_ENTRY)));
    if (entry == nullptr) return nullptr;
    entry->state = kEntryNew;
    entry->attributes = kEntryUser;
    NameEntryFile(entry, directory, stem, extension);
    CopyText(entry->displayName, kLibraryNameChars + 1, stem);
    CopyText(entry->comment, kLibraryCommentChars + 1, comment);
    CopyText(entry->manufacturer, kIdentityChars, library->manufacturer);
    CopyText(entry->product, kIdentityChars, library->product);
    CopyText(entry->system, kIdentityChars, library->system);
    CopyText(entry->model, kIdentityChars, library->model);
    CopyText(entry->version, kIdentityChars, library->version);
    entry->versionNumber = library->driverVersion;
    entry->libraryVersion = library->libraryVersion;

    entry->settings = NewSettingsCopy(settings);
    if (entry->settings == nullptr) {
        FreeLockedBlock(entry);
        return nullptr;
    }
    // The new working file starts as the source's working file, when the
    // source has one (a sheet's own settings have none).
    WCHAR working[MAX_PATH];
    LPCWSTR source = settings->szWorkingFilePath[0] != 0 ? settings->szWorkingFilePath : nullptr;
    if (!MakeTemporaryCopy(kWorkingPrefix, source, working)) {
        FreeLibraryEntry(entry);
        return nullptr;
    }
    CopyText(entry->settings->szWorkingFilePath, MAX_PATH, working);
    CopySettingGroups(entry->settings, settings, kCopyAll);
    return entry;
}

int FreeLibraryEntry(LIBRARY_ENTRY* entry) {
    if (entry == nullptr) return 0;
    DeleteWorkingFile(entry->settings);
    FreeSettingsCopy(&entry->settings);
    FreeLockedBlock(entry);
    return 1;
}

int WriteLibraryEntry(SETTINGS_LIBRARY* library, LIBRARY_ENTRY* entry, LPCWSTR path) {
    return WriteLibraryEntryOver(library, entry, path, 0);
}

int WriteLibraryEntryOver(SETTINGS_LIBRARY* library, LIBRARY_ENTRY* entry, LPCWSTR path, int replace) {
    WCHAR oldFile[kLibraryPathChars];
    LONG note = 0;
    const int written = WriteLibraryEntryKeepingOld(library, entry, path, replace, oldFile, &note);
    // An old file that cannot go stays beside the new one, which now holds
    // the set: nothing is lost, and the user is told.
    if (written && oldFile[0] != 0 && FileExists(nullptr, oldFile) && !FileDelete(nullptr, oldFile))
        ShowLibraryNotice(library, kNoticeOldFileKept, oldFile, nullptr, kCaptionRename);
    SettleSetFile(note);
    return written;
}

int WriteLibraryEntryKeepingOld(SETTINGS_LIBRARY* library, LIBRARY_ENTRY* entry, LPCWSTR path, int replace,
                                LPWSTR oldFile, LONG* note) {
    oldFile[0] = 0;
    *note = 0;
    if (entry == nullptr || entry->settings == nullptr || entry->attributes == kEntryUserReadOnly) return 0;
    if (entry->state == kEntryUnchanged) return 1;
    if (library != nullptr && library->loadMode == kLoadHeadersOnly && entry->state == kEntryModified)
        return 1;
    if (IsEmpty(path) || entry->settings->szWorkingFilePath[0] == 0) return 0;

    // The sections go into the working file, gathered in memory and written
    // once. A value that could not be written fails the write: the working
    // file and the set on disk stay as they were.
    LPCWSTR working = entry->settings->szWorkingFilePath;
    WCHAR comment[kLibraryCommentChars + 1];
    CopyText(comment, kLibraryCommentChars + 1, entry->comment);
    const int batched = BeginProfileBatch(working);
    const bool written = WriteStarredValue(kNameSection, kNameKey, entry->displayName, working) &&
                         WriteCommentSection(kCommentSection, comment, working) &&
                         WriteDriverInfoSection(entry, working) &&
                         WriteUiParamSection(entry->settings, working);
    if (batched && !EndProfileBatch(written ? 1 : 0)) return 0;
    if (!written) return 0;

    WCHAR writtenPath[kLibraryPathChars];
    bool renamed = !SameText(entry->directory, entry->writtenDirectory) ||
                   !SameText(entry->stem, entry->writtenStem) ||
                   !SameText(entry->extension, entry->writtenExtension);
    if (renamed && !MakeLibraryFilePath(writtenPath, entry->writtenDirectory, entry->writtenStem,
                                        entry->writtenExtension))
        renamed = false;
    // The file is noted before it is placed, so that the set stays listed
    // once under one name when the program dies before the index names it.
    // Without an index (no library) there is nothing to settle it against.
    const bool created = !FileExists(nullptr, path);
    if (library != nullptr) {
        *note = NoteSetFilePlaced(library->indexKey, path, created, renamed ? writtenPath : nullptr);
        if (*note == 0) return 0;
    }
    auto fail = [&] {
        SettleSetFile(*note);
        *note = 0;
        return 0;
    };

    // The staging file is made beside the target and takes its place by a
    // rename, so a copy that fails part-way (a full disk) never touches the
    // set on disk. Only a folder that takes no new file (or whose name leaves
    // no room for one) and a path of MAX_PATH characters or more get the
    // staging file of the temporary directory copied over the target instead;
    // a copy that failed beside the target fails the write.
    WCHAR staging[MAX_PATH], folder[MAX_PATH];
    if (FolderOfPath(path, folder)) NoteLibraryFolder(folder);
    const CopyResult staged = MakeCopyBeside(path, kStagingPrefix, working, staging);
    if (staged == CopyResult::NotCopied) return fail();
    const bool beside = staged == CopyResult::Made;
    if (!beside && !MakeTemporaryCopy(kStagingPrefix, working, staging)) return fail();
    // The new file is written whole; the old one stays for the caller to
    // delete once the index names the new one. Under a new name it never
    // replaces a file that is there already (that file is not the entry's
    // own) unless the caller says the user agreed.
    const bool keepOther = renamed && replace == 0;
    const BOOL placed = beside ? MoveFileExW(staging, path, keepOther ? 0 : MOVEFILE_REPLACE_EXISTING)
                               : FileCopy(nullptr, staging, path, keepOther ? TRUE : FALSE);
    if (!placed) {
        FileDelete(nullptr, staging);
        return fail();
    }
    if (renamed && !SameText(writtenPath, path)) CopyText(oldFile, kLibraryPathChars, writtenPath);
    std::memcpy(entry->writtenDirectory, entry->directory, sizeof entry->directory);
    std::memcpy(entry->writtenStem, entry->stem, sizeof entry->stem);
    std::memcpy(entry->writtenExtension, entry->extension, sizeof entry->extension);
    if (!beside && !FileDelete(nullptr, staging)) return fail();
    entry->state = kEntryUnchanged;
    return 1;
}

// ---------------------------------------------------------------------------
// The save dialog's settings.

UI_CONTEXT* CloneSettingsForSave(SETTINGS_LIBRARY* library, UI_CONTEXT* sheet) {
    // The copy's working file is held in the record of the library's files
    // until DeleteClonedSettings.
    if (!HoldLibraryFiles()) return nullptr;
    UI_CONTEXT* copy = NewSettingsCopy(sheet);
    if (copy == nullptr) {
        ReleaseLibraryFiles();
        return nullptr;
    }
    WCHAR working[MAX_PATH];
    LPCWSTR source = sheet->szWorkingFilePath[0] != 0 ? sheet->szWorkingFilePath : nullptr;
    if (!MakeTemporaryCopy(kWorkingPrefix, source, working)) {
        FreeSettingsCopy(&copy);
        ReleaseLibraryFiles();
        return nullptr;
    }
    CopyText(copy->szWorkingFilePath, MAX_PATH, working);
    CopySettingGroups(copy, sheet, kCopyAll);
    ReportResetSettings(library, copy);
    return copy;
}

int DeleteClonedSettings(SETTINGS_LIBRARY*, UI_CONTEXT* copy) {
    if (copy == nullptr) return 1;
    DeleteWorkingFile(copy);
    FreeSettingsCopy(&copy);
    ReleaseLibraryFiles();
    return 1;
}

int HasPrivateOutputSettings(const UI_CONTEXT* settings) {
    if (settings == nullptr) return 0;
    return settings->Password_Check.current == 1 || ListValue(settings->lpOverlay) != 1 ||
                   ListValue(settings->lpOutput) == 1
               ? 1
               : 0;
}

void BuildResetSettingsText(UI_CONTEXT* settings, LPWSTR text, int* length) {
    int measured = 1;
    if (settings == nullptr) {
        if (length != nullptr) *length = measured;
        return;
    }
    WCHAR piece[kFormatChars];
    wsprintfW(piece, GetResString(25719));
    AddPiece(text, &measured, piece);
    AddPiece(text, &measured, GetResString(25720));
    if (settings->Password_Check.current == 1) AddPiece(text, &measured, GetResString(25722));
    if (ListValue(settings->lpOverlay) != 1) AddPiece(text, &measured, GetResString(25723));

    const bool faxOutput = ListValue(settings->lpOutput) == 1;
    if (faxOutput) {
        AddPiece(text, &measured, GetResString(25724));
        const SHORT output = ListValue(settings->lpOutput);
        struct Noted {
            WORD feature;
            UINT textId;
            SHORT before;
            SHORT after;
            bool changed;
        } noted[] = {{kFeatureOutputPaper, 25728, 0, 0, false},
                     {kFeaturePaperSource, 25729, 0, 0, false},
                     {kFeatureMediaType, 25730, 0, 0, false},
                     {kFeatureOutputTray, 25731, 0, 0, false}};
        for (Noted& n : noted)
            n.before = ListValue(FeatureList(settings, n.feature));
        SetListValue(settings->lpOutput, 2);
        ENABLE_STATE_ENTRY* enableCopy = nullptr;
        ENABLE_STATE_ENTRY* deviceCopy = nullptr;
        ENABLE_STATE_ENTRY* faxCopy = nullptr;
        SaveEnableStates(&enableCopy, &deviceCopy, &faxCopy);
        EvaluateControlEnableRules(nullptr, settings);
        // Output tray, media type, paper source, output paper: in this order.
        for (int i = 3; i >= 0; --i) {
            Noted& n = noted[i];
            if (GetControlEnableState(static_cast<SHORT>(n.feature)) == 1 &&
                EnsureSelectableValue(settings, n.feature) != 0) {
                n.changed = true;
                EvaluateControlEnableRules(nullptr, settings);
            }
            n.after = ListValue(FeatureList(settings, n.feature));
        }
        RestoreEnableStates(enableCopy, deviceCopy, faxCopy);
        FreeEnableStates(enableCopy, deviceCopy, faxCopy);
        if (text == nullptr) {
            SetListValue(settings->lpOutput, output);
            for (const Noted& n : noted)
                SetListValue(FeatureList(settings, n.feature), n.before);
        }
        for (const Noted& n : noted) {
            if (!n.changed) continue;
            WCHAR line[kFormatChars];
            wsprintfW(line, GetResString(n.textId), ValueName(n.feature, n.before),
                      ValueName(n.feature, n.after));
            line[kPieceChars - 1] = 0;
            AddPiece(text, &measured, line);
        }
    }
    if (faxOutput && settings->CoverSheet.current == 1 && settings->FaxCover_ReceiveSetup.current == 1 &&
        settings->FaxCover_ReceivePersonal.current == 2) {
        AddPiece(text, &measured, GetResString(25725));
        AddPiece(text, &measured, GetResString(25726));
    }
    if (length != nullptr && text == nullptr) *length = measured;
}

int ReportResetSettings(SETTINGS_LIBRARY* library, UI_CONTEXT* settings) {
    if (settings == nullptr) return 0;
    int shown = 1;
    if (HasPrivateOutputSettings(settings)) {
        int length = 0;
        BuildResetSettingsText(settings, nullptr, &length);
        auto* text = static_cast<LPWSTR>(AllocLockedBlock(static_cast<DWORD>(length) * sizeof(WCHAR)));
        if (text != nullptr) {
            BuildResetSettingsText(settings, text, &length);
            HWND owner = library != nullptr ? library->owner : nullptr;
            MessageBoxW(owner, text, GetResString(kCaptionReset), MB_OK | MB_ICONWARNING);
            FreeLockedBlock(text);
        } else {
            shown = 0;
        }
    }
    // Without the warning's text the reset still happens: a password, fax
    // output or overlay must never reach a file meant to be shared.
    settings->Password_Check.current = 0;
    settings->JobComb_Check.current = 0;
    SetListValue(settings->lpOverlay, 1);
    SetListValue(settings->lpOutput, 2);
    SetListValue(settings->lpOutputMethod, 1);
    if (settings->FaxCover_ReceivePersonal.current == 2) settings->FaxCover_ReceivePersonal.current = 0;
    return shown;
}

void AdjustLoadedEntrySettings(SETTINGS_LIBRARY* library, LIBRARY_ENTRY* entry) {
    if (library == nullptr || entry == nullptr || entry->settings == nullptr) return;
    UI_CONTEXT* settings = entry->settings;
    if ((entry->attributes == kEntryStandard || entry->attributes == kEntryStandardDeletable) &&
        ListValue(settings->lpEngine) == 99 && library->context != nullptr)
        SetListValue(settings->lpEngine, ListValue(library->context->lpEngine));
    if (ListValue(settings->lpBookletMode) == 1 && settings->Layout_Check.current == 1 &&
        settings->EngBooklet_Check.current == 0 && settings->Booklet_Check.current == 1)
        SetListValue(settings->lpBookletMode, 2);
}
