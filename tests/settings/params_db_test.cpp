// The parameter database of a UI context: the working copies of the
// parameter, key and block-definition tables and their cross-index, with the
// switched-off blocks left out.
#include <w32/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "settings/feature_switches.h"
#include "settings/feature_switches_testing.h"
#include "settings/param_descriptors.h"
#include "settings/ui_param_db.h"
#include "support/field_text.h"

namespace {

using fields::Narrow;

class ParamDatabase : public ::testing::Test {
  protected:
    void SetUp() override { w32test::StartMachine(); }
    void TearDown() override { FreeParameterDatabase(&params, &defs, &keys); }

    void Build() { BuildParameterDatabase(&params, &paramCount, &defs, &keys, &keyCount); }

    // Block ids of the merged array, one per row.
    std::vector<WORD> MergedBlocks() const {
        std::vector<WORD> out;
        for (LONG i = 0; i < defs.total; ++i)
            out.push_back(defs.items[i].blockId);
        return out;
    }

    PARAM_ENTRY* params = nullptr;
    SHORT paramCount = 0;
    BLOCK_DEFS defs{};
    KEY_ENTRY* keys = nullptr;
    SHORT keyCount = 0;
};

TEST_F(ParamDatabase, CopiesHaveTheirRowsAndEndRows) {
    Build();
    ASSERT_NE(params, nullptr);
    ASSERT_NE(keys, nullptr);
    ASSERT_NE(defs.items, nullptr);
    EXPECT_EQ(paramCount, 322);
    EXPECT_EQ(keyCount, 310);
    EXPECT_EQ(params[322].paramId, 0);
    EXPECT_EQ(keys[310].keyId, 0);
    // Only Form, WaterMark, FontSubTbl and Fax Cover Sheet are switched on.
    EXPECT_EQ(defs.total, 52);
    EXPECT_EQ(defs.items[52].itemId, 0);
    const LONG counts[kBlockCount] = {0, 10, 12, 7, 23, 0};
    for (int b = 0; b < kBlockCount; ++b) {
        EXPECT_EQ(defs.blocks[b].count, counts[b]) << "block " << kBlockIds[b];
        EXPECT_EQ(defs.blocks[b].first == nullptr, counts[b] == 0);
        if (counts[b] != 0) {
            EXPECT_EQ(defs.blocks[b].first->blockId, kBlockIds[b]);
        }
    }
    EXPECT_EQ(defs.blocks[1].first, defs.items);
    EXPECT_EQ(Narrow(defs.items[0].blockName), "Form");
    // The copies carry the table's fields.
    EXPECT_EQ(params[0].paramId, 1);
    EXPECT_EQ(params[0].descriptor, g_UiParamRows[0].descriptor);
    EXPECT_EQ(Narrow(keys[1].keyName), "Copies");
}

TEST_F(ParamDatabase, CrossIndexLinksParametersKeysAndBlockItems) {
    Build();
    for (SHORT i = 0; i <= paramCount; ++i)
        EXPECT_EQ(params[i].ownIndex, i);
    // A parameter without a key maps to the key end row; a key the table
    // lacks leaves -1.
    PARAM_ENTRY* p27 = FindParamEntry(params, 27);
    ASSERT_NE(p27, nullptr);
    EXPECT_EQ(p27->keyIndex, 310);
    EXPECT_EQ(FindParamEntry(params, 231)->keyIndex, -1);
    EXPECT_EQ(FindParamEntry(params, 232)->keyIndex, -1);
    // A parameter with a descriptor has block item id 0: it maps to the block end row.
    EXPECT_EQ(p27->blockItemIndex, 52);
    EXPECT_EQ(defs.items[52].paramIndex, 0);
    // Switched-off blocks: their items and the keys leading to them stay unlinked.
    EXPECT_EQ(FindParamEntry(params, 10000)->blockItemIndex, -1);
    EXPECT_EQ(FindParamEntry(params, 10032)->blockItemIndex, -1);
    EXPECT_EQ(FindParamEntry(params, 10073)->blockItemIndex, -1);
    EXPECT_EQ(FindParamEntry(params, 10077)->blockItemIndex, -1);
    EXPECT_EQ(FindKeyEntry(keys, 256)->blockItemIndex, -1);
    // Every linked pair points back.
    for (SHORT i = 0; i < paramCount; ++i) {
        const PARAM_ENTRY& p = params[i];
        if (p.blockItemId != 0 && p.blockItemIndex >= 0) {
            const BLOCK_ITEM& item = defs.items[p.blockItemIndex];
            EXPECT_EQ(item.itemId, p.blockItemId);
            EXPECT_EQ(item.paramIndex, i);
            EXPECT_EQ(item.keyIndex, p.keyIndex);
        }
        if (p.keyId != 0 && p.keyIndex >= 0) {
            const KEY_ENTRY& key = keys[p.keyIndex];
            EXPECT_EQ(key.keyId, p.keyId);
            EXPECT_EQ(key.paramIndex, i);
            EXPECT_EQ(key.blockItemIndex, p.blockItemIndex);
        }
    }
    // A watermark item reaches its settings-file key through its parameter.
    BLOCK_ITEM* text = FindBlockItem(&defs, 15);
    ASSERT_NE(text, nullptr);
    ASSERT_GE(text->keyIndex, 0);
    EXPECT_EQ(keys[text->keyIndex].keyId, 296);
    EXPECT_EQ(params[text->paramIndex].paramId, 10042);
}

// On tables of any length: a row links the first row of the other table that
// has its id (the end rows, id 0, take part), and a row whose id no row of
// the other table has stays unlinked.
TEST(ParamCrossIndex, EachRowLinksTheFirstRowWithItsId) {
    for (LONG last : {LONG(4), LONG(3000)}) {
        SCOPED_TRACE(last);
        std::vector<PARAM_ENTRY> params(last + 1);
        std::vector<BLOCK_ITEM> items(last + 1);
        std::vector<KEY_ENTRY> keys(last + 1);
        for (LONG i = 0; i < last; ++i) {
            params[i].blockItemId = WORD(0xF000 + i);
            params[i].keyId = WORD(0xC000 + i);
            items[i].itemId = WORD(0x4000 + i);
            keys[i].keyId = WORD(0x8000 + i);
        }
        for (LONG i = 0; i <= last; ++i) {
            items[i].paramIndex = items[i].keyIndex = -1;
            keys[i].paramIndex = keys[i].blockItemIndex = -1;
        }
        params[0] = PARAM_ENTRY{};
        params[0].blockItemId = 100;
        params[0].keyId = 200;
        params[1].blockItemId = 100; // a second parameter of item 100, without a key
        params[1].keyId = 999;
        params[2].blockItemId = 777; // no item
        params[2].keyId = 200;
        items[1].itemId = items[2].itemId = 100;
        keys[2].keyId = keys[3].keyId = 200;

        CrossIndexParameterTables(params.data(), items.data(), keys.data(), last, last, last);
        for (LONG i = 0; i <= last; ++i) {
            EXPECT_EQ(params[i].ownIndex, i);
            EXPECT_EQ(items[i].ownIndex, i);
            EXPECT_EQ(keys[i].ownIndex, i);
        }
        const SHORT end = SHORT(last);
        struct Link {
            SHORT param, item, key;
        };
        const Link paramLinks[] = {{0, 1, 2}, {1, 1, -1}, {2, -1, 2}, {3, -1, -1}, {end, end, end}};
        for (const Link& l : paramLinks) {
            EXPECT_EQ(params[l.param].blockItemIndex, l.item) << "parameter " << l.param;
            EXPECT_EQ(params[l.param].keyIndex, l.key) << "parameter " << l.param;
        }
        // Item: its first parameter and that parameter's key.
        const Link itemLinks[] = {{0, 1, 2}, {0, 2, 2}, {-1, 3, -1}, {end, end, end}};
        for (const Link& l : itemLinks) {
            EXPECT_EQ(items[l.item].paramIndex, l.param) << "item " << l.item;
            EXPECT_EQ(items[l.item].keyIndex, l.key) << "item " << l.item;
        }
        // Key: its first parameter and that parameter's item.
        const Link keyLinks[] = {{0, 1, 2}, {0, 1, 3}, {-1, -1, 1}, {end, end, end}};
        for (const Link& l : keyLinks) {
            EXPECT_EQ(keys[l.key].paramIndex, l.param) << "key " << l.key;
            EXPECT_EQ(keys[l.key].blockItemIndex, l.item) << "key " << l.key;
        }
    }
}

// A parameter's row: the hint when it holds the id, the row of the
// parameter table in a copy of it, and the first row with the id in a table
// whose rows lie elsewhere (where the parameter table's row holds another
// id, or lies past the table's end).
TEST_F(ParamDatabase, ParameterRowIsFoundInCopiesAndOtherTables) {
    Build();
    ASSERT_NE(params, nullptr);
    for (LONG row : {LONG(0), LONG(paramCount / 2), LONG(paramCount - 1)})
        EXPECT_EQ(FindParamRow(params, paramCount, params[row].paramId, -1), row);
    const WORD lastId = params[paramCount - 1].paramId;
    EXPECT_EQ(FindParamRow(params, paramCount, lastId, paramCount + 5), paramCount - 1);

    std::vector<PARAM_ENTRY> other(6);
    const WORD ids[] = {lastId, 7, params[0].paramId, lastId, 0x7777};
    for (size_t i = 0; i < std::size(ids); ++i)
        other[i].paramId = ids[i];
    struct Case {
        WORD id;
        LONG hint, row;
    };
    const Case cases[] = {
        {lastId, -1, 0},            // the parameter table's row lies past this table
        {lastId, 3, 3},             // the hint holds it
        {params[0].paramId, -1, 2}, // the parameter table's row holds another id
        {0x7777, -1, 4},            // no row of the parameter table has it
        {0x7778, -1, -1},           // no row at all
        {0, 5, -1},                 // the id 0 is the end row's
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindParamRow(other.data(), 5, c.id, c.hint), c.row) << c.id << " " << c.hint;
    EXPECT_EQ(FindParamRow(nullptr, 0, lastId, -1), -1);
}

TEST_F(ParamDatabase, CountKeysAndCountItemsAreMarked) {
    Build();
    for (SHORT i = 0; i <= keyCount; ++i) {
        WORD id = keys[i].keyId;
        EXPECT_EQ(keys[i].isCountKey, (id == 258 || id == 291 || id == 294) ? 1u : 0u) << id;
        EXPECT_EQ(keys[i].countRead, 0u);
        EXPECT_EQ(keys[i].countValid, 0u);
    }
    for (LONG i = 0; i < defs.total; ++i) {
        WORD id = defs.items[i].itemId;
        EXPECT_EQ(defs.items[i].isCountItem, (id == 9 || id == 12 || id == 31) ? 1u : 0u) << id;
    }
}

TEST_F(ParamDatabase, SwitchedOnBlocksJoinInBlockOrder) {
    ScopedFeatureSwitch interSheet(kFeatureInterSheet, 1);
    ScopedFeatureSwitch userPaper(kFeatureUserPaper, 1);
    Build();
    ASSERT_NE(defs.items, nullptr);
    EXPECT_EQ(defs.total, 33 + 52 + 5);
    std::vector<WORD> blocks = MergedBlocks();
    EXPECT_EQ(blocks.front(), kBlockInterSheet);
    EXPECT_EQ(blocks[33], kBlockForm);
    EXPECT_EQ(blocks.back(), kBlockUDPaper);
    EXPECT_TRUE(std::is_sorted(blocks.begin(), blocks.end()));
    EXPECT_EQ(defs.blocks[0].first, defs.items);
    EXPECT_EQ(defs.blocks[5].first, defs.items + 85);
    EXPECT_EQ(FindBlockItem(&defs, 40)->isCountItem, 1u);
    // The inserted-sheet and user-paper items are now linked.
    PARAM_ENTRY* p = FindParamEntry(params, 10002);
    ASSERT_GE(p->blockItemIndex, 0);
    EXPECT_EQ(defs.items[p->blockItemIndex].itemId, 39);
    EXPECT_EQ(FindKeyEntry(keys, 256)->blockItemIndex, p->blockItemIndex);
    EXPECT_GE(FindParamEntry(params, 10077)->blockItemIndex, 0);
}

TEST_F(ParamDatabase, OnlyTheRequestedPartsAreBuilt) {
    BuildParameterDatabase(&params, &paramCount, nullptr, nullptr, nullptr);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params[5].ownIndex, -1) << "no cross-index without all three arrays";
    BuildParameterDatabase(nullptr, nullptr, nullptr, &keys, &keyCount);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys[5].paramIndex, -1);
}

TEST_F(ParamDatabase, ExhaustedMemoryLeavesTheArrayOutAndNothingIndexed) {
    w32test::FailNth(w32test::Fault::Alloc, 1);
    Build();
    EXPECT_EQ(params, nullptr);
    EXPECT_EQ(paramCount, 322) << "the count is still written";
    ASSERT_NE(keys, nullptr);
    ASSERT_NE(defs.items, nullptr);
    EXPECT_EQ(keys[1].paramIndex, -1);
    EXPECT_EQ(defs.items[0].paramIndex, -1);
    FreeParameterDatabase(&params, &defs, &keys);

    // The merged block array: pointer null, total kept.
    w32test::FailNth(w32test::Fault::Alloc, 1);
    LoadBlockDefinitions(&defs);
    EXPECT_EQ(defs.items, nullptr);
    EXPECT_EQ(defs.total, 52);
    for (int b = 0; b < kBlockCount; ++b)
        EXPECT_EQ(defs.blocks[b].first, nullptr);
    FreeBlockDefinitions(&defs);
}

TEST_F(ParamDatabase, FreeReleasesAndNullsTheHolders) {
    Build();
    FreeParameterDatabase(&params, &defs, &keys);
    EXPECT_EQ(params, nullptr);
    EXPECT_EQ(keys, nullptr);
    EXPECT_EQ(defs.items, nullptr);
    EXPECT_EQ(defs.total, 0);
    FreeParameterDatabase(&params, &defs, &keys); // nothing left to free
    FreeParameterDatabase(nullptr, nullptr, nullptr);
}

} // namespace
