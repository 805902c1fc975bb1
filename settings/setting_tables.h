// Row records of the static tables that drive the settings model: the
// settings-file keys, the block definitions of the setting blocks and their
// default texts, the parameter table and its default/range table, and the
// working copies that every UI context builds from them. Every table ends
// with a row whose id is 0 and is searched linearly; the first row with an
// id decides.
#pragma once

#include <w32/windows.h>

// Width codes of a typed value (a context slot, a DEVMODE field, a block
// item, a registry value, a value of the settings text).
enum : SHORT {
    kWidthU8 = 1,      // unsigned 8-bit
    kWidthU16 = 2,     // unsigned 16-bit
    kWidthI16 = 4,     // signed 16-bit
    kWidthI32 = 8,     // signed 32-bit
    kWidthU32 = 16,    // unsigned 32-bit
    kWidthU32Alt = 32, // unsigned 32-bit
    kWidthBytes = 64,  // raw bytes; the size is given beside the code
    kWidthText = 128,  // wide text, NUL-terminated within the given size
};

// Results of the typed copies.
enum : int {
    kCopyDone = 0,
    kCopyMoreData = 234, // the caller's buffer is smaller than the value
    kCopyBadArgument = -1,
    kCopyBadWidth = -2,
};

// Parameter types: the form a parameter takes in the UI context.
enum : DWORD {
    kTypeOptionList = 1,        // OPTION_LIST, through a list pointer
    kTypeValueList = 2,         // VALUE_LIST, through a list pointer
    kTypeCheck = 4,             // CHECK_VALUE in place
    kTypeRange = 8,             // RANGE_VALUE in place
    kTypeRawBytes = 64,         // fixed-size bytes (fixed texts)
    kTypeScalar = 256,          // 1, 2 or 4 bytes
    kTypeText = 512,            // wide text
    kTypePageLists = 0x1000000, // the PAGE_LISTS record
    kTypeLocated = 0x2000000,   // located only by its descriptor or its block
    kTypeAccessOnly = 0x4000000 // accepted by the parameter access, used by no row
};

constexpr WORD kNoList = 0xFFFF; // option list id of a parameter without a list
constexpr int kNameChars = 64;   // width of every name column, terminator included

// Fills a name column of a table row (built at compile time), cut to leave
// room for the terminator.
constexpr void CopyTableName(WCHAR (&target)[kNameChars], const char16_t* name) {
    for (int i = 0; i < kNameChars - 1 && name[i] != 0; ++i)
        target[i] = name[i];
}

// Setting blocks (block ids) and the features that switch them.
enum : WORD {
    kBlockInterSheet = 4097,
    kBlockForm = 4098,
    kBlockWaterMark = 4099,
    kBlockFontSubTbl = 4100,
    kBlockFaxCoverSheet = 4101,
    kBlockUDPaper = 8198,
};
constexpr int kBlockCount = 6;

// Kinds of a block-definition row; told apart by the bits 0x30.
enum : WORD {
    kKeyKind = 0x20,   // the row names a registry key
    kValueKind = 0x13, // the row names a value or a field
};
constexpr WORD kKindMask = 0x30;

// One row of the settings-file key table (TVUSETFI_KEY).
struct TVUSETFI_KEY {
    WORD keyId;
    WCHAR sectionName[kNameChars]; // non-empty on a section row
    WCHAR keyName[kNameChars];     // non-empty on a key row
    WORD firstIndex;               // first value replacing "%d"
    WORD lastIndex;                // last value replacing "%d"
    WORD countKeyId;               // key whose value gives the entry count, or 0
    WORD featureGroup;             // 1..8, switched by the feature switches
    WORD selectionGroup;           // 0..8
};
static_assert(sizeof(TVUSETFI_KEY) == 268);

// One row of a block-definition table (TVDRV_RE_ITEM).
struct TVDRV_RE_ITEM {
    WORD itemId;
    WORD kind;                     // kKeyKind or kValueKind
    WCHAR blockName[kNameChars];   // the block's key (first row of a block)
    WCHAR sectionName[kNameChars]; // subkey (kKeyKind) or value (kValueKind)
    WCHAR keyName[kNameChars];     // value under the section named last
    WORD firstIndex;
    WORD lastIndex;
    WORD countItemId; // item whose value gives the entry count, or 0
    WORD blockId;
};
static_assert(sizeof(TVDRV_RE_ITEM) == 396);

// One row of the block-item default texts (TVDRV_RE_DEFAULT).
struct TVDRV_RE_DEFAULT {
    DWORD itemId;
    const WCHAR* text;
    DWORD reserved;
};

struct PARAM_REQUEST;
// A parameter descriptor: reports where a parameter lives in a DRV_DEVMODE
// and in a UI context. 0 for a null request, else 1.
typedef int (*PARAM_DESCRIPTOR)(PARAM_REQUEST* request);

// One row of the parameter table (UIPARAM_ROW).
struct UIPARAM_ROW {
    WORD paramId;      // 1..243 with a descriptor, 10000..10078 block items
    WORD optionListId; // kNoList when none (0 is a valid list id)
    WORD blockItemId;  // 0 for every parameter with a descriptor
    WORD keyId;        // 0 when the parameter has no settings-file key
    DWORD type;
    WORD reserved;
    PARAM_DESCRIPTOR descriptor; // null for the block-item rows
};

// One row of the default/range table (UIPARAM_RANGE). A minimum or maximum
// of -1 means no range test.
struct UIPARAM_RANGE {
    DWORD paramId;
    const WCHAR* defaultText;
    LONG minimum;
    LONG maximum;
    DWORD reserved;
};

// Working copy of a parameter row, one per row of the table plus the end
// row. The three indexes are -1 until the cross-index sets them.
struct PARAM_ENTRY {
    WORD paramId;
    WORD optionListId;
    WORD blockItemId;
    WORD keyId;
    DWORD type;
    WORD reserved;
    PARAM_DESCRIPTOR descriptor;
    LONG listOffset;     // offset of the parameter's list in the context or attached area
    LONG snapshotOffset; // offset of the default in the defaults snapshot
    DWORD hasEntry;      // 1 when the defaults snapshot holds an entry
    SHORT ownIndex;
    SHORT blockItemIndex;
    SHORT keyIndex;
};

// Working copy of a key row, one per row of the key table plus the end row.
struct KEY_ENTRY {
    WORD keyId;
    WCHAR sectionName[kNameChars];
    WCHAR keyName[kNameChars];
    WORD firstIndex;
    WORD lastIndex;
    WORD countKeyId;
    WORD featureGroup;
    WORD selectionGroup;
    DWORD isCountKey; // 1 when some key names this one as its count key
    DWORD countRead;  // owned by the walk of the keys; 0 when built
    DWORD countValid; // owned by the walk of the keys; 0 when built
    SHORT paramIndex;
    SHORT blockItemIndex;
    SHORT ownIndex;
};

// Working copy of a block-definition row.
struct BLOCK_ITEM {
    WORD itemId;
    WORD kind;
    WCHAR blockName[kNameChars];
    WCHAR sectionName[kNameChars];
    WCHAR keyName[kNameChars];
    WORD firstIndex;
    WORD lastIndex;
    WORD countItemId;
    WORD blockId;
    DWORD isCountItem;   // 1 when an item of the same block names this one as its count item
    LONG snapshotOffset; // offset in the block-item defaults snapshot
    DWORD hasEntry;
    SHORT paramIndex;
    SHORT ownIndex;
    SHORT keyIndex;
};

// The block definitions of the enabled blocks: one merged array and, per
// block in the order InterSheet, Form, WaterMark, FontSubTbl, Fax Cover
// Sheet, UDPaper, its first row in that array and its row count. A
// switched-off block has a null pointer and count 0.
struct BLOCK_DEFS {
    BLOCK_ITEM* items;
    LONG total; // rows of the merged array, the end row not counted
    struct {
        BLOCK_ITEM* first;
        LONG count;
    } blocks[kBlockCount];
};

// The static tables (both driver libraries carry them).
extern const TVUSETFI_KEY g_SettingKeys[]; // 310 rows and the end row
constexpr int kSettingKeyCount = 310;
extern const TVDRV_RE_DEFAULT g_BlockItemDefaults[]; // 75 rows and the end row
constexpr int kBlockItemDefaultCount = 75;
// The six block-definition tables, each ended by an all-zero row, in the
// order of kBlockIds.
extern const TVDRV_RE_ITEM* const g_BlockDefinitionTables[kBlockCount];
extern const WORD kBlockIds[kBlockCount];
extern const UIPARAM_ROW* const g_UiParamRows; // 322 rows and the end row
constexpr int kUiParamRowCount = 322;
constexpr int kDescriptorRowCount = 243;
constexpr int kBlockItemRowCount = 79;
extern const UIPARAM_RANGE g_UiParamRanges[]; // 29 rows and the end row
constexpr int kUiParamRangeCount = 29;

// Linear lookups in the static tables; null when no row has the id (0 is
// never found).
const TVUSETFI_KEY* FindSettingKey(WORD keyId);
const TVDRV_RE_ITEM* FindBlockDefinition(WORD itemId);
const TVDRV_RE_DEFAULT* FindBlockItemDefault(DWORD itemId);
const UIPARAM_ROW* FindUiParamRow(WORD paramId);
const UIPARAM_RANGE* FindUiParamRange(DWORD paramId);

// The linear lookup itself: the row of `table` (ended by a row whose id is
// 0) whose `id` field is `wanted`; null for 0 or an id no row has.
template <typename Row, typename Field, typename Id>
const Row* FindRowById(const Row* table, Field Row::*id, Id wanted) {
    if (wanted == 0) return nullptr;
    for (const Row* row = table; row->*id != 0; ++row)
        if (row->*id == wanted) return row;
    return nullptr;
}
