// The registry's tree of keys, shared by the registry functions and the
// registry's persistence.
#pragma once

#include <w32/registry.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace w32::registry {

struct Value {
    std::u16string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct Key {
    std::u16string name;       // as created
    std::u16string folded;     // the name folded: its key in the parent's map
    std::u16string foldedPath; // from the hive root, folded
    Key* parent = nullptr;     // null for a hive root and for a deleted key
    std::map<std::u16string, std::shared_ptr<Key>, std::less<>> subkeys; // by folded name
    std::vector<Value> values;                                           // in the order first set
    std::u16string keyClass; // the class given when the key was created
    bool deleted = false;
    bool isVolatile = false;
    FILETIME written{};

    Value* FindValue(std::u16string_view valueName);
    std::shared_ptr<Key> Child(const std::u16string& childName) const;
    std::shared_ptr<Key> FoldedChild(std::u16string_view foldedName) const;
    std::shared_ptr<Key> AddChild(const std::u16string& childName);
    std::shared_ptr<Key> AddChild(const std::u16string& childName, std::u16string_view foldedName);
    void Touch();
};

struct Tree {
    std::recursive_mutex mutex;
    std::shared_ptr<Key> machine; // HKEY_LOCAL_MACHINE
    std::shared_ptr<Key> users;   // HKEY_USERS

    // The key behind a predefined handle (created when missing).
    std::shared_ptr<Key> Predefined(HKEY h);
    // A hive root (name as given) with its folded names set.
    static std::shared_ptr<Key> NewRoot(const std::u16string& name);
    std::shared_ptr<Key> Ensure(std::shared_ptr<Key> from, const std::vector<std::u16string>& parts);
    bool IsRoot(const Key* k);
    void Reset(); // an empty registry; every handle closed

  private:
    // HKEY_CURRENT_USER and HKEY_CLASSES_ROOT as last found (made again
    // once deleted).
    std::shared_ptr<Key> currentUser_;
    std::shared_ptr<Key> classes_;
};

Tree& TheTree();

// Unlinks a key from its parent; it and every key below it are deleted. k may
// be the parent's own entry for the key.
void RemoveKey(const std::shared_ptr<Key>& k);

// A kept machine keeps each change of the registry as it is made (persist.cpp),
// so that it outlives a process that ends without saving the machine. Each is
// called with the tree locked; none does anything on a machine that is not
// kept, nor for a volatile key.
void KeepKeyMade(const Key& k);                                              // created, with its class
void KeepValueSet(const Key& k, const Value& v);                             // after the value is set
void KeepValueDeleted(const Key& k, std::u16string_view name);               // after the value is gone
void KeepKeyDeleted(const Key& k);                                           // before it is unlinked
void KeepKeyReplaced(HKEY root, const std::u16string& path, const Key* now); // put back (null: gone)

} // namespace w32::registry
