// Creation and destruction of a UI context, and the fill steps that turn a
// DRV_DEVMODE into the context's value slots: the option lists and value
// records from the option library, the copied fields, the lists that only
// the context has, the paths of the driver and the fax recipients.
#pragma once

#include <w32/windows.h>

#include "settings/option_lists.h"

struct UI_CONTEXT;
struct DRV_DEVMODE;

// String id of row 0 of the printed-tab number list ("lpPrnTabIndexNo").
constexpr UINT kTabIndexNoneStringId = 28531;
// The phone-book library beside the driver.
#define PHONE_BOOK_LIBRARY_NAME u"TVPBK0.DLL"

// Builds the context of a property sheet from `devmode` and stores it in
// *context. 1 on success; 0 when memory runs out (or for a null out pointer
// or DEVMODE): *context is then null and nothing stays allocated. The DEVMODE
// is changed as well: its PublicMirror takes the device name (31 characters
// and a terminator) and the driver version, the value rules of the
// parameters repair it, and a phone-list id whose file is missing is
// cleared together with the recipient count. `ignored` is not read; the
// printer handle is kept in the context and stays the caller's.
int CreateUiContext(OPTION_LIB lib, UI_CONTEXT** context, DRV_DEVMODE* devmode, LPVOID ignored,
                    HANDLE printer);
// Frees the context and everything it owns, gives back one use of the
// resource library (the one the property sheet took for its pages) and nulls
// the pointer. Nothing for a null holder or a null context.
void DestroyUiContext(UI_CONTEXT** context);
// The first steps of CreateUiContext: the parameter database built, the
// context laid out for the DEVMODE's lists (a null DEVMODE: the library's
// largest), allocated with its attached area, its sizes, database and printer
// handle set and its list pointers rebased; no list is filled yet. Null, with
// nothing left allocated, when memory runs out or the database is not whole.
UI_CONTEXT* AllocateUiContext(OPTION_LIB lib, DRV_DEVMODE* devmode, HANDLE printer);

// The value forms. The list fills return the option list's item count; with
// a null list they only count. A row whose value equals `value` becomes the
// current index (the last such row; 0 when none does); current and committed
// value := value, state 1, default from the option library.
LONG FillTextOptionList(OPTION_LIB lib, SHORT listId, OPTION_LIST* list, SHORT value);
LONG FillValueOptionList(OPTION_LIB lib, SHORT listId, VALUE_LIST* list, SHORT value);
// Current and committed := value, default from the list, state 1 (and the
// limits for a range). 1; 0 for a null record.
int FillCheckValue(OPTION_LIB lib, SHORT listId, CHECK_VALUE* check, SHORT value);
int FillRangeValue(OPTION_LIB lib, SHORT listId, RANGE_VALUE* range, SHORT value);

// Every parameter's slot from the DEVMODE, except the dynamic ones.
void FillContextLists(OPTION_LIB lib, UI_CONTEXT* context, DRV_DEVMODE* devmode);
// Parameter 233, the inserted-sheet edit state, the tab lists, the
// watermark indexes and the list of parameter 100.
void FillContextExtras(OPTION_LIB lib, UI_CONTEXT* context, DRV_DEVMODE* devmode);
// The tab paper sizes, the tab counts and the printed-tab numbers 0 to the
// largest tab count ("%d/%d"; row 0 named by kTabIndexNoneStringId).
void FillTabLists(OPTION_LIB lib, UI_CONTEXT* context, DRV_DEVMODE* devmode);
void SetWatermarkIndex(UI_CONTEXT* context, const DRV_DEVMODE* devmode);
void FillDynamicValueList(OPTION_LIB lib, UI_CONTEXT* context);
// Page-list number 0, current list := the current value of lpInterSheetList,
// the word at byte 260 of the edit record := 0; whatever the feature switch.
void InitInterSheetEditState(UI_CONTEXT* context);
// The driver directory (without its trailing backslash), the phone-book
// library path, the shortened printer name in the attached area, and the fax
// recipients of the DEVMODE's phone-list file.
void LoadContextPaths(OPTION_LIB lib, UI_CONTEXT* context, DRV_DEVMODE* devmode, LPVOID ignored,
                      HANDLE printer);
