// The registry: a tree of keys with values, kept in memory, reached through
// handles. HKEY_LOCAL_MACHINE and HKEY_USERS are the two hives;
// HKEY_CURRENT_USER is the machine user's key under HKEY_USERS and
// HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes. Subkeys
// enumerate in case-insensitive name order, values in the order they were
// first set. A handle keeps its key alive: once the key is deleted the
// handle answers ERROR_KEY_DELETED until it is closed.
//
// A key keeps the class RegCreateKeyExW created it with (keys made on the
// way to it have none). RegEnumKeyExW and RegQueryInfoKeyW tell it: the
// buffer size in characters in, the class length without terminator out; a
// buffer without a size is ERROR_INVALID_PARAMETER, and a class and
// terminator that do not fit leave the buffer untouched (ERROR_MORE_DATA
// when enumerating, ERROR_INSUFFICIENT_BUFFER for RegQueryInfoKeyW).
//
// No subkey named: RegCreateKeyW with a predefined key, RegOpenKeyW with any
// key (a null one too) and RegOpenKeyExW with HKEY_CLASSES_ROOT give back
// the key itself. RegOpenKeyW with a null key and a subkey is
// ERROR_INVALID_HANDLE and leaves the handle it would return alone; without
// a place for the handle it is ERROR_INVALID_PARAMETER.
#include "registry/registry_tree.h"

#include "registry/store.h"

#include "machine/machine.h"
#include "machine/paths.h"

#include <w32/testing/registry.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <unordered_map>

namespace w32::registry {

Value* Key::FindValue(std::u16string_view valueName) {
    const size_t n = valueName.size();
    const char16_t* wanted = valueName.data();
    for (Value& v : values) {
        if (v.name.size() != n) continue;
        // From the last character: the values of a key are often numbered
        // names that differ only at their end.
        const char16_t* have = v.name.data();
        size_t i = n;
        while (i > 0 && (have[i - 1] == wanted[i - 1] ||
                         w32::machine::FoldChar(have[i - 1]) == w32::machine::FoldChar(wanted[i - 1])))
            --i;
        if (i == 0) return &v;
    }
    return nullptr;
}

std::shared_ptr<Key> Key::Child(const std::u16string& childName) const {
    return FoldedChild(machine::FoldText(childName));
}

std::shared_ptr<Key> Key::FoldedChild(std::u16string_view foldedName) const {
    auto it = subkeys.find(foldedName);
    return it == subkeys.end() ? nullptr : it->second;
}

std::shared_ptr<Key> Key::AddChild(const std::u16string& childName) {
    return AddChild(childName, machine::FoldText(childName));
}

std::shared_ptr<Key> Key::AddChild(const std::u16string& childName, std::u16string_view foldedName) {
    auto k = std::make_shared<Key>();
    k->name = childName;
    k->folded = foldedName;
    k->foldedPath = foldedPath + u'\\';
    k->foldedPath += foldedName;
    k->parent = this;
    k->Touch();
    subkeys[k->folded] = k;
    Touch();
    return k;
}

void Key::Touch() {
    using namespace std::chrono;
    // 100-ns intervals since 1601-01-01.
    const auto ticks = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100 +
                       116444736000000000LL;
    written.dwLowDateTime = DWORD(uint64_t(ticks) & 0xffffffffu);
    written.dwHighDateTime = DWORD(uint64_t(ticks) >> 32);
}

Tree& TheTree() {
    static Tree tree;
    static const bool ready = (tree.Reset(), true);
    (void)ready;
    return tree;
}

namespace {

constexpr char16_t kCurrentUserSid[] = u"S-1-5-21-1004336348-1177238915-682003330-1000";

constexpr REGSAM kChangeRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;
constexpr DWORD kGenericRead = 0x80000000, kGenericWrite = 0x40000000, kGenericExecute = 0x20000000,
                kGenericAll = 0x10000000;

struct Handle {
    std::shared_ptr<Key> key;
    REGSAM access;
};

struct State {
    std::unordered_map<uintptr_t, Handle> handles;
    uintptr_t nextHandle = 0x1000;
    std::vector<std::u16string> readOnly; // folded full paths
};

State& S() {
    static State s;
    return s;
}

// How deep the calling thread is in SystemScopes: the system acts for the
// thread that entered one, not for the process.
thread_local int t_systemDepth = 0;

bool IsPredefined(HKEY h) {
    return h == HKEY_CLASSES_ROOT || h == HKEY_CURRENT_USER || h == HKEY_LOCAL_MACHINE || h == HKEY_USERS;
}

// A subkey path taken apart into its names, each as given (a view of the
// caller's path, which must outlive it) and folded. A leading backslash or an
// empty name inside the path is a bad path; trailing backslashes are allowed.
class SubkeyPath {
  public:
    // False for a bad path.
    bool Split(const char16_t* path) {
        if (!path || !*path) return true;
        std::u16string_view p(path);
        if (p[0] == u'\\') return false;
        while (!p.empty() && p.back() == u'\\')
            p.remove_suffix(1);
        given_ = p;
        spans_.reserve(std::count(p.begin(), p.end(), u'\\') + 1);
        folded_.resize(p.size());
        for (size_t i = 0; i < p.size(); ++i)
            folded_[i] = w32::machine::FoldChar(p[i]);
        size_t start = 0;
        while (start <= p.size()) {
            size_t end = p.find(u'\\', start);
            if (end == std::u16string_view::npos) end = p.size();
            if (end == start) return false;
            spans_.push_back({start, end - start});
            start = end + 1;
        }
        return true;
    }
    size_t size() const { return spans_.size(); }
    bool empty() const { return spans_.empty(); }
    std::u16string_view Name(size_t i) const { return given_.substr(spans_[i].first, spans_[i].second); }
    std::u16string_view Folded(size_t i) const {
        return std::u16string_view(folded_).substr(spans_[i].first, spans_[i].second);
    }
    // The full folded path of the key the path names below `base`.
    std::u16string FullFolded(const Key& base) const {
        return folded_.empty() ? base.foldedPath : base.foldedPath + u'\\' + folded_;
    }

  private:
    std::u16string_view given_;
    std::u16string folded_;
    std::vector<std::pair<size_t, size_t>> spans_; // start and length of each name
};

REGSAM MapGeneric(REGSAM sam) {
    REGSAM r = sam & ~(kGenericRead | kGenericWrite | kGenericExecute | kGenericAll | KEY_WOW64_32KEY |
                       KEY_WOW64_64KEY);
    if (sam & kGenericRead) r |= KEY_READ;
    if (sam & kGenericWrite) r |= KEY_WRITE;
    if (sam & kGenericExecute) r |= KEY_EXECUTE;
    if (sam & kGenericAll) r |= KEY_ALL_ACCESS;
    return r;
}

// Whether the marks of SetUserReadOnly are to be looked at: for the user,
// once a mark is set.
bool MarksApply() {
    return t_systemDepth == 0 && !S().readOnly.empty();
}

// A read made for a program fails here when the tests' fault injection asks;
// the registry's and the system's own reads are not counted.
bool ReadFails() {
    return t_systemDepth == 0 && w32::machine::InjectFault(w32test::Fault::RegistryRead);
}

bool IsUserReadOnly(const std::u16string& foldedPath) {
    if (!MarksApply()) return false;
    for (const std::u16string& ro : S().readOnly) {
        if (foldedPath.size() < ro.size() || foldedPath.compare(0, ro.size(), ro) != 0) continue;
        if (foldedPath.size() == ro.size() || foldedPath[ro.size()] == u'\\') return true;
    }
    return false;
}

// The rights a handle to a key gets (readOnly: marked so for the user), or
// false when the rights asked for are denied.
bool Grant(bool readOnly, REGSAM desired, REGSAM& granted) {
    desired = MapGeneric(desired);
    if (desired & MAXIMUM_ALLOWED) {
        granted = readOnly ? KEY_READ : KEY_ALL_ACCESS;
        return true;
    }
    if (readOnly && (desired & kChangeRights)) return false;
    granted = desired;
    return true;
}

HKEY NewHandle(std::shared_ptr<Key> key, REGSAM access) {
    State& s = S();
    uintptr_t h = s.nextHandle;
    s.nextHandle += 4;
    s.handles[h] = Handle{std::move(key), access};
    return reinterpret_cast<HKEY>(h);
}

// Resolves a handle: the key and the rights of the handle.
LSTATUS Resolve(HKEY h, std::shared_ptr<Key>& key, REGSAM& access) {
    if (IsPredefined(h)) {
        key = TheTree().Predefined(h);
        access = KEY_ALL_ACCESS;
        return ERROR_SUCCESS;
    }
    auto it = S().handles.find(reinterpret_cast<uintptr_t>(h));
    if (it == S().handles.end()) return ERROR_INVALID_HANDLE;
    key = it->second.key;
    access = it->second.access;
    return key->deleted ? ERROR_KEY_DELETED : ERROR_SUCCESS;
}

LSTATUS ResolveFor(HKEY h, REGSAM need, std::shared_ptr<Key>& key) {
    REGSAM access = 0;
    LSTATUS rc = Resolve(h, key, access);
    if (rc != ERROR_SUCCESS) return rc;
    return (access & need) == need ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Resolves a handle and splits the path of a subkey below it, as the calls
// that take both check them: the handle's error first, then
// ERROR_BAD_PATHNAME for a bad path.
LSTATUS ResolveWithSubkey(HKEY h, LPCWSTR subKey, std::shared_ptr<Key>& key, REGSAM& access,
                          SubkeyPath& parts) {
    LSTATUS rc = Resolve(h, key, access);
    if (rc != ERROR_SUCCESS) return rc;
    return parts.Split(subKey) ? ERROR_SUCCESS : ERROR_BAD_PATHNAME;
}

void MarkDeleted(Key& k) {
    k.deleted = true;
    for (auto& [folded, child] : k.subkeys) {
        MarkDeleted(*child);
        child->parent = nullptr;
    }
    k.subkeys.clear();
}

void Unlink(const std::shared_ptr<Key>& key) {
    // `key` may be the parent's own entry for it, which the erase destroys.
    const std::shared_ptr<Key> k = key;
    if (k->parent) {
        k->parent->subkeys.erase(k->folded);
        k->parent->Touch();
    }
    k->parent = nullptr;
    MarkDeleted(*k);
}

std::shared_ptr<Key> Walk(std::shared_ptr<Key> from, const SubkeyPath& path) {
    for (size_t i = 0; i < path.size(); ++i) {
        if (!from) return nullptr;
        from = from->FoldedChild(path.Folded(i));
    }
    return from;
}

// Opens or creates hKey\lpSubKey; a key created last takes keyClass (null:
// none) as its class.
LSTATUS OpenOrCreate(HKEY hKey, LPCWSTR lpSubKey, DWORD options, REGSAM sam, bool create, PHKEY phkResult,
                     LPDWORD lpdwDisposition, LPCWSTR keyClass = nullptr) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    if (!create && ReadFails()) return ERROR_OUTOFMEMORY;
    std::lock_guard lock(TheTree().mutex);
    std::shared_ptr<Key> base;
    REGSAM baseAccess = 0;
    SubkeyPath parts;
    LSTATUS rc = ResolveWithSubkey(hKey, lpSubKey, base, baseAccess, parts);
    if (rc != ERROR_SUCCESS) return rc;
    // What a new key may be is a matter of the key's place in the tree, not
    // of the rights of the handle it is created through.
    REGSAM granted = 0;
    if (!Grant(MarksApply() && IsUserReadOnly(parts.FullFolded(*base)), sam, granted))
        return ERROR_ACCESS_DENIED;

    // The walk holds the keys where the tree holds them: only the key
    // reached is shared with the new handle.
    const std::shared_ptr<Key>* key = &base;
    std::shared_ptr<Key> made; // the key created last
    bool createdAny = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        Key& parent = **key;
        auto found = parent.subkeys.find(parts.Folded(i));
        if (found != parent.subkeys.end()) {
            key = &found->second;
            continue;
        }
        if (!create) return ERROR_FILE_NOT_FOUND;
        if (IsUserReadOnly(parent.foldedPath)) return ERROR_ACCESS_DENIED;
        if (w32::machine::InjectFault(w32test::Fault::RegistryWrite)) return ERROR_OUTOFMEMORY;
        const bool wantVolatile = (options & REG_OPTION_VOLATILE) != 0;
        if (parent.isVolatile && !wantVolatile) return ERROR_CHILD_MUST_BE_VOLATILE;
        made = parent.AddChild(std::u16string(parts.Name(i)), parts.Folded(i));
        made->isVolatile = wantVolatile;
        if (keyClass && i + 1 == parts.size()) made->keyClass = keyClass;
        createdAny = true;
        key = &made;
    }
    if (made) KeepKeyMade(*made);
    *phkResult = NewHandle(*key, granted);
    if (lpdwDisposition) *lpdwDisposition = createdAny ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

// RegOpenKeyW and RegCreateKeyW hand a predefined key back as it is when no
// subkey is named; RegOpenKeyW does so for any key.
bool SameHandle(HKEY hKey, LPCWSTR lpSubKey, bool anyKey, PHKEY phkResult) {
    if (!phkResult || (lpSubKey && *lpSubKey) || !(anyKey || IsPredefined(hKey))) return false;
    *phkResult = hKey;
    return true;
}

bool IsString(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

void CopyName(const std::u16string& name, LPWSTR out) {
    std::memcpy(out, name.data(), name.size() * sizeof(WCHAR));
    out[name.size()] = 0;
}

// Tells a key's class: *cch (buffer size in characters, the terminator
// included) becomes the class length without it. A class and terminator
// that do not fit leave the buffer untouched and answer `tooSmall`.
LSTATUS TellClass(const Key& key, LPWSTR out, LPDWORD cch, LSTATUS tooSmall) {
    const DWORD size = *cch;
    *cch = DWORD(key.keyClass.size());
    if (!out) return ERROR_SUCCESS;
    if (key.keyClass.size() >= size) return tooSmall;
    CopyName(key.keyClass, out);
    return ERROR_SUCCESS;
}

} // namespace

std::shared_ptr<Key> Tree::Predefined(HKEY h) {
    if (h == HKEY_LOCAL_MACHINE) return machine;
    if (h == HKEY_USERS) return users;
    if (h == HKEY_CURRENT_USER) {
        if (!currentUser_ || currentUser_->deleted) currentUser_ = Ensure(users, {kCurrentUserSid});
        return currentUser_;
    }
    if (h == HKEY_CLASSES_ROOT) {
        if (!classes_ || classes_->deleted) classes_ = Ensure(machine, {u"SOFTWARE", u"Classes"});
        return classes_;
    }
    return nullptr;
}

std::shared_ptr<Key> Tree::NewRoot(const std::u16string& name) {
    auto k = std::make_shared<Key>();
    k->name = name;
    k->folded = machine::FoldText(name);
    k->foldedPath = k->folded;
    return k;
}

std::shared_ptr<Key> Tree::Ensure(std::shared_ptr<Key> from, const std::vector<std::u16string>& parts) {
    for (const std::u16string& p : parts) {
        std::shared_ptr<Key> child = from->Child(p);
        from = child ? child : from->AddChild(p);
    }
    return from;
}

void Tree::Reset() {
    std::lock_guard lock(mutex);
    S().handles.clear();
    S().readOnly.clear();
    if (machine) MarkDeleted(*machine);
    if (users) MarkDeleted(*users);
    machine = NewRoot(u"HKEY_LOCAL_MACHINE");
    users = NewRoot(u"HKEY_USERS");
    currentUser_ = nullptr;
    classes_ = nullptr;
    Predefined(HKEY_CURRENT_USER);
    Predefined(HKEY_CLASSES_ROOT);
    Ensure(machine, {u"SYSTEM", u"CurrentControlSet", u"Control"});
}

bool Tree::IsRoot(const Key* k) {
    return k == machine.get() || k == users.get() || k == Predefined(HKEY_CURRENT_USER).get() ||
           k == Predefined(HKEY_CLASSES_ROOT).get();
}

SystemScope::SystemScope() {
    ++t_systemDepth;
}
SystemScope::~SystemScope() {
    --t_systemDepth;
}

void SetUserReadOnly(HKEY root, const std::u16string& path, bool readOnly) {
    std::lock_guard lock(TheTree().mutex);
    SubkeyPath parts;
    if (!IsPredefined(root) || !parts.Split(path.c_str())) return;
    const std::u16string full = parts.FullFolded(*TheTree().Predefined(root));
    auto& list = S().readOnly;
    list.erase(std::remove(list.begin(), list.end(), full), list.end());
    if (readOnly) list.push_back(full);
}

LSTATUS DeleteTree(HKEY root, const std::u16string& path) {
    std::lock_guard lock(TheTree().mutex);
    SubkeyPath parts;
    if (!IsPredefined(root) || !parts.Split(path.c_str()) || parts.empty()) return ERROR_BAD_PATHNAME;
    std::shared_ptr<Key> k = Walk(TheTree().Predefined(root), parts);
    if (!k || TheTree().IsRoot(k.get())) return ERROR_FILE_NOT_FOUND;
    if (w32::machine::InjectFault(w32test::Fault::RegistryWrite)) return ERROR_OUTOFMEMORY;
    KeepKeyDeleted(*k);
    Unlink(k);
    return ERROR_SUCCESS;
}

namespace {

// A copy of a key and everything below it, placed under `parent` (null for a
// copy kept aside).
std::shared_ptr<Key> CopyKey(const Key& from, Key* parent) {
    auto k = std::make_shared<Key>();
    k->name = from.name;
    k->folded = from.folded;
    k->foldedPath = from.foldedPath;
    k->parent = parent;
    k->values = from.values;
    k->isVolatile = from.isVolatile;
    k->keyClass = from.keyClass;
    k->written = from.written;
    for (const auto& [folded, child] : from.subkeys)
        k->subkeys.emplace_hint(k->subkeys.end(), folded, CopyKey(*child, k.get()));
    return k;
}

} // namespace

void RemoveKey(const std::shared_ptr<Key>& k) {
    Unlink(k);
}

} // namespace w32::registry

using namespace w32::registry;

namespace w32test {

RegistryCopy::RegistryCopy(HKEY root, const std::u16string& path) : root_(root), path_(path) {
    std::lock_guard lock(TheTree().mutex);
    SubkeyPath parts;
    if (!IsPredefined(root) || !parts.Split(path.c_str()) || parts.empty()) return;
    if (std::shared_ptr<Key> k = Walk(TheTree().Predefined(root), parts)) taken_ = CopyKey(*k, nullptr);
}

RegistryCopy::~RegistryCopy() = default;

bool RegistryCopy::Taken() const {
    return taken_ != nullptr;
}

void RegistryCopy::PutBack() const {
    std::lock_guard lock(TheTree().mutex);
    SubkeyPath parts;
    if (!IsPredefined(root_) || !parts.Split(path_.c_str()) || parts.empty()) return;
    std::shared_ptr<Key> parent = TheTree().Predefined(root_);
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        std::shared_ptr<Key> child = parent->FoldedChild(parts.Folded(i));
        if (!child) {
            if (!taken_) return;
            child = parent->AddChild(std::u16string(parts.Name(i)), parts.Folded(i));
        }
        parent = child;
    }
    const std::u16string_view last = parts.Folded(parts.size() - 1);
    if (std::shared_ptr<Key> now = parent->FoldedChild(last)) {
        if (TheTree().IsRoot(now.get())) return;
        Unlink(now);
    }
    if (!taken_) return KeepKeyReplaced(root_, path_, nullptr);
    const auto& taken = *static_cast<const Key*>(taken_.get());
    std::shared_ptr<Key> copy = CopyKey(taken, parent.get());
    parent->subkeys[copy->folded] = copy;
    parent->Touch();
    KeepKeyReplaced(root_, path_, copy.get());
}

} // namespace w32test

W32API LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR lpClass, DWORD dwOptions,
                               REGSAM samDesired, struct _SECURITY_ATTRIBUTES*, PHKEY phkResult,
                               LPDWORD lpdwDisposition) {
    return OpenOrCreate(hKey, lpSubKey, dwOptions, samDesired, true, phkResult, lpdwDisposition, lpClass);
}

W32API LSTATUS RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
    if (SameHandle(hKey, lpSubKey, false, phkResult)) return ERROR_SUCCESS;
    return OpenOrCreate(hKey, lpSubKey, 0, MAXIMUM_ALLOWED, true, phkResult, nullptr);
}

W32API LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    // HKEY_CLASSES_ROOT with no subkey is handed back as it is.
    if (hKey == HKEY_CLASSES_ROOT && phkResult && !(lpSubKey && *lpSubKey)) {
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    return OpenOrCreate(hKey, lpSubKey, 0, samDesired, false, phkResult, nullptr);
}

W32API LSTATUS RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    if (SameHandle(hKey, lpSubKey, true, phkResult)) return ERROR_SUCCESS; // a null key too
    if (!hKey) return ERROR_INVALID_HANDLE;                                // *phkResult untouched
    return OpenOrCreate(hKey, lpSubKey, 0, MAXIMUM_ALLOWED, false, phkResult, nullptr);
}

W32API LSTATUS RegCloseKey(HKEY hKey) {
    std::lock_guard lock(TheTree().mutex);
    if (IsPredefined(hKey)) return ERROR_SUCCESS;
    return S().handles.erase(reinterpret_cast<uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

W32API LSTATUS RegFlushKey(HKEY hKey) {
    std::lock_guard lock(TheTree().mutex);
    std::shared_ptr<Key> key;
    REGSAM access = 0;
    return Resolve(hKey, key, access);
}

W32API LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData) {
    std::lock_guard lock(TheTree().mutex);
    if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    if (ReadFails()) return ERROR_OUTOFMEMORY;
    std::shared_ptr<Key> key;
    LSTATUS rc = ResolveFor(hKey, KEY_QUERY_VALUE, key);
    if (rc != ERROR_SUCCESS) return rc;
    const Value* v = key->FindValue(lpValueName ? lpValueName : u"");
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (lpType) *lpType = v->type;
    const DWORD size = DWORD(v->data.size());
    if (lpData) {
        if (*lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        if (size) std::memcpy(lpData, v->data.data(), size);
    }
    if (lpcbData) *lpcbData = size;
    return ERROR_SUCCESS;
}

W32API LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                              DWORD cbData) {
    // Data in the lowest 64 KiB is no data (a small number passed for a
    // pointer): refused as Windows does, not read.
    if ((lpData && reinterpret_cast<uintptr_t>(lpData) < 0x10000) || (!lpData && cbData))
        return ERROR_NOACCESS;
    std::lock_guard lock(TheTree().mutex);
    std::shared_ptr<Key> key;
    LSTATUS rc = ResolveFor(hKey, KEY_SET_VALUE, key);
    if (rc != ERROR_SUCCESS) return rc;
    if (w32::machine::InjectFault(w32test::Fault::RegistryWrite)) return ERROR_OUTOFMEMORY;
    const std::u16string name = lpValueName ? lpValueName : u"";
    Value* v = key->FindValue(name);
    if (!v) {
        key->values.push_back(Value{name, 0, {}});
        v = &key->values.back();
    }
    v->type = dwType;
    v->data.assign(lpData, lpData + cbData);
    // A string whose size leaves out its terminator is stored with it: when
    // the last character given is not a NUL but the one after it is (the
    // caller counted the text without its terminator), that NUL is taken
    // too. Text followed by anything else is stored as given.
    if (IsString(dwType) && cbData >= sizeof(WCHAR) && cbData % sizeof(WCHAR) == 0) {
        WCHAR last, next = 0;
        std::memcpy(&last, lpData + cbData - sizeof(WCHAR), sizeof(WCHAR));
        if (last) std::memcpy(&next, lpData + cbData, sizeof(WCHAR)); // read only past unterminated text
        if (last && !next) v->data.insert(v->data.end(), sizeof(WCHAR), 0);
    }
    key->Touch();
    KeepValueSet(*key, *v);
    return ERROR_SUCCESS;
}

W32API LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    std::lock_guard lock(TheTree().mutex);
    std::shared_ptr<Key> key;
    LSTATUS rc = ResolveFor(hKey, KEY_SET_VALUE, key);
    if (rc != ERROR_SUCCESS) return rc;
    const Value* v = key->FindValue(lpValueName ? lpValueName : u"");
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (w32::machine::InjectFault(w32test::Fault::RegistryWrite)) return ERROR_OUTOFMEMORY;
    key->values.erase(key->values.begin() + (v - key->values.data()));
    key->Touch();
    KeepValueDeleted(*key, lpValueName ? lpValueName : u"");
    return ERROR_SUCCESS;
}

W32API LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    std::lock_guard lock(TheTree().mutex);
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Key> base;
    REGSAM access = 0;
    SubkeyPath parts;
    LSTATUS rc = ResolveWithSubkey(hKey, lpSubKey, base, access, parts);
    if (rc != ERROR_SUCCESS) return rc;
    std::shared_ptr<Key> target = Walk(base, parts);
    if (!target) return ERROR_FILE_NOT_FOUND;
    if (TheTree().IsRoot(target.get()) || IsUserReadOnly(target->foldedPath) || !target->subkeys.empty())
        return ERROR_ACCESS_DENIED;
    if (w32::machine::InjectFault(w32test::Fault::RegistryWrite)) return ERROR_OUTOFMEMORY;
    KeepKeyDeleted(*target);
    Unlink(target);
    return ERROR_SUCCESS;
}

W32API LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                             LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    std::lock_guard lock(TheTree().mutex);
    if (!lpName || !lpcchName || lpReserved) return ERROR_INVALID_PARAMETER;
    if (ReadFails()) return ERROR_OUTOFMEMORY;
    std::shared_ptr<Key> key;
    LSTATUS rc = ResolveFor(hKey, KEY_ENUMERATE_SUB_KEYS, key);
    if (rc != ERROR_SUCCESS) return rc;
    if (dwIndex >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    const Key& child = *std::next(key->subkeys.begin(), dwIndex)->second;
    if (child.name.size() >= *lpcchName) return ERROR_MORE_DATA;
    if (lpClass && !lpcchClass) return ERROR_INVALID_PARAMETER;
    if (lpcchClass && (rc = TellClass(child, lpClass, lpcchClass, ERROR_MORE_DATA)) != ERROR_SUCCESS)
        return rc;
    CopyName(child.name, lpName);
    *lpcchName = DWORD(child.name.size());
    if (lpftLastWriteTime) *lpftLastWriteTime = child.written;
    return ERROR_SUCCESS;
}

W32API LSTATUS RegEnumKeyW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD cchName) {
    return RegEnumKeyExW(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

W32API LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    std::lock_guard lock(TheTree().mutex);
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    if (ReadFails()) return ERROR_OUTOFMEMORY;
    std::shared_ptr<Key> key;
    LSTATUS rc = ResolveFor(hKey, KEY_QUERY_VALUE, key);
    if (rc != ERROR_SUCCESS) return rc;
    if (dwIndex >= key->values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = key->values[dwIndex];
    const DWORD size = DWORD(v.data.size());
    if (lpType) *lpType = v.type;
    if (v.name.size() >= *lpcchValueName) {
        // The name does not fit: the type and the data size are still told.
        if (lpcbData) *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    CopyName(v.name, lpValueName);
    *lpcchValueName = DWORD(v.name.size());
    if (lpData) {
        if (*lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        if (size) std::memcpy(lpData, v.data.data(), size);
    }
    if (lpcbData) *lpcbData = size;
    return ERROR_SUCCESS;
}

W32API LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
    std::lock_guard lock(TheTree().mutex);
    if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
    if (ReadFails()) return ERROR_OUTOFMEMORY;
    std::shared_ptr<Key> key;
    LSTATUS rc = ResolveFor(hKey, KEY_QUERY_VALUE, key);
    if (rc != ERROR_SUCCESS) return rc;
    if (lpcchClass && (rc = TellClass(*key, lpClass, lpcchClass, ERROR_INSUFFICIENT_BUFFER)) != ERROR_SUCCESS)
        return rc;
    DWORD maxKey = 0, maxClass = 0, maxName = 0, maxData = 0;
    for (const auto& [folded, child] : key->subkeys) {
        maxKey = std::max(maxKey, DWORD(child->name.size()));
        maxClass = std::max(maxClass, DWORD(child->keyClass.size()));
    }
    for (const Value& v : key->values) {
        maxName = std::max(maxName, DWORD(v.name.size()));
        maxData = std::max(maxData, DWORD(v.data.size()));
    }
    if (lpcSubKeys) *lpcSubKeys = DWORD(key->subkeys.size());
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxKey;
    if (lpcbMaxClassLen) *lpcbMaxClassLen = maxClass;
    if (lpcValues) *lpcValues = DWORD(key->values.size());
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxName;
    if (lpcbMaxValueLen) *lpcbMaxValueLen = maxData;
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = key->written;
    return ERROR_SUCCESS;
}
