// Services that work on the parameters of a UI context as a whole: where the
// lists of the list parameters lie (behind the fixed part, or in the
// attached area), pointing every list pointer of a context into that very
// context, reading and writing any parameter by id with width conversion,
// the snapshot of every parameter's default, and duplicates of a whole
// context for the dialogs that edit a private copy.
#pragma once

#include <w32/windows.h>

#include "settings/option_lists.h"
#include "settings/setting_blocks.h"
#include "settings/setting_tables.h"

struct UI_CONTEXT;
struct DRV_DEVMODE;

// Sizes of the attached-area buffers of parameters 204, 205 and 206.
constexpr LONG kAttachedPrinterNameBytes = 64;
constexpr LONG kAttachedInterSheetBytes = 60928;
constexpr LONG kAttachedInterSheetEditBytes = 540;

// Modes of GetParameter and SetParameter for the list, check and range
// parameters.
enum : int {
    kParamCurrent = 1, // the current value
    kParamDefault = 2, // the default value
};

// Records the offset of every list in the list area behind the fixed part
// and returns the size of the fixed part with the list area; without an
// option library no list is laid out (48,188).
DWORD LayoutContextLists(OPTION_LIB lib, const DRV_DEVMODE* devmode, PARAM_ENTRY* params, LONG count);
// Records the offsets in the attached area and returns its size.
DWORD LayoutAttachedArea(OPTION_LIB lib, const DRV_DEVMODE* devmode, PARAM_ENTRY* params, LONG count);
// Runs every parameter's descriptor once in rebase mode; returns the number
// of parameters processed.
LONG RebaseContextPointers(UI_CONTEXT* context, void* unused);
// The descriptor's result for the context slot of a parameter (address, size,
// width code; each out may be null); 0 for a null context or a row without a
// descriptor.
int CallParamDescriptor(WORD paramId, WORD row, UI_CONTEXT* context, void** slot, LONG* slotSize,
                        SHORT* slotCode);

// The defaults snapshot of a context, or null.
LONG MeasureDefaultsSnapshot(UI_CONTEXT* context);
void FillDefaultsSnapshot(UI_CONTEXT* context, BYTE* snapshot);
int VerifyDefaultsSnapshot(UI_CONTEXT* context, const BYTE* snapshot);
BYTE* CreateDefaultsSnapshot(UI_CONTEXT* context);
// 1, with the entry of the parameter in row `row`; 0 when an argument is null.
int GetSnapshotEntry(const PARAM_ENTRY* params, LONG row, SNAPSHOT_ENTRY* entry, BYTE* snapshot);
// Frees a block of moveable global memory and nulls its holder.
void FreeGlobalBuffer(void** holder);

// Reads a parameter into `buffer` (a null buffer asks for the size) or
// writes it from `value`; results as CopyValueOut / CopyValueIn, or -1 for
// a missing context or parameter array, an id not in the table, a row
// without a working descriptor, an unserved type, or another mode for a
// list, check or range parameter. The outs of GetParameter may be null.
int GetParameter(WORD paramId, void* buffer, LONG* bufferSize, SHORT wantedCode, void** address, LONG* size,
                 SHORT* code, UI_CONTEXT* context, int mode);
int SetParameter(WORD paramId, const void* value, LONG valueSize, SHORT valueCode, UI_CONTEXT* context,
                 int mode);
// GetParameter for a caller that knows the parameter's row of the context's
// parameter table (`row`; a row that does not hold the id is not used).
int GetParameterInRow(LONG row, WORD paramId, void* buffer, LONG* bufferSize, SHORT wantedCode,
                      void** address, LONG* size, SHORT* code, UI_CONTEXT* context, int mode);

// A new context with the contents of `source` and its own list area,
// attached area and blocks; it shares the source's parameter database and
// snapshots and must be freed (FreeContextCopy) before the source. Null when
// memory runs out (nothing stays allocated).
UI_CONTEXT* DuplicateContext(const UI_CONTEXT* source);
// Copies `source` over `destination` (one a duplicate of the other), keeping
// the destination's attached area and blocks; returns the rebase count, 0
// when an argument is null or the two are not of one layout.
LONG CopyContext(UI_CONTEXT* destination, const UI_CONTEXT* source);
void FreeContextCopy(UI_CONTEXT** copy);

// The low 32 bits of a file's size.
DWORD GetSettingsFileSize(HANDLE file);
