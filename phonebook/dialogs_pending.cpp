// Placeholders for the person and folder dialogs, which are not written yet:
// each answers as a cancelled dialog, so no person or folder is made.
#include "phonebook/phonebook.h"

namespace phonebook {

__attribute__((weak)) bool RunPersonDialog(HWND, PersonFields&) {
    return false;
}

__attribute__((weak)) bool RunFolderDialog(HWND, std::string&) {
    return false;
}

} // namespace phonebook
