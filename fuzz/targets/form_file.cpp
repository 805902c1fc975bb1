// An overlay form file of arbitrary bytes as the Form page meets it (added
// to the context's form list, its page language told from its first bytes
// and checked against the printer's, its date and size read) and as the job
// reader reads a form.
#include "fuzz/support/ui_context.h"
#include "tools/jobreader/jobreader.h"
#include "ui/pages/form_files.h"

namespace {
constexpr char16_t kFile[] = u"C:\\fuzz\\overlay.frm";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::UiContext& context = fuzzing::SharedContext();
    ClearFormFileList(context.get());
    if (!context.get() || !fuzzing::WriteMachineFile(kFile, data, size)) return 0;
    AddFormFileEntry(context.get(), kFile);
    FormFitsPrinterLanguage(context.get(), kFile);
    CheckFormLanguageMismatch(context.get(), kFile);
    WCHAR date[64] = {};
    DWORD bytes = 0;
    GetFormFileInfo(kFile, date, &bytes);
    jobreader::ReadOptions form;
    form.form = true;
    (void)jobreader::Listing(
        jobreader::ReadJob(std::string_view(reinterpret_cast<const char*>(data), size), form));
    DeleteFileW(kFile);
    fuzzing::EndRun();
    return 0;
}
