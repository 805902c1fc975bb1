// A settings-library folder of arbitrary set files: a library of three
// user entries is saved once, then each run replaces their files with the
// input's pieces (separated by kSeparator) and opens the library with its
// settings, as the recall dialog does. The library's index and the files
// are put back after the run: the library's key of the user's registry is
// all of the registry a run can change (an opening reads the index and
// writes it again), so it alone is taken and put back.
#include "fuzz/support/registry_tree.h"
#include "fuzz/support/ui_context.h"
#include "ui/library/settings_library.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char16_t kFolder[] = u"C:\\fuzz\\library";
constexpr char kSeparator[] = "\r\n[[next file]]\r\n";

struct Library {
    std::vector<std::u16string> files;
    std::unique_ptr<fuzzing::RegistryTree> index;
};

const Library& Saved(UI_CONTEXT* context) {
    static Library saved = [context] {
        CreateDirectoryW(kFolder, nullptr);
        std::u16string key = u"Software\\TESSALY VARROW"; // without a library: the driver's whole key
        if (SETTINGS_LIBRARY* library = OpenSettingsLibrary(nullptr, context)) {
            for (const char16_t* name : {u"first", u"second", u"third"})
                AddLibraryEntryFromCurrent(library, context, kFolder, name, u"");
            SaveSettingsLibrary(library);
            key = library->baseKey;
            CloseSettingsLibrary(library);
        }
        Library made;
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((std::u16string(kFolder) + u"\\*.vsf").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do
                made.files.push_back(std::u16string(kFolder) + u"\\" + found.cFileName);
            while (FindNextFileW(search, &found));
            FindClose(search);
        }
        made.index = std::make_unique<fuzzing::RegistryTree>(HKEY_CURRENT_USER, key);
        return made;
    }();
    return saved;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::UiContext& context = fuzzing::SharedContext();
    if (!context.get()) return 0;
    const Library& library = Saved(context.get());
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    for (const std::u16string& file : library.files) {
        const size_t end = bytes.find(kSeparator, at);
        fuzzing::WriteMachineFile(file,
                                  bytes.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? bytes.size() : end + sizeof kSeparator - 1;
    }
    CloseSettingsLibrary(OpenSettingsLibraryWithSettings(nullptr, context.get()));
    library.index->Restore();
    fuzzing::EndRun();
    return 0;
}
