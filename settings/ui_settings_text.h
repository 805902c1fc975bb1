// The settings text: a setting set stored as a profile-style text file in
// the ANSI code page with CR LF line ends, its sections and keys named by the
// settings-file key table of the context. The reader loads the whole file
// and indexes every section the key table can name; the writer goes through
// the system's profile-string writer. Above them, the one walk over the key
// table that imports a file into a context, exports a context into a file or
// copies settings between two contexts, and the repair of what an import or
// a copy brought in.
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

// Limits of the format.
constexpr int kSettingsValueChars = 1024;   // read buffer of one value, terminator included
constexpr int kSettingsNumberChars = 64;    // buffer of one formatted number
constexpr DWORD kSettingsLineLimit = 16383; // bytes of a header line or key name that count
#define SETTINGS_MISSING_TEXT u"error"      // what a missing key reads as

// One section the key table can name, located in an opened file. An opened
// file holds them in the order of their key rows and, within a row, of
// their numbers.
struct SECTION_INDEX {
    WCHAR name[64]; // the expanded section name
    LONG position;  // offset of the first line after the header; -1 when missing
    WORD keyRow;    // the key row that names the section
    WORD number;    // the section number
};

// One line of an opened file, as the reader takes it: where it begins, its
// first byte after leading blanks, where a key name would end (the first
// "=", CR or line feed), that name without the blanks before an "=", its
// line feed (-1 for a last line without one), hashes of the key name and,
// for a line that is a section header, of the header's name, and the first
// line of its run of lines (those after the last line that begins with "[",
// where the keys of a section end).
struct SETTINGS_LINE {
    DWORD begin;
    DWORD at;
    DWORD end;
    DWORD nameEnd;
    LONG feed;
    DWORD keyHash;
    DWORD headerEnd; // the "]" of a header line; 0 for other lines
    DWORD headerHash;
    LONG run;
};

// A line that names a key, in the order of its run, its name's hash and its
// line number: the key lines of an opened file, sorted so.
struct SETTINGS_KEY_LINE {
    LONG run;
    DWORD hash;
    LONG line;
};

// An opened settings file: the whole file in memory (without a UTF-8
// byte-order mark), its lines, section headers (line numbers, in file order)
// and key lines, its section index, and the code page of its values: the
// ANSI code page, or UTF-8 for a file that begins with the mark.
struct SETTINGS_FILE {
    WCHAR path[MAX_PATH];
    BYTE* bytes;
    DWORD byteCount;
    LONG sectionCount;
    SECTION_INDEX* sections;
    UINT codePage;
    SETTINGS_LINE* lines;
    LONG lineCount;
    LONG* headers;
    LONG headerCount;
    SETTINGS_KEY_LINE* keys;
    LONG keyCount;
};

// The walk's position: the key rows that name the current section and key
// (rows of the context's KEY_ENTRY array), their numbers, whether an export
// produced a value for writing, and whether a write of it failed.
struct SETTINGS_IMPORT_REPORT;
struct KEY_LEVELS {
    WORD sectionRow;
    WORD keyRow;
    WORD sectionNumber;
    WORD keyNumber;
    DWORD wrote;
    DWORD writeFailed;
    // An import that reports what it could not read: the report (null when
    // none is kept) and what became of the last key read (kImport...).
    SETTINGS_IMPORT_REPORT* report;
    DWORD lastImport;
};

// What an import made of one key.
enum : DWORD {
    kImportRead = 0,
    kImportMissing = 1,      // the file lacks the key
    kImportUnreadable = 2,   // a number that does not parse, a text longer than its field
    kImportNotAsWritten = 3, // read, but not as written: no text of the file's encoding, or a key
                             // name matched only as the profile reader matches names
};

// The keys an import could not read as written: those a whole file holds
// but this one lacks (a single key, or an entry within a count the file
// gives), values that do not parse or do not fit, values read not as written
// (no text of the file's encoding, read with the default character; a key
// name matched without its case or blanks), and values the repair had to
// replace.
constexpr int kImportReportChars = 512;
struct SETTINGS_IMPORT_REPORT {
    LONG unread;                     // how many
    WCHAR names[kImportReportChars]; // their names, joined by ", ", cut with "..."
    BYTE* readRows;                  // during the import: the key rows read from the file
};

// Modes of the walk.
enum : int {
    kWalkImport = 1,
    kWalkExport = 2,
    kWalkCopy = 3,
};

// ---------------------------------------------------------------------------
// The text layer.

// A section or key name of the key table: `pattern` with its "%d" replaced
// by `number`, in 64 characters; false when the pattern or the name does
// not fit.
bool ExpandSettingsName(const WCHAR* pattern, LONG number, WCHAR (&name)[64]);

// Reads the file whole and indexes its sections; null when the file cannot
// be opened, is empty, cannot be read or memory runs out. Close it with
// CloseSettingsFile.
SETTINGS_FILE* OpenSettingsFile(UI_CONTEXT* context, LPCWSTR path);
void CloseSettingsFile(SETTINGS_FILE* file);
// Offset of the line after the header "[name]" CR LF, or -1.
LONG FindSettingsSection(LPCWSTR sectionName, const SETTINGS_FILE* file);
// The indexed position of the walk's current section, or -1.
LONG FindSectionIndex(const KEY_LEVELS* levels, const SETTINGS_FILE* file);
// Reads one plain value of the current section into `output` (outputChars
// characters, always terminated). A key is the line whose name is the key as
// written; when the section has none, the first line whose name matches it
// as the system's profile reader matches names (case ignored, blanks and
// tabs around the name and the value left out). Returns the value's bytes in
// the file; 0 when the default text was given instead (missing section or
// key, a line without CR, a value that does not fit with its terminator); -1
// when the value was read, but not as written: its bytes are not text of the
// file's encoding (read with the code page's default character in place of
// what is not), or its line names the key only as the profile reader does.
LONG ReadSettingsKey(const KEY_LEVELS* levels, LPCWSTR keyName, LPCWSTR defaultText, LPWSTR output,
                     LONG outputChars, const SETTINGS_FILE* file);
// A plain value of any section, found by its name (the library's own
// sections of a set file); as ReadSettingsKey otherwise.
LONG ReadSettingsFileValue(const SETTINGS_FILE* file, LPCWSTR sectionName, LPCWSTR keyName,
                           LPCWSTR defaultText, LPWSTR output, LONG outputChars);
// One key: a guarded text through ReadMultiLineValue, else ReadSettingsKey.
// A guarded text answers 1, or -1 when a line of it was not read as written.
LONG ReadSettingsValue(const KEY_LEVELS* levels, WORD keyId, LPCWSTR sectionName, LPCWSTR keyName,
                       LPCWSTR defaultText, LPWSTR output, LONG outputChars, const SETTINGS_FILE* file);
LONG ReadMultiLineValue(const KEY_LEVELS* levels, WORD keyId, LPCWSTR sectionName, LPCWSTR keyName,
                        LPCWSTR defaultText, LPWSTR output, LONG outputChars, const SETTINGS_FILE* file);
// Writes one key: a guarded text through WriteMultiLineValue, else through
// the profile-string writer. Nonzero for success.
BOOL WriteSettingsValue(WORD keyId, LPCWSTR sectionName, LPCWSTR keyName, LPCWSTR text, LPCWSTR path);
BOOL WriteMultiLineValue(WORD keyId, LPCWSTR sectionName, LPCWSTR keyName, LPCWSTR text, LPCWSTR path);
// The text type of a key (2 "*" before, 3 after, 4 both), 0 for none; and
// its two flags.
WORD GetKeyTextType(WORD keyId);
int IsLineCountedKey(WORD keyId);
int IsTabToSpaceKey(WORD keyId);

// ---------------------------------------------------------------------------
// Import, export and copy.

// Empties the context's setting blocks, then imports the whole file.
int ImportSettingsFile(UI_CONTEXT* context, LPCWSTR path);
// The same from a file already opened (read once for everything taken from
// it), saying in `report` (emptied first; may be null) which keys could not
// be read. The import's result.
int ImportOpenedSettingsFile(UI_CONTEXT* context, const SETTINGS_FILE* file, SETTINGS_IMPORT_REPORT* report);
// Writes every enabled key; 1 when values were produced for writing and
// every write succeeded, 0 when nothing was produced or a write failed (the
// file is then incomplete).
int ExportSettingsFile(UI_CONTEXT* context, LPCWSTR path);
// The walk in import mode for one selection group (0: all), then the repair
// of that group. The walk's result.
int ImportSettingsGroups(UI_CONTEXT* context, LPCWSTR path, WORD selectionGroup);
int ExportSettingsGroups(UI_CONTEXT* context, LPCWSTR path, WORD selectionGroup);
// Copies one selection group from `source` into `destination`, then repairs
// the destination's settings of that group.
int CopySettingsGroups(UI_CONTEXT* destination, UI_CONTEXT* source, WORD selectionGroup);
// The walk with one use of the resource library around it.
int RunFileWalk(UI_CONTEXT* context, LPCWSTR path, WORD selectionGroup, int mode);
int RunContextWalk(UI_CONTEXT* context, UI_CONTEXT* other, WORD selectionGroup);
// The walk itself. 0 at once for a null context, a file mode without path, a
// copy without other context, a context without key table, or an import
// file that cannot be opened; else import and copy 1, export 1 when it
// produced values and wrote them all.
int WalkSettingsKeys(UI_CONTEXT* context, LPCWSTR path, UI_CONTEXT* other, WORD selectionGroup, int mode);
// Repairs the settings of a selection group's keys against their ranges
// and option lists. 0 when the context lacks its tables or the option
// library cannot be opened, else 1.
int ValidateImportedParameters(UI_CONTEXT* context, WORD selectionGroup);
// The key row of a key id and the row of its section: 1 for a key; 0 for a
// section row or an id that no row has.
int FindKeyLevels(WORD keyId, KEY_LEVELS* levels, UI_CONTEXT* context);
