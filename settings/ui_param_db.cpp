// The parameter database of a UI context.
#include "settings/ui_param_db.h"

#include "settings/driver_services.h"
#include "settings/feature_switches.h"

#include <algorithm>

namespace {

// The first of rows 0..last whose id column holds an id. Up to kSortedRows
// rows are found through their (id, position) pairs sorted once, by a
// binary search; a longer table is walked row by row.
template <class Row> class FirstById {
  public:
    // `last` is the index of the last row, not a row count, so a table's end row can be searched
    // too. The object keeps the row pointer and a snapshot of the ids: the rows must outlive it
    // and their id column must not change meanwhile.
    FirstById(const Row* rows, LONG last, WORD Row::*id) : rows_(rows), id_(id) {
        count_ = last < 0 ? 0 : last + 1;
        sorted_ = count_ <= kSortedRows;
        if (!sorted_) return;
        // The id goes in the high 16 bits and the position in the low 16, so id 5 in row 3 becomes
        // 0x00050003.
        for (LONG i = 0; i < count_; ++i)
            pairs_[i] = DWORD(rows[i].*id) << 16 | DWORD(i);
        // Pairs with equal ids sort by position, which puts the first row of a duplicated id in
        // front.
        std::sort(pairs_, pairs_ + count_);
    }
    // The position, or -1 when no row has the id.
    SHORT Find(WORD id) const {
        if (sorted_) {
            // The search key has position 0, so it lands on the lowest pair of the id. With id 5
            // in rows 3 and 9, 0x00050000 finds 0x00050003 and the answer is 3. An absent id lands
            // on a larger one or on the end, hence both tests below.
            const DWORD* at = std::lower_bound(pairs_, pairs_ + count_, DWORD(id) << 16);
            return at != pairs_ + count_ && *at >> 16 == id ? static_cast<SHORT>(*at & 0xFFFF) : -1;
        }
        for (LONG j = 0; j < count_; ++j)
            if (rows_[j].*id_ == id) return static_cast<SHORT>(j);
        return -1;
    }

  private:
    // The limit keeps positions well inside 16 bits. It also sets the object's size: the pairs
    // take 8 KB whatever the table's length, and CrossIndexParameterTables holds four such objects
    // on the stack.
    static constexpr LONG kSortedRows = 2048;
    const Row* rows_;
    WORD Row::*id_;
    LONG count_;
    bool sorted_;
    DWORD pairs_[kSortedRows];
};

// The rows of a table before its end row (the first whose id column is 0).
template <class Row, class Id> LONG CountRowsBeforeEnd(const Row* table, Id Row::*id) {
    LONG n = 0;
    if (table == nullptr) return 0;
    // Only a row with id 0 stops the walk, so every table passed in must have one.
    while (table[n].*id != 0)
        ++n;
    return n;
}

// Copies the count rows of a table and its end row into a new locked array,
// fill making each entry from its row; null for no table, a negative count or
// no memory.
template <class Entry, class Row, class Fill> Entry* CopyTableRows(const Row* table, LONG count, Fill fill) {
    if (table == nullptr || count < 0) return nullptr;
    auto* entries = static_cast<Entry*>(AllocLockedBlock((count + 1) * sizeof(Entry)));
    if (entries == nullptr) return nullptr;
    // The bound is inclusive: the end row goes through `fill` as well, and its id of 0 later stops
    // the Find functions. A count of 0 gives an array of just that row.
    for (LONG i = 0; i <= count; ++i)
        fill(entries[i], table[i]);
    return entries;
}

// Marks, among rows 0..n-1, the first row whose id another row names in its
// count column: that row's value gives the other's entry count.
template <class Row, class Id, class Flag>
void MarkCountRows(Row* rows, LONG n, Id Row::*id, Id Row::*countId, Flag Row::*isCount) {
    for (LONG i = 0; i < n; ++i) {
        // 0 means the row has no count row. Without this test such rows would mark the end row,
        // whose id is 0, when the range includes it, as in CopyKeyTable.
        if (rows[i].*countId == 0) continue;
        for (LONG j = 0; j < n; ++j) {
            if (rows[j].*id == rows[i].*countId) {
                rows[j].*isCount = 1;
                break;
            }
        }
    }
}

// Copies a name column, keeping the terminator inside the 64 characters.
void CopyName(WCHAR (&target)[kNameChars], const WCHAR (&source)[kNameChars]) {
    int i = 0;
    // A name with no terminator in its 64 characters is cut to 63. Characters after the terminator
    // are not written.
    for (; i < kNameChars - 1 && source[i] != 0; ++i)
        target[i] = source[i];
    target[i] = 0;
}

void CopyItem(BLOCK_ITEM& target, const TVDRV_RE_ITEM& source) {
    target.itemId = source.itemId;
    target.kind = source.kind;
    CopyName(target.blockName, source.blockName);
    CopyName(target.sectionName, source.sectionName);
    CopyName(target.keyName, source.keyName);
    target.firstIndex = source.firstIndex;
    target.lastIndex = source.lastIndex;
    target.countItemId = source.countItemId;
    target.blockId = source.blockId;
    // MarkCountRows only ever sets this flag, so it has to start at 0.
    target.isCountItem = 0;
    // -1 means not linked; CrossIndexParameterTables fills the three indexes in later.
    target.paramIndex = -1;
    target.ownIndex = -1;
    target.keyIndex = -1;
}

} // namespace

LONG CountBlockDefinitionRows(const TVDRV_RE_ITEM* table) {
    return CountRowsBeforeEnd(table, &TVDRV_RE_ITEM::itemId);
}

void CopyBlockDefinitionRows(BLOCK_ITEM* target, const TVDRV_RE_ITEM* table, LONG count) {
    if (target == nullptr || table == nullptr) return;
    // The end row is left out here, unlike in CopyTableRows, because LoadBlockDefinitions packs
    // several tables one after another and gives them a single end row.
    for (LONG i = 0; i < count; ++i)
        CopyItem(target[i], table[i]);
    // Count items are marked within these rows only.
    MarkCountRows(target, count, &BLOCK_ITEM::itemId, &BLOCK_ITEM::countItemId, &BLOCK_ITEM::isCountItem);
}

LONG CountParamRows(const UIPARAM_ROW* table) {
    return CountRowsBeforeEnd(table, &UIPARAM_ROW::paramId);
}

LONG CountKeyRows(const TVUSETFI_KEY* table) {
    return CountRowsBeforeEnd(table, &TVUSETFI_KEY::keyId);
}

PARAM_ENTRY* CopyParamTable(const UIPARAM_ROW* table, LONG count) {
    return CopyTableRows<PARAM_ENTRY>(table, count, [](PARAM_ENTRY& entry, const UIPARAM_ROW& row) {
        entry.paramId = row.paramId;
        entry.optionListId = row.optionListId;
        entry.blockItemId = row.blockItemId;
        entry.keyId = row.keyId;
        entry.type = row.type;
        entry.reserved = row.reserved;
        entry.descriptor = row.descriptor;
        entry.ownIndex = -1;
        entry.blockItemIndex = -1;
        entry.keyIndex = -1;
    });
}

KEY_ENTRY* CopyKeyTable(const TVUSETFI_KEY* table, LONG count) {
    KEY_ENTRY* keys = CopyTableRows<KEY_ENTRY>(table, count, [](KEY_ENTRY& key, const TVUSETFI_KEY& row) {
        key.keyId = row.keyId;
        CopyName(key.sectionName, row.sectionName);
        CopyName(key.keyName, row.keyName);
        key.firstIndex = row.firstIndex;
        key.lastIndex = row.lastIndex;
        key.countKeyId = row.countKeyId;
        key.featureGroup = row.featureGroup;
        key.selectionGroup = row.selectionGroup;
        key.isCountKey = 0;
        key.paramIndex = -1;
        key.blockItemIndex = -1;
        key.ownIndex = -1;
    });
    if (keys != nullptr)
        MarkCountRows(keys, count + 1, &KEY_ENTRY::keyId, &KEY_ENTRY::countKeyId, &KEY_ENTRY::isCountKey);
    return keys;
}

// Works in two passes, first counting the rows of the enabled blocks, then copying them into one
// array of that size. The old contents of `defs` are overwritten without being released, so a
// filled one goes through FreeBlockDefinitions first.
void LoadBlockDefinitions(BLOCK_DEFS* defs) {
    if (defs == nullptr) return;
    *defs = BLOCK_DEFS{};
    LONG counts[kBlockCount] = {};
    LONG total = 0;
    for (int b = 0; b < kBlockCount; ++b) {
        if (IsBlockEnabled(kBlockIds[b]) == 0) continue;
        counts[b] = CountBlockDefinitionRows(g_BlockDefinitionTables[b]);
        total += counts[b];
    }
    defs->total = total;
    auto* items = static_cast<BLOCK_ITEM*>(AllocLockedBlock((total + 1) * sizeof(BLOCK_ITEM)));
    if (items == nullptr) return;
    defs->items = items;

    LONG next = 0;
    for (int b = 0; b < kBlockCount; ++b) {
        // Disabled blocks and empty tables both have a count of 0 and keep their cleared `blocks`
        // entry.
        if (counts[b] == 0) continue;
        BLOCK_ITEM* first = items + next;
        // Count items are marked within their own block only.
        CopyBlockDefinitionRows(first, g_BlockDefinitionTables[b], counts[b]);
        // `first` points into the merged array and owns nothing. With counts 3, 0 and 2 the blocks
        // start at items 0 and 3, and the end row is item 5.
        defs->blocks[b].first = first;
        defs->blocks[b].count = counts[b];
        next += counts[b];
    }
    // Only the indexes need writing: the allocation is zero-filled, so itemId is already the 0
    // that ends FindBlockItem's walk.
    BLOCK_ITEM& end = items[total];
    end.paramIndex = -1;
    end.ownIndex = -1;
    end.keyIndex = -1;
}

void FreeBlockDefinitions(BLOCK_DEFS* defs) {
    if (defs == nullptr) return;
    // The `blocks` pointers lead into this same array, so they are cleared together with it.
    FreeLockedBlock(defs->items);
    *defs = BLOCK_DEFS{};
}

void CrossIndexParameterTables(PARAM_ENTRY* params, BLOCK_ITEM* items, KEY_ENTRY* keys, LONG paramCount,
                               LONG itemCount, LONG keyCount) {
    if (params == nullptr || items == nullptr || keys == nullptr) return;
    // Each row is tied to the first row of the other table with its id. No
    // id column changes below.
    const FirstById<BLOCK_ITEM> itemById(items, itemCount, &BLOCK_ITEM::itemId);
    const FirstById<KEY_ENTRY> keyById(keys, keyCount, &KEY_ENTRY::keyId);
    const FirstById<PARAM_ENTRY> paramByItem(params, paramCount, &PARAM_ENTRY::blockItemId);
    const FirstById<PARAM_ENTRY> paramByKey(params, paramCount, &PARAM_ENTRY::keyId);
    // Parameters come first, because the two loops below copy the indexes set here.
    for (LONG i = 0; i <= paramCount; ++i) {
        PARAM_ENTRY& p = params[i];
        p.ownIndex = static_cast<SHORT>(i);
        // A blockItemId of 0 matches the end row, not -1: with 5 items it gives index 5. An index
        // of 0 or more therefore does not prove that a real item is linked.
        p.blockItemIndex = itemById.Find(p.blockItemId);
        p.keyIndex = keyById.Find(p.keyId);
    }
    for (LONG i = 0; i <= itemCount; ++i) {
        BLOCK_ITEM& item = items[i];
        item.ownIndex = static_cast<SHORT>(i);
        const SHORT j = paramByItem.Find(item.itemId);
        // Without a matching parameter the indexes keep their earlier value, which is -1 after
        // copying.
        if (j >= 0) {
            item.paramIndex = j;
            // Items reach keys only through the parameter: if item 2 belongs to parameter 8 and
            // that has key 4, the item gets 4. When several parameters name one item, all point to
            // it, but it points back to the first.
            item.keyIndex = params[j].keyIndex;
        }
    }
    for (LONG i = 0; i <= keyCount; ++i) {
        KEY_ENTRY& key = keys[i];
        key.ownIndex = static_cast<SHORT>(i);
        const SHORT j = paramByKey.Find(key.keyId);
        if (j >= 0) {
            key.paramIndex = j;
            key.blockItemIndex = params[j].blockItemIndex;
        }
    }
}

void BuildParameterDatabase(PARAM_ENTRY** params, SHORT* paramCount, BLOCK_DEFS* defs, KEY_ENTRY** keys,
                            SHORT* keyCount) {
    if (params != nullptr && paramCount != nullptr) {
        LONG n = CountParamRows(g_UiParamRows);
        *paramCount = static_cast<SHORT>(n);
        *params = CopyParamTable(g_UiParamRows, n);
    }
    if (defs != nullptr) LoadBlockDefinitions(defs);
    if (keys != nullptr && keyCount != nullptr) {
        LONG n = CountKeyRows(g_SettingKeys);
        *keyCount = static_cast<SHORT>(n);
        *keys = CopyKeyTable(g_SettingKeys, n);
    }
    // All three arrays are needed for linking; a partial request leaves every index at -1. An
    // array that failed to allocate is caught by the null test inside the call.
    if (params != nullptr && paramCount != nullptr && defs != nullptr && keys != nullptr &&
        keyCount != nullptr)
        CrossIndexParameterTables(*params, defs->items, *keys, *paramCount, defs->total, *keyCount);
}

// The counts are not passed in, so the caller's copies keep their old values after the arrays are
// gone.
void FreeParameterDatabase(PARAM_ENTRY** params, BLOCK_DEFS* defs, KEY_ENTRY** keys) {
    if (params != nullptr) {
        FreeLockedBlock(*params);
        *params = nullptr;
    }
    FreeBlockDefinitions(defs);
    if (keys != nullptr) {
        FreeLockedBlock(*keys);
        *keys = nullptr;
    }
}

PARAM_ENTRY* FindParamEntry(PARAM_ENTRY* params, WORD paramId) {
    if (params == nullptr || paramId == 0) return nullptr;
    // The walk ends at the copied end row, not at a count. The result points into the working
    // array and is valid only until that is freed.
    for (PARAM_ENTRY* p = params; p->paramId != 0; ++p)
        if (p->paramId == paramId) return p;
    return nullptr;
}

KEY_ENTRY* FindKeyEntry(KEY_ENTRY* keys, WORD keyId) {
    if (keys == nullptr || keyId == 0) return nullptr;
    for (KEY_ENTRY* k = keys; k->keyId != 0; ++k)
        if (k->keyId == keyId) return k;
    return nullptr;
}

BLOCK_ITEM* FindBlockItem(const BLOCK_DEFS* defs, WORD itemId) {
    if (defs == nullptr || defs->items == nullptr || itemId == 0) return nullptr;
    // This searches the merged array, so an id present in two blocks resolves to the block that
    // comes first in the block order.
    for (BLOCK_ITEM* item = defs->items; item->itemId != 0; ++item)
        if (item->itemId == itemId) return item;
    return nullptr;
}
