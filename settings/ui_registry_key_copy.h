// A registry key copied aside with what lies below it, so that it can be put
// back after a change that failed part-way.
#pragma once

#include <w32/windows.h>

#include <string>
#include <vector>

struct REG_VALUE_COPY {
    std::u16string name;
    DWORD type;
    std::vector<BYTE> data;
};

// A key's values and subkeys as they stood; `relative` is the key's path
// below the key the copy started from ("" for that key itself).
struct REG_KEY_COPY {
    std::u16string relative;
    std::vector<REG_VALUE_COPY> values;
    std::vector<REG_KEY_COPY> keys;
};

// Which subkeys a copy takes: called with a subkey's path below the copied
// key; false leaves the subkey and everything below it out.
using RegCopyFilter = bool (*)(const std::u16string& relative, const void* data);

// The names of a key's values (`values`) or subkeys, appended to `names`;
// false when they cannot be read.
bool EnumRegistryNames(HKEY key, bool values, std::vector<std::u16string>* names);

// `path` joined with a name below it ("" gives `path`).
std::u16string RegistryPathBelow(const std::u16string& path, const std::u16string& name);

// Copies the key `root`\`path` with the subkeys `filter` takes (all of them
// without a filter); the key's own values only with `ownValues`, those of
// its subkeys always. A missing key gives `present` false and true (nothing
// copied); false when something there could not be read.
bool CopyRegistryKey(HKEY root, const std::u16string& path, bool ownValues, RegCopyFilter filter,
                     const void* filterData, REG_KEY_COPY* copy, bool* present);

// Writes a copy's own values back into its key below `root`\`base` (the
// key made when missing; neither its other values nor its subkeys are
// touched). The key, open with all access for the caller to close; null when
// it could not be opened or made. `written` is false when a value could not
// be written.
HKEY WriteCopiedValues(HKEY root, const std::u16string& base, const REG_KEY_COPY& copy, bool* written);
