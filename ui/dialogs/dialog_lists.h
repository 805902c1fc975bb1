// The option lists of the detail dialogs' combo boxes.
#pragma once

#include <w32/windows.h>

#include "settings/option_lists.h"
#include "ui/pages/dialog_helpers.h"

struct UI_CONTEXT;

// Value that FillOptionCombo excludes from no list.
constexpr SHORT kNoExcludedValue = SHORT(0x7FFF);

// Fills the combo box with the list's selectable rows in list order: every
// row gets its position as index and state 1, its value goes into rowValues
// (one per row), the constraint engine evaluates it for the feature, a row
// holding excludedValue is excluded too, and an excluded row gets index
// 0xFFFF. The current value's row is selected; a current value that is not
// selectable becomes the list's default value.
void FillOptionCombo(HWND combo, UI_CONTEXT* context, OPTION_LIST* list, WORD feature, SHORT* rowValues,
                     SHORT excludedValue);

// A zeroed buffer of one 16-bit value per list row (at least one), or null;
// FreeRowValues takes null too.
SHORT* AllocRowValues(WORD rows);
void FreeRowValues(SHORT* values);

// The block of a dialog with a combo box over a list of `rows` rows
// (StartDialogBlock) and its buffer of row values (members rowValues and
// rowValuesAgain); null, and nothing kept, when either cannot be had (the
// dialog ended as EndDialogWithoutMemory says).
template <typename Block> Block* StartListDialogBlock(HWND dialog, UI_CONTEXT* context, WORD rows) {
    auto* block = StartDialogBlock<Block>(dialog, context);
    if (block == nullptr) return nullptr;
    block->rowValues = AllocRowValues(rows);
    if (block->rowValues == nullptr) {
        FreeDialogBlock(dialog);
        EndDialogWithoutMemory(dialog);
        return nullptr;
    }
    block->rowValuesAgain = block->rowValues;
    return block;
}
