/*
 * Holds a registry subtree in two forms: taken_, from which Restore puts it back, and values_, a
 * flat list for callers to read. The constructor fills both, so it must run before a run changes
 * the subtree.
 */
#include "fuzz/support/registry_tree.h"

namespace fuzzing {
namespace {

std::vector<std::u16string> Subkeys(HKEY key) {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        // Room for the longest key name, 255 characters, and its NUL.
        WCHAR name[256];
        DWORD chars = 256;
        if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, chars);
    }
    return names;
}

} // namespace

LSTATUS SetValueAsGiven(HKEY key, const std::u16string& name, DWORD type, const BYTE* data, size_t size) {
    std::vector<BYTE> padded(data, data + size);
    padded.insert(padded.end(), 2, 0xFF);
    return RegSetValueExW(key, name.c_str(), 0, type, padded.data(), DWORD(size));
}

RegistryTree::RegistryTree(HKEY root, std::u16string path)
    : root_(root), path_(std::move(path)), taken_(root_, path_) {
    // Paths here are relative to the root, which is the empty string. A key that cannot be opened
    // is skipped along with its subkeys.
    std::vector<std::u16string> pending{u""};
    while (!pending.empty()) {
        const std::u16string sub = pending.back();
        pending.pop_back();
        HKEY key = nullptr;
        if (RegOpenKeyExW(root_, FullPath(sub).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
        for (DWORD i = 0;; ++i) {
            WCHAR name[16384];
            DWORD chars = 16384, type = 0, bytes = 0;
            // Without a data buffer this call reports only the name, type and size; the query
            // below then fetches the data into a buffer of that size.
            if (RegEnumValueW(key, i, name, &chars, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) break;
            Value v{sub, std::u16string(name, chars), type, std::vector<BYTE>(bytes)};
            DWORD got = bytes;
            RegQueryValueExW(key, v.name.c_str(), nullptr, &v.type, v.data.data(), &got);
            v.data.resize(got);
            values_.push_back(std::move(v));
        }
        for (const std::u16string& child : Subkeys(key))
            pending.push_back(sub.empty() ? child : sub + u"\\" + child);
        RegCloseKey(key);
    }
}

void RegistryTree::Restore() const {
    taken_.PutBack();
    if (taken_.Taken()) return;
    // The subtree was missing: the root key alone is made.
    HKEY key = nullptr;
    // An existing key is simply opened, and only its presence matters, so the handle is closed at
    // once.
    if (RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS)
        RegCloseKey(key);
}

} // namespace fuzzing
