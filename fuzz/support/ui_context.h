// A user-interface context of the fuzz machine's printer, made as the
// property sheet makes it: from the printer's stored DEVMODE, with the
// option library. For the targets that read into a context.
#pragma once

#include "fuzz/support/fuzz_machine.h"
#include "settings/drv_devmode.h"
#include "settings/option_lists.h"
#include "settings/ui_context.h"
#include "settings/ui_context_lifecycle.h"

namespace fuzzing {

// The stored DEVMODE may be changed before the context is made from it.
class UiContext {
  public:
    template <typename Edit = void (*)(DRV_DEVMODE&)> explicit UiContext(Edit edit = [](DRV_DEVMODE&) {}) {
        StartPrinterMachine();
        if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr)) return;
        lib_ = OpenOptionLibrary();
        if (LoadStoredDevmode(printer_, &devmode_, kPrinter, lib_) != 1) return;
        edit(devmode_);
        CreateUiContext(lib_, &context_, &devmode_, nullptr, printer_);
    }
    ~UiContext() {
        DestroyUiContext(&context_);
        if (lib_) CloseOptionLibrary(lib_);
        if (printer_) ClosePrinter(printer_);
    }
    UiContext(const UiContext&) = delete;
    UiContext& operator=(const UiContext&) = delete;

    UI_CONTEXT* get() const { return context_; }
    OPTION_LIB lib() const { return lib_; }
    DRV_DEVMODE* devmode() { return &devmode_; }

  private:
    HANDLE printer_ = nullptr;
    OPTION_LIB lib_ = nullptr;
    DRV_DEVMODE devmode_{};
    UI_CONTEXT* context_ = nullptr;
};

// One context for the whole process, for the targets whose reader works on
// a context that exists already (making one costs far more than most reads).
inline UiContext& SharedContext() {
    static UiContext shared;
    return shared;
}

} // namespace fuzzing
