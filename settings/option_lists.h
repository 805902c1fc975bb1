// Option lists: the compiled-in tables of selectable values (text lists,
// paper lists, range lists), the OPTION_LIB handle through which their names
// are read from the resource library, the one query operation through which
// every other part reads the lists, and the value forms that a UI_CONTEXT
// builds from them.
#pragma once

#include <w32/windows.h>

// ---------------------------------------------------------------------------
// Static option tables. Each array ends with a row whose list id is -1; a
// list is the run of consecutive rows with the same list id.

struct OPTION_TEXT_ROW {
    SHORT list;     // list id
    WORD stringId;  // name of the item in the resource library; 0: no name
    SHORT value;    // item value
    LONG isDefault; // not 0: this item is the list's default
};

struct OPTION_PAPER_ROW {
    SHORT list;    // list id
    WORD stringId; // name of the paper
    WORD value;    // paper code
    LONG width;    // list 0: 0.01 mm; list 22: dots at 300 dpi
    LONG length;
    LONG area[4]; // printable area: left, top, right, bottom
    LONG isDefault;
};

struct OPTION_RANGE_ROW {
    SHORT list; // list id
    SHORT maximum;
    SHORT minimum;
    WORD step;
    WORD defaultValue;
};

extern const OPTION_TEXT_ROW g_OptionTextRows[];   // 293 rows of 115 lists, then the end row
extern const OPTION_PAPER_ROW g_OptionPaperRows[]; // 28 rows of 2 lists, then the end row
extern const OPTION_RANGE_ROW g_OptionRangeRows[]; // 21 rows of 21 lists, then the end row
extern const int g_OptionTextRowCount;             // rows before the end row
extern const int g_OptionPaperRowCount;
extern const int g_OptionRangeRowCount;

#define OPTION_LIST_END (-1)

// List ids the settings model names.
enum : SHORT {
    OPTLIST_PAPER = 0,  // papers, sizes in 0.01 mm
    OPTLIST_COPIES = 2, // range 1..999
    OPTLIST_ORIENTATION = 3,
    OPTLIST_RESOLUTION = 5,
    OPTLIST_DUPLEX = 7,
    OPTLIST_OUTPUT_PAPER = 11,
    OPTLIST_PAPER_DOTS = 22, // the papers of list 0 in dots at 300 dpi
    OPTLIST_ZOOM_CHECK = 25,
    OPTLIST_ZOOM = 26, // range 25..400
    OPTLIST_SOURCE = 27,
    OPTLIST_FRONT_CHECK = 41,
    OPTLIST_FRONT_COVER = 42,
    OPTLIST_BACK_CHECK = 43,
    OPTLIST_BACK_COVER = 44,
    OPTLIST_PDL_TYPE = 58,
    OPTLIST_SOURCE_UNIT = 60, // installed paper feed unit: 1 none, 2 trays 3 and 4, 3 tray 3
    OPTLIST_OUTPUT_UNIT = 61, // installed output unit: 1 none, 2, 3, 4, 129
    OPTLIST_HARD_DISK = 62,   // installed hard disk: 1 none, 2
    OPTLIST_FAX_UNIT = 63,    // installed fax unit: 1 none, 2
    OPTLIST_COLOR = 87,       // 1 monochrome, 2 colour
    OPTLIST_UD_UNIT = 88,
    OPTLIST_UD_WIDTH = 164,  // range 0..5000
    OPTLIST_UD_LENGTH = 165, // range 0..5000
};

// ---------------------------------------------------------------------------
// OPTION_LIB: an instance of the resource library of its own, in a 4-byte
// moveable global block that stays locked while the handle lives.

struct OPTION_LIBRARY {
    HMODULE module; // null when the resource library failed to load
};
typedef OPTION_LIBRARY* OPTION_LIB;

// The resource library's file name, loaded from the driver directory.
#define RESOURCE_LIBRARY_NAME u"V586QBT3.DLL"

// Opens an OPTION_LIB: loads the resource library by its full path (the system
// directory, "\spool\drivers\w32x86\3\", "V586QBT3.DLL"). A failed load still
// gives an OPTION_LIB, with a null module. Null only when the block cannot be
// allocated.
OPTION_LIB OpenOptionLibrary();

// Frees the module when there is one, then the block; nothing for null.
void CloseOptionLibrary(OPTION_LIB lib);

// Query operations.
enum : WORD {
    OPTQ_COUNT = 1,        // all lists: number of items (1 for a range list)
    OPTQ_NAMES = 2,        // count slots of size characters with the item names; returns count * size
    OPTQ_NAME = 3,         // name of item index into size characters; returns its length
    OPTQ_DEFAULT_NAME = 4, // name of the default item, as OPTQ_NAME
    OPTQ_VALUES = 5,       // all values: 16-bit entries when size is 2, else 32-bit; returns 0
    OPTQ_VALUE = 6,        // value of item index (also stored as 32 bits into a given buffer)
    OPTQ_DEFAULT = 7,      // default value (also stored into a given buffer)
    OPTQ_MINIMUM = 8,      // range lists
    OPTQ_MAXIMUM = 9,
    OPTQ_STEP = 10,
    OPTQ_SIZES = 14,        // paper lists: (width, length) of every item; returns the count
    OPTQ_SIZE = 15,         // (width, length) of item index; returns the index
    OPTQ_DEFAULT_SIZE = 16, // (width, length) of the default item; returns its index
    OPTQ_AREAS = 17,        // printable areas of every item; returns the count
    OPTQ_AREA = 18,         // printable area of item index; returns the index
    OPTQ_DEFAULT_AREA = 19, // printable area of the default item; returns its index
};

// The one query of the option lists. Answers 0 for a null OPTION_LIB, a list
// id no table holds, an unknown operation, an operation asked of a list of
// another kind, and a null buffer for any operation except 1, 6, 7, 8, 9, 10.
// The caller's buffer must hold what the operation writes: size characters per
// name slot, count entries for OPTQ_VALUES, two or four 32-bit values per item
// for the size and area operations.
LONG QueryOptionList(OPTION_LIB lib, SHORT listId, WORD operation, LPVOID buffer, WORD index, WORD size);

// The default value of a list (OPTQ_DEFAULT); 0 for a list without rows.
LONG GetOptionDefault(OPTION_LIB lib, SHORT listId);

// An installed option (a unit of the device sheet) as every part reads it:
// the stored value when a row of its option list names it; any other value,
// from another version or a damaged record, reads as the list's default,
// none installed, which is what the device sheet shows for it. A reader never
// writes its reading back: the value stays as stored until the person
// chooses another.
SHORT ReadInstalledOption(SHORT listId, SHORT stored);

// The value every installed option has for "none installed".
constexpr SHORT OPTION_NOT_INSTALLED = 1;

// ---------------------------------------------------------------------------
// Value forms of the UI_CONTEXT. The committed value is what the last commit
// accepted and what the write-back into the DEVMODE reads.

#define OPTION_NAME_CHARS 64

enum : WORD {
    OPTION_STATE_SELECTABLE = 1,
    OPTION_STATE_EXCLUDED = 4,
};

struct OPTION_ITEM {
    SHORT value;
    WORD index;                    // own row number; 0xFFFF while excluded from a combo
    WCHAR name[OPTION_NAME_CHARS]; // terminator included
    WORD state;                    // OPTION_STATE_*
};

struct OPTION_LIST {
    SHORT current;      // current value
    WORD currentIndex;  // row whose value equals the current value
    SHORT committed;    // committed value
    SHORT defaultValue; // default value
    WORD state;         // 1 at fill
    WORD count;         // number of rows that follow
    OPTION_ITEM items[];
};

struct VALUE_ITEM {
    SHORT value;
    WORD state;
};

struct VALUE_LIST {
    SHORT current;
    WORD currentIndex;
    SHORT committed;
    SHORT defaultValue;
    WORD state;
    WORD count;
    VALUE_ITEM items[];
};

// The current value of a list that a context may lack; 0 without the list.
template <typename List> SHORT CurrentOrZero(const List* list) {
    return list != nullptr ? list->current : 0;
}

struct CHECK_VALUE {
    SHORT current;
    SHORT committed;
    SHORT defaultValue;
    WORD state;
};

struct RANGE_VALUE {
    SHORT current;
    SHORT committed;
    SHORT defaultValue;
    WORD state;
    SHORT minimum;
    SHORT maximum;
};

// ReadInstalledOption for an installed-option list of a UI_CONTEXT (whose rows
// are its option list's): its current value read the same way; 0 without
// the list.
SHORT ReadInstalledOption(const OPTION_LIST* list);

static_assert(sizeof(OPTION_ITEM) == 134);
static_assert(sizeof(OPTION_LIST) == 12 && sizeof(VALUE_LIST) == 12);
static_assert(sizeof(VALUE_ITEM) == 4);
static_assert(sizeof(CHECK_VALUE) == 8 && sizeof(RANGE_VALUE) == 12);

// Bytes of an OPTION_LIST or VALUE_LIST with n rows.
constexpr DWORD OptionListBytes(DWORD n) {
    return sizeof(OPTION_LIST) + n * sizeof(OPTION_ITEM);
}
constexpr DWORD ValueListBytes(DWORD n) {
    return sizeof(VALUE_LIST) + n * sizeof(VALUE_ITEM);
}
