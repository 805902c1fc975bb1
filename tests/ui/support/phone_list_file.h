// The phone-list file the fax page leaves for the fax job: named for its list
// id in the temporary directory, holding a PHONEBOOK_BLOCK; and the fax's
// files in that directory.
#pragma once

#include <w32/windows.h>

#include <string>
#include <vector>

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

// The names of the files in the temporary folder that start with prefix
// (the fax's "vpb" phone lists, "vfc" batch and "vfj" common files).
inline std::vector<std::u16string> TempFiles(const std::u16string& prefix) {
    std::vector<std::u16string> names;
    WCHAR folder[MAX_PATH] = {};
    if (GetTempPathW(MAX_PATH, folder) == 0) return names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + prefix + u"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do
        names.push_back(found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

} // namespace uitest
