// The settings text layer: the reader, which holds a whole settings file in
// memory and finds sections and keys in it byte by byte, and the writer,
// which hands every value to the profile-string writer. Guarded texts (the
// keys of the text-type table) carry "*" guard characters around each line.
#include "settings/ui_settings_text.h"

#include <algorithm>
#include <cstring>

#include "settings/driver_services.h"
#include "settings/feature_switches.h"
#include "settings/registry_access.h"
#include "settings/setting_tables.h"
#include "settings/ui_context.h"
#include "settings/ui_context_params.h"

namespace {

constexpr BYTE kBlank = ' ';

bool SameText(const WCHAR* a, const WCHAR* b) {
    LONG i = 0;
    for (; a[i] != 0 && a[i] == b[i]; ++i) {
    }
    return a[i] == b[i];
}

// Copies `text` into `output` (chars characters), cut and terminated.
void CopyCut(LPWSTR output, LONG chars, LPCWSTR text) {
    if (output == nullptr || chars <= 0) return;
    LONG n = 0;
    if (text != nullptr)
        for (; n + 1 < chars && text[n] != 0; ++n)
            output[n] = text[n];
    output[n] = 0;
}

// Whether the bytes [begin, begin + count) widened equal `name` exactly.
bool BytesEqualName(const BYTE* bytes, DWORD count, const WCHAR* name) {
    DWORD i = 0;
    for (; i < count; ++i)
        if (name[i] == 0 || name[i] != static_cast<WCHAR>(bytes[i])) return false;
    return name[i] == 0;
}

// Names are compared through a hash first: a name of the file's bytes and
// a name of the key table hash alike when the bytes, widened, are the
// name's characters.
constexpr DWORD kHashStart = 2166136261u;
DWORD HashStep(DWORD hash, DWORD c) {
    return (hash ^ c) * 16777619u;
}
DWORD HashBytes(const BYTE* bytes, DWORD count) {
    DWORD hash = kHashStart;
    for (DWORD i = 0; i < count; ++i)
        hash = HashStep(hash, bytes[i]);
    return hash;
}
DWORD HashName(const WCHAR* name) {
    DWORD hash = kHashStart;
    for (; *name != 0; ++name)
        hash = HashStep(hash, *name);
    return hash;
}

// Reads the whole file into a new locked block; false when it cannot be
// opened, is empty or cannot be read whole.
bool ReadWholeFile(LPCWSTR path, BYTE** bytes, DWORD* count) {
    HANDLE handle = FileCreate(nullptr, path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    DWORD size = GetSettingsFileSize(handle);
    BYTE* buffer = nullptr;
    DWORD read = 0;
    bool ok = size != 0 && size != INVALID_FILE_SIZE;
    if (ok) buffer = static_cast<BYTE*>(AllocLockedBlock(size));
    ok = buffer != nullptr && FileRead(nullptr, handle, buffer, size, &read) && read == size;
    HandleClose(nullptr, handle);
    if (!ok) {
        FreeLockedBlock(buffer);
        return false;
    }
    *bytes = buffer;
    *count = size;
    return true;
}

// Whether the bytes are text of the code page throughout.
bool IsTextIn(UINT codePage, const BYTE* bytes, DWORD count) {
    return count <= 0x7FFFFFFFu &&
           MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, reinterpret_cast<LPCSTR>(bytes), int(count),
                               nullptr, 0) > 0;
}

// The encoding of the file's values: UTF-8 behind a UTF-8 byte-order mark
// (taken off), and UTF-8 for a file that is not text of the ANSI code page
// but is UTF-8 throughout (as editors save it without a mark); else the ANSI
// code page, which every file of the profile writer is in.
void TakeEncoding(SETTINGS_FILE* file) {
    file->codePage = CP_ACP;
    if (file->byteCount >= 3 && file->bytes[0] == 0xEF && file->bytes[1] == 0xBB && file->bytes[2] == 0xBF) {
        std::memmove(file->bytes, file->bytes + 3, file->byteCount - 3);
        file->byteCount -= 3;
        file->codePage = CP_UTF8;
        return;
    }
    if (!IsTextIn(CP_ACP, file->bytes, file->byteCount) && IsTextIn(CP_UTF8, file->bytes, file->byteCount))
        file->codePage = CP_UTF8;
}

bool IsLineBlank(BYTE b) {
    return b == kBlank || b == '\t';
}

bool KeyLineBefore(const SETTINGS_KEY_LINE& a, const SETTINGS_KEY_LINE& b) {
    if (a.run != b.run) return a.run < b.run;
    if (a.hash != b.hash) return a.hash < b.hash;
    return a.line < b.line;
}

// Takes the file's lines apart once (SETTINGS_LINE), for every section and
// key looked up in it; false when memory runs out.
bool IndexLines(SETTINGS_FILE* file) {
    const BYTE* bytes = file->bytes;
    const DWORD count = file->byteCount;
    DWORD lines = 1;
    for (const void* feed = std::memchr(bytes, '\n', count); feed != nullptr;
         feed = std::memchr(static_cast<const BYTE*>(feed) + 1, '\n',
                            count - DWORD(static_cast<const BYTE*>(feed) + 1 - bytes)))
        ++lines;
    constexpr DWORD kLineBytes = sizeof(SETTINGS_LINE) + sizeof(LONG) + sizeof(SETTINGS_KEY_LINE);
    if (lines > 0xFFFFFFFFu / kLineBytes) return false;
    file->lines = static_cast<SETTINGS_LINE*>(AllocLockedBlock(lines * kLineBytes));
    if (file->lines == nullptr) return false;
    file->headers = reinterpret_cast<LONG*>(file->lines + lines);
    file->keys = reinterpret_cast<SETTINGS_KEY_LINE*>(file->headers + lines);
    DWORD begin = 0;
    LONG n = 0, run = 0;
    while (begin < count) {
        SETTINGS_LINE& line = file->lines[n];
        const void* found = std::memchr(bytes + begin, '\n', count - begin);
        const DWORD stop = found != nullptr ? DWORD(static_cast<const BYTE*>(found) - bytes) : count;
        line.begin = begin;
        line.feed = found != nullptr ? static_cast<LONG>(stop) : -1;
        DWORD at = begin;
        while (at < stop && bytes[at] == kBlank)
            ++at;
        line.at = at;
        // A key name ends at the first "=" or CR; blanks before the "="
        // belong to no key name ("key = value", as common writers of such
        // files put it).
        DWORD end = at;
        while (end < stop && bytes[end] != '=' && bytes[end] != '\r')
            ++end;
        line.end = end;
        DWORD nameEnd = end;
        if (end < stop && bytes[end] == '=')
            while (nameEnd > at && IsLineBlank(bytes[nameEnd - 1]))
                --nameEnd;
        line.nameEnd = nameEnd;
        line.keyHash = HashBytes(bytes + at, nameEnd - at);
        const bool bracket = at < stop && bytes[at] == '[';
        line.run = run;
        if (bracket)
            run = n + 1;
        else if (nameEnd > at)
            file->keys[file->keyCount++] = SETTINGS_KEY_LINE{line.run, line.keyHash, n};
        // A header "[name]" may have blanks and tabs after the "]" and a CR
        // before its line feed; a last line without line feed is none.
        DWORD headerEnd = stop;
        if (headerEnd > at && bytes[headerEnd - 1] == '\r') --headerEnd;
        while (headerEnd > at && IsLineBlank(bytes[headerEnd - 1]))
            --headerEnd;
        if (found != nullptr && headerEnd - at >= 2 && bracket && bytes[headerEnd - 1] == ']') {
            line.headerEnd = headerEnd - 1;
            line.headerHash = HashBytes(bytes + at + 1, headerEnd - at - 2);
            file->headers[file->headerCount++] = n;
        }
        ++n;
        begin = found != nullptr ? stop + 1 : count;
    }
    file->lineCount = n;
    std::sort(file->keys, file->keys + file->keyCount, KeyLineBefore);
    return true;
}

// The first line that begins at or after `offset`.
LONG LineAt(const SETTINGS_FILE* file, DWORD offset) {
    LONG low = 0, high = file->lineCount;
    while (low < high) {
        LONG middle = low + (high - low) / 2;
        if (file->lines[middle].begin < offset)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

WCHAR FoldCase(WCHAR c) {
    return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c;
}

// Where a line's key name lies as the system's profile reader takes it:
// blanks and tabs around it left out, letters compared without case.
void ProfileKeyName(const SETTINGS_FILE* file, const SETTINGS_LINE& line, DWORD* begin, DWORD* end) {
    DWORD at = line.at, stop = line.end;
    while (at < stop && IsLineBlank(file->bytes[at]))
        ++at;
    while (stop > at && IsLineBlank(file->bytes[stop - 1]))
        --stop;
    *begin = at;
    *end = stop;
}

bool BytesEqualNameNoCase(const BYTE* bytes, DWORD count, const WCHAR* name) {
    DWORD i = 0;
    for (; i < count; ++i)
        if (name[i] == 0 || FoldCase(name[i]) != FoldCase(static_cast<WCHAR>(bytes[i]))) return false;
    return name[i] == 0;
}

// The line of the section that names `keyName`: the first line from `first`
// on, up to the next line that begins with "[", whose name is `keyName` as
// written; when no line is, the first whose name matches it as the system's
// profile reader matches names (as files re-saved by common profile writers
// have them: "copies = 5"), and `*exact` false. -1 when no line names it.
LONG FindKeyLine(const SETTINGS_FILE* file, LONG first, LPCWSTR keyName, bool* exact) {
    *exact = true;
    if (first >= file->lineCount) return -1;
    const SETTINGS_LINE& line = file->lines[first];
    if (line.at >= file->byteCount || file->bytes[line.at] == '[') return -1; // the next section
    const SETTINGS_KEY_LINE wanted{line.run, HashName(keyName), first};
    const DWORD nameLength = static_cast<DWORD>(TextLength(keyName));
    const SETTINGS_KEY_LINE* end = file->keys + file->keyCount;
    for (const SETTINGS_KEY_LINE* key =
             std::lower_bound(static_cast<const SETTINGS_KEY_LINE*>(file->keys), end, wanted, KeyLineBefore);
         key < end && key->run == wanted.run && key->hash == wanted.hash; ++key) {
        const SETTINGS_LINE& named = file->lines[key->line];
        if (named.nameEnd - named.at == nameLength &&
            BytesEqualName(file->bytes + named.at, nameLength, keyName))
            return key->line;
    }
    *exact = false;
    for (LONG n = first; n < file->lineCount && file->lines[n].run == line.run; ++n) {
        DWORD begin = 0, stop = 0;
        ProfileKeyName(file, file->lines[n], &begin, &stop);
        // A comment line's name begins with its ";" and matches no key.
        if (stop - begin == nameLength && BytesEqualNameNoCase(file->bytes + begin, nameLength, keyName))
            return n;
    }
    return -1;
}

// A value read, but not as written: its bytes are not text of the file's
// encoding, or its line names the key only as the profile reader matches.
constexpr LONG kNotAsWritten = -2;

// The value of `keyName` in the section whose first line is at `start`,
// into `output`; its length in bytes, or -1 when the key counts as missing.
// A value whose bytes are not text of the file's encoding is read with the
// code page's default character in their place, and a value of a line that
// names the key only as the profile reader matches names is read without
// the blanks around it; both answer kNotAsWritten.
LONG ReadKeyInSection(const SETTINGS_FILE* file, LONG start, LPCWSTR keyName, LPWSTR output,
                      LONG outputChars) {
    bool exact = true;
    const LONG n = FindKeyLine(file, LineAt(file, static_cast<DWORD>(start)), keyName, &exact);
    if (n < 0) return -1;
    const BYTE* bytes = file->bytes;
    const DWORD end = file->lines[n].end, nameEnd = file->lines[n].nameEnd;
    // The value starts after the blanks that follow an "=" with blanks
    // before it (or any "=" of a line matched as the profile reader does).
    const bool equals = end < file->byteCount && bytes[end] == '=';
    DWORD value = equals ? end + 1 : end;
    if (nameEnd < end || !exact)
        while (value < file->byteCount && IsLineBlank(bytes[value]))
            ++value;
    DWORD stop = value;
    while (stop < file->byteCount && bytes[stop] != '\r' && bytes[stop] != '\n')
        ++stop;
    // A value whose line does not end (the end of the file: a file cut
    // short) counts as missing; so does one that does not fit.
    if (stop >= file->byteCount) return -1;
    if (!exact)
        while (stop > value && IsLineBlank(bytes[stop - 1]))
            --stop;
    const int length = static_cast<int>(stop - value);
    const LPCSTR text = reinterpret_cast<LPCSTR>(bytes + value);
    const bool isText = length == 0 || IsTextIn(file->codePage, bytes + value, static_cast<DWORD>(length));
    const int chars = length == 0 ? 0 : MultiByteToWideChar(file->codePage, 0, text, length, nullptr, 0);
    if (length != 0 && chars <= 0) return -1;
    if (chars + 1 > outputChars) return -1;
    if (chars > 0) MultiByteToWideChar(file->codePage, 0, text, length, output, chars);
    output[chars] = 0;
    return isText && exact ? length : kNotAsWritten;
}

// The value of `keyName` in the section whose first line is at `start` (-1:
// no such section) as ReadKeyInSection reads it (-1 for a value not read as
// written); when the section or the key is missing, the default text cut to
// the output, and 0.
LONG ReadKeyOrDefault(const SETTINGS_FILE* file, LONG start, LPCWSTR keyName, LPCWSTR defaultText,
                      LPWSTR output, LONG outputChars) {
    const LONG length = start >= 0 ? ReadKeyInSection(file, start, keyName, output, outputChars) : -1;
    if (length >= 0) return length;
    if (length == kNotAsWritten) return -1;
    CopyCut(output, outputChars, defaultText);
    return 0;
}

// Rows of the section index: one per section row and number.
LONG CountIndexRows(const UI_CONTEXT* context) {
    LONG rows = 0;
    for (LONG r = 0; r < context->nKeyEntries; ++r) {
        const KEY_ENTRY& key = context->pKeyEntries[r];
        if (key.sectionName[0] == 0 || key.lastIndex < key.firstIndex) continue;
        rows += key.lastIndex - key.firstIndex + 1;
    }
    return rows;
}

WORD GuardsBefore(WORD type) {
    return type == 2 || type == 4 ? 1 : 0;
}
WORD GuardsAfter(WORD type) {
    return type == 3 || type == 4 ? 1 : 0;
}

} // namespace

bool ExpandSettingsName(const WCHAR* pattern, LONG number, WCHAR (&name)[64]) {
    LONG length = 0;
    bool plain = true; // no "%": the name is the pattern
    for (; pattern[length] != 0; ++length)
        plain = plain && pattern[length] != u'%';
    if (length >= kNameChars) return false;
    if (plain) {
        std::memcpy(name, pattern, static_cast<size_t>(length + 1) * sizeof(WCHAR));
        return true;
    }
    WCHAR buffer[kNameChars + 16] = {};
    wsprintfW(buffer, pattern, static_cast<int>(number));
    if (TextLength(buffer) >= 64) return false;
    CopyCut(name, 64, buffer);
    return true;
}

SETTINGS_FILE* OpenSettingsFile(UI_CONTEXT* context, LPCWSTR path) {
    if (context == nullptr || context->pKeyEntries == nullptr || path == nullptr) return nullptr;
    auto* file = static_cast<SETTINGS_FILE*>(AllocLockedBlock(sizeof(SETTINGS_FILE)));
    if (file == nullptr) return nullptr;
    CopyCut(file->path, MAX_PATH, path);
    if (!ReadWholeFile(path, &file->bytes, &file->byteCount)) {
        FreeLockedBlock(file);
        return nullptr;
    }
    TakeEncoding(file);
    if (!IndexLines(file)) {
        CloseSettingsFile(file);
        return nullptr;
    }
    LONG rows = CountIndexRows(context);
    file->sections = static_cast<SECTION_INDEX*>(
        AllocLockedBlock(static_cast<DWORD>(rows > 0 ? rows : 1) * sizeof(SECTION_INDEX)));
    if (file->sections == nullptr) {
        CloseSettingsFile(file);
        return nullptr;
    }
    // Every section the key table can name, switched-off groups included,
    // located once.
    for (LONG r = 0; r < context->nKeyEntries; ++r) {
        const KEY_ENTRY& key = context->pKeyEntries[r];
        if (key.sectionName[0] == 0) continue;
        for (LONG n = key.firstIndex; n <= key.lastIndex; ++n) {
            SECTION_INDEX& row = file->sections[file->sectionCount++];
            row.keyRow = static_cast<WORD>(r);
            row.number = static_cast<WORD>(n);
            row.position =
                ExpandSettingsName(key.sectionName, n, row.name) ? FindSettingsSection(row.name, file) : -1;
        }
    }
    return file;
}

void CloseSettingsFile(SETTINGS_FILE* file) {
    if (file == nullptr) return;
    FreeLockedBlock(file->bytes);
    FreeLockedBlock(file->sections);
    FreeLockedBlock(file->lines);
    FreeLockedBlock(file);
}

LONG FindSettingsSection(LPCWSTR sectionName, const SETTINGS_FILE* file) {
    if (sectionName == nullptr || file == nullptr || file->bytes == nullptr || file->lines == nullptr)
        return -1;
    const DWORD hash = HashName(sectionName);
    for (LONG h = 0; h < file->headerCount; ++h) {
        const SETTINGS_LINE& line = file->lines[file->headers[h]];
        if (line.headerHash == hash &&
            BytesEqualName(file->bytes + line.at + 1, line.headerEnd - line.at - 1, sectionName))
            return line.feed + 1;
    }
    return -1;
}

LONG FindSectionIndex(const KEY_LEVELS* levels, const SETTINGS_FILE* file) {
    if (levels == nullptr || file == nullptr || file->sections == nullptr) return -1;
    // The rows are in the order of their key rows and numbers.
    const SECTION_INDEX* end = file->sections + file->sectionCount;
    const SECTION_INDEX* row = std::lower_bound(static_cast<const SECTION_INDEX*>(file->sections), end,
                                                *levels, [](const SECTION_INDEX& a, const KEY_LEVELS& b) {
                                                    return a.keyRow != b.sectionRow
                                                               ? a.keyRow < b.sectionRow
                                                               : a.number < b.sectionNumber;
                                                });
    return row != end && row->keyRow == levels->sectionRow && row->number == levels->sectionNumber
               ? row->position
               : -1;
}

LONG ReadSettingsKey(const KEY_LEVELS* levels, LPCWSTR keyName, LPCWSTR defaultText, LPWSTR output,
                     LONG outputChars, const SETTINGS_FILE* file) {
    if (output == nullptr || outputChars <= 0) return 0;
    const LONG start = keyName != nullptr && keyName[0] != 0 ? FindSectionIndex(levels, file) : -1;
    return ReadKeyOrDefault(file, start, keyName, defaultText, output, outputChars);
}

LONG ReadSettingsFileValue(const SETTINGS_FILE* file, LPCWSTR sectionName, LPCWSTR keyName,
                           LPCWSTR defaultText, LPWSTR output, LONG outputChars) {
    if (output == nullptr || outputChars <= 0) return 0;
    const LONG start = keyName != nullptr && keyName[0] != 0 ? FindSettingsSection(sectionName, file) : -1;
    return ReadKeyOrDefault(file, start, keyName, defaultText, output, outputChars);
}

LONG ReadSettingsValue(const KEY_LEVELS* levels, WORD keyId, LPCWSTR sectionName, LPCWSTR keyName,
                       LPCWSTR defaultText, LPWSTR output, LONG outputChars, const SETTINGS_FILE* file) {
    if (GetKeyTextType(keyId) != 0)
        return ReadMultiLineValue(levels, keyId, sectionName, keyName, defaultText, output, outputChars,
                                  file);
    return ReadSettingsKey(levels, keyName, defaultText, output, outputChars, file);
}

LONG ReadMultiLineValue(const KEY_LEVELS* levels, WORD keyId, LPCWSTR sectionName, LPCWSTR keyName,
                        LPCWSTR defaultText, LPWSTR output, LONG outputChars, const SETTINGS_FILE* file) {
    if (output == nullptr || outputChars <= 0) return 1;
    if (file == nullptr || sectionName == nullptr || keyName == nullptr) {
        CopyCut(output, outputChars, defaultText);
        return 1;
    }
    WORD type = GetKeyTextType(keyId);
    LONG before = GuardsBefore(type), after = GuardsAfter(type);
    bool counted = IsLineCountedKey(keyId) != 0;
    // On the stack: a text is never read as missing for want of memory.
    WCHAR line[kSettingsValueChars];
    output[0] = 0;
    LONG used = 0;
    bool first = false, asWritten = true;
    // A line-counted text is read from the keys "0", "1", ... up to the first
    // missing one; no more lines than the output has characters are looked
    // at, as every line from "1" on adds at least its CR LF.
    for (LONG n = 0; n < (counted ? outputChars : 1); ++n) {
        WCHAR number[kSettingsNumberChars];
        if (counted) wsprintfW(number, u"%d", static_cast<int>(n));
        if (ReadSettingsKey(levels, counted ? number : keyName, SETTINGS_MISSING_TEXT, line,
                            kSettingsValueChars, file) < 0)
            asWritten = false;
        if (SameText(line, SETTINGS_MISSING_TEXT)) break;
        if (n == 0) first = true;
        LONG length = TextLength(line);
        if (length < before + after) continue; // shorter than its guards
        LONG text = length - before - after;
        LONG breakChars = counted && n >= 1 ? 2 : 0;
        if (used + breakChars + text + 1 > outputChars) continue; // does not fit
        if (breakChars != 0) {
            output[used++] = u'\r';
            output[used++] = u'\n';
        }
        std::memcpy(output + used, line + before, static_cast<size_t>(text) * sizeof(WCHAR));
        used += text;
        output[used] = 0;
    }
    if (!first) CopyCut(output, outputChars, defaultText);
    return asWritten ? 1 : -1;
}

BOOL WriteSettingsValue(WORD keyId, LPCWSTR sectionName, LPCWSTR keyName, LPCWSTR text, LPCWSTR path) {
    if (GetKeyTextType(keyId) != 0) return WriteMultiLineValue(keyId, sectionName, keyName, text, path);
    if (text == nullptr) return FALSE;
    // A plain value is one line: a text that holds a line break is written up
    // to it, so that no value can add lines (or sections) of its own.
    LONG length = 0;
    while (text[length] != 0 && text[length] != u'\r' && text[length] != u'\n')
        ++length;
    if (text[length] == 0) return ProfileWriteString(nullptr, sectionName, keyName, text, path);
    auto* line = static_cast<WCHAR*>(AllocLockedBlock(static_cast<DWORD>(length + 1) * sizeof(WCHAR)));
    if (line == nullptr) return FALSE;
    std::memcpy(line, text, static_cast<size_t>(length) * sizeof(WCHAR));
    BOOL result = ProfileWriteString(nullptr, sectionName, keyName, line, path);
    FreeLockedBlock(line);
    return result;
}

BOOL WriteMultiLineValue(WORD keyId, LPCWSTR sectionName, LPCWSTR keyName, LPCWSTR text, LPCWSTR path) {
    if (text == nullptr || keyName == nullptr) return FALSE;
    WORD type = GetKeyTextType(keyId);
    LONG before = GuardsBefore(type), after = GuardsAfter(type);
    bool counted = IsLineCountedKey(keyId) != 0;
    bool tabs = IsTabToSpaceKey(keyId) != 0;
    LONG total = TextLength(text);
    auto* line =
        static_cast<WCHAR*>(AllocLockedBlock(static_cast<DWORD>(total + before + after + 1) * sizeof(WCHAR)));
    if (line == nullptr) return FALSE;
    BOOL result = FALSE;
    LONG at = 0;
    LONG n = 0;
    for (;; ++n) {
        // A line ends at CR LF, at LF, or at a CR alone: a value holding a
        // line break would end its line in the file and lose the rest.
        LONG end = at;
        while (text[end] != 0 && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        LONG length = 0;
        if (before != 0) line[length++] = u'*';
        for (LONG i = at; i < end; ++i)
            line[length++] = tabs && text[i] == u'\t' ? u' ' : text[i];
        if (after != 0) line[length++] = u'*';
        line[length] = 0;
        WCHAR number[kSettingsNumberChars];
        if (counted) wsprintfW(number, u"%d", static_cast<int>(n));
        result = ProfileWriteString(nullptr, sectionName, counted ? number : keyName, line, path);
        if (!result || text[end] == 0) break;
        at = text[end] == u'\r' && text[end + 1] == u'\n' ? end + 2 : end + 1;
    }
    // The lines of a longer text written there before go: a reader takes
    // every line up to the first gap.
    for (LONG k = n + 1; result && counted; ++k) {
        WCHAR number[kSettingsNumberChars];
        wsprintfW(number, u"%d", static_cast<int>(k));
        WCHAR probe[2] = {};
        if (ProfileReadString(nullptr, sectionName, number, u"", probe, 2, path) == 0 &&
            ProfileReadString(nullptr, sectionName, number, u"x", probe, 2, path) != 0)
            break; // no such key
        if (!ProfileWriteString(nullptr, sectionName, number, nullptr, path)) result = FALSE;
    }
    FreeLockedBlock(line);
    return result;
}

WORD GetKeyTextType(WORD keyId) {
    const TEXT_TYPE* row = FindTextType(keyId);
    return row != nullptr ? row->guardType : 0;
}

int IsLineCountedKey(WORD keyId) {
    const TEXT_TYPE* row = FindTextType(keyId);
    return row != nullptr && row->numberedLines != 0 ? 1 : 0;
}

int IsTabToSpaceKey(WORD keyId) {
    const TEXT_TYPE* row = FindTextType(keyId);
    return row != nullptr && row->tabsToBlanks != 0 ? 1 : 0;
}
