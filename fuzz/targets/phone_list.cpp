// A phone-list temporary file of arbitrary bytes, named by the DEVMODE's
// phone-list id, read into a context's recipients as a context made from
// that DEVMODE reads it (the recipient count the DEVMODE states comes first
// in the input).
#include "fuzz/support/ui_context.h"
#include "settings/ui_phone_list.h"

namespace {
constexpr DWORD kListId = 0x4d2;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::StartPrinterMachine();
    fuzzing::Input input(data, size);
    const SHORT stated = SHORT(input.Word());
    WCHAR name[MAX_PATH] = {};
    if (BuildPhoneListFileName(kListId, name) == 0 || !fuzzing::WriteMachineFile(name, input.Rest()))
        return 0;
    fuzzing::UiContext& context = fuzzing::SharedContext();
    if (!context.get()) return 0;
    DRV_DEVMODE dm = *context.devmode();
    dm.PhoneListId = kListId;
    dm.wRecipientCount = stated;
    LoadRecipientTempFile(context.lib(), context.get(), &dm);
    DeleteFileW(name);
    fuzzing::EndRun();
    return 0;
}
