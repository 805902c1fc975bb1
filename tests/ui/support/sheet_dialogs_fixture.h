// A sheet's UI_CONTEXT with the inserted-sheet lists switched on (so that it
// has its inserted-sheet block) for the dialogs of the inserted-sheet lists
// and the cover insertion, with option lists the test writes itself and a
// runner that opens a dialog under a user script.
#pragma once

#include <w32/testing.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "settings/feature_switches_testing.h"
#include "settings/option_lists.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/dialogs/dialog_services.h"
#include "ui/dialogs/intersheet_dialogs.h"
#include "ui/support/sheet_context.h"
#include "ui/support/dialog_items.h"

namespace uitest {

// An option list owned by the test: rows of {value, name}, all selectable.
class OwnedList {
  public:
    OwnedList(std::initializer_list<std::pair<SHORT, std::u16string>> rows, SHORT current, SHORT defaultValue)
        : bytes_(OptionListBytes(static_cast<DWORD>(rows.size()))) {
        OPTION_LIST* list = get();
        list->count = static_cast<WORD>(rows.size());
        list->state = OPTION_STATE_SELECTABLE;
        WORD i = 0;
        for (const auto& [value, name] : rows) {
            OPTION_ITEM& item = list->items[i];
            item.value = value;
            item.index = i;
            item.state = OPTION_STATE_SELECTABLE;
            for (size_t k = 0; k < name.size() && k + 1 < OPTION_NAME_CHARS; ++k)
                item.name[k] = name[k];
            ++i;
        }
        list->defaultValue = defaultValue;
        list->current = current;
        list->committed = current;
        for (WORD r = 0; r < list->count; ++r)
            if (list->items[r].value == current) list->currentIndex = r;
    }
    OPTION_LIST* get() { return reinterpret_cast<OPTION_LIST*>(bytes_.data()); }

  private:
    std::vector<BYTE> bytes_;
};

class SheetDialogsTest : public SheetContextTest {
  protected:
    void SetUp() override {
        on_ = std::make_unique<ScopedFeatureSwitch>(2, 1);
        SheetContextTest::SetUp();
        ASSERT_NE(context->pBlockSet->interSheet, nullptr);
        // The up-down control of the common controls, where the window system
        // lacks it: a plain window is enough for these dialogs.
        WNDCLASSW upDown{};
        upDown.lpfnWndProc = DefWindowProcW;
        upDown.lpszClassName = UPDOWN_CLASSW;
        RegisterClassW(&upDown);
        context->bMayEdit = 1;
        w32test::ClearMessageBoxes();
    }
    void TearDown() override {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            *it->first = it->second;
        SheetContextTest::TearDown();
        on_.reset();
    }
    // Points a list slot of the context at a list of the test.
    void Use(OPTION_LIST*& slot, OwnedList& list) {
        saved_.emplace_back(&slot, slot);
        slot = list.get();
    }
    INTERSHEET_LIST& List(int number) { return context->pBlockSet->interSheet->lists[number - 1]; }
    INTERSHEET_ENTRY* Entries() { return reinterpret_cast<INTERSHEET_ENTRY*>(context->lpInterSheetEntries); }
    static std::u16string Text(HWND dialog, int id) { return uitest::Text(dialog, id); }
    static std::u16string LastBoxText() {
        const auto& boxes = w32test::MessageBoxes();
        return boxes.empty() ? u"" : boxes.back().text;
    }
    static std::u16string LastBoxCaption() {
        const auto& boxes = w32test::MessageBoxes();
        return boxes.empty() ? u"" : boxes.back().caption;
    }

  private:
    std::unique_ptr<ScopedFeatureSwitch> on_;
    std::vector<std::pair<OPTION_LIST**, OPTION_LIST*>> saved_;
};

} // namespace uitest
