// The overlay form files: the form list of the FORM_BLOCK, its rows in list
// view 412 of the Form page, page languages from the files' first bytes,
// sorting and the path operations of the page.
#include "ui/pages/form_files.h"

#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "ui/pages/dialog_helpers.h"

#include <cstring>

namespace {

// String ids of the column titles, loaded through GetResString. The language title lies outside
// the run of the other four, so an id cannot be worked out from a column's position.
constexpr UINT kColumnName = 29500;
constexpr UINT kColumnFolder = 29501;
constexpr UINT kColumnSize = 29502;
constexpr UINT kColumnDate = 29503;
constexpr UINT kColumnLanguage = 20534;
// Index of the date column while the language column is there: name 0, folder 1, language 2, size
// 3, date 4. Without the language column, size and date each move down by one and the date is
// column 3.
constexpr int kDateColumnWithLanguage = 4;
constexpr WCHAR kProbeName[] = u"ruvruv24.tmp";

HWND List(HWND page) {
    return GetDlgItem(page, kFormPageList);
}

// The printer's page language L ("lpPDLType"); -1 without the list.
int PrinterLanguage(UI_CONTEXT* context) {
    // A missing list gives -1 and not 0. FormFitsPrinterLanguage then accepts no form at all,
    // while the tests for "not 0" still count it as a printer with a language column.
    return context && context->lpPDLType ? context->lpPDLType->current : -1;
}

// The text after the last backslash (the whole text without one).
LPCWSTR NamePart(LPCWSTR path) {
    LPCWSTR name = path;
    // The result points into path itself, so name - path is the length of the folder with its
    // backslash: "c:\forms\a.vfo" gives 9. Callers cut the folder out with that number.
    for (LPCWSTR p = path; *p; ++p)
        if (*p == u'\\') name = p + 1;
    return name;
}

// Copies at most n characters and terminates (out holds n + 1).
void CopyChars(LPWSTR out, LPCWSTR in, int n) {
    int i = 0;
    for (; i < n && in[i]; ++i)
        out[i] = in[i];
    out[i] = 0;
}

// Opens without sharing. If reading is refused, for instance because another program holds the
// file, the second try asks for no access. That handle still answers questions about size and
// date, but ReadFile on it fails, so callers must check each read.
HANDLE OpenForReading(LPCWSTR path) {
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        file = CreateFileW(path, 0, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file;
}

// Removes entry i of the list, moving the entries up to the first empty one.
void RemoveEntry(FORM_BLOCK* block, int i) {
    // The first empty entry ends the list for every loop here, so a removal must leave no gap.
    // With A, B, C and i = 0, B and C move to 0 and 1 and the old place of C is cleared.
    FORM_PATH* list = block->formList;
    list[i][0] = 0;
    // The count never goes below zero, even when it was out of step with the entries.
    if (block->FormListNum > 0) --block->FormListNum;
    int j = i;
    for (; j + 1 < kFormListCapacity && list[j + 1][0] != 0; ++j)
        std::memcpy(list[j], list[j + 1], sizeof(FORM_PATH));
    if (j != i) std::memset(list[j], 0, sizeof(FORM_PATH));
}

} // namespace

FORM_BLOCK* GetFormBlock(UI_CONTEXT* context) {
    // Null when the context or its block set is missing; callers test for that before they touch
    // the list.
    return context && context->pBlockSet ? context->pBlockSet->form : nullptr;
}

FORM_PATH* GetFormFileList(UI_CONTEXT* context) {
    FORM_BLOCK* block = GetFormBlock(context);
    return block ? block->formList : nullptr;
}

// Compares the start of the file with a small signature table. The result is set to kFormUnknown
// first, so a file that cannot be opened or read, is too short or matches nothing leaves that
// value.
void GetFormFileLanguage(UI_CONTEXT*, LPCWSTR path, int* language) {
    *language = kFormUnknown;
    HANDLE file = OpenForReading(path);
    if (file == INVALID_HANDLE_VALUE) return;
    BYTE head[16] = {};
    DWORD got = 0;
    if (!ReadFile(file, head, sizeof head, &got, nullptr)) got = 0;
    // Must be closed before returning: FormFileIsWhole opens the same file again, and an unshared
    // handle still open here would leave it one that cannot be read.
    CloseHandle(file);
    struct SIGNATURE {
        // The first byte picks the entry and differs between all four. The field least is the
        // length of the whole signature including that byte, so least - 1 bytes of rest are
        // compared; the longest, 11, fits the 16 bytes read.
        BYTE first;
        const char* rest;
        DWORD least;
        int language;
    };
    static constexpr SIGNATURE kSignatures[] = {
        {0x66, "oc ", 4, kFormTvpdl},
        {0x6F, "rg %", 5, kFormTvpdl},
        {0x1B, "&f16Y", 6, kFormPcl5e},
        {0x29, " HP-PCL XL", 11, kFormPclXl},
    };
    if (got == 0) return;
    for (const SIGNATURE& s : kSignatures) {
        if (head[0] != s.first) continue;
        if (got < s.least) return;
        if (std::memcmp(head + 1, s.rest, s.least - 1) == 0) *language = s.language;
        return;
    }
}

namespace {

// A form file counts only when it is whole. A page-description form is a run
// of commands, each ended by ";" and a line feed, so a whole one ends with
// them; a PCL XL form's stream header is a text line, whole once its line
// feed is there. A PCL 5e form carries nothing that marks its end: its
// signature is all that can be checked.
bool FormFileIsWhole(LPCWSTR path, int language) {
    // A PCL 5e form passes on its signature alone, and an unknown file is refused without being
    // opened.
    if (language != kFormTvpdl && language != kFormPclXl) return language == kFormPcl5e;
    HANDLE file = OpenForReading(path);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool whole = false;
    BYTE bytes[256] = {};
    DWORD got = 0;
    if (language == kFormTvpdl) {
        const DWORD size = GetFileSize(file, nullptr);
        // The test for at least 2 bytes keeps size - 2 from wrapping below zero. A file of 100
        // bytes is positioned at 98 and its last two bytes are read.
        whole = size != INVALID_FILE_SIZE && size >= 2 &&
                SetFilePointer(file, LONG(size - 2), nullptr, FILE_BEGIN) == size - 2 &&
                ReadFile(file, bytes, 2, &got, nullptr) && got == 2 && bytes[0] == ';' && bytes[1] == '\n';
    } else if (ReadFile(file, bytes, sizeof bytes, &got, nullptr)) {
        // The line feed has to lie within the first 256 bytes, and only the bytes really read are
        // searched.
        whole = std::memchr(bytes, '\n', got) != nullptr;
    }
    CloseHandle(file);
    return whole;
}

// The form's page language when the file is whole, else "not recognised".
int WholeFormLanguage(UI_CONTEXT* context, LPCWSTR path) {
    int form = kFormUnknown;
    GetFormFileLanguage(context, path, &form);
    return FormFileIsWhole(path, form) ? form : kFormUnknown;
}

} // namespace

// Decides whether a form may be listed at all. Language 0 takes only kFormTvpdl; 1 to 3 take both
// PCL kinds, so the list can hold a form of the other PCL flavour, which CheckFormLanguageMismatch
// finds later. An unfinished form counts as unknown and does not fit.
int FormFitsPrinterLanguage(UI_CONTEXT* context, LPCWSTR path) {
    const int printer = PrinterLanguage(context);
    const int form = WholeFormLanguage(context, path);
    if (printer == 0) return form == kFormTvpdl ? 1 : 0;
    if (printer >= 1 && printer <= 3) return form == kFormPcl5e || form == kFormPclXl ? 1 : 0;
    return 0;
}

int CheckFormLanguageMismatch(UI_CONTEXT* context, LPCWSTR path) {
    const int printer = PrinterLanguage(context);
    if (printer < 1 || printer > 3) return 0;
    const int form = WholeFormLanguage(context, path);
    // Language 1 goes with PCL 5e, 2 and 3 with PCL XL. For printer 2 and a PCL 5e file, own is
    // kFormPclXl and other is kFormPcl5e, so the result is 1. Printer language 0 has already
    // returned 0 above, unchecked.
    const int own = printer == 1 ? kFormPcl5e : kFormPclXl;
    const int other = printer == 1 ? kFormPclXl : kFormPcl5e;
    if (form == own) return 0;
    return form == other ? 1 : 2;
}

int FormFileExists(LPCWSTR path) {
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A sharing violation proves that the file is there, merely held open elsewhere. Any other
    // failure, denied access included, counts as not existing.
    if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION ? 1 : 0;
    CloseHandle(file);
    return 1;
}

int GetFormFileInfo(LPCWSTR path, LPWSTR dateText, DWORD* size) {
    HANDLE file = OpenForReading(path);
    if (file == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION info{};
    FILETIME local{};
    SYSTEMTIME time{};
    // These calls need no read access, so they also work on the second kind of handle from
    // OpenForReading. Both outputs are written only after all three succeed; on failure the
    // caller's values stay as they were.
    const bool ok = GetFileInformationByHandle(file, &info) &&
                    FileTimeToLocalFileTime(&info.ftLastWriteTime, &local) &&
                    FileTimeToSystemTime(&local, &time);
    CloseHandle(file);
    if (!ok) return 0;
    wsprintfW(dateText, u"%02d/%02d/%02d %d:%02d", time.wYear % 100, time.wMonth, time.wDay, time.wHour,
              time.wMinute);
    *size = info.nFileSizeLow;
    return 1;
}

// The order of this table fixes the column numbers. AddFormFileRow fills its cells in the same
// order and skips the language under the same condition, so the two have to change together. Name
// and folder must stay 0 and 1, where other methods read them.
void InsertFormListColumns(HWND page) {
    HWND list = List(page);
    struct COLUMN {
        UINT title;
        int format;
        int width;
        bool languageOnly;
    };
    static constexpr COLUMN kColumns[] = {
        {kColumnName, LVCFMT_LEFT, 100, false},     {kColumnFolder, LVCFMT_LEFT, 120, false},
        {kColumnLanguage, LVCFMT_CENTER, 60, true}, {kColumnSize, LVCFMT_RIGHT, 60, false},
        {kColumnDate, LVCFMT_LEFT, 140, false},
    };
    FORM_PAGE_BLOCK* block = static_cast<FORM_PAGE_BLOCK*>(GetDialogBlock(page));
    const bool language = block && PrinterLanguage(block->context) != 0;
    // Counts only the columns really inserted, so the numbers stay without a gap when the language
    // column is left out.
    int at = 0;
    for (const COLUMN& c : kColumns) {
        if (c.languageOnly && !language) continue;
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = c.format;
        column.cx = c.width;
        column.pszText = const_cast<LPWSTR>(GetResString(c.title));
        column.iSubItem = at;
        SendMessageW(list, LVM_INSERTCOLUMNW, at, reinterpret_cast<LPARAM>(&column));
        ++at;
    }
}

int GetFormRowText(HWND page, int row, int column, LPWSTR text, int chars) {
    // The buffer is emptied before the row is checked, so a caller that ignores the result still
    // gets a terminated, empty text.
    text[0] = 0;
    HWND list = List(page);
    if (row < 0 || row >= static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0))) return 0;
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = chars;
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return 1;
}

// Adds nothing, and reports nothing, when the form does not fit the printer or its date and size
// cannot be read.
void AddFormFileRow(HWND page, int row, UI_CONTEXT* context, LPCWSTR path) {
    if (!FormFitsPrinterLanguage(context, path)) return;
    WCHAR folder[kFormPathChars] = {};
    LPCWSTR name = NamePart(path);
    CopyChars(folder, path,
              static_cast<int>(name - path) < kFormPathChars - 1 ? static_cast<int>(name - path)
                                                                 : kFormPathChars - 1);
    WCHAR date[32] = {};
    DWORD bytes = 0;
    if (!GetFormFileInfo(path, date, &bytes)) return;

    HWND list = List(page);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = row;
    item.pszText = const_cast<LPWSTR>(name);
    // Provisional item data; SortFormFileList numbers all rows again before it relies on them.
    item.lParam = row;
    // The list view appends when the wanted index lies beyond the end, so the cells are set on the
    // index it returns and not on row.
    const int at = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (at < 0) return;
    auto setText = [&](int column, LPCWSTR text) {
        LVITEMW sub{};
        sub.iSubItem = column;
        sub.pszText = const_cast<LPWSTR>(text);
        SendMessageW(list, LVM_SETITEMTEXTW, at, reinterpret_cast<LPARAM>(&sub));
    };
    int column = 1;
    setText(column++, folder);
    if (PrinterLanguage(context) != 0) {
        int language = kFormUnknown;
        GetFormFileLanguage(context, path, &language);
        setText(column++, language == kFormPcl5e ? u"PCL 5e" : language == kFormPclXl ? u"PCL XL" : u"N/A");
    }
    WCHAR size[16];
    // A remainder of 312 bytes or more rounds up: 1336 bytes give 2048 / 1024 = 2, 1335 give 1.
    // Anything smaller than that still shows as 1KB.
    DWORD kilobytes = (bytes + 712) / 1024;
    wsprintfW(size, u"%dKB", static_cast<int>(kilobytes < 1 ? 1 : kilobytes));
    setText(column++, size);
    setText(column, date);
}

// Rebuilds the rows from the stored list and tidies that list on the way: entries whose file is
// gone or no longer fits the printer are removed from it for good.
void FillFormFileList(HWND page, UI_CONTEXT* context) {
    FORM_BLOCK* block = GetFormBlock(context);
    SendMessageW(List(page), LVM_DELETEALLITEMS, 0, 0);
    if (!block || !block->formList) return;
    for (int i = 0; i < kFormListCapacity && block->formList[i][0] != 0;) {
        LPCWSTR path = block->formList[i];
        if (FormFileExists(path) && FormFitsPrinterLanguage(context, path)) {
            AddFormFileRow(page, i, context, path);
            ++i;
        } else {
            // i stays where it is, because the next entry has moved into this place; stepping on
            // would skip it.
            RemoveEntry(block, i);
        }
    }
}

// Besides its result it moves block->selectedRow: to the matching row, to 0 for an empty list, or
// to the row count when nothing matches. BrowseForForm uses that last value as the place for a new
// row.
int FindFormFileRow(FORM_PAGE_BLOCK* block, LPCWSTR path) {
    LPCWSTR name = NamePart(path);
    const int rows = static_cast<int>(SendMessageW(List(block->page), LVM_GETITEMCOUNT, 0, 0));
    block->found = 0;
    if (rows <= 0) {
        block->selectedRow = 0;
        return 0;
    }
    WCHAR rowName[kFormPathChars], rowFolder[kFormPathChars], joined[2 * kFormPathChars];
    for (int row = 0; row < rows; ++row) {
        GetFormRowText(block->page, row, 0, rowName, kFormPathChars);
        GetFormRowText(block->page, row, 1, rowFolder, kFormPathChars);
        // The cheap comparison of names comes first. The folder column keeps its final backslash,
        // so folder and name join to a full path without adding one.
        if (lstrcmpiW(rowName, name) != 0) continue;
        lstrcpyW(joined, rowFolder);
        lstrcatW(joined, name);
        if (lstrcmpiW(joined, path) != 0) continue;
        block->selectedRow = static_cast<BYTE>(row);
        block->found = 1;
        return 1;
    }
    block->selectedRow = static_cast<BYTE>(rows);
    return 0;
}

void SelectFormFileRow(FORM_PAGE_BLOCK* block) {
    HWND list = List(block->page);
    const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    // Both "none" and a row beyond the end leave the list's selection as it is.
    if (block->selectedRow == kNoFormRow || block->selectedRow >= rows) return;
    LVITEMW item{};
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    item.stateMask = 0xF;
    SendMessageW(list, LVM_SETITEMSTATE, block->selectedRow, reinterpret_cast<LPARAM>(&item));
}

int AddFormFileEntry(UI_CONTEXT* context, LPCWSTR path) {
    FORM_BLOCK* block = GetFormBlock(context);
    if (!block || !block->formList) return -1;
    int i = 0;
    // An equal path, case ignored, is reused, so the same form is not entered twice. Otherwise i
    // stops at the first empty entry, where the new one goes.
    for (; i < kFormListCapacity && block->formList[i][0] != 0; ++i)
        if (lstrcmpiW(block->formList[i], path) == 0) return i;
    if (i == kFormListCapacity) return -1; // the list holds its 100 forms
    CopyChars(block->formList[i], path, kFormPathChars - 1);
    ++block->FormListNum;
    return i;
}

void StoreFormFileRows(HWND page, UI_CONTEXT* context) {
    FORM_BLOCK* block = GetFormBlock(context);
    if (!block || !block->formList) return;
    // Emptied first, because fewer rows than before would otherwise leave old entries behind the
    // new ones. The rows are then written in their shown order, so a sort of the view also
    // reorders the stored list.
    ClearFormFileList(context);
    const int rows = static_cast<int>(SendMessageW(List(page), LVM_GETITEMCOUNT, 0, 0));
    WCHAR name[kFormPathChars], folder[kFormPathChars];
    int stored = 0;
    // Rows and stored entries are counted apart, so a skipped row leaves no gap.
    for (int row = 0; row < rows && stored < kFormListCapacity; ++row) {
        GetFormRowText(page, row, 0, name, kFormPathChars);
        GetFormRowText(page, row, 1, folder, kFormPathChars);
        if (lstrlenW(folder) + lstrlenW(name) >= kFormPathChars) continue; // cannot be stored whole
        lstrcpyW(block->formList[stored], folder);
        lstrcatW(block->formList[stored], name);
        ++stored;
    }
    block->FormListNum = static_cast<WORD>(stored);
}

int ClearFormFileList(UI_CONTEXT* context) {
    FORM_BLOCK* block = GetFormBlock(context);
    if (!block || !block->formList) return 1;
    for (int i = 0; i < kFormListCapacity && block->formList[i][0] != 0; ++i)
        std::memset(block->formList[i], 0, sizeof(FORM_PATH));
    block->FormListNum = 0;
    return 1;
}

// The list view hands the comparison only the item data of two rows. So each row gets its number
// as item data and its text is copied to the same index of a temporary array, which
// CompareFormRows reads through the page's block.
void SortFormFileList(FORM_PAGE_BLOCK* block, int column) {
    HWND list = List(block->page);
    const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    if (rows < 2 || column < 0 || column >= kFormColumnCount) return;
    auto* texts = static_cast<WCHAR(*)[255]>(GlobalAlloc(GPTR, sizeof(WCHAR[255]) * rows));
    if (!texts) return;
    for (int row = 0; row < rows; ++row) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        item.lParam = row;
        SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        GetFormRowText(block->page, row, column, texts[row], 255);
    }
    block->sortColumn = column;
    // Each click on a column turns its own direction: 0 becomes 1, which CompareFormRows takes as
    // ascending, and the next click makes it descending.
    block->sortDirection[column] ^= 1;
    block->sortTexts = texts;
    block->sortTextCount = rows;
    SendMessageW(list, LVM_SORTITEMS, reinterpret_cast<WPARAM>(block->page),
                 reinterpret_cast<LPARAM>(CompareFormRows));
    // Cleared before the memory is freed; without texts CompareFormRows answers 0 and reads
    // nothing.
    block->sortTexts = nullptr;
    block->sortTextCount = 0;
    GlobalFree(texts);
}

int CALLBACK CompareFormRows(LPARAM a, LPARAM b, LPARAM page) {
    auto* block = static_cast<FORM_PAGE_BLOCK*>(GetDialogBlock(reinterpret_cast<HWND>(page)));
    if (!block || !block->sortTexts || a < 0 || b < 0 || a >= block->sortTextCount ||
        b >= block->sortTextCount)
        return 0;
    const int column = block->sortColumn;
    const bool dateColumn = column == (PrinterLanguage(block->context) != 0 ? kDateColumnWithLanguage
                                                                            : kDateColumnWithLanguage - 1);
    // Two century digits, 254 characters of text and the terminator need 257 places.
    WCHAR left[258], right[258];
    left[0] = right[0] = 0;
    if (dateColumn) {
        // The year has two digits, so the century goes in front: a first digit above 5 gives 19,
        // others 20. "98/..." becomes "1998/..." and sorts before "2005/...".
        lstrcpyW(left, block->sortTexts[a][0] > u'5' ? u"19" : u"20");
        lstrcpyW(right, block->sortTexts[b][0] > u'5' ? u"19" : u"20");
    }
    lstrcatW(left, block->sortTexts[a]);
    lstrcatW(right, block->sortTexts[b]);
    const int result = lstrcmpW(left, right);
    return block->sortDirection[column] == 0 ? -result : result;
}

int PathHasDirectory(LPCWSTR text) {
    if (!text || !text[0]) return 0;
    // The search starts at the second character, so a backslash at the very start does not count
    // as a directory.
    for (LPCWSTR p = text + 1; *p; ++p)
        if (*p == u'\\') return 1;
    return 0;
}

int HasFormExtension(LPCWSTR text) {
    const int length = lstrlenW(text);
    if (length == 0) return 1;
    // An empty text has already passed above; ".vfo" without a name in front does not pass.
    return length > 4 && lstrcmpW(text + length - 4, u".vfo") == 0 ? 1 : 0;
}

void FormatFormDisplayPath(HWND page, LPWSTR out, LPCWSTR path) {
    WCHAR folder[kFormPathChars] = {};
    LPCWSTR name = path;
    if (PathHasDirectory(path)) {
        name = NamePart(path);
        CopyChars(folder, path,
                  static_cast<int>(name - path) < kFormPathChars - 1 ? static_cast<int>(name - path)
                                                                     : kFormPathChars - 1);
    } else {
        GetDlgItemTextW(page, kFormPageFolderField, folder, kFormPathChars);
    }
    auto shorten = [](LPWSTR at, LPCWSTR part) {
        // A part of 32 characters or more keeps 29 and gets three dots, 32 in all. Folder and name
        // together therefore need at most 64 characters and the terminator.
        if (lstrlenW(part) >= 32) {
            CopyChars(at, part, 29);
            lstrcatW(at, u"...");
        } else {
            lstrcpyW(at, part);
        }
    };
    WCHAR shortName[33];
    shorten(out, folder);
    shorten(shortName, name);
    lstrcatW(out, shortName);
}

// Tries out the folder by creating a file in it, which also covers rights and a missing folder.
// The folder comes from path or, if path has none, from the page's folder field.
int ProbeFormFolderWritable(HWND page, LPCWSTR path, UI_CONTEXT*) {
    WCHAR probe[kFormPathChars + 16] = {};
    if (PathHasDirectory(path)) {
        LPCWSTR name = NamePart(path);
        CopyChars(probe, path,
                  static_cast<int>(name - path) < kFormPathChars ? static_cast<int>(name - path)
                                                                 : kFormPathChars);
    } else {
        GetDlgItemTextW(page, kFormPageFolderField, probe, kFormPathChars);
    }
    lstrcatW(probe, kProbeName);
    // CREATE_NEW fails on a file that already has the probe's name, so no existing file is
    // overwritten or deleted; the folder then counts as not writable.
    HANDLE file = CreateFileW(probe, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    // The handle shares nothing, so it has to be closed before the file can be deleted.
    CloseHandle(file);
    DeleteFileW(probe);
    return 1;
}
