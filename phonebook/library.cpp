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

bool RememberBook(const std::string& path, const std::string& name) {
    const std::string section = ProfileSection();
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, AppKey(section).c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The path as it stands, to be put back should the name fail; a path
    // that cannot be read could not be put back, and nothing is written.
    const std::u16string pathName = Wide("PhoneBook_FullPath");
    DWORD type = 0, bytes = 0;
    const LSTATUS queried = RegQueryValueExW(key, pathName.c_str(), nullptr, &type, nullptr, &bytes);
    const bool hadPath = queried == ERROR_SUCCESS;
    std::vector<BYTE> oldPath(bytes);
    if ((!hadPath && queried != ERROR_FILE_NOT_FOUND) ||
        (hadPath && bytes > 0 &&
         RegQueryValueExW(key, pathName.c_str(), nullptr, &type, oldPath.data(), &bytes) != ERROR_SUCCESS)) {
        RegCloseKey(key);
        return false;
    }
    RegCloseKey(key);
    if (!WriteProfileText(section, "PhoneBook_FullPath", path)) return false;
    if (WriteProfileText(section, "PhoneBook_Name", name)) return true;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, AppKey(section).c_str(), 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
        if (hadPath)
            RegSetValueExW(key, pathName.c_str(), 0, type, oldPath.data(), bytes);
        else
            RegDeleteValueW(key, pathName.c_str());
        RegCloseKey(key);
    }
    return false;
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
