// The printer's key below HKEY_CURRENT_USER (where the setting blocks and
// the driver version are kept) read back through the registry calls: every
// key and value below it by its path, a value with its type and bytes.
#pragma once

#include <w32/windows.h>

#include <gtest/gtest.h>

#include "settings/registry_access.h"

#include <map>
#include <string>
#include <vector>

namespace printerkey {

// "\sub\key\" for a key, "\sub\key\name" for a value (type, colon, bytes).
using KeyContents = std::map<std::u16string, std::string>;

inline void ReadKeyContents(HKEY root, const std::u16string& path, const std::u16string& relative,
                            KeyContents* out) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    (*out)[relative + u"\\"] = "key";
    for (DWORD i = 0;; ++i) {
        WCHAR name[260];
        DWORD chars = 260, type = 0, bytes = 0;
        if (RegEnumValueW(key, i, name, &chars, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) break;
        std::string data(bytes, '\0');
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes);
        (*out)[relative + u"\\" + name] = std::to_string(type) + ":" + data;
    }
    std::vector<std::u16string> subkeys;
    for (DWORD i = 0;; ++i) {
        WCHAR name[260];
        DWORD chars = 260;
        if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        subkeys.emplace_back(name);
    }
    RegCloseKey(key);
    for (const std::u16string& name : subkeys)
        ReadKeyContents(root, path + u"\\" + name, relative + u"\\" + name, out);
}

// The full path of a printer's key.
inline std::u16string PrinterKeyPath(const char16_t* printer) {
    WCHAR path[520] = {};
    EXPECT_NE(BuildPrinterKeyPath(path, printer, nullptr, nullptr), 0);
    return path;
}

inline KeyContents PrinterKeyContents(const char16_t* printer) {
    KeyContents contents;
    ReadKeyContents(HKEY_CURRENT_USER, PrinterKeyPath(printer), u"", &contents);
    return contents;
}

// The first entry in which two contents differ, for a failure's message.
inline std::string FirstKeyDifference(const KeyContents& a, const KeyContents& b) {
    auto narrow = [](const std::u16string& s) {
        std::string out;
        for (char16_t c : s)
            out += c < 0x80 ? char(c) : '?';
        return out;
    };
    for (const auto& [name, value] : a) {
        auto at = b.find(name);
        if (at == b.end()) return narrow(name) + " only in the first";
        if (at->second != value) return narrow(name) + " differs";
    }
    for (const auto& entry : b)
        if (a.count(entry.first) == 0) return narrow(entry.first) + " only in the second";
    return "none";
}

} // namespace printerkey
