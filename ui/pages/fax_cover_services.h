// What the commit of all settings uses of the fax cover sheets: whether the
// cover-sheet image named in the context's cover-sheet block can be used,
// and that name.
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

// 1 when the image file name is empty or the named file can be opened for
// reading (a sharing violation counts as present); 0 when it cannot, and 0
// without a cover-sheet block.
int CoverImageFileUsable(UI_CONTEXT* context);
// Copies the image file name (at most capacity - 1 characters and the
// terminator; the name never holds more than 260 characters) into the
// destination; 1, or 0 and nothing copied without a cover-sheet block.
int CopyCoverImageFileName(UI_CONTEXT* context, LPWSTR destination, DWORD capacity);
