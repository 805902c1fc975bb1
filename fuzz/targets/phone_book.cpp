// A phone-book file of arbitrary bytes opened by the phone book as the
// remembered book: the window reads it into its tree and lists and is
// closed again (cancelled, as nobody acts on it).
#include "fuzz/support/fuzz_machine.h"
#include "render/pdl/tgcmn/job_state.h"

#include <w32/testing.h>

namespace {

constexpr char16_t kBook[] = u"C:\\fuzz\\Book.csv";
constexpr char16_t kName[] = u"Book.csv";

void RememberBook() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Tessaly\\TVPBK\\PHONEBOOK\\JPN", 0, nullptr, 0,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, u"PhoneBook_FullPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(kBook), sizeof kBook);
    RegSetValueExW(key, u"PhoneBook_Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(kName), sizeof kName);
    RegCloseKey(key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::StartPrinterMachine();
    static auto proc = [] {
        HMODULE library = LoadLibraryW((w32test::DriverDirectory() + u"TVPBK0.DLL").c_str());
        return library ? reinterpret_cast<void(WINAPI*)(PHONEBOOK_BLOCK*)>(
                             GetProcAddress(library, "TV_PhoneBookProc"))
                       : nullptr;
    }();
    if (!proc || !fuzzing::WriteMachineFile(kBook, data, size)) return 0;
    RememberBook();
    PHONEBOOK_BLOCK block{};
    proc(&block);
    DeleteFileW(kBook);
    fuzzing::EndRun();
    return 0;
}
