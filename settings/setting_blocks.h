// The setting blocks of a UI context: the lists and records that are kept
// under the per-printer registry key of the current user (inserted-sheet
// lists, overlay forms, watermarks, font substitution, fax cover sheet) or
// as printer data (user paper sizes), the BLOCK_SET that holds one of each,
// and the one serializer that moves a block between memory and the registry
// by walking the block's definition rows.
//
// Every block function first asks IsBlockEnabled with its block id: a
// switched-off block allocates nothing (its BLOCK_SET slot stays null), its
// load, save and default functions report success without work, and its
// describe function reports 1 without output. Blocks are moveable global
// memory, zero-filled, locked for their life.
#pragma once

#include <cstddef>
#include <type_traits>
#include <w32/windows.h>

#include "settings/setting_tables.h"
#include "settings/user_papers.h"

struct UI_CONTEXT;
struct DRV_DEVMODE;

// One block's rows inside a BLOCK_DEFS (its first row and its row count).
using BLOCK_DEF_PART = std::remove_reference_t<decltype(BLOCK_DEFS{}.blocks[0])>;

// Slots of a BLOCK_SET and of BLOCK_DEFS::blocks, in the order of kBlockIds.
enum : int {
    kSlotInterSheet = 0,
    kSlotForm,
    kSlotWaterMark,
    kSlotFontSubTbl,
    kSlotFaxCoverSheet,
    kSlotUserPaper,
};

// Modes of the serializer.
enum : int {
    kSerializeRead = 1,     // registry into the blocks
    kSerializeWrite = 2,    // blocks into the registry
    kSerializeDefaults = 3, // freshly filled default blocks into the registry
};

// ---------------------------------------------------------------------------
// Watermarks (block 4099, registry key "WaterMark").

constexpr int kWatermarkCapacity = 51;
constexpr int kWatermarkTextChars = 33;
constexpr int kWatermarkFontChars = 32;
constexpr int kBuiltInWatermarkCount = 16;

struct WATERMARK_ENTRY {
    WCHAR text[kWatermarkTextChars];
    WCHAR font[kWatermarkFontChars];
    DWORD style; // 1 regular, 2 bold, 3 italic, 4 bold italic
    DWORD size;  // points
    LONG angle;  // tenths of a degree, counter-clockwise
    DWORD selectColor;
    DWORD color;  // grey level of the text, 0 black to 255 white
    LONG centerX; // offset of the text centre from the page centre, 0.1 mm
    LONG centerY;
};
static_assert(sizeof(WATERMARK_ENTRY) == 160);
static_assert(offsetof(WATERMARK_ENTRY, font) == 66 && offsetof(WATERMARK_ENTRY, style) == 132 &&
              offsetof(WATERMARK_ENTRY, size) == 136 && offsetof(WATERMARK_ENTRY, angle) == 140 &&
              offsetof(WATERMARK_ENTRY, selectColor) == 144 && offsetof(WATERMARK_ENTRY, color) == 148 &&
              offsetof(WATERMARK_ENTRY, centerX) == 152 && offsetof(WATERMARK_ENTRY, centerY) == 156);

struct WATERMARK_BLOCK {
    WORD WMarkListNum;        // stored watermarks
    WATERMARK_ENTRY* list;    // kWatermarkCapacity entries (8,160 bytes)
    WATERMARK_ENTRY* current; // the entry being edited
};
static_assert(sizeof(WATERMARK_BLOCK) == 12);

// A built-in watermark (96 bytes of the library's data).
struct WATERMARK_DEFAULT {
    LONG textId; // string id of the text
    WCHAR font[kWatermarkFontChars];
    LONG size;
    LONG angle;
    LONG style;
    LONG selectColor;
    LONG color;
    LONG centerX;
    LONG centerY;
};
static_assert(sizeof(WATERMARK_DEFAULT) == 96);
const WATERMARK_DEFAULT* GetDefaultWatermarks(); // kBuiltInWatermarkCount rows

WATERMARK_BLOCK* AllocWatermarkBlock();
WATERMARK_ENTRY* AllocWatermarkList();
WATERMARK_ENTRY* AllocWatermarkCurrent();
void FreeWatermarkBuffer(WATERMARK_ENTRY** buffer);
void FreeWatermarkBlock(WATERMARK_BLOCK** block);
void CopyWatermarkList(WATERMARK_ENTRY* destination, const WATERMARK_ENTRY* source);
void CopyWatermarkCurrent(WATERMARK_ENTRY* destination, const WATERMARK_ENTRY* source);
void CopyWatermarkBlock(WATERMARK_BLOCK* destination, const WATERMARK_BLOCK* source);
// 1 found, 0 for a missing block or list, an item outside the table or an
// entry number outside 0..50.
int DescribeWatermarkItem(WORD itemId, LONG entry, void** address, LONG* size, SHORT* code,
                          WATERMARK_BLOCK* block);
int AccessWatermarkItem(WORD itemId, void* buffer, LONG* bufferSize, SHORT wantedCode, LONG entry,
                        void** address, LONG* size, SHORT* code, WATERMARK_BLOCK* block);
int LoadWatermarkBlock(WATERMARK_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName);
int SaveWatermarkBlock(WATERMARK_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName);
int SetWatermarkDefaults(WATERMARK_BLOCK* block);
int WriteWatermarkDefaults(const BLOCK_DEF_PART* part, LPCWSTR printerName);

// ---------------------------------------------------------------------------
// Overlay forms (block 4098, registry key "Form").

constexpr int kFormPathChars = 260;
constexpr int kFormListCapacity = 100;
constexpr int kFormPromptCount = 3;
constexpr int kFormPromptChars = 278;

struct FORM_PROMPT {
    WCHAR caption[kFormPromptChars];
    WCHAR message[kFormPromptChars]; // a format with one "%s" for the form's file name
    DWORD style;                     // MessageBox style
};
static_assert(sizeof(FORM_PROMPT) == 1116);

typedef WCHAR FORM_PATH[kFormPathChars];

struct FORM_BLOCK {
    WCHAR CreateFileName[kFormPathChars];
    WCHAR PrintFileName[kFormPathChars];
    WORD FormListNum;     // registered forms
    FORM_PATH* formList;  // kFormListCapacity paths (52,000 bytes)
    FORM_PROMPT* prompts; // kFormPromptCount prompts (3,348 bytes)
    BYTE reserved[524];
};
static_assert(sizeof(FORM_BLOCK) == 1576);
static_assert(offsetof(FORM_BLOCK, FormListNum) == 1040 && offsetof(FORM_BLOCK, formList) == 1044);

FORM_BLOCK* AllocFormBlock();
FORM_PATH* AllocFormList();
FORM_PROMPT* AllocFormPrompts();
void FreeFormBuffer(void** buffer);
void FreeFormBlock(FORM_BLOCK** block);
void CopyFormList(FORM_PATH* destination, const FORM_PATH* source);
void CopyFormPrompts(FORM_PROMPT* destination, const FORM_PROMPT* source);
void CopyFormBlock(FORM_BLOCK* destination, const FORM_BLOCK* source);
// 1 found, 0 for a missing block or list, an item outside the table or an
// index outside its array.
int DescribeFormItem(WORD itemId, LONG listIndex, LONG promptIndex, void** address, LONG* size, SHORT* code,
                     FORM_BLOCK* block);
int AccessFormItem(WORD itemId, void* buffer, LONG* bufferSize, SHORT wantedCode, LONG listIndex,
                   LONG promptIndex, void** address, LONG* size, SHORT* code, FORM_BLOCK* block);
int LoadFormBlock(FORM_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName);
int SaveFormBlock(FORM_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName);
int SetFormDefaults(FORM_BLOCK* block);
int WriteFormDefaults(const BLOCK_DEF_PART* part, LPCWSTR printerName);

// ---------------------------------------------------------------------------
// Font substitution (block 4100, registry key "FontSubTbl").

constexpr int kFontPairCapacity = 500;
constexpr int kFaceChars = 32;

struct FONT_PAIR {
    WCHAR trueTypeFace[kFaceChars];
    WCHAR deviceFace[kFaceChars];
};
static_assert(sizeof(FONT_PAIR) == 128);

struct FONTSUB_BLOCK {
    WORD FontSubTblNum; // pairs in use
    WORD Index;         // the pair selected on the Font page
    FONT_PAIR* pairs;   // kFontPairCapacity pairs (64,000 bytes)
};
static_assert(sizeof(FONTSUB_BLOCK) == 8);

// One pair as it crosses to the rendering library.
struct FONTSUB_ENTRY {
    DWORD next; // address of the next entry in the sender's memory, 0 for the last
    WCHAR trueTypeFace[kFaceChars];
    WCHAR deviceFace[kFaceChars];
};
static_assert(sizeof(FONTSUB_ENTRY) == 132);

// The built-in pairs; the table ends with a row whose two faces are empty.
const FONT_PAIR* GetDefaultFontPairs();
int CountDefaultFontPairs(); // 32

FONTSUB_BLOCK* AllocFontSubBlock();
FONT_PAIR* AllocFontSubList();
void FreeFontSubBuffer(FONT_PAIR** buffer);
void FreeFontSubBlock(FONTSUB_BLOCK** block);
void CopyFontSubList(FONT_PAIR* destination, const FONT_PAIR* source);
void CopyFontSubBlock(FONTSUB_BLOCK* destination, const FONTSUB_BLOCK* source);
// 1 found, 0 for a missing block or list, an item outside the table or a
// pair index outside 0..499.
int DescribeFontSubItem(WORD itemId, LONG pairIndex, void** address, LONG* size, SHORT* code,
                        FONTSUB_BLOCK* block);
int AccessFontSubItem(WORD itemId, void* buffer, LONG* bufferSize, SHORT wantedCode, LONG pairIndex,
                      void** address, LONG* size, SHORT* code, FONTSUB_BLOCK* block);
int LoadFontSubBlock(FONTSUB_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName);
int SaveFontSubBlock(FONTSUB_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName);
int SetFontSubDefaults(FONTSUB_BLOCK* block);
int WriteFontSubDefaults(const BLOCK_DEF_PART* part, LPCWSTR printerName);
// The print-time list: refreshes the printer key of the job's DEVMODE, then,
// when FontUseFlg is set, reads the printer's pairs and stores in
// FontSubstList a new locked block of n FONTSUB_ENTRY (each linked to the
// next; the caller sends and frees it). Returns n; 0 and FontSubstList
// untouched when the flag is off or the table is empty; -1 and FontSubstList
// untouched when memory is short (the job cannot have its substitutes).
int BuildFontSubstList(DRV_DEVMODE* dm);

// ---------------------------------------------------------------------------
// Fax cover sheet (block 4101, registry key "Fax Cover Sheet").

constexpr int kFaxCoverFieldChars = 41;

struct FAXCOVER_BLOCK {
    WCHAR Subject[65];
    WCHAR Fixedform[kFaxCoverFieldChars];
    WCHAR ReceiptCompany1[kFaxCoverFieldChars];
    WCHAR ReceiptCompany2[kFaxCoverFieldChars];
    WCHAR ReceiptName[kFaxCoverFieldChars];
    WCHAR ReceiptFaxnum[kFaxCoverFieldChars];
    WCHAR SenderCompany1[kFaxCoverFieldChars];
    WCHAR SenderCompany2[kFaxCoverFieldChars];
    WCHAR SenderName[kFaxCoverFieldChars];
    WCHAR SenderTelnum[kFaxCoverFieldChars];
    WCHAR SenderFaxnum[kFaxCoverFieldChars];
    WCHAR SenderEmail[kFaxCoverFieldChars];
    DWORD Pagenum;
    DWORD Style;
    DWORD FCSPaper;
    WCHAR Filename[261];
    DWORD Zoom;
    DWORD XPosition; // 1/10000 of the page width
    DWORD YPosition; // 1/10000 of the page height
    DWORD LineNum;   // comment lines
    WCHAR Text[641]; // comment
};
static_assert(sizeof(FAXCOVER_BLOCK) == 2868);
static_assert(offsetof(FAXCOVER_BLOCK, Pagenum) == 1032 && offsetof(FAXCOVER_BLOCK, Filename) == 1044 &&
              offsetof(FAXCOVER_BLOCK, Zoom) == 1568 && offsetof(FAXCOVER_BLOCK, Text) == 1584);

FAXCOVER_BLOCK* AllocFaxCoverBlock();
void FreeFaxCoverBlock(FAXCOVER_BLOCK** block);
void CopyFaxCoverBlock(FAXCOVER_BLOCK* destination, const FAXCOVER_BLOCK* source);
int DescribeFaxCoverItem(WORD itemId, void** address, LONG* size, SHORT* code, FAXCOVER_BLOCK* block);
int AccessFaxCoverItem(WORD itemId, void* buffer, LONG* bufferSize, SHORT wantedCode, void** address,
                       LONG* size, SHORT* code, FAXCOVER_BLOCK* block);
int LoadFaxCoverBlock(FAXCOVER_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName);
int SaveFaxCoverBlock(FAXCOVER_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName);
int SetFaxCoverDefaults(FAXCOVER_BLOCK* block);
int WriteFaxCoverDefaults(const BLOCK_DEF_PART* part, LPCWSTR printerName);

// ---------------------------------------------------------------------------
// Inserted-sheet lists (block 4097, registry key "InterSheet").

constexpr int kInterSheetListCount = 10;
constexpr int kInterSheetEntryCapacity = 128;
constexpr int kInterSheetTextBytes = 540;

// One inserted-sheet record; stored as REG_BINARY and sent to the rendering
// library unchanged.
// Packed: the records sit at any offset of the areas that hold them.
#pragma pack(push, 1)
struct INTERSHEET_ENTRY {
    WCHAR pageList[129];
    SHORT type;
    SHORT tray;
    WORD enabled;
    SHORT binding;
    SHORT hasTabText;
    WCHAR tabText[65];
    SHORT tabPosition;
    DWORD tabIndexAuto;
    SHORT tabTextOrient;
    SHORT tabTextAlign;
    WCHAR tabTextFontName[32];
    SHORT tabTextFontStyle;
    SHORT tabTextFontSize;
};
#pragma pack(pop)
static_assert(sizeof(INTERSHEET_ENTRY) == 476);
static_assert(offsetof(INTERSHEET_ENTRY, type) == 258 && offsetof(INTERSHEET_ENTRY, tray) == 260 &&
              offsetof(INTERSHEET_ENTRY, enabled) == 262 && offsetof(INTERSHEET_ENTRY, tabText) == 268 &&
              offsetof(INTERSHEET_ENTRY, tabPosition) == 398 &&
              offsetof(INTERSHEET_ENTRY, tabIndexAuto) == 400 &&
              offsetof(INTERSHEET_ENTRY, tabTextFontName) == 408 &&
              offsetof(INTERSHEET_ENTRY, tabTextFontStyle) == 472);

struct TAB_TEXT_SETTING {
    SHORT orient;
    SHORT align;
    WCHAR fontName[32];
    SHORT fontStyle;
    SHORT fontSize;
};
static_assert(sizeof(TAB_TEXT_SETTING) == 72);

struct TAB_SETTING_DATA {
    SHORT paperSize;
    BYTE tabCount;
    BYTE topMargin;
    BYTE bottomMargin;
    BYTE spacing;
    SHORT textPosition;
};
static_assert(sizeof(TAB_SETTING_DATA) == 8);

struct INTERSHEET_LIST {
    WCHAR name[17];
    SHORT pageCount;
    INTERSHEET_ENTRY* entries; // kInterSheetEntryCapacity records
    SHORT Mixplex;
    TAB_SETTING_DATA* tabSetting;
    TAB_TEXT_SETTING* tabText;
    BYTE* editRecord; // kInterSheetTextBytes, only allocated, copied and freed here
    DWORD reserved;
};
static_assert(sizeof(INTERSHEET_LIST) == 60);

struct INTERSHEET_BLOCK {
    INTERSHEET_LIST* lists; // kInterSheetListCount lists
    DWORD reserved;
};
static_assert(sizeof(INTERSHEET_BLOCK) == 8);

INTERSHEET_BLOCK* AllocInterSheetBlock();
// The parts of a block. AllocInterSheetLists: `count` zeroed lists, each with
// its entries, TAB_SETTING_DATA, TAB_TEXT_SETTING and 540-byte edit record
// (a missing edit record is tolerated); null when memory runs out. The single
// buffers come zeroed from AllocInterSheetEntries (128 records),
// AllocTabSettingData, AllocTabTextSetting and AllocInterSheetText (540
// bytes). FreeInterSheetLists frees the four buffers of each list,
// FreeInterSheetListArray the array itself, FreeInterSheetBuffer one buffer;
// each clears the pointers it freed. The copies keep the destination's
// buffers and copy contents into them; each does nothing when a side is
// missing.
INTERSHEET_LIST* AllocInterSheetLists(int count);
INTERSHEET_ENTRY* AllocInterSheetEntries();
TAB_SETTING_DATA* AllocTabSettingData();
TAB_TEXT_SETTING* AllocTabTextSetting();
BYTE* AllocInterSheetText();
void FreeInterSheetLists(INTERSHEET_LIST* lists, int count);
void FreeInterSheetListArray(INTERSHEET_LIST** lists);
void FreeInterSheetBuffer(void** buffer);
void CopyInterSheetLists(INTERSHEET_LIST* destination, const INTERSHEET_LIST* source, int count);
void CopyInterSheetEntries(INTERSHEET_ENTRY* destination, const INTERSHEET_ENTRY* source);
void CopyTabSettingData(TAB_SETTING_DATA* destination, const TAB_SETTING_DATA* source);
void CopyTabTextSetting(TAB_TEXT_SETTING* destination, const TAB_TEXT_SETTING* source);
void CopyInterSheetText(BYTE* destination, const BYTE* source);
void FreeInterSheetBlock(INTERSHEET_BLOCK** block);
void CopyInterSheetBlock(INTERSHEET_BLOCK* destination, const INTERSHEET_BLOCK* source);
// 1 found, 0 for a null block, an item outside 37..69 or an index outside
// its array. Does not ask the feature switch.
int DescribeInterSheetItem(WORD itemId, LONG listIndex, LONG entryIndex, void** address, LONG* size,
                           SHORT* code, INTERSHEET_BLOCK* block);
int AccessInterSheetItem(WORD itemId, void* buffer, LONG* bufferSize, SHORT wantedCode, LONG listIndex,
                         LONG entryIndex, void** address, LONG* size, SHORT* code, INTERSHEET_BLOCK* block);
int LoadInterSheetBlock(INTERSHEET_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName);
int SaveInterSheetBlock(INTERSHEET_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName);
int SetInterSheetDefaults(INTERSHEET_BLOCK* block);
int WriteInterSheetDefaults(const BLOCK_DEF_PART* part, LPCWSTR printerName);
// The context's inserted-sheet edit state as at creation (page-list number
// 0, current list from lpInterSheetList, the edit record's word at 260 := 0).
void ResetInterSheetEditState(UI_CONTEXT* context);
// The tab settings of a context as a TAB_SETTING_DATA (8-bit fields take the
// low byte), and back (each widened to 16 bits, as current and committed
// value). Nothing for a null pointer.
void GetTabSettingData(const UI_CONTEXT* context, TAB_SETTING_DATA* data);
void SetTabSettingData(UI_CONTEXT* context, const TAB_SETTING_DATA* data);

// ---------------------------------------------------------------------------
// User paper sizes (block 8198, printer data "UDPaper%ld"; the block itself
// is in user_papers.h).

int DescribeUserPaperItem(WORD itemId, LONG entryIndex, void** address, LONG* size, SHORT* code,
                          USERPAPER_BLOCK* block);
int AccessUserPaperItem(WORD itemId, void* buffer, LONG* bufferSize, SHORT wantedCode, LONG entryIndex,
                        void** address, LONG* size, SHORT* code, USERPAPER_BLOCK* block);
// Loads the stored papers (LoadUserPapers); 0 for a missing pointer or empty
// definitions. Lives with the block in the settings model: both driver
// libraries carry it.
int LoadUserPaperBlock(USERPAPER_BLOCK* block, const BLOCK_DEF_PART* part, HANDLE printer);
int SaveUserPaperBlock(USERPAPER_BLOCK* block, const BLOCK_DEF_PART* part, HANDLE printer);
// 0 for a printer connection ("\\" name) edited as printing defaults, else 1.
int CanWriteUserPapers(const UI_CONTEXT* context);

// ---------------------------------------------------------------------------
// The BLOCK_SET: one block of each kind; a slot is null when its block is
// switched off or could not be allocated.

struct BLOCK_SET {
    INTERSHEET_BLOCK* interSheet;
    FORM_BLOCK* form;
    WATERMARK_BLOCK* waterMark;
    FONTSUB_BLOCK* fontSub;
    FAXCOVER_BLOCK* faxCover;
    USERPAPER_BLOCK* userPaper;
};
static_assert(sizeof(BLOCK_SET) == 24);

BLOCK_SET* AllocBlockSet();
// 1 when the set has every block that `like` has (a set whose allocation
// fell short lacks some); 1 for a null `like`.
int BlockSetHolds(const BLOCK_SET* set, const BLOCK_SET* like);
// Whether a context holds a block for each enabled block of its set: 0 when
// its set or one of those blocks could not be allocated.
int ContextBlocksWhole(const UI_CONTEXT* context);
void FreeBlockSet(BLOCK_SET** set);
void CopyBlockSet(BLOCK_SET* destination, const BLOCK_SET* source);
// Reads the set's registry blocks (and the user papers): 1; 0 without set
// or definitions, or when a block could not be read whole (SerializeBlock):
// the set then holds what could be read over its defaults and must not be
// written over the stored blocks.
int LoadBlockSet(BLOCK_SET* set, const BLOCK_DEFS* defs, LPCWSTR printerName, HANDLE printer);
int SaveBlockSet(BLOCK_SET* set, const BLOCK_DEFS* defs, LPCWSTR printerName);
// Writes the defaults of the five registry blocks: 1 when every block was
// written whole, 0 without definitions, without memory for a block or when a
// registry write failed (what was written then stays: a caller that needs
// all or nothing writes through WriteBlocksAsOneChange, block_apply.h).
int WriteBlockSetDefaults(const BLOCK_DEFS* defs, LPCWSTR printerName);
// LoadBlockSet of the context's blocks; 0 also without context or set.
int LoadContextBlocks(UI_CONTEXT* context);
int SaveContextBlocks(UI_CONTEXT* context);
// Deletes every direct subkey of the printer key except "QR_UIPROFILE",
// "BookMode" and "TempPlistID". 1; 0 for bad arguments or no memory.
int PurgePrinterSubkeys(const BLOCK_DEFS* defs, LPCWSTR printerName);
// The apply of a document page: the context's blocks written anew, leaving
// the printer key as a purge (PurgePrinterSubkeys) and a write would; the
// keys of a block the context lacks (no memory for it) are left as they are.
// 1 when saved; 0 when a write failed (the printer key is then put back as
// it was), the context has no blocks or did not read them whole
// (kUnreadBlocks: nothing is changed). Reads of the
// blocks see the printer key before the apply or after it (block_apply.h).
int SaveSettingBlocksOnApply(UI_CONTEXT* context);
// The same, `seal(context)` (when given) storing after the blocks what must
// go with them: when it answers 0 the printer key is put back as it was
// before the apply, and the apply answers 0. The seal runs while the blocks'
// change holds its lock: it reads no block.
int SaveSettingBlocksOnApply(UI_CONTEXT* context, int (*seal)(UI_CONTEXT*));

// What the blocks' item functions share. ReportBlockItem hands an item's
// description (address, size in bytes, width code) to the outs a caller gave
// (each may be null) and returns 1. CopyDescribedItem finishes an access: -1
// when the describe failed (described 0) or gave no address; otherwise the
// outs get the description and the result is CopyValueOut's.
int ReportBlockItem(void* at, LONG bytes, SHORT width, void** address, LONG* size, SHORT* code);
int CopyDescribedItem(int described, void* at, LONG bytes, SHORT width, void* buffer, LONG* bufferSize,
                      SHORT wantedCode, void** address, LONG* size, SHORT* code);
// A list count read back from the registry: a negative one (the count item is
// signed 16-bit) holds nothing, one beyond the list's capacity claims entries
// the block does not hold and becomes the capacity.
void ClampStoredCount(WORD* count, WORD capacity);

// Describes (address, size in bytes, width code) or accesses (typed copy
// out of the item, CopyValueOut) an item of the block `blockId` of the set,
// handing each block the indexes it uses of the section index and the key
// index. Describe: 1 found, 0 not; access: the copy's result, -1 when the
// item cannot be described.
int DescribeBlockItem(WORD blockId, WORD itemId, LONG sectionIndex, LONG keyIndex, BLOCK_SET* set,
                      void** address, LONG* size, SHORT* code);
int AccessBlockItem(WORD blockId, WORD itemId, LONG sectionIndex, LONG keyIndex, BLOCK_SET* set, void* buffer,
                    LONG* bufferSize, SHORT wantedCode, void** address, LONG* size, SHORT* code);

// ---------------------------------------------------------------------------
// The serializer.

// Where a block-definition row sits: the rows (in its part) of its block,
// section and key names, its level (1 block, 2 section, 3 key) and the
// indexes it is being expanded with.
struct ITEM_LEVELS {
    LONG blockRow;
    LONG sectionRow;
    LONG keyRow;
    LONG level;
    LONG sectionIndex;
    LONG keyIndex;
};

// Reads (kSerializeRead) or writes the blocks of the set, all of them
// (blockId 0) or one, under the printer key of `printerName`. 1; 0 for bad
// arguments or another mode, and 0 for a read that met a registry read
// failing for another reason than a missing value or key (the items it could
// not read keep what they held: the blocks were not read whole).
int SerializeBlock(BLOCK_SET* set, const BLOCK_DEF_PART* part, WORD blockId, LPCWSTR printerName, int mode);
int SerializeBlockItem(WORD itemId, LPCWSTR keyPath, LPCWSTR valueName, LONG sectionIndex, LONG keyIndex,
                       BLOCK_SET* set, const BLOCK_DEF_PART* part, int mode);
// One registry value of HKEY_CURRENT_USER read into or written from an item.
// 1 done; 0 for a failure, a null address or another width code. A read
// takes only a value of the item's form (4 bytes for the numbers, exactly the
// item's size for raw bytes, a text that fits the item) and otherwise
// leaves the item unchanged. Another mode does nothing and returns 1.
int ReadWriteRegistryItem(LPCWSTR keyPath, LPCWSTR valueName, void* address, SHORT widthCode, LONG size,
                          int mode);
// Last index of an array row whose entry count is the value of the count
// item, never beyond the row's own last index; the first index less 1 for a
// count of 0 or less; 0 when the count cannot be read.
LONG GetArrayLastIndex(WORD itemId, WORD countItemId, LONG sectionIndex, LONG keyIndex, BLOCK_SET* set,
                       const BLOCK_DEF_PART* part);
int FindBlockItemLevels(WORD itemId, ITEM_LEVELS* levels, BLOCK_SET* set, const BLOCK_DEF_PART* part);

// ---------------------------------------------------------------------------
// Block definitions outside a context: one block's rows in an array of its
// own (count + 1 rows, the end row included). Count stores 0 while the
// block is switched off.

void CountInterSheetDefs(BLOCK_DEF_PART* part);
void LoadInterSheetDefs(BLOCK_DEF_PART* part);
void FreeInterSheetDefs(BLOCK_DEF_PART* part);
void CountFormDefs(BLOCK_DEF_PART* part);
void LoadFormDefs(BLOCK_DEF_PART* part);
void FreeFormDefs(BLOCK_DEF_PART* part);
void CountWatermarkDefs(BLOCK_DEF_PART* part);
void LoadWatermarkDefs(BLOCK_DEF_PART* part);
void FreeWatermarkDefs(BLOCK_DEF_PART* part);
void CountFontSubDefs(BLOCK_DEF_PART* part);
void LoadFontSubDefs(BLOCK_DEF_PART* part);
void FreeFontSubDefs(BLOCK_DEF_PART* part);
void CountFaxCoverDefs(BLOCK_DEF_PART* part);
void LoadFaxCoverDefs(BLOCK_DEF_PART* part);
void FreeFaxCoverDefs(BLOCK_DEF_PART* part);
void CountUserPaperDefs(BLOCK_DEF_PART* part);
void LoadUserPaperDefs(BLOCK_DEF_PART* part);
void FreeUserPaperDefs(BLOCK_DEF_PART* part);

// ---------------------------------------------------------------------------
// Block-item defaults snapshot: every block item with a default text, in its
// own width, at the offset recorded in its BLOCK_ITEM.

struct SNAPSHOT_ENTRY {
    void* address; // null when the item or parameter has no entry
    DWORD hasEntry;
};

LONG MeasureBlockDefaults(BLOCK_SET* set, BLOCK_DEFS* defs);
void FillBlockDefaults(BLOCK_SET* set, BLOCK_DEFS* defs, BYTE* snapshot);
BYTE* CreateBlockDefaultsSnapshot(BLOCK_SET* set, BLOCK_DEFS* defs);
// 1, with the entry of the item in row `itemIndex` of the merged array; 0
// when an argument is null or the row does not exist.
int GetBlockSnapshotEntry(const BLOCK_DEFS* defs, LONG itemIndex, SNAPSHOT_ENTRY* entry, BYTE* snapshot);
