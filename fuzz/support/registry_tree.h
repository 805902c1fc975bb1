// A registry subtree of the fuzz machine taken whole and put back as it
// was, so that a run that changed it leaves the next run the same start.
#pragma once

#include <w32/testing/registry.h>
#include <w32/windows.h>

#include <string>
#include <vector>

namespace fuzzing {

// Sets a value to exactly these bytes. The buffer handed over carries two
// more bytes that are no NUL: RegSetValueExW looks one character past string
// data that does not end in a NUL (to take a terminator its caller left out
// of the count), and must find neither the end of the buffer nor a NUL there.
LSTATUS SetValueAsGiven(HKEY key, const std::u16string& name, DWORD type, const BYTE* data, size_t size);

class RegistryTree {
  public:
    struct Value {
        std::u16string key; // below the tree's root path ("" for the root itself)
        std::u16string name;
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
    };

    // Takes the subtree root\path as it is now (empty when missing).
    RegistryTree(HKEY root, std::u16string path);
    // Puts the subtree taken back in place of the one there now.
    void Restore() const;
    const std::vector<Value>& Values() const { return values_; }
    HKEY Root() const { return root_; }
    std::u16string FullPath(const std::u16string& key) const {
        return key.empty() ? path_ : path_ + u"\\" + key;
    }

  private:
    HKEY root_;
    std::u16string path_;
    w32test::RegistryCopy taken_;
    std::vector<Value> values_;
};

} // namespace fuzzing
