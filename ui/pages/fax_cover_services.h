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
// Copies `bytes` bytes (the low 16 bits of the count; at most the whole
// 261-character field) of the image file name into `buffer`; 1, or 0 and
// nothing copied without a cover-sheet block.
int CopyCoverImageFileName(UI_CONTEXT* context, LPVOID buffer, DWORD bytes);
