// A property sheet's UI_CONTEXT on a printer of the simulated machine, built
// the way sheet creation builds it: the driver's default DEVMODE, one use of
// the resource library held for the pages, and CreateUiContext (which also
// counts the engine's tables and builds the rule index).
#pragma once

#include <gtest/gtest.h>
#include <w32/windows.h>

#include <functional>

#include "settings/drv_devmode.h"
#include "settings/option_lists.h"

struct UI_CONTEXT;

namespace uitest {

// The row of the option list that holds value; null without one.
inline const OPTION_ITEM* ListRow(const OPTION_LIST* list, SHORT value) {
    for (int i = 0; i < list->count; ++i)
        if (list->items[i].value == value) return &list->items[i];
    return nullptr;
}

class SheetContextTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Runs the dialog of the template with proc on the context (its lParam)
    // while the script plays the person at it; the dialog's result.
    INT_PTR Run(WORD dialog, DLGPROC proc, std::function<void(HWND)> script);

    HANDLE printer = nullptr;
    OPTION_LIB lib = nullptr;
    alignas(8) DRV_DEVMODE devmode{};
    UI_CONTEXT* context = nullptr;
};

} // namespace uitest
