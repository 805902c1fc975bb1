// The phone-list file the fax page leaves for the fax job: named for its list
// id in the temporary directory, holding a PHONEBOOK_BLOCK.
#pragma once

#include <w32/windows.h>

#include <string>

#include "settings/phonebook_block.h"
#include "settings/ui_phone_list.h"
#include "support/machine_file.h"

namespace uitest {

// The file of the phone-list id, as BuildPhoneListFileName names it.
inline std::u16string PhoneListPath(DWORD id) {
    WCHAR path[MAX_PATH] = {};
    BuildPhoneListFileName(id, path);
    return path;
}

// Writes the phone-list file of the id with the block; a failed write fails
// the test.
inline void WritePhoneListFile(DWORD id, const PHONEBOOK_BLOCK& block) {
    machine::PutMachineFile(PhoneListPath(id),
                            std::string(reinterpret_cast<const char*>(&block), sizeof block));
}

} // namespace uitest
