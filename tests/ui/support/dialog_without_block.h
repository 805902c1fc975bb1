// Detail dialogs whose first allocation, their own block, fails: each says
// the memory ran out and ends as cancelled before it shows, never opening
// blank and never answering OK for a change it did not take.
#pragma once

#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/fault_sweep.h"
#include "ui/support/message_boxes.h"

namespace uitest {

struct BlocklessDialog {
    const char* name;
    WORD dialog;
    DLGPROC proc;
    LPARAM parameter; // 0: the context given to ExpectEachEndsCancelledWithoutItsBlock
};

// Opens each dialog with its first allocation failing. The person presses OK
// in a dialog that shows; a dialog that does not leaves the script to the
// next one.
inline void ExpectEachEndsCancelledWithoutItsBlock(const std::vector<BlocklessDialog>& dialogs,
                                                   LPARAM context) {
    auto shown = std::make_shared<bool>(false);
    for (const BlocklessDialog& d : dialogs) {
        SCOPED_TRACE(d.name);
        w32test::ClearMessageBoxes();
        *shown = false;
        if (w32test::PendingUserScripts() == 0)
            w32test::PushUserScript([shown](HWND dialog) {
                *shown = true;
                w32test::ClickItem(dialog, IDOK);
                if (IsWindow(dialog)) w32test::ClickItem(dialog, IDCANCEL);
            });
        INT_PTR result = 0;
        {
            sweep::FailingNth failing(w32test::Fault::Alloc, 1);
            result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(d.dialog), nullptr, d.proc,
                                     d.parameter != 0 ? d.parameter : context);
        }
        EXPECT_FALSE(*shown) << "the dialog opened without its block";
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{u"#25702"});
    }
}

} // namespace uitest
