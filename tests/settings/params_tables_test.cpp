// Invariants of the static tables behind the parameter database: the key
// table, the block definitions and their default texts, the parameter table
// and its descriptions, and their agreement with the DRV_DEVMODE field table
// and the UI_CONTEXT layout.
#include <w32/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "settings/devmode_fields.h"
#include "settings/param_descriptors.h"
#include "settings/setting_tables.h"
#include "settings/ui_context.h"
#include "support/field_text.h"

namespace {

// The tests walk each static table from its first row to the row whose id is 0, collecting ids and
// checking every row on the way, then compare the number of rows walked with the table's count
// constant. A second pass looks up chosen ids through the Find functions, so table contents and
// lookups are checked together. The later tests pair descriptions, parameter rows and DEVMODE
// fields by index or offset, so they rely on the row order that ParameterTableOrderAndRows pins.
// Each test starts with its own StartMachine call.
class ParamTables : public ::testing::Test {
  protected:
    void SetUp() override { w32test::StartMachine(); }
};

using fields::Narrow;

// Taking the array by reference keeps its bound in the type, so the search stops at kNameChars. A
// name that fills the whole array without a zero gives false.
bool Terminated(const WCHAR (&name)[kNameChars]) {
    return std::find(name, name + kNameChars, 0) != name + kNameChars;
}

TEST_F(ParamTables, KeyTableHasItsRowsAndExactlyTheNamedGaps) {
    int n = 0;
    std::set<WORD> ids;
    // The walk ends at the first id of 0. A stray 0 in mid-table would cut it short and show up as
    // a wrong n below.
    for (; g_SettingKeys[n].keyId != 0; ++n) {
        const TVUSETFI_KEY& k = g_SettingKeys[n];
        EXPECT_TRUE(ids.insert(k.keyId).second) << "duplicate key " << k.keyId;
        EXPECT_TRUE(Terminated(k.sectionName) && Terminated(k.keyName)) << k.keyId;
        // Comparing the two "is empty" results for inequality demands exactly one filled name:
        // both filled or both empty fails.
        EXPECT_NE(k.sectionName[0] == 0, k.keyName[0] == 0) << "a row names a section or a key: " << k.keyId;
        EXPECT_GE(k.featureGroup, 1);
        EXPECT_LE(k.featureGroup, 8);
        EXPECT_LE(k.selectionGroup, 8);
        EXPECT_LE(k.firstIndex, k.lastIndex) << k.keyId;
        // A count key of 0 means the row has none. Any other value must lead to an existing row.
        if (k.countKeyId != 0) {
            EXPECT_NE(FindSettingKey(k.countKeyId), nullptr) << k.keyId;
        }
    }
    EXPECT_EQ(n, kSettingKeyCount);
    EXPECT_EQ(Narrow(g_SettingKeys[0].sectionName), "QR_SETTING LIBRARY UIPARAM");
    std::vector<WORD> missing;
    // Of the 317 ids tried, 7 are gaps, which leaves 310 present. An id above 317 is not seen by
    // this loop, only by the row count.
    for (WORD id = 1; id <= 317; ++id)
        if (!ids.count(id)) missing.push_back(id);
    EXPECT_EQ(missing, (std::vector<WORD>{43, 44, 129, 130, 131, 311, 312}));
    // Spot checks of rows the other parts name.
    ASSERT_NE(FindSettingKey(7), nullptr);
    EXPECT_EQ(Narrow(FindSettingKey(7)->keyName), "TVOutputPaperSize");
    EXPECT_EQ(FindSettingKey(246)->firstIndex, 0);
    EXPECT_EQ(FindSettingKey(246)->lastIndex, 0);
    EXPECT_EQ(FindSettingKey(246)->countKeyId, 0);
    EXPECT_EQ(FindSettingKey(296)->lastIndex, 51);
    EXPECT_EQ(FindSettingKey(296)->countKeyId, 294);
    EXPECT_EQ(Narrow(FindSettingKey(257)->sectionName), "ISListData %d");
    EXPECT_EQ(FindSettingKey(257)->lastIndex, 10);
    EXPECT_EQ(FindSettingKey(46)->featureGroup, 8);
    EXPECT_EQ(FindSettingKey(159)->selectionGroup, 0);
    EXPECT_EQ(FindSettingKey(311), nullptr);
}

TEST_F(ParamTables, BlockDefinitionTables) {
    const int expectedRows[kBlockCount] = {33, 10, 12, 7, 23, 5};
    // One set serves all blocks, so an item id must be unique across the whole database and not
    // just within its block.
    std::set<WORD> ids;
    int total = 0;
    for (int b = 0; b < kBlockCount; ++b) {
        int n = 0;
        // The row pointer and n advance together: n is 0 on a block's first row, which the block
        // name check needs, and ends as the block's row count.
        for (const TVDRV_RE_ITEM* row = g_BlockDefinitionTables[b]; row->itemId != 0; ++row, ++n) {
            EXPECT_TRUE(ids.insert(row->itemId).second) << "duplicate item " << row->itemId;
            EXPECT_GE(row->itemId, 1);
            EXPECT_LE(row->itemId, 99);
            EXPECT_EQ(row->blockId, kBlockIds[b]) << row->itemId;
            EXPECT_TRUE(row->kind == kKeyKind || row->kind == kValueKind) << row->itemId;
            EXPECT_TRUE(Terminated(row->blockName) && Terminated(row->sectionName) &&
                        Terminated(row->keyName));
            // Block names only on a block's first row.
            EXPECT_EQ(row->blockName[0] != 0, n == 0 && kBlockIds[b] != kBlockUDPaper) << row->itemId;
            if (row->countItemId != 0) {
                // A count item lies in the same block.
                const TVDRV_RE_ITEM* count = FindBlockDefinition(row->countItemId);
                // Fatal, because the next line reads through the pointer.
                ASSERT_NE(count, nullptr);
                EXPECT_EQ(count->blockId, row->blockId);
            }
        }
        EXPECT_EQ(n, expectedRows[b]) << "block " << kBlockIds[b];
        total += n;
    }
    // 33 + 10 + 12 + 7 + 23 + 5 = 90. With unique ids from 1 to 99, nine ids stay unused, 98 among
    // them.
    EXPECT_EQ(total, 90);
    EXPECT_EQ(Narrow(FindBlockDefinition(13)->sectionName), "WMarkListData%d");
    EXPECT_EQ(FindBlockDefinition(13)->lastIndex, 50);
    EXPECT_EQ(FindBlockDefinition(13)->countItemId, 12);
    EXPECT_EQ(Narrow(FindBlockDefinition(93)->sectionName), "UDPaper%d");
    EXPECT_EQ(FindBlockDefinition(98), nullptr);
}

TEST_F(ParamTables, BlockItemDefaultsNameExistingItems) {
    int n = 0;
    std::set<DWORD> ids;
    for (; g_BlockItemDefaults[n].itemId != 0; ++n) {
        const TVDRV_RE_DEFAULT& d = g_BlockItemDefaults[n];
        EXPECT_TRUE(ids.insert(d.itemId).second) << d.itemId;
        // The default table holds its ids as DWORD while the definitions use WORD, hence the cast.
        EXPECT_NE(FindBlockDefinition(static_cast<WORD>(d.itemId)), nullptr) << d.itemId;
        EXPECT_NE(d.text, nullptr);
    }
    EXPECT_EQ(n, kBlockItemDefaultCount);
    EXPECT_EQ(Narrow(FindBlockItemDefault(44)->text), "4096");
    EXPECT_EQ(std::u16string(FindBlockItemDefault(54)->text), u"ＭＳ Ｐゴシック");
    EXPECT_EQ(Narrow(FindBlockItemDefault(79)->text), "");
    EXPECT_EQ(FindBlockItemDefault(1), nullptr);
}

TEST_F(ParamTables, ParameterTableOrderAndRows) {
    std::vector<WORD> expected;
    auto run = [&](int from, int to) {
        for (int i = from; i <= to; ++i)
            expected.push_back(static_cast<WORD>(i));
    };
    // These runs cover 1 to 243 once each, but 240 to 243 sit among lower ids: 241 follows 85, 240
    // follows 97, and 242 and 243 follow 118. The table order matters, not just the set of ids.
    run(1, 85), run(241, 241), run(86, 97), run(240, 240), run(98, 118), run(242, 243), run(119, 239);
    // The same holds here: 10000 to 10078 once each, 79 rows, with 10078 placed between 10046 and
    // 10047.
    run(10000, 10046), run(10078, 10078), run(10047, 10077);
    std::vector<WORD> ids;
    int n = 0;
    for (; g_UiParamRows[n].paramId != 0; ++n) {
        const UIPARAM_ROW& row = g_UiParamRows[n];
        ids.push_back(row.paramId);
        EXPECT_EQ(row.reserved, 0);
        if (row.paramId < 10000) {
            EXPECT_NE(row.descriptor, nullptr) << row.paramId;
            EXPECT_EQ(row.blockItemId, 0);
            // The same index is used in both tables. That works because the rows below 10000 come
            // first, so adding or moving such a row means changing the descriptions at the same
            // position.
            EXPECT_EQ(g_ParamDescriptions[n].paramId, row.paramId) << "descriptions in table order";
            // Every list, check and range has an option list, except the tab
            // position list, which is built from another list's values.
            bool valueType = row.type == kTypeOptionList || row.type == kTypeValueList ||
                             row.type == kTypeCheck || row.type == kTypeRange;
            EXPECT_EQ(row.optionListId != kNoList, valueType && row.paramId != 186) << row.paramId;
        } else {
            // Rows from 10000 up have no descriptor; they are tied to a block item instead, which
            // must exist.
            EXPECT_EQ(row.descriptor, nullptr) << row.paramId;
            EXPECT_EQ(row.type, kTypeLocated);
            EXPECT_EQ(row.optionListId, kNoList);
            EXPECT_NE(FindBlockDefinition(row.blockItemId), nullptr) << row.paramId;
        }
        // Keys 311 and 312 are gaps in the key table, so the rows naming them are left out here
        // and pinned to their parameters further down.
        if (row.keyId != 0 && row.keyId != 311 && row.keyId != 312) {
            EXPECT_NE(FindSettingKey(row.keyId), nullptr) << row.paramId;
        }
    }
    EXPECT_EQ(n, kUiParamRowCount);
    EXPECT_EQ(ids, expected);
    const UIPARAM_ROW& end = g_UiParamRows[n];
    EXPECT_TRUE(end.optionListId == 0 && end.keyId == 0 && end.type == 0 && end.descriptor == nullptr);
    // Keys of parameters with a key are unique, and only 231 and 232 name absent keys.
    std::map<WORD, WORD> keyOwner;
    for (int i = 0; i < n; ++i) {
        const UIPARAM_ROW& row = g_UiParamRows[i];
        // Many rows may share 0, which stands for no key, so it must not enter the uniqueness
        // check.
        if (row.keyId == 0) continue;
        EXPECT_TRUE(keyOwner.emplace(row.keyId, row.paramId).second) << "key " << row.keyId;
        if (FindSettingKey(row.keyId) == nullptr) {
            EXPECT_TRUE(row.paramId == 231 || row.paramId == 232);
        }
    }
    // The keys of the parameters with a descriptor are keys of the title
    // section, which ends where the next section opens.
    int titleEnd = 1;
    // Starts at 1 because row 0 is the title section itself. A key row has an empty section name,
    // so the first filled one opens the next section.
    while (g_SettingKeys[titleEnd].sectionName[0] == 0)
        ++titleEnd;
    EXPECT_EQ(g_SettingKeys[titleEnd].keyId, 206);
    for (int i = 0; i < kDescriptorRowCount; ++i) {
        const TVUSETFI_KEY* key = FindSettingKey(g_UiParamRows[i].keyId);
        if (key == nullptr) continue;
        // The lookup returns a pointer into g_SettingKeys, so the difference is the row index.
        EXPECT_LT(key - g_SettingKeys, titleEnd) << "parameter " << g_UiParamRows[i].paramId;
        // The index check alone would let row 0 through. That row names a section and has no key
        // name, so it fails here.
        EXPECT_NE(key->keyName[0], 0);
    }
    EXPECT_EQ(FindUiParamRow(230)->keyId, 7);
    EXPECT_EQ(FindUiParamRow(27)->keyId, 0);
    EXPECT_EQ(FindUiParamRow(10078)->blockItemId, 99);
    EXPECT_EQ(FindUiParamRow(10078)->keyId, 317);
}

TEST_F(ParamTables, DefaultRangeTable) {
    int n = 0;
    for (; g_UiParamRanges[n].paramId != 0; ++n) {
        const UIPARAM_RANGE& r = g_UiParamRanges[n];
        const UIPARAM_ROW* row = FindUiParamRow(static_cast<WORD>(r.paramId));
        ASSERT_NE(row, nullptr) << r.paramId;
        // Only parameters with a descriptor, those below 10000, may have a default range.
        EXPECT_NE(row->descriptor, nullptr);
        EXPECT_EQ(r.reserved, 0u);
    }
    EXPECT_EQ(n, kUiParamRangeCount);
    // The closing row carries -1 for both limits besides its id of 0.
    EXPECT_EQ(g_UiParamRanges[n].minimum, -1);
    EXPECT_EQ(g_UiParamRanges[n].maximum, -1);
    EXPECT_EQ(FindUiParamRange(207)->minimum, 1);
    EXPECT_EQ(FindUiParamRange(207)->maximum, 10);
    // Defaults are kept as text, numeric ones included.
    EXPECT_EQ(Narrow(FindUiParamRange(230)->defaultText), "257");
    EXPECT_EQ(std::u16string(FindUiParamRange(138)->defaultText), u"ＭＳ Ｐゴシック");
}

// Fields whose DEVMODE width code differs on purpose from the field table:
// the stored password and parameter 233 are carried as raw bytes.
bool IsRawBytesException(WORD paramId) {
    // Only the width code comparison is waived for these two; their sizes must still match.
    return paramId == 211 || paramId == 233;
}

// Codes 8, 16 and 32 all copy the same 32 bits.
bool SameWidthCode(SHORT a, SHORT b) {
    auto is32 = [](SHORT c) { return c == kWidthI32 || c == kWidthU32 || c == kWidthU32Alt; };
    return a == b || (is32(a) && is32(b));
}

TEST_F(ParamTables, DescriptionsAgreeWithTheDevmodeFieldTable) {
    for (int i = 0; i < kDescriptorRowCount; ++i) {
        const PARAM_DESCRIPTION& d = g_ParamDescriptions[i];
        if (d.devmodeKind == DevmodeKind::None) continue;
        const DEVMODE_FIELD* field = FindDevmodeFieldAt(d.devmodeOffset);
        // Fatal, since every check below reads the field. The message gives the offset that has no
        // field.
        ASSERT_NE(field, nullptr) << "parameter " << d.paramId << " at " << d.devmodeOffset;
        switch (d.devmodeKind) {
        case DevmodeKind::Byte:
            // Byte parameters are compared by size alone, while Int16 ones must match in width
            // code too.
            EXPECT_EQ(field->size, 1) << d.paramId << " " << field->name;
            break;
        case DevmodeKind::Int16:
            EXPECT_EQ(field->size, 2) << d.paramId << " " << field->name;
            EXPECT_EQ(field->width, kWidthI16) << d.paramId << " " << field->name;
            break;
        case DevmodeKind::Field:
            EXPECT_EQ(field->size, d.devmodeSize) << d.paramId << " " << field->name;
            if (!IsRawBytesException(d.paramId)) {
                EXPECT_TRUE(SameWidthCode(field->width, d.devmodeCode)) << d.paramId;
            }
            break;
        case DevmodeKind::None:
            break;
        }
        // A keyed parameter carries its field's name; the public fields keep
        // their system names.
        if (d.keyId != 0 && FindSettingKey(d.keyId) != nullptr) {
            std::string key = Narrow(FindSettingKey(d.keyId)->keyName);
            // The public DEVMODEW takes the first 220 bytes, so lower offsets are system fields
            // such as dmDuplex at 94. Their names differ from the setting keys, and only the five
            // parameters listed may be keyed there.
            if (d.devmodeOffset < 220)
                EXPECT_TRUE(d.paramId == 1 || d.paramId == 2 || d.paramId == 3 || d.paramId == 7 ||
                            d.paramId == 15)
                    << d.paramId << " " << key;
            else
                EXPECT_EQ(key, field->name) << "parameter " << d.paramId;
        }
    }
    // The value rules read the fields they name.
    EXPECT_STREQ(FindDevmodeFieldAt(1570)->name, "lpFrontCover");
    EXPECT_STREQ(FindDevmodeFieldAt(1573)->name, "lpBackCover");
    EXPECT_STREQ(FindDevmodeFieldAt(1427)->name, "lpDuplex");
    EXPECT_STREQ(FindDevmodeFieldAt(94)->name, "dmDuplex");
    EXPECT_STREQ(FindDevmodeFieldAt(82)->name, "dmPaperWidth");
}

// The bytes a slot occupies in the fixed part of the context.
LONG SlotBytes(const PARAM_DESCRIPTION& d) {
    switch (d.slotKind) {
    case SlotKind::Check:
        return sizeof(CHECK_VALUE);
    case SlotKind::Range:
        return sizeof(RANGE_VALUE);
    case SlotKind::Field:
        return d.slotSize;
    default:
        // Lists and attached areas occupy just a pointer in the fixed part. An attached area's
        // slotSize is therefore not counted here.
        return sizeof(void*);
    }
}

TEST_F(ParamTables, ContextSlotsAreDistinctAndMatchTheirType) {
    std::vector<std::pair<LONG, LONG>> spans;
    for (int i = 0; i < kDescriptorRowCount; ++i) {
        const PARAM_DESCRIPTION& d = g_ParamDescriptions[i];
        LONG bytes = SlotBytes(d);
        EXPECT_LE(d.slotOffset + bytes, static_cast<LONG>(sizeof(UI_CONTEXT))) << d.paramId;
        // Spans are half-open: a slot ending at 100 and another starting at 100 do not overlap,
        // but one starting at 99 would.
        spans.push_back({d.slotOffset, d.slotOffset + bytes});
        switch (d.type) {
        case kTypeOptionList:
        case kTypeValueList:
            EXPECT_TRUE(d.slotKind == SlotKind::List || d.slotKind == SlotKind::AttachedList) << d.paramId;
            break;
        case kTypeCheck:
            EXPECT_EQ(d.slotKind, SlotKind::Check) << d.paramId;
            break;
        case kTypeRange:
            EXPECT_EQ(d.slotKind, SlotKind::Range) << d.paramId;
            break;
        default:
            EXPECT_TRUE(d.slotKind == SlotKind::Field || d.slotKind == SlotKind::AttachedArea) << d.paramId;
            EXPECT_GT(d.slotSize, 0) << d.paramId;
            break;
        }
        // Parameters 235 and 239 are exempt: their context slot may differ in size from their
        // DEVMODE field.
        if (d.slotKind == SlotKind::Field && d.devmodeKind == DevmodeKind::Field && d.paramId != 235 &&
            d.paramId != 239) {
            EXPECT_EQ(d.slotSize, d.devmodeSize) << d.paramId;
        }
    }
    // Pairs sort by start offset first. After that, checking neighbours is enough, because any
    // overlap also shows between some adjacent pair.
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        EXPECT_LE(spans[i - 1].second, spans[i].first) << "slots overlap at " << spans[i].first;
    // Pins the whole layout size, so adding or resizing a context member fails here even when no
    // slots collide.
    EXPECT_EQ(sizeof(UI_CONTEXT), 48188u);
}

} // namespace
