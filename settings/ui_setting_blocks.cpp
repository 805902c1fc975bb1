// The BLOCK_SET of a UI context and what works on all its blocks at once:
// allocation, copy and free, load and save under the printer key, the
// defaults written for a printer, the dispatch of item descriptions by block
// id, the block definitions of one block outside a context, and the
// block-item defaults snapshot.
#include <cstddef>
#include <cstring>

#include "settings/block_apply.h"
#include "settings/driver_services.h"
#include "settings/feature_switches.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/typed_value.h"
#include "settings/ui_context.h"
#include "settings/ui_param_db.h"

namespace {

bool UserPaperEnabled() {
    return IsBlockEnabled(kBlockUDPaper) != 0;
}

// Each block's describe function asked for the first entry of its arrays:
// the size and width code of an item do not depend on the entry.
int DescribeFirstEntry(WORD blockId, WORD itemId, BLOCK_SET* set, void** address, LONG* size, SHORT* code) {
    // MeasureBlockDefaults and FillBlockDefaults both ask here, so the space reserved for an item
    // and the bytes written into it follow the same description. The indexes are those of the
    // describe functions, already zero-based, unlike the section index DescribeBlockItem takes for
    // lists and papers.
    switch (blockId) {
    case kBlockInterSheet:
        return DescribeInterSheetItem(itemId, 0, 0, address, size, code, set->interSheet);
    case kBlockForm:
        return DescribeFormItem(itemId, 0, 0, address, size, code, set->form);
    case kBlockWaterMark:
        return DescribeWatermarkItem(itemId, 0, address, size, code, set->waterMark);
    case kBlockFontSubTbl:
        return DescribeFontSubItem(itemId, 0, address, size, code, set->fontSub);
    case kBlockFaxCoverSheet:
        return DescribeFaxCoverItem(itemId, address, size, code, set->faxCover);
    case kBlockUDPaper:
        return DescribeUserPaperItem(itemId, 0, address, size, code, set->userPaper);
    default:
        return 0;
    }
}

// The definitions of one block outside a context.
void CountDefs(int slot, BLOCK_DEF_PART* part) {
    // A disabled block counts as 0 rows. `first` is not touched, so counting does not disturb rows
    // that are already loaded.
    if (part == nullptr) return;
    part->count =
        IsBlockEnabled(kBlockIds[slot]) != 0 ? CountBlockDefinitionRows(g_BlockDefinitionTables[slot]) : 0;
}

void LoadDefs(int slot, BLOCK_DEF_PART* part) {
    // A disabled block or a failed allocation leaves the part as the caller passed it. The caller
    // therefore hands in a zeroed part and tests `first` afterwards, as LoadPrinterInterSheets
    // does.
    if (part == nullptr || IsBlockEnabled(kBlockIds[slot]) == 0) return;
    const TVDRV_RE_ITEM* table = g_BlockDefinitionTables[slot];
    LONG count = CountBlockDefinitionRows(table);
    // One row more than is counted: a table of 5 rows takes room for 6, the sixth being the end
    // row, while `count` stays 5.
    auto* rows = static_cast<BLOCK_ITEM*>(AllocLockedBlock((count + 1) * sizeof(BLOCK_ITEM)));
    if (rows == nullptr) return;
    CopyBlockDefinitionRows(rows, table, count + 1); // the end row too
    part->first = rows;
    part->count = count;
}

void FreeDefs(int slot, BLOCK_DEF_PART* part) {
    // The same switch as in LoadDefs, which loads nothing for a disabled block.
    if (part == nullptr || IsBlockEnabled(kBlockIds[slot]) == 0 || part->first == nullptr) return;
    FreeLockedBlock(part->first);
    // Cleared so that a second free of the same part does nothing. `count` keeps its value, so
    // `first` is what tells whether rows are loaded.
    part->first = nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// What the blocks' item functions share.

int ReportBlockItem(void* at, LONG bytes, SHORT width, void** address, LONG* size, SHORT* code) {
    // Each output may be null when the caller has no use for it. The result is a constant 1, so
    // that a describe function can return this call directly as its own success.
    if (address != nullptr) *address = at;
    if (size != nullptr) *size = bytes;
    if (code != nullptr) *code = width;
    return 1;
}

int CopyDescribedItem(int described, void* at, LONG bytes, SHORT width, void* buffer, LONG* bufferSize,
                      SHORT wantedCode, void** address, LONG* size, SHORT* code) {
    // -1 stands for an item that has no place in memory. The null test matters beside `described`:
    // DescribeUserPaperItem reports success without an address while its block is disabled. The
    // outputs are left untouched in that case.
    if (described == 0 || at == nullptr) return -1;
    ReportBlockItem(at, bytes, width, address, size, code);
    return CopyValueOut(at, bytes, buffer, bufferSize, width, wantedCode);
}

void ClampStoredCount(WORD* count, WORD capacity) {
    // The count is unsigned, so a stored 0xFFFF has to be looked at as signed: it is -1 and
    // becomes 0. Without this line it would pass for a huge count and be cut to the capacity,
    // making every entry look used. With a capacity of 50, a stored 60 becomes 50 and a stored 7
    // stays.
    if (static_cast<SHORT>(*count) < 0) *count = 0;
    if (*count > capacity) *count = capacity;
}

// ---------------------------------------------------------------------------
// User paper items.

int DescribeUserPaperItem(WORD itemId, LONG entryIndex, void** address, LONG* size, SHORT* code,
                          USERPAPER_BLOCK* block) {
    // Success with nothing reported: the outputs keep what the caller put into them. Callers start
    // them at null and 0 and take that as "no item".
    if (!UserPaperEnabled()) return 1;
    if (block == nullptr) return 0;
    BYTE* at = nullptr;
    LONG bytes = 0;
    SHORT width = 0;
    // The whole block as raw bytes; the entry index plays no part and is not checked.
    if (itemId == 93) {
        at = reinterpret_cast<BYTE*>(block), bytes = sizeof(USERPAPER_BLOCK), width = kWidthBytes;
    } else {
        // Tested before the entry's address is formed. A one-based caller that passes section 0
        // arrives here with -1 and is refused.
        if (entryIndex < 0 || entryIndex >= USER_PAPER_COUNT) return 0;
        UDPAPER_ENTRY& e = block->entries[entryIndex];
        switch (itemId) {
        case 94:
            at = reinterpret_cast<BYTE*>(&e.width), bytes = 4, width = kWidthI32;
            break;
        case 95:
            at = reinterpret_cast<BYTE*>(&e.length), bytes = 4, width = kWidthI32;
            break;
        case 96:
            at = reinterpret_cast<BYTE*>(&e.unit), bytes = 2, width = kWidthI16;
            break;
        case 97:
            // The size is that of the whole name field in bytes, not the length of the text in it.
            at = reinterpret_cast<BYTE*>(e.name), bytes = sizeof e.name, width = kWidthText;
            break;
        default:
            return 0;
        }
    }
    return ReportBlockItem(at, bytes, width, address, size, code);
}

int AccessUserPaperItem(WORD itemId, void* buffer, LONG* bufferSize, SHORT wantedCode, LONG entryIndex,
                        void** address, LONG* size, SHORT* code, USERPAPER_BLOCK* block) {
    void* at = nullptr;
    LONG bytes = 0;
    SHORT width = 0;
    // Described into locals first, so that the caller's outputs are set by CopyDescribedItem,
    // after it has found the item to exist.
    const int described = DescribeUserPaperItem(itemId, entryIndex, &at, &bytes, &width, block);
    return CopyDescribedItem(described, at, bytes, width, buffer, bufferSize, wantedCode, address, size,
                             code);
}

int SaveUserPaperBlock(USERPAPER_BLOCK* block, const BLOCK_DEF_PART* part, HANDLE printer) {
    // With the block disabled there is nothing to save, which counts as success.
    if (!UserPaperEnabled()) return 1;
    // The definitions serve as a condition here: a part that was never loaded, or has no rows,
    // stops the save. The papers themselves go by the printer handle, without the part.
    if (block == nullptr || part == nullptr || part->first == nullptr || part->count == 0) return 0;
    return SaveUserPapers(block, printer);
}

int CanWriteUserPapers(const UI_CONTEXT* context) {
    if (context == nullptr) return 1;
    const WCHAR* name = context->lpShortPrinterName;
    // Two leading backslashes mark the name of a connection, such as "\\server\printer". Only such
    // a name together with printing defaults gives 0; a local printer, a missing name or a missing
    // context gives 1.
    bool connection = name != nullptr && name[0] == u'\\' && name[1] == u'\\';
    return connection && context->bPrintingDefaults != 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------
// The set.

BLOCK_SET* AllocBlockSet() {
    auto* set = static_cast<BLOCK_SET*>(AllocLockedBlock(sizeof(BLOCK_SET)));
    if (set == nullptr) return nullptr;
    // A block that gives null does not fail the set. Loading, saving and freeing therefore test
    // each member, and ContextBlocksWhole tells whether a block that is enabled is lacking.
    set->interSheet = AllocInterSheetBlock();
    set->form = AllocFormBlock();
    set->waterMark = AllocWatermarkBlock();
    set->fontSub = AllocFontSubBlock();
    set->faxCover = AllocFaxCoverBlock();
    set->userPaper = AllocUserPaperBlock();
    return set;
}

int BlockSetHolds(const BLOCK_SET* set, const BLOCK_SET* like) {
    if (like == nullptr) return 1;
    if (set == nullptr) return 0;
    // Presence is compared, not content: each block that `like` has must be there in `set`, while
    // blocks that `set` has beyond those do not matter.
    return (like->interSheet == nullptr || set->interSheet != nullptr) &&
                   (like->form == nullptr || set->form != nullptr) &&
                   (like->waterMark == nullptr || set->waterMark != nullptr) &&
                   (like->fontSub == nullptr || set->fontSub != nullptr) &&
                   (like->faxCover == nullptr || set->faxCover != nullptr) &&
                   (like->userPaper == nullptr || set->userPaper != nullptr)
               ? 1
               : 0;
}

int ContextBlocksWhole(const UI_CONTEXT* context) {
    if (context == nullptr || context->pBlockSet == nullptr) return 0;
    const BLOCK_SET* set = context->pBlockSet;
    // In the slot order of kBlockIds, since the loop pairs the two by index. A member put out of
    // order would be judged by another block's switch.
    const void* held[] = {set->interSheet, set->form,     set->waterMark,
                          set->fontSub,    set->faxCover, set->userPaper};
    // A null block is accepted as long as that block is disabled.
    for (int slot = 0; slot < kBlockCount; ++slot)
        if (held[slot] == nullptr && IsBlockEnabled(kBlockIds[slot]) != 0) return 0;
    return 1;
}

void FreeBlockSet(BLOCK_SET** set) {
    if (set == nullptr || *set == nullptr) return;
    BLOCK_SET* s = *set;
    // The blocks go before the set, as the pointers to them lie in the set's own memory. The
    // caller's pointer is cleared at the end, so freeing twice does nothing.
    if (s->interSheet != nullptr) FreeInterSheetBlock(&s->interSheet);
    if (s->form != nullptr) FreeFormBlock(&s->form);
    if (s->waterMark != nullptr) FreeWatermarkBlock(&s->waterMark);
    if (s->fontSub != nullptr) FreeFontSubBlock(&s->fontSub);
    if (s->faxCover != nullptr) FreeFaxCoverBlock(&s->faxCover);
    if (s->userPaper != nullptr) FreeUserPaperBlock(&s->userPaper);
    FreeLockedBlock(s);
    *set = nullptr;
}

void CopyBlockSet(BLOCK_SET* destination, const BLOCK_SET* source) {
    // Copying a set onto itself is left out as needless. The blocks are copied in pairs between
    // sets that both exist already; no block is allocated here, and a null one is handed on to its
    // copy function as it is.
    if (destination == nullptr || source == nullptr || destination == source) return;
    CopyInterSheetBlock(destination->interSheet, source->interSheet);
    CopyFormBlock(destination->form, source->form);
    CopyWatermarkBlock(destination->waterMark, source->waterMark);
    CopyFontSubBlock(destination->fontSub, source->fontSub);
    CopyFaxCoverBlock(destination->faxCover, source->faxCover);
    CopyUserPaperBlock(destination->userPaper, source->userPaper);
}

int LoadBlockSet(BLOCK_SET* set, const BLOCK_DEFS* defs, LPCWSTR printerName, HANDLE printer) {
    if (set == nullptr || defs == nullptr) return 0;
    // Every block is read, even after one that could not be read whole.
    bool whole = true;
    // A result other than 1 counts as not whole, and once `whole` is false no later success sets
    // it back. The load runs as the argument of the call, so it takes place whatever `whole` says
    // by then.
    auto read = [&whole](int result) { whole = result == 1 && whole; };
    if (set->interSheet != nullptr)
        read(LoadInterSheetBlock(set->interSheet, &defs->blocks[kSlotInterSheet], printerName));
    if (set->form != nullptr) read(LoadFormBlock(set->form, &defs->blocks[kSlotForm], printerName));
    if (set->waterMark != nullptr)
        read(LoadWatermarkBlock(set->waterMark, &defs->blocks[kSlotWaterMark], printerName));
    if (set->fontSub != nullptr)
        read(LoadFontSubBlock(set->fontSub, &defs->blocks[kSlotFontSubTbl], printerName));
    if (set->faxCover != nullptr)
        read(LoadFaxCoverBlock(set->faxCover, &defs->blocks[kSlotFaxCoverSheet], printerName));
    // User papers are read through the printer handle instead of the printer's name, and their
    // result does not enter `whole`.
    if (set->userPaper != nullptr) LoadUserPaperBlock(set->userPaper, &defs->blocks[kSlotUserPaper], printer);
    return whole ? 1 : 0;
}

int SaveBlockSet(BLOCK_SET* set, const BLOCK_DEFS* defs, LPCWSTR printerName) {
    if (set == nullptr || defs == nullptr) return 0;
    // The results of the single saves are not passed on: 1 says that a set and definitions were
    // given. User papers are not among the blocks saved here; SaveContextBlocks adds them under a
    // condition of its own.
    if (set->interSheet != nullptr)
        SaveInterSheetBlock(set->interSheet, &defs->blocks[kSlotInterSheet], printerName);
    if (set->form != nullptr) SaveFormBlock(set->form, &defs->blocks[kSlotForm], printerName);
    if (set->waterMark != nullptr)
        SaveWatermarkBlock(set->waterMark, &defs->blocks[kSlotWaterMark], printerName);
    if (set->fontSub != nullptr) SaveFontSubBlock(set->fontSub, &defs->blocks[kSlotFontSubTbl], printerName);
    if (set->faxCover != nullptr)
        SaveFaxCoverBlock(set->faxCover, &defs->blocks[kSlotFaxCoverSheet], printerName);
    return 1;
}

int WriteBlockSetDefaults(const BLOCK_DEFS* defs, LPCWSTR printerName) {
    if (defs == nullptr) return 0;
    // The writes' failures are counted in the caller's log, or in one of our
    // own.
    BLOCK_WRITE_LOG own;
    BLOCK_WRITE_LOG* log = CurrentBlockWriteLog();
    // Our own log is put in place only when the caller has none, so that failures within a larger
    // change keep adding up in the caller's log.
    if (log == nullptr) SetBlockWriteLog(&own);
    // The caller's log may hold failures from earlier writes, so the difference counts: 2 before
    // and 2 after is a success, 2 before and 3 after a failure.
    const int failuresBefore = (log != nullptr ? log : &own)->failures;
    LoadResLibrary();
    // Joined with & and not &&, so that all five blocks are written even when one of them fails. A
    // single 0 makes the result 0.
    const int written = WriteInterSheetDefaults(&defs->blocks[kSlotInterSheet], printerName) &
                        WriteFormDefaults(&defs->blocks[kSlotForm], printerName) &
                        WriteWatermarkDefaults(&defs->blocks[kSlotWaterMark], printerName) &
                        WriteFontSubDefaults(&defs->blocks[kSlotFontSubTbl], printerName) &
                        WriteFaxCoverDefaults(&defs->blocks[kSlotFaxCoverSheet], printerName);
    FreeResLibrary();
    const bool failed = (log != nullptr ? log : &own)->failures != failuresBefore;
    // `own` ends with this function, so it must not stay behind as the current log. A log of the
    // caller's is left in place.
    if (log == nullptr) SetBlockWriteLog(nullptr);
    // Both signs must agree: the functions' results and the log, which can show a failed write
    // that a result did not. WriteDefaults hands this result to the rewrite of the printer key.
    return written == 1 && !failed ? 1 : 0;
}

int LoadContextBlocks(UI_CONTEXT* context) {
    // The definitions are taken from the context itself, so its BlockDefs have to be filled before
    // this call.
    if (context == nullptr || context->pBlockSet == nullptr) return 0;
    return LoadBlockSet(context->pBlockSet, &context->BlockDefs, context->lpShortPrinterName,
                        context->hPrinter);
}

int SaveContextBlocks(UI_CONTEXT* context) {
    if (context == nullptr || context->pBlockSet == nullptr) return 0;
    int result = SaveBlockSet(context->pBlockSet, &context->BlockDefs, context->lpShortPrinterName);
    // User papers are written through the printer handle and left out for the printing defaults of
    // a connection. Neither skipping them nor their own result changes what is returned.
    if (CanWriteUserPapers(context) != 0 && context->pBlockSet->userPaper != nullptr)
        SaveUserPaperBlock(context->pBlockSet->userPaper, &context->BlockDefs.blocks[kSlotUserPaper],
                           context->hPrinter);
    return result;
}

// ---------------------------------------------------------------------------
// Dispatch by block id.

int DescribeBlockItem(WORD blockId, WORD itemId, LONG sectionIndex, LONG keyIndex, BLOCK_SET* set,
                      void** address, LONG* size, SHORT* code) {
    if (set == nullptr) return 0;
    // Callers pass one pair of indexes for all blocks; each case turns it into what its describe
    // function expects. Apart from the null set, nothing is checked here, so an index out of range
    // reaches the describe function.
    switch (blockId) {
    case kBlockInterSheet:
        // Sections of this block count from 1: section 1 is list 0. The key index goes through
        // unchanged.
        return DescribeInterSheetItem(itemId, sectionIndex - 1, keyIndex, address, size, code,
                                      set->interSheet);
    case kBlockForm:
        // The key index is handed over twice, as it is and less one: key 3 gives 3 and 2. The
        // section index is not used.
        return DescribeFormItem(itemId, keyIndex, keyIndex - 1, address, size, code, set->form);
    case kBlockWaterMark:
        // Here the section index is passed on unchanged, without the shift the lists and papers
        // have.
        return DescribeWatermarkItem(itemId, sectionIndex, address, size, code, set->waterMark);
    case kBlockFontSubTbl:
        return DescribeFontSubItem(itemId, keyIndex, address, size, code, set->fontSub);
    case kBlockFaxCoverSheet:
        return DescribeFaxCoverItem(itemId, address, size, code, set->faxCover);
    case kBlockUDPaper:
        // Section 1 is paper 0. Section 0 becomes -1, which is refused for the fields of a paper
        // but does no harm to item 93, the whole block.
        return DescribeUserPaperItem(itemId, sectionIndex - 1, address, size, code, set->userPaper);
    default:
        return 0;
    }
}

int AccessBlockItem(WORD blockId, WORD itemId, LONG sectionIndex, LONG keyIndex, BLOCK_SET* set, void* buffer,
                    LONG* bufferSize, SHORT wantedCode, void** address, LONG* size, SHORT* code) {
    void* at = nullptr;
    LONG bytes = 0;
    SHORT width = 0;
    // An unknown block id or a null set gives 0 here, which CopyDescribedItem turns into -1 for
    // the caller.
    const int described =
        DescribeBlockItem(blockId, itemId, sectionIndex, keyIndex, set, &at, &bytes, &width);
    return CopyDescribedItem(described, at, bytes, width, buffer, bufferSize, wantedCode, address, size,
                             code);
}

// ---------------------------------------------------------------------------
// Definitions of one block.

void CountInterSheetDefs(BLOCK_DEF_PART* part) {
    // The functions from here on tie a slot to the three helpers above, so that code outside can
    // handle one block's definitions without knowing slots.
    CountDefs(kSlotInterSheet, part);
}
void LoadInterSheetDefs(BLOCK_DEF_PART* part) {
    // Rows loaded here belong to the part and are given back with the Free function of the same
    // block.
    LoadDefs(kSlotInterSheet, part);
}
void FreeInterSheetDefs(BLOCK_DEF_PART* part) {
    FreeDefs(kSlotInterSheet, part);
}
void CountFormDefs(BLOCK_DEF_PART* part) {
    CountDefs(kSlotForm, part);
}
void LoadFormDefs(BLOCK_DEF_PART* part) {
    LoadDefs(kSlotForm, part);
}
void FreeFormDefs(BLOCK_DEF_PART* part) {
    FreeDefs(kSlotForm, part);
}
void CountWatermarkDefs(BLOCK_DEF_PART* part) {
    CountDefs(kSlotWaterMark, part);
}
void LoadWatermarkDefs(BLOCK_DEF_PART* part) {
    LoadDefs(kSlotWaterMark, part);
}
void FreeWatermarkDefs(BLOCK_DEF_PART* part) {
    FreeDefs(kSlotWaterMark, part);
}
void CountFontSubDefs(BLOCK_DEF_PART* part) {
    CountDefs(kSlotFontSubTbl, part);
}
void LoadFontSubDefs(BLOCK_DEF_PART* part) {
    LoadDefs(kSlotFontSubTbl, part);
}
void FreeFontSubDefs(BLOCK_DEF_PART* part) {
    FreeDefs(kSlotFontSubTbl, part);
}
void CountFaxCoverDefs(BLOCK_DEF_PART* part) {
    CountDefs(kSlotFaxCoverSheet, part);
}
void LoadFaxCoverDefs(BLOCK_DEF_PART* part) {
    LoadDefs(kSlotFaxCoverSheet, part);
}
void FreeFaxCoverDefs(BLOCK_DEF_PART* part) {
    FreeDefs(kSlotFaxCoverSheet, part);
}
void CountUserPaperDefs(BLOCK_DEF_PART* part) {
    CountDefs(kSlotUserPaper, part);
}
void LoadUserPaperDefs(BLOCK_DEF_PART* part) {
    LoadDefs(kSlotUserPaper, part);
}
void FreeUserPaperDefs(BLOCK_DEF_PART* part) {
    FreeDefs(kSlotUserPaper, part);
}

// ---------------------------------------------------------------------------
// Block-item defaults snapshot.

LONG MeasureBlockDefaults(BLOCK_SET* set, BLOCK_DEFS* defs) {
    if (set == nullptr || defs == nullptr || defs->items == nullptr) return 0;
    LONG total = 0;
    for (LONG i = 0; i < defs->total; ++i) {
        BLOCK_ITEM& item = defs->items[i];
        // Cleared first, so that measuring again leaves no entry or offset from an earlier run on
        // an item that is now skipped.
        item.hasEntry = 0;
        item.snapshotOffset = 0;
        if (FindBlockItemDefault(item.itemId) == nullptr) continue;
        void* address = nullptr;
        LONG size = 0;
        SHORT code = 0;
        // The size is tested as well as the result, because a disabled user paper block answers 1
        // with a size of 0. Such an item gets no entry.
        if (DescribeFirstEntry(item.blockId, item.itemId, set, &address, &size, &code) == 0 || size <= 0)
            continue;
        item.hasEntry = 1;
        // Entries lie one after another without padding: items of 4, 2 and 64 bytes get the
        // offsets 0, 4 and 6, and the total is 70.
        item.snapshotOffset = total;
        total += size;
    }
    return total;
}

void FillBlockDefaults(BLOCK_SET* set, BLOCK_DEFS* defs, BYTE* snapshot) {
    if (set == nullptr || defs == nullptr || defs->items == nullptr || snapshot == nullptr) return;
    for (LONG i = 0; i < defs->total; ++i) {
        const BLOCK_ITEM& item = defs->items[i];
        // `hasEntry` and the offset come from MeasureBlockDefaults, which must have run on the
        // same definitions and set before; `snapshot` needs at least the bytes it returned.
        if (item.hasEntry == 0) continue;
        const TVDRV_RE_DEFAULT* row = FindBlockItemDefault(item.itemId);
        void* address = nullptr;
        LONG size = 0;
        SHORT code = 0;
        if (row == nullptr || DescribeFirstEntry(item.blockId, item.itemId, set, &address, &size, &code) == 0)
            continue;
        BYTE* entry = snapshot + item.snapshotOffset;
        // The width code chooses the form: numbers are parsed from the row's decimal text, texts
        // are stored within the size of their field. The set supplies sizes and codes only; its
        // current values are neither read nor changed.
        if (IsNumericCode(code))
            ParseDecimalText(entry, code, row->text);
        else if (code == kWidthText)
            StoreDefaultText(entry, size, row->text);
        // raw bytes have no default
    }
}

BYTE* CreateBlockDefaultsSnapshot(BLOCK_SET* set, BLOCK_DEFS* defs) {
    if (set == nullptr || defs == nullptr || defs->items == nullptr) return nullptr;
    // Measuring comes first: it gives the size to allocate and writes into `defs` the offsets that
    // the filling uses.
    LONG total = MeasureBlockDefaults(set, defs);
    // At least one byte, so that a snapshot without entries is still a valid pointer and null
    // keeps meaning failure. The snapshot belongs to the caller.
    auto* snapshot = static_cast<BYTE*>(AllocLockedBlock(total > 0 ? total : 1));
    if (snapshot == nullptr) return nullptr;
    FillBlockDefaults(set, defs, snapshot);
    return snapshot;
}

int GetBlockSnapshotEntry(const BLOCK_DEFS* defs, LONG itemIndex, SNAPSHOT_ENTRY* entry, BYTE* snapshot) {
    if (defs == nullptr || defs->items == nullptr || entry == nullptr || snapshot == nullptr) return 0;
    // `total` bounds the items, so the last valid index is `total` - 1.
    if (itemIndex < 0 || itemIndex >= defs->total) return 0;
    const BLOCK_ITEM& item = defs->items[itemIndex];
    entry->hasEntry = item.hasEntry;
    // The address points into the snapshot and is good as long as that lives; it must be the
    // snapshot made from these definitions. An item without a default still gives 1, with
    // `hasEntry` 0 and a null address, so callers test the entry as well as the result.
    entry->address = item.hasEntry != 0 ? snapshot + item.snapshotOffset : nullptr;
    return 1;
}
