// A registry key copied aside with what lies below it.
#include "settings/ui_registry_key_copy.h"

namespace {

// A value or subkey name read while copying: the longest of the callers'
// buffers before they shared this copy (a key path of 512 and a little).
constexpr DWORD kNameChars = 544;

bool CopyBelow(HKEY root, const std::u16string& base, const std::u16string& relative, bool ownValues,
               RegCopyFilter filter, const void* filterData, REG_KEY_COPY* copy, bool* present) {
    // Set before the open, so that even a key found missing carries the path it was looked for
    // under.
    copy->relative = relative;
    HKEY key = nullptr;
    const LSTATUS opened = RegOpenKeyExW(root, RegistryPathBelow(base, relative).c_str(), 0, KEY_READ, &key);
    *present = opened == ERROR_SUCCESS;
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    std::vector<std::u16string> names, subkeys;
    bool ok = (!ownValues || EnumRegistryNames(key, true, &names)) && EnumRegistryNames(key, false, &subkeys);
    for (size_t i = 0; ok && i < names.size(); ++i) {
        REG_VALUE_COPY value{names[i], 0, {}};
        DWORD bytes = 0;
        ok = RegQueryValueExW(key, names[i].c_str(), nullptr, &value.type, nullptr, &bytes) == ERROR_SUCCESS;
        // The first query gives the size, the second the bytes. A value that grows in between
        // fails the second query, and with it the whole copy; one that shrinks is cut to its new
        // size below.
        value.data.resize(bytes);
        ok = ok && RegQueryValueExW(key, names[i].c_str(), nullptr, &value.type, value.data.data(), &bytes) ==
                       ERROR_SUCCESS;
        value.data.resize(bytes);
        copy->values.push_back(std::move(value));
    }
    // Closed before the subkeys are visited, so a deep tree holds one handle open at a time and
    // not one per level.
    RegCloseKey(key);
    for (size_t i = 0; ok && i < subkeys.size(); ++i) {
        const std::u16string below = RegistryPathBelow(relative, subkeys[i]);
        // A refused subkey leaves no node in the copy and does not count as a failure.
        if (filter != nullptr && !filter(below, filterData)) continue;
        // The node is filled in place. Its address holds during the recursion, which appends to
        // the node's own `keys` and not to this list.
        copy->keys.emplace_back();
        bool there = false;
        ok = CopyBelow(root, base, below, true, filter, filterData, &copy->keys.back(), &there);
    }
    return ok;
}

} // namespace

bool EnumRegistryNames(HKEY key, bool values, std::vector<std::u16string>* names) {
    for (DWORD index = 0;; ++index) {
        WCHAR name[kNameChars];
        // Set anew in each round, because the call replaces it with the length of the name it
        // read.
        DWORD chars = kNameChars;
        const LSTATUS status =
            values ? RegEnumValueW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr)
                   : RegEnumKeyExW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) return true;
        // A name too long for the buffer ends here as well. Names read before the failure stay in
        // `names`.
        if (status != ERROR_SUCCESS) return false;
        names->emplace_back(name);
    }
}

std::u16string RegistryPathBelow(const std::u16string& path, const std::u16string& name) {
    // An empty part adds no backslash: "" and "A" give "A", "A" and "B" give "A\B", "A" and ""
    // give "A".
    if (name.empty()) return path;
    return path.empty() ? name : path + u"\\" + name;
}

bool CopyRegistryKey(HKEY root, const std::u16string& path, bool ownValues, RegCopyFilter filter,
                     const void* filterData, REG_KEY_COPY* copy, bool* present) {
    return CopyBelow(root, path, u"", ownValues, filter, filterData, copy, present);
}

HKEY WriteCopiedValues(HKEY root, const std::u16string& base, const REG_KEY_COPY& copy, bool* written) {
    *written = false;
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, RegistryPathBelow(base, copy.relative).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    bool ok = true;
    // The write stands before `&& ok`, so the remaining values are still written after one has
    // failed.
    for (const REG_VALUE_COPY& value : copy.values)
        ok = RegSetValueExW(key, value.name.c_str(), 0, value.type, value.data.data(),
                            static_cast<DWORD>(value.data.size())) == ERROR_SUCCESS &&
             ok;
    *written = ok;
    return key;
}
