// The phone book's profile in the user's registry: the book its window opens,
// HKEY_CURRENT_USER\Software\Tessaly\TVPBK\<section>, values PhoneBook_FullPath
// and PhoneBook_Name.
#pragma once

#include <gtest/gtest.h>
#include <w32/registry.h>

#include <string>

namespace phonebookprofile {

inline std::u16string Key(const std::u16string& section) {
    return u"Software\\Tessaly\\TVPBK\\" + section;
}

// Remembers the book (its full path and its file name) in the section.
inline void Remember(const std::u16string& path, const std::u16string& name,
                     const std::u16string& section = u"PHONEBOOK\\JPN") {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Key(section).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"PhoneBook_FullPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   DWORD((path.size() + 1) * 2));
    RegSetValueExW(key, u"PhoneBook_Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                   DWORD((name.size() + 1) * 2));
    RegCloseKey(key);
}

} // namespace phonebookprofile
