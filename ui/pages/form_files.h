// The overlay form files behind the Form page: the form list of the context's
// FORM_BLOCK, its rows in list view 412, the page language of a form file
// from its first bytes, the sorting by column and the small path operations
// of the page's commands and checks.
#pragma once

#include <w32/comctl_views.h>
#include <w32/windows.h>

#include "settings/setting_blocks.h"

struct UI_CONTEXT;

constexpr int kFormPageList = 412;
constexpr int kFormPageFolderField = 417;
constexpr int kFormPageNameField = 410;
constexpr int kFormColumnCount = 5; // name, folder, page language, size, date
constexpr BYTE kNoFormRow = 255;
constexpr int kFormNameChars = 259; // a file name or path the page accepts is shorter

// The Form page's block (its DIALOG_BLOCK).
struct FORM_PAGE_BLOCK {
    HWND page;
    UI_CONTEXT* context;
    BYTE selectedRow; // 255 none
    WCHAR rememberedPath[kFormPathChars];
    DWORD sortDirection[kFormColumnCount];
    int sortColumn;
    int found; // set by FindFormFileRow
    HGLOBAL pictures[7];
    // While the list sorts: the sort column's text of every row, by its
    // item data (the rows are numbered afresh before each sort).
    WCHAR (*sortTexts)[255];
    int sortTextCount;
};

// Page language of a form file (GetFormFileLanguage).
enum : int { kFormTvpdl = 0, kFormPcl5e = 1, kFormPclXl = 2, kFormUnknown = 3 };

FORM_BLOCK* GetFormBlock(UI_CONTEXT* context);
FORM_PATH* GetFormFileList(UI_CONTEXT* context);

void GetFormFileLanguage(UI_CONTEXT* context, LPCWSTR path, int* language);
int FormFitsPrinterLanguage(UI_CONTEXT* context, LPCWSTR path);
// 0 fits, 1 a PCL form of the other flavour, 2 not a PCL form.
int CheckFormLanguageMismatch(UI_CONTEXT* context, LPCWSTR path);
int FormFileExists(LPCWSTR path);
// The last-write date "yy/mm/dd h:mm" (local time; dateText holds 32
// characters) and the size in bytes; 0 when the file cannot be read.
int GetFormFileInfo(LPCWSTR path, LPWSTR dateText, DWORD* size);

void InsertFormListColumns(HWND page);
void AddFormFileRow(HWND page, int row, UI_CONTEXT* context, LPCWSTR path);
void FillFormFileList(HWND page, UI_CONTEXT* context);
int FindFormFileRow(FORM_PAGE_BLOCK* block, LPCWSTR path);
void SelectFormFileRow(FORM_PAGE_BLOCK* block);
// The entry index of the path (an equal entry or a new one); -1 when the
// list is full or missing.
int AddFormFileEntry(UI_CONTEXT* context, LPCWSTR path);
void StoreFormFileRows(HWND page, UI_CONTEXT* context);
int ClearFormFileList(UI_CONTEXT* context);
// The list's sort: numbers the rows afresh, takes their texts of the column
// and sorts them with CompareFormRows.
void SortFormFileList(FORM_PAGE_BLOCK* block, int column);
int CALLBACK CompareFormRows(LPARAM a, LPARAM b, LPARAM page);

int PathHasDirectory(LPCWSTR text);
int HasFormExtension(LPCWSTR text);
// out: at least 2 x 32 characters.
void FormatFormDisplayPath(HWND page, LPWSTR out, LPCWSTR path);
int ProbeFormFolderWritable(HWND page, LPCWSTR path, UI_CONTEXT* context);

// Texts of a row of the list: the name (column 0) and the folder (column 1),
// at most `chars` characters each; 0 when the row does not exist.
int GetFormRowText(HWND page, int row, int column, LPWSTR text, int chars);
