// The Form page's own operations beside its page procedure (pages.h).
#pragma once

#include "ui/pages/form_files.h"

void RefreshFormPage(HWND page, UI_CONTEXT* context);
// The page's share of the sheet's apply: 1, or 0 when the setting blocks
// could not be saved.
int ApplyFormPage(UI_CONTEXT* context, HWND page);
// 1 keeps the page (after a warning), 0 lets it go.
int ValidateFormPage(HWND page, FORM_PAGE_BLOCK* block, UI_CONTEXT* context);
// Source 1: the selected row; 2: the remembered path.
void ShowFormFileName(FORM_PAGE_BLOCK* block, int source);
// Kind 3 opens, 2 saves; the offset of the file name in path, 0 when cancelled.
int BrowseFormFile(HWND page, LPWSTR path, int kind);
void WarnFormFile(HWND page, LPCWSTR name, int type, int kind);
int ConfirmOverwriteForm(HWND page, FORM_PAGE_BLOCK* block, LPCWSTR path);
