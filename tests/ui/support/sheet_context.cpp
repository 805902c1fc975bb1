#include "ui/support/sheet_context.h"

#include <w32/testing.h>

#include "settings/res_library.h"
#include "settings/ui_context_lifecycle.h"

namespace uitest {

void SheetContextTest::SetUp() {
    w32test::StartMachine();
    ASSERT_TRUE(w32test::InstallQr586Printer(u"QR-586 Sheet"));
    ASSERT_TRUE(OpenPrinterW(u"QR-586 Sheet", &printer, nullptr));
    lib = OpenOptionLibrary();
    ASSERT_NE(lib, nullptr);
    ASSERT_TRUE(InitDefaultDevmode(lib, &devmode, nullptr, printer));
    LoadResLibrary(); // the pages' use, given back by DestroyUiContext
    ASSERT_EQ(CreateUiContext(lib, &context, &devmode, nullptr, printer), 1);
}

void SheetContextTest::TearDown() {
    DestroyUiContext(&context);
    CloseOptionLibrary(lib);
    ClosePrinter(printer);
}

INT_PTR SheetContextTest::Run(WORD dialog, DLGPROC proc, std::function<void(HWND)> script) {
    w32test::PushUserScript(std::move(script));
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(dialog), nullptr, proc,
                           reinterpret_cast<LPARAM>(context));
}

} // namespace uitest
