#include "fuzz/support/registry_tree.h"

namespace fuzzing {
namespace {

std::vector<std::u16string> Subkeys(HKEY key) {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD chars = 256;
        if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, chars);
    }
    return names;
}

void DeleteTree(HKEY root, const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    const std::vector<std::u16string> children = Subkeys(key);
    RegCloseKey(key);
    for (const std::u16string& child : children)
        DeleteTree(root, path + u"\\" + child);
    RegDeleteKeyW(root, path.c_str());
}

} // namespace

LSTATUS SetValueAsGiven(HKEY key, const std::u16string& name, DWORD type, const BYTE* data, size_t size) {
    std::vector<BYTE> padded(data, data + size);
    padded.insert(padded.end(), 2, 0xFF);
    return RegSetValueExW(key, name.c_str(), 0, type, padded.data(), DWORD(size));
}

RegistryTree::RegistryTree(HKEY root, std::u16string path) : root_(root), path_(std::move(path)) {
    std::vector<std::u16string> pending{u""};
    while (!pending.empty()) {
        const std::u16string sub = pending.back();
        pending.pop_back();
        HKEY key = nullptr;
        if (RegOpenKeyExW(root_, FullPath(sub).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
        keys_.push_back(Key{sub, values_.size(), values_.size()});
        for (DWORD i = 0;; ++i) {
            WCHAR name[16384];
            DWORD chars = 16384, type = 0, bytes = 0;
            if (RegEnumValueW(key, i, name, &chars, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) break;
            Value v{sub, std::u16string(name, chars), type, std::vector<BYTE>(bytes)};
            DWORD got = bytes;
            RegQueryValueExW(key, v.name.c_str(), nullptr, &v.type, v.data.data(), &got);
            v.data.resize(got);
            values_.push_back(std::move(v));
        }
        keys_.back().valuesEnd = values_.size();
        for (const std::u16string& child : Subkeys(key))
            pending.push_back(sub.empty() ? child : sub + u"\\" + child);
        RegCloseKey(key);
    }
}

void RegistryTree::Restore() const {
    DeleteTree(root_, path_);
    HKEY key = nullptr;
    if (keys_.empty()) {
        // The subtree was missing: the root key alone is made.
        if (RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
            ERROR_SUCCESS)
            RegCloseKey(key);
        return;
    }
    for (const Key& k : keys_) {
        if (RegCreateKeyExW(root_, FullPath(k.path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            continue;
        for (size_t i = k.valuesBegin; i < k.valuesEnd; ++i)
            SetValueAsGiven(key, values_[i].name, values_[i].type, values_[i].data.data(),
                            values_[i].data.size());
        RegCloseKey(key);
    }
}

} // namespace fuzzing
