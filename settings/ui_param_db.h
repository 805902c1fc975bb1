// The parameter database of a UI context: working copies of the parameter
// table (PARAM_ENTRY), the settings-file key table (KEY_ENTRY) and the block
// definitions of the enabled setting blocks (BLOCK_ITEM, BLOCK_DEFS), linked
// to each other by index. All arrays are moveable global memory, locked for
// their life and zero-filled; a failed allocation leaves its pointer null.
#pragma once

#include <w32/windows.h>

#include "settings/setting_tables.h"

// Builds the parameter array (when both params and paramCount are given),
// the block definitions (when defs is given) and the key array (when both
// keys and keyCount are given), then cross-indexes them.
void BuildParameterDatabase(PARAM_ENTRY** params, SHORT* paramCount, BLOCK_DEFS* defs, KEY_ENTRY** keys,
                            SHORT* keyCount);

// Rows before the end row: 322 for the parameter table, 310 for the key table.
LONG CountParamRows(const UIPARAM_ROW* table);
LONG CountKeyRows(const TVUSETFI_KEY* table);

// count + 1 rows (the end row included) with the indexes at -1, or null.
PARAM_ENTRY* CopyParamTable(const UIPARAM_ROW* table, LONG count);
// count + 1 rows with the indexes at -1 and the count-key flags set, or null.
KEY_ENTRY* CopyKeyTable(const TVUSETFI_KEY* table, LONG count);

// Rows of a block-definition table before its end row.
LONG CountBlockDefinitionRows(const TVDRV_RE_ITEM* table);
// Copies `count` rows of a block-definition table into `target`: the nine
// table fields, the indexes at -1, and the count-item flag of every row that
// another of these rows names as its count item.
void CopyBlockDefinitionRows(BLOCK_ITEM* target, const TVDRV_RE_ITEM* table, LONG count);

// Fills the BLOCK_DEFS from the block-definition tables of the enabled
// blocks, one merged array (with an end row) in the block order. When the
// merged array cannot be allocated its pointer stays null and the total set.
void LoadBlockDefinitions(BLOCK_DEFS* defs);
// Releases the merged array and nulls the BLOCK_DEFS.
void FreeBlockDefinitions(BLOCK_DEFS* defs);

// Sets the own, block item and key indexes of the three arrays; every search
// runs over the rows 0 to the count inclusive, so the end rows take part. An
// id that no row has leaves -1. Does nothing when an array is missing.
void CrossIndexParameterTables(PARAM_ENTRY* params, BLOCK_ITEM* items, KEY_ENTRY* keys, LONG paramCount,
                               LONG itemCount, LONG keyCount);

// Releases what is present and nulls the holders.
void FreeParameterDatabase(PARAM_ENTRY** params, BLOCK_DEFS* defs, KEY_ENTRY** keys);

// Linear lookups in the working arrays (first match); null when absent or
// when the id is 0.
PARAM_ENTRY* FindParamEntry(PARAM_ENTRY* params, WORD paramId);
KEY_ENTRY* FindKeyEntry(KEY_ENTRY* keys, WORD keyId);
BLOCK_ITEM* FindBlockItem(const BLOCK_DEFS* defs, WORD itemId);
