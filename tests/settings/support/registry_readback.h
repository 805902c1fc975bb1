// The per-user registry of the simulated machine read and written with the
// Windows registry functions, as the system sees it: the ground truth the
// settings tests compare the driver's keys and values with.
#pragma once

#include <gtest/gtest.h>
#include <w32/windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace settingstest {

inline const std::u16string kDriverKeyPath = u"Software\\TESSALY VARROW\\TVPDL2 V\\TESSALY VARROW QR-586J\\";

// A name followed by a decimal index.
inline std::u16string Indexed(const std::u16string& name, long n) {
    std::string digits = std::to_string(n);
    return name + std::u16string(digits.begin(), digits.end());
}

inline bool KeyExists(const std::u16string& path) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// A stored value: its type and bytes; type 0 when there is none.
struct StoredValue {
    DWORD type = 0;
    std::vector<BYTE> data;
    DWORD Dword() const {
        DWORD v = 0;
        if (data.size() == 4) std::memcpy(&v, data.data(), 4);
        return v;
    }
    std::u16string Text() const {
        std::u16string s(reinterpret_cast<const char16_t*>(data.data()), data.size() / 2);
        return s.substr(0, s.find(u'\0'));
    }
};

inline StoredValue ReadValue(const std::u16string& path, const std::u16string& name) {
    StoredValue stored;
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return stored;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        stored.data.resize(size);
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type, stored.data.data(), &size) == ERROR_SUCCESS)
            stored.type = type;
    }
    RegCloseKey(key);
    return stored;
}

inline void WriteValue(const std::u16string& path, const std::u16string& name, DWORD type, const void* data,
                       DWORD size) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

inline void WriteDwordValue(const std::u16string& path, const std::u16string& name, DWORD value) {
    WriteValue(path, name, REG_DWORD, &value, 4);
}

inline void WriteTextValue(const std::u16string& path, const std::u16string& name,
                           const std::u16string& text) {
    WriteValue(path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2));
}

} // namespace settingstest
