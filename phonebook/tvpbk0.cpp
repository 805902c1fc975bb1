// The phone book's only export: copies the caller's PHONEBOOK_BLOCK in, runs
// the phone-book window, and copies the block back out, which only the
// window's OK has changed.
#include "phonebook/phonebook.h"

#include <w32/module.h>

#include <cstring>

W32API void WINAPI TV_PhoneBookProc(PHONEBOOK_BLOCK* block) {
    using namespace phonebook;
    LibraryState& st = State();
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&TV_PhoneBookProc), &self);
    st.instance = self;
    auto dialog = std::make_unique<CPB_MainDlg>();
    std::memcpy(&st.exchange, block, sizeof(PHONEBOOK_BLOCK));
    dialog->DoModal();
    std::memcpy(block, &st.exchange, sizeof(PHONEBOOK_BLOCK));
    dialog.reset();
}
