// The registry values the printer's settings are kept in (its printer data
// and the driver's keys of the current user: setting blocks, per-printer
// state, book mode) set to arbitrary types and bytes before a context is
// made, as the property sheet makes it. Each record of the input is
//   value (1 byte: which of the values the machine holds), type (1), length
//   (2), bytes
// and both trees are put back after the run.
#include "fuzz/support/registry_tree.h"
#include "fuzz/support/ui_context.h"
#include "settings/printer_state.h"

#include <memory>

namespace {

struct Trees {
    fuzzing::RegistryTree user{HKEY_CURRENT_USER, u"Software\\TESSALY VARROW"};
    fuzzing::RegistryTree printer{
        HKEY_LOCAL_MACHINE,
        u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\QR-586\\PrinterDriverData"};
};

// The trees as a first context leaves them.
const Trees& Taken() {
    static std::unique_ptr<Trees> trees = [] {
        { fuzzing::UiContext first; }
        GetBookModeStatus(fuzzing::kPrinter);
        return std::make_unique<Trees>();
    }();
    return *trees;
}

void Set(const fuzzing::RegistryTree& tree, const fuzzing::RegistryTree::Value& at, DWORD type,
         const std::string& bytes) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(tree.Root(), tree.FullPath(at.key).c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    fuzzing::SetValueAsGiven(key, at.name, type, reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    RegCloseKey(key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::StartPrinterMachine();
    const Trees& trees = Taken();
    const size_t userCount = trees.user.Values().size();
    const size_t count = userCount + trees.printer.Values().size();
    if (count == 0) return 0;
    fuzzing::Input input(data, size);
    for (int i = 0; i < 8 && input.Left() > 0; ++i) {
        const size_t which = input.Byte() % count;
        const DWORD type = input.Byte() % 12;
        const std::string bytes = input.Bytes(input.Word());
        if (which < userCount)
            Set(trees.user, trees.user.Values()[which], type, bytes);
        else
            Set(trees.printer, trees.printer.Values()[which - userCount], type, bytes);
    }
    { fuzzing::UiContext context; }
    GetBookModeStatus(fuzzing::kPrinter);
    GetBookModeResolution(fuzzing::kPrinter);
    trees.user.Restore();
    trees.printer.Restore();
    fuzzing::EndRun();
    return 0;
}
