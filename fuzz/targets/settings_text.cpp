// A settings text file of arbitrary bytes imported into a context of the
// printer, as the settings menu's import does (the import empties the
// context's setting blocks first, so one context serves every run).
#include "fuzz/support/ui_context.h"
#include "settings/ui_settings_text.h"

namespace {
constexpr char16_t kFile[] = u"C:\\fuzz\\import.vsf";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::UiContext& context = fuzzing::SharedContext();
    if (!context.get() || !fuzzing::WriteMachineFile(kFile, data, size)) return 0;
    ImportSettingsFile(context.get(), kFile);
    DeleteFileW(kFile);
    fuzzing::EndRun();
    return 0;
}
