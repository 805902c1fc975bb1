// The library-wide part of the phone book: the state of one call, texts of
// the string table, message boxes, the profile of the application key, help.
#include "phonebook/phonebook.h"

#include <w32/kernel.h>
#include <w32/module.h>
#include <w32/registry.h>
#include <w32/text.h>

#include <vector>

namespace phonebook {
namespace {

// The profile of the application object:
// HKEY_CURRENT_USER\Software\<registry key>\<application name>\<section>.
std::u16string AppKey(const std::string& section) {
    return std::u16string(u"Software\\") + App().RegistryKey() + u"\\" + App().AppName() + u"\\" +
           Wide(section);
}

} // namespace

LibraryState& State() {
    static LibraryState state;
    return state;
}

std::u16string Wide(const std::string& text) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
    std::u16string out(size_t(n > 0 ? n : 0), u'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

std::string Narrow(const std::u16string& text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string LeftBytes(const std::string& text, size_t max) {
    if (text.size() <= max) return text;
    size_t end = 0;
    while (end < max) {
        size_t step = IsDBCSLeadByteEx(CP_ACP, BYTE(text[end])) && end + 1 < text.size() ? 2 : 1;
        if (end + step > max) break;
        end += step;
    }
    return text.substr(0, end);
}

std::string LoadText(UINT id) {
    LPCWSTR p = nullptr;
    int n = LoadStringW(State().instance, id, reinterpret_cast<LPWSTR>(&p), 0);
    return n > 0 && p ? Narrow(std::u16string(p, size_t(n))) : std::string();
}

namespace {

// Replaces the first "%s", "%c", "%d" or "%1" of the format by the argument.
std::string Format(const std::string& format, const std::string& arg) {
    for (size_t i = 0; i + 1 < format.size(); ++i) {
        if (IsDBCSLeadByteEx(CP_ACP, BYTE(format[i]))) {
            ++i;
            continue;
        }
        if (format[i] == '%' &&
            (format[i + 1] == 's' || format[i + 1] == 'c' || format[i + 1] == 'd' || format[i + 1] == '1'))
            return format.substr(0, i) + arg + format.substr(i + 2);
    }
    return format;
}

} // namespace

int ShowMessage(HWND owner, UINT id, UINT type, const std::string& arg) {
    // The class library's box: an exclamation icon for a box that asks for none.
    const UINT kind = type & MB_TYPEMASK;
    if ((type & MB_ICONMASK) == 0 &&
        (kind == MB_OK || kind == MB_OKCANCEL || kind == MB_YESNO || kind == MB_YESNOCANCEL))
        type |= MB_ICONEXCLAMATION;
    const std::u16string text = Wide(Format(LoadText(id), arg));
    return MessageBoxW(owner, text.c_str(), App().AppName(), type);
}

int ShowMessageNumber(HWND owner, UINT id, int number) {
    return ShowMessage(owner, id, MB_OK, std::to_string(number));
}

std::string ProfileSection() {
    return std::string("PHONEBOOK") + "\\" + "JPN";
}

namespace {

// Whether a read's answer is the value, or that the key or value is not
// there (or too long for its buffer, read as missing too); any other failure
// is no answer at all.
bool Answered(LSTATUS status) {
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_MORE_DATA;
}

} // namespace

bool GetProfileText(const std::string& section, const char* value, std::string& text) {
    text.clear();
    HKEY key = nullptr;
    const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, AppKey(section).c_str(), 0, KEY_READ, &key);
    if (opened != ERROR_SUCCESS) return Answered(opened);
    WCHAR buf[1024] = {};
    DWORD type = 0, size = sizeof buf - sizeof(WCHAR);
    const std::u16string name = Wide(value);
    LSTATUS s = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size);
    RegCloseKey(key);
    if (s == ERROR_SUCCESS && type == REG_SZ) text = Narrow(std::u16string(buf));
    return Answered(s);
}

bool WriteProfileText(const std::string& section, const char* value, const std::string& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, AppKey(section).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const std::u16string name = Wide(value), data = Wide(text);
    LSTATUS s = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                               DWORD((data.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
    return s == ERROR_SUCCESS;
}

namespace {

// A remembering under way: the book's path and name in one value (two
// strings), written before the book's file is put in place and removed once
// the two values stand, so that a program that ends between them leaves the
// next start the whole record to finish.
constexpr char16_t kRemembering[] = u"PhoneBook_Remembering";

bool SetText(HKEY key, const std::u16string& name, const std::u16string& text) {
    return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          DWORD((text.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
}

// Removes the record through a key already open (no read that could fail);
// tried twice: a failed write is seldom failed again at once.
void RemoveRemembering(HKEY key) {
    if (RegDeleteValueW(key, kRemembering) == ERROR_SUCCESS) return;
    RegDeleteValueW(key, kRemembering);
}

} // namespace

RememberedBookChange::RememberedBookChange(const std::string& path, const std::string& name)
    : path_(Wide(path)), name_(Wide(name)) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, AppKey(ProfileSection()).c_str(), 0, nullptr, 0,
                        KEY_READ | KEY_WRITE, nullptr, &key_, nullptr) != ERROR_SUCCESS) {
        key_ = nullptr;
        return;
    }
    // A record that cannot be written does not stop the change: it only
    // keeps a program that ends part-way from leaving half of it.
    std::u16string both = path_;
    both.push_back(u'\0');
    both += name_;
    both.push_back(u'\0');
    both.push_back(u'\0');
    recorded_ =
        RegSetValueExW(key_, kRemembering, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(both.data()),
                       DWORD(both.size() * sizeof(WCHAR))) == ERROR_SUCCESS;
}

RememberedBookChange::~RememberedBookChange() {
    if (key_ == nullptr) return;
    if (recorded_) RemoveRemembering(key_);
    RegCloseKey(key_);
}

bool RememberedBookChange::Commit() {
    if (key_ == nullptr) return false;
    const bool written = WriteValues();
    // Written or put back: the record goes before the person is told.
    if (recorded_) RemoveRemembering(key_);
    recorded_ = false;
    return written;
}

bool RememberedBookChange::WriteValues() {
    // The path as it stands, to be put back should the name fail; a path
    // that cannot be read could not be put back, and nothing is written.
    const std::u16string pathName = u"PhoneBook_FullPath";
    DWORD type = 0, bytes = 0;
    const LSTATUS queried = RegQueryValueExW(key_, pathName.c_str(), nullptr, &type, nullptr, &bytes);
    const bool hadPath = queried == ERROR_SUCCESS;
    std::vector<BYTE> oldPath(bytes);
    if ((!hadPath && queried != ERROR_FILE_NOT_FOUND) ||
        (hadPath && bytes > 0 &&
         RegQueryValueExW(key_, pathName.c_str(), nullptr, &type, oldPath.data(), &bytes) != ERROR_SUCCESS))
        return false;
    if (!SetText(key_, pathName, path_)) return false;
    if (SetText(key_, u"PhoneBook_Name", name_)) return true;
    if (hadPath)
        RegSetValueExW(key_, pathName.c_str(), 0, type, oldPath.data(), bytes);
    else
        RegDeleteValueW(key_, pathName.c_str());
    return false;
}

bool RememberBook(const std::string& path, const std::string& name) {
    RememberedBookChange change(path, name);
    return change.Commit();
}

void FinishRemembering(const std::string& section) {
    HKEY key = nullptr;
    const LSTATUS opened =
        RegOpenKeyExW(HKEY_CURRENT_USER, AppKey(section).c_str(), 0, KEY_READ | KEY_WRITE, &key);
    // A record that cannot be read now waits for a later start; the values
    // are read as they stand.
    if (opened != ERROR_SUCCESS) return;
    WCHAR buf[2048] = {};
    DWORD type = 0, size = sizeof buf - 2 * sizeof(WCHAR);
    const LSTATUS s =
        RegQueryValueExW(key, kRemembering, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size);
    if (s != ERROR_SUCCESS && s != ERROR_MORE_DATA) {
        RegCloseKey(key);
        return;
    }
    const std::u16string path(buf);
    const size_t nameAt = path.size() + 1;
    // A record that is not two strings (or longer than any path) is no
    // remembering this program wrote; one whose book was never put in place
    // (the program ended before its file was written) is no change either.
    // Either goes, and the values stand as they are.
    bool ok = true;
    if (s == ERROR_SUCCESS && type == REG_MULTI_SZ && !path.empty() && nameAt * sizeof(WCHAR) < size &&
        GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        const std::u16string name(buf + nameAt);
        ok = SetText(key, u"PhoneBook_FullPath", path) && SetText(key, u"PhoneBook_Name", name);
    }
    // The values not written: the record stays for the next start.
    if (ok) RemoveRemembering(key);
    RegCloseKey(key);
}

bool IsNt6OrLater() {
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    return GetVersionExW(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion > 5;
}

void ShowHelpTopic(DWORD contextId) {
    if (IsNt6OrLater()) {
        WCHAR dir[MAX_PATH] = {};
        GetSystemDirectoryW(dir, MAX_PATH);
        const std::u16string file = std::u16string(dir) + u"\\spool\\drivers\\w32x86\\3\\TVPBK0.chm";
        HtmlHelpW(nullptr, file.c_str(), HH_HELP_CONTEXT, contextId);
        return;
    }
    // The class library's application help: the library's own path with the
    // extension ".HLP".
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(State().instance, path, MAX_PATH);
    std::u16string file = path;
    size_t dot = file.find_last_of(u'.');
    if (dot != std::u16string::npos && dot > file.find_last_of(u'\\')) file.erase(dot);
    file += u".HLP";
    WinHelpW(nullptr, file.c_str(), HELP_CONTEXT, contextId);
}

} // namespace phonebook
