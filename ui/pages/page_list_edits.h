// The page-list services of the pages' edit boxes that the inserted-sheet
// and cover-insertion dialogs use.
#pragma once

#include <w32/windows.h>

// The length of the text the edit would hold after `character` replaced the
// selection (`selection` is the EM_GETSEL result), written into `out`; 0
// when it would not fit in `maximum` characters.
int InsertCharAtSelection(LPCWSTR text, LPWSTR out, int maximum, DWORD selection, WCHAR character);
// 0 valid; 1 a character other than digits, "," and "-", or a number longer
// than `maxDigits`; 2 a misplaced ","; 3 a leading "0"; 4 a misplaced "-".
int CheckPageListSyntax(LPCWSTR text, int length, int maxDigits);
// Up to `room` numbers that occur more than once; returns how many.
int FindDuplicatePages(const SHORT* numbers, int count, SHORT* duplicates, int room);
// Warning boxes of the page-list edits.
void WarnDuplicatePages(HWND window, UINT captionId, SHORT* numbers, int count);
void WarnPageListError(HWND window, UINT captionId, int error, int fieldKind);
// A page list the dialog will not take: the exclamation beep, the warning
// (WarnPageListError, or WarnDuplicatePages for the pages given twice), and
// the field's text selected with the focus in it.
void RefusePageList(HWND dialog, HWND field, UINT captionId, int error, int fieldKind);
void RefuseDuplicatePages(HWND dialog, HWND field, UINT captionId, SHORT* duplicates, int count);
