// The record of the settings library's own files and the clean-up after a
// process that died holding one.
//
// The record file holds notes one after another, each a kind character
// followed by its texts, every text ended by a zero character:
//   'F' folder                      a folder the library makes files in
//   'S' index key, file, "1" or "0" (the file is new), former file ("" for none)
//   '-' (as 'S')                    a placing that was settled
// A note is written whole by one write; a record that ends inside a note is
// read up to the last whole one.
#include "ui/library/library_own_files.h"

#include "ui/library/settings_library.h"
#include "ui/library/library_text.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr WCHAR kRecordPrefix[] = u"vsl";
constexpr WCHAR kProbeFileName[] = u"ruvruv24.tmp";
// The names of the library's files in the temporary folder and in a noted
// folder.
constexpr const WCHAR* kTemporaryFolderNames[] = {u"vsf*.tmp", u"pfb*.tmp"};
constexpr const WCHAR* kNotedFolderNames[] = {u"vsk*.tmp", u"ppp*.tmp", kProbeFileName};
constexpr WCHAR kNoteFolder = u'F';
constexpr WCHAR kNotePlaced = u'S';
constexpr WCHAR kNoteSettled = u'-';
// A record larger than this is read no further (a damaged one).
constexpr DWORD kMaxRecordBytes = 4u << 20;

struct NOTE {
    LONG number;
    DWORD offset; // in bytes
    DWORD bytes;
    bool settled;
    std::u16string folder; // of a folder note
};

struct RECORD {
    std::mutex lock;
    int holders = 0;
    HANDLE file = INVALID_HANDLE_VALUE;
    WCHAR path[MAX_PATH] = {};
    DWORD size = 0;
    LONG lastNumber = 0;
    std::vector<NOTE> notes;
    std::vector<const void*> libraries; // the opened libraries among the holders
};

RECORD& Record() {
    static RECORD record;
    return record;
}

bool SameText(LPCWSTR a, LPCWSTR b) {
    return lstrcmpiW(a, b) == 0;
}

bool TemporaryFolder(LPWSTR folder) {
    const DWORD chars = GetTempPathW(MAX_PATH, folder);
    return chars != 0 && chars < MAX_PATH;
}

// folder + "\" + name, without doubling a trailing backslash.
std::u16string InFolder(const std::u16string& folder, LPCWSTR name) {
    std::u16string path = folder;
    if (!path.empty() && path.back() != u'\\') path += u'\\';
    return path + name;
}

bool Hold(RECORD& r) {
    if (r.holders > 0) {
        ++r.holders;
        return true;
    }
    WCHAR folder[MAX_PATH];
    if (!TemporaryFolder(folder) || GetTempFileNameW(folder, kRecordPrefix, 0, r.path) == 0) return false;
    // Others may read the record, never write or delete it while it is held.
    r.file = CreateFileW(r.path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (r.file == INVALID_HANDLE_VALUE) {
        DeleteFileW(r.path);
        return false;
    }
    r.holders = 1;
    r.size = 0;
    r.notes.clear();
    return true;
}

void Release(RECORD& r) {
    if (r.holders <= 0 || --r.holders > 0) return;
    CloseHandle(r.file);
    r.file = INVALID_HANDLE_VALUE;
    DeleteFileW(r.path);
    r.notes.clear();
    r.size = 0;
}

// Appends a note made of the kind and the texts; its number, 0 when it could
// not be written whole (the record is then cut back to what it held).
LONG Append(RECORD& r, WCHAR kind, std::initializer_list<LPCWSTR> texts) {
    std::u16string note(1, kind);
    for (LPCWSTR text : texts) {
        note += text != nullptr ? text : u"";
        note += u'\0';
    }
    const DWORD bytes = static_cast<DWORD>(note.size() * sizeof(WCHAR));
    DWORD written = 0;
    if (SetFilePointer(r.file, static_cast<LONG>(r.size), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !WriteFile(r.file, note.data(), bytes, &written, nullptr) || written != bytes) {
        SetFilePointer(r.file, static_cast<LONG>(r.size), nullptr, FILE_BEGIN);
        SetEndOfFile(r.file);
        return 0;
    }
    NOTE entry{++r.lastNumber, r.size, bytes, false, {}};
    if (kind == kNoteFolder) entry.folder = *texts.begin();
    r.notes.push_back(entry);
    r.size += bytes;
    return entry.number;
}

// ---------------------------------------------------------------------------
// Reading a record.

struct PLACED {
    std::u16string indexKey, file, oldFile;
    bool created;
};

struct CONTENTS {
    std::vector<std::u16string> folders;
    std::vector<PLACED> placed;
};

// The texts of a note from `at`; false when the record ends first.
bool ReadTexts(const std::u16string& text, size_t& at, std::u16string* out, int count) {
    for (int i = 0; i < count; ++i) {
        const size_t end = text.find(u'\0', at);
        if (end == std::u16string::npos) return false;
        out[i] = text.substr(at, end - at);
        at = end + 1;
    }
    return true;
}

void Parse(const std::u16string& text, CONTENTS* contents) {
    for (size_t at = 0; at < text.size();) {
        const WCHAR kind = text[at++];
        std::u16string texts[4];
        if (kind == kNoteFolder) {
            if (!ReadTexts(text, at, texts, 1)) return;
            contents->folders.push_back(texts[0]);
        } else if (kind == kNotePlaced || kind == kNoteSettled) {
            if (!ReadTexts(text, at, texts, 4)) return;
            if (kind == kNotePlaced)
                contents->placed.push_back({texts[0], texts[1], texts[3], texts[2] == u"1"});
        } else {
            return;
        }
    }
}

// Reads a record file nobody holds; false when it is held (or cannot be
// read).
bool ReadDeadRecord(LPCWSTR path, CONTENTS* contents) {
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const DWORD size = GetFileSize(file, nullptr);
    bool ok = size != INVALID_FILE_SIZE && size <= kMaxRecordBytes;
    std::u16string text;
    if (ok) {
        text.resize(size / sizeof(WCHAR));
        DWORD read = 0;
        const DWORD bytes = static_cast<DWORD>(text.size() * sizeof(WCHAR));
        ok = bytes == 0 || (ReadFile(file, text.data(), bytes, &read, nullptr) && read == bytes);
    }
    CloseHandle(file);
    if (ok) Parse(text, contents);
    return ok;
}

// The names matching `pattern` in the folder.
std::vector<std::u16string> FilesIn(const std::u16string& folder, LPCWSTR pattern) {
    std::vector<std::u16string> paths;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(InFolder(folder, pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return paths;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            paths.push_back(InFolder(folder, found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return paths;
}

// Deletes a file; true when it is gone.
bool Remove(const std::u16string& path) {
    return DeleteFileW(path.c_str()) || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

} // namespace

bool HoldLibraryFiles() {
    RECORD& r = Record();
    std::lock_guard guard(r.lock);
    return Hold(r);
}

void ReleaseLibraryFiles() {
    RECORD& r = Record();
    std::lock_guard guard(r.lock);
    Release(r);
}

bool HoldLibraryFilesOf(const void* library) {
    RECORD& r = Record();
    std::lock_guard guard(r.lock);
    if (library == nullptr || !Hold(r)) return false;
    r.libraries.push_back(library);
    return true;
}

void ReleaseLibraryFilesOf(const void* library) {
    RECORD& r = Record();
    std::lock_guard guard(r.lock);
    for (size_t i = 0; library != nullptr && i < r.libraries.size(); ++i)
        if (r.libraries[i] == library) {
            r.libraries.erase(r.libraries.begin() + static_cast<std::ptrdiff_t>(i));
            Release(r);
            return;
        }
}

bool NoteLibraryFolder(LPCWSTR folder) {
    if (IsEmpty(folder)) return false;
    RECORD& r = Record();
    std::lock_guard guard(r.lock);
    if (r.holders <= 0) return false;
    for (const NOTE& note : r.notes)
        if (!note.folder.empty() && SameText(note.folder.c_str(), folder)) return true;
    return Append(r, kNoteFolder, {folder}) != 0;
}

LONG NoteSetFilePlaced(LPCWSTR indexKey, LPCWSTR file, bool created, LPCWSTR oldFile) {
    if (IsEmpty(indexKey) || IsEmpty(file)) return 0;
    RECORD& r = Record();
    std::lock_guard guard(r.lock);
    if (!Hold(r)) return 0;
    const LONG number = Append(r, kNotePlaced, {indexKey, file, created ? u"1" : u"0", oldFile});
    if (number == 0) Release(r);
    return number;
}

void SettleSetFile(LONG number) {
    if (number == 0) return;
    RECORD& r = Record();
    std::lock_guard guard(r.lock);
    size_t at = 0;
    while (at < r.notes.size() && r.notes[at].number != number)
        ++at;
    if (at == r.notes.size() || r.notes[at].settled) return;
    r.notes[at].settled = true;
    // Settled placings at the end are cut off; one before a note that is
    // still needed is marked settled where it stands.
    size_t keep = r.notes.size();
    while (keep > 0 && r.notes[keep - 1].settled)
        --keep;
    if (keep <= at) {
        const DWORD size = keep == 0 ? 0 : r.notes[keep - 1].offset + r.notes[keep - 1].bytes;
        if (SetFilePointer(r.file, static_cast<LONG>(size), nullptr, FILE_BEGIN) !=
                INVALID_SET_FILE_POINTER &&
            SetEndOfFile(r.file)) {
            r.notes.resize(keep);
            r.size = size;
        }
    } else {
        const WCHAR settled = kNoteSettled;
        DWORD written = 0;
        if (SetFilePointer(r.file, static_cast<LONG>(r.notes[at].offset), nullptr, FILE_BEGIN) !=
            INVALID_SET_FILE_POINTER)
            WriteFile(r.file, &settled, sizeof settled, &written, nullptr);
    }
    Release(r);
}

void RecoverLibraryFiles() {
    RECORD& r = Record();
    std::lock_guard guard(r.lock);
    if (r.holders > 0) return;
    WCHAR temporary[MAX_PATH];
    if (!TemporaryFolder(temporary)) return;
    const std::vector<std::u16string> records = FilesIn(temporary, u"vsl*.tmp");
    if (records.empty()) return;
    CONTENTS contents;
    for (const std::u16string& path : records)
        if (!ReadDeadRecord(path.c_str(), &contents)) return; // a living holder
    bool whole = true;
    // A set file the index does not name was never listed: the set is listed
    // under its former name, or was never added. An index that could not be
    // read decides nothing: both files stay, and so do the records, for the
    // next opening.
    for (const PLACED& placed : contents.placed) {
        const int named = LibraryIndexNamesFile(placed.indexKey.c_str(), placed.file.c_str());
        if (named < 0) {
            whole = false;
        } else if (named > 0) {
            if (placed.oldFile.empty() || SameText(placed.oldFile.c_str(), placed.file.c_str())) continue;
            const int oldNamed = LibraryIndexNamesFile(placed.indexKey.c_str(), placed.oldFile.c_str());
            if (oldNamed == 0)
                whole = Remove(placed.oldFile) && whole;
            else if (oldNamed < 0)
                whole = false;
        } else if (placed.created) {
            whole = Remove(placed.file) && whole;
        }
    }
    for (LPCWSTR pattern : kTemporaryFolderNames)
        for (const std::u16string& path : FilesIn(temporary, pattern))
            whole = Remove(path) && whole;
    for (const std::u16string& folder : contents.folders)
        for (LPCWSTR pattern : kNotedFolderNames)
            for (const std::u16string& path : FilesIn(folder, pattern))
                whole = Remove(path) && whole;
    // A file that would not go keeps the records for the next opening.
    if (!whole) return;
    for (const std::u16string& path : records)
        DeleteFileW(path.c_str());
}
