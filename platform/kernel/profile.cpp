// Profile (INI) files on real files of the machine.
//
// Format: "[section]" lines start sections; inside a section, "key=value"
// lines (key and value trimmed of blanks), lines without '=' (a key without a
// value: it reads as an empty string but is not listed among the keys) and
// comment lines starting with ';'. A NUL character ends a line's contents.
// Names compare case-insensitively; the first section and the first key of a
// name count.
//
// A null file name is WIN.INI; a name without a folder lies in the Windows
// folder, and an empty name is read as a missing file and written as that
// folder (ERROR_ACCESS_DENIED). A file another handle holds without the sharing a profile access
// needs fails with ERROR_SHARING_VIOLATION. On success the lookups leave
// NO_ERROR; what falls back to the default (a missing file, section or key)
// leaves ERROR_FILE_NOT_FOUND.
//
// Encoding: a file that starts with a UTF-16 (LE or BE) or UTF-8 byte-order
// mark is read and written in that encoding; any other file is text in the
// ANSI code page (932), and new files are written in it. Characters the code
// page lacks become '?', as on Windows. Lines end in CR LF when written.
//
// Changes keep every other line of the file as it was (comments, blank lines,
// spelling of names), so a program may rewrite one key of a file a person
// edited.
#include "kernel/kernel_internal.h"

#include "machine/machine.h"
#include "machine/paths.h"

#include <w32/kernel.h>
#include <w32/testing.h>
#include <w32/text.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace w32::kernel {
namespace {

enum class Encoding { Ansi, Utf16LE, Utf16BE, Utf8 };

struct Line {
    enum Kind { Other, Section, Key, Comment, Blank } kind = Other;
    std::u16string text;   // the line as in the file
    std::u16string name;   // section or key name, trimmed
    std::u16string value;  // key value, trimmed
    bool hasValue = false; // a key line with '='
};

struct Profile {
    std::string host;
    bool exists = false;
    Encoding encoding = Encoding::Ansi;
    std::vector<Line> lines;
};

// One profile change at a time: a write reads, changes and rewrites the file.
std::mutex& ProfileLock() {
    static std::mutex m;
    return m;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

std::u16string Trim(const std::u16string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

Line Classify(const std::u16string& text) {
    Line line;
    line.text = text;
    std::u16string t = Trim(text.substr(0, text.find(u'\0')));
    if (t.empty()) {
        line.kind = Line::Blank;
    } else if (t[0] == u'[') {
        line.kind = Line::Section;
        size_t close = t.find(u']');
        line.name = Trim(t.substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1));
    } else if (t[0] == u';') {
        line.kind = Line::Comment;
    } else {
        line.kind = Line::Key;
        size_t eq = t.find(u'=');
        if (eq == std::u16string::npos) {
            line.name = t;
        } else {
            line.name = Trim(t.substr(0, eq));
            line.value = Trim(t.substr(eq + 1));
            line.hasValue = true;
        }
    }
    return line;
}

std::u16string Decode(const std::string& bytes, Encoding& enc) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    std::u16string out;
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        enc = Encoding::Utf16LE;
        for (size_t i = 2; i + 1 < n; i += 2)
            out += char16_t(b[i] | (b[i + 1] << 8));
    } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        enc = Encoding::Utf16BE;
        for (size_t i = 2; i + 1 < n; i += 2)
            out += char16_t((b[i] << 8) | b[i + 1]);
    } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        enc = Encoding::Utf8;
        out = machine::FromUtf8(bytes.substr(3));
    } else {
        enc = Encoding::Ansi;
        if (n) {
            int len = MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(n), nullptr, 0);
            out.resize(size_t(len > 0 ? len : 0));
            if (len > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(n), out.data(), len);
        }
    }
    return out;
}

std::string Encode(const std::u16string& text, Encoding enc) {
    std::string out;
    switch (enc) {
    case Encoding::Utf16LE:
        out = "\xFF\xFE";
        for (char16_t c : text)
            out += char(c & 0xFF), out += char(c >> 8);
        break;
    case Encoding::Utf16BE:
        out = "\xFE\xFF";
        for (char16_t c : text)
            out += char(c >> 8), out += char(c & 0xFF);
        break;
    case Encoding::Utf8:
        out = "\xEF\xBB\xBF" + machine::ToUtf8(text);
        break;
    case Encoding::Ansi:
        if (!text.empty()) {
            int len =
                WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
            out.resize(size_t(len > 0 ? len : 0));
            if (len > 0)
                WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), out.data(), len, nullptr,
                                    nullptr);
        }
        break;
    }
    return out;
}

// A null name is WIN.INI; a name without a folder lies in the Windows folder.
// An empty name is that folder itself, no file to write: ERROR_ACCESS_DENIED.
bool ProfileHostPath(LPCWSTR fileName, std::string& host) {
    std::u16string name = fileName ? fileName : u"win.ini";
    if (name.empty()) return Fail(ERROR_ACCESS_DENIED, false);
    if (name.find_first_of(u"\\/:") == std::u16string::npos) name = u"C:\\WINDOWS\\" + name;
    return ResolvePath(name.c_str(), host);
}

// Loads a profile; a missing file is an empty one (exists false). False when
// the path is bad or the file cannot be read.
bool Load(LPCWSTR fileName, Profile& p) {
    if (!ProfileHostPath(fileName, p.host)) return false;
    struct stat st;
    if (stat(p.host.c_str(), &st) == 0 &&
        SharingConflict(st, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE)) {
        return Fail(ERROR_SHARING_VIOLATION, false);
    }
    std::string bytes;
    if (!ReadHostFile(p.host, bytes)) {
        if (errno == ENOENT || errno == ENOTDIR) return true;
        return Fail(ErrorFromErrno(errno), false);
    }
    p.exists = true;
    std::u16string text = Decode(bytes, p.encoding);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos) {
            p.lines.push_back(Classify(text.substr(start)));
            break;
        }
        p.lines.push_back(Classify(text.substr(start, end - start)));
        start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
    return true;
}

// Rewrites the whole file; one file write for fault injection, failing with
// ERROR_DISK_FULL and leaving the file as it was.
bool Save(const Profile& p) {
    if (machine::InjectFault(w32test::Fault::FileWrite)) return Fail(ERROR_DISK_FULL, false);
    std::u16string text;
    for (const Line& l : p.lines)
        text += l.text + u"\r\n";
    return WriteHostFile(p.host, Encode(text, p.encoding));
}

// Section bounds: [header, end) with end the next section header.
struct Range {
    size_t header, end;
};

bool FindSection(const Profile& p, const std::u16string& name, Range& r) {
    for (size_t i = 0; i < p.lines.size(); ++i) {
        if (p.lines[i].kind != Line::Section || !machine::EqualNoCase(p.lines[i].name, name)) continue;
        r.header = i;
        r.end = i + 1;
        while (r.end < p.lines.size() && p.lines[r.end].kind != Line::Section)
            ++r.end;
        return true;
    }
    return false;
}

long FindKey(const Profile& p, const Range& r, const std::u16string& key) {
    for (size_t i = r.header + 1; i < r.end; ++i)
        if (p.lines[i].kind == Line::Key && machine::EqualNoCase(p.lines[i].name, key)) return long(i);
    return -1;
}

// Where a new line of the section goes: after its last non-blank line.
size_t InsertPoint(const Profile& p, const Range& r) {
    size_t at = r.end;
    while (at > r.header + 1 && p.lines[at - 1].kind == Line::Blank)
        --at;
    return at;
}

void EraseSection(Profile& p, const std::u16string& name) {
    Range r;
    while (FindSection(p, name, r))
        p.lines.erase(p.lines.begin() + long(r.header), p.lines.begin() + long(r.end));
}

// Copies one string with the terminator; truncated: size - 1 characters.
DWORD CopyString(const std::u16string& s, LPWSTR buf, DWORD size) {
    size_t n = s.size() < size ? s.size() : size - 1;
    std::memcpy(buf, s.data(), n * sizeof(WCHAR));
    buf[n] = 0;
    return DWORD(n);
}

// Copies a list of strings, each with its terminator, and a final terminator.
// Truncated: the first size - 2 characters and two terminators, result
// size - 2. The section name list counts as truncated unless a character
// is left over, so a buffer that holds it exactly gets it cut.
enum class Fit { Exact, Spare };

DWORD CopyList(const std::vector<std::u16string>& items, LPWSTR buf, DWORD size, Fit fit = Fit::Exact) {
    std::u16string flat;
    for (const auto& s : items) {
        flat += s;
        flat += u'\0';
    }
    if (flat.size() + 1 + (fit == Fit::Spare && !flat.empty() ? 1 : 0) <= size) {
        std::memcpy(buf, flat.data(), flat.size() * sizeof(WCHAR));
        buf[flat.size()] = 0;
        if (flat.empty() && size > 1) buf[1] = 0;
        return DWORD(flat.size());
    }
    if (size < 2) {
        buf[0] = 0;
        return 0;
    }
    std::memcpy(buf, flat.data(), (size - 2) * sizeof(WCHAR));
    buf[size - 2] = 0;
    buf[size - 1] = 0;
    return size - 2;
}

std::vector<std::u16string> SectionNames(const Profile& p) {
    std::vector<std::u16string> names;
    for (const Line& l : p.lines) {
        if (l.kind != Line::Section || l.name.empty()) continue;
        bool seen = false;
        for (const auto& n : names)
            seen = seen || machine::EqualNoCase(n, l.name);
        if (!seen) names.push_back(l.name);
    }
    return names;
}

std::u16string StripQuotes(const std::u16string& v) {
    if (v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0])
        return v.substr(1, v.size() - 2);
    return v;
}

// Loads a profile for reading: an empty file name reads as a missing file.
bool ReadProfile(LPCWSTR fileName, Profile& p) {
    if (fileName && !*fileName) return true;
    return Load(fileName, p);
}

// A deletion that finds nothing to delete: a missing file is still created,
// empty.
BOOL DeletedNothing(const Profile& p) {
    return p.exists ? TRUE : Save(p);
}

// Deletes the section (every copy of it) and saves the file; a missing
// section deletes nothing.
BOOL DeleteSection(Profile& p, const std::u16string& app) {
    Range r;
    if (!FindSection(p, app, r)) return DeletedNothing(p);
    EraseSection(p, app);
    return Save(p);
}

} // namespace
} // namespace w32::kernel

using namespace w32::kernel;

W32API DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                      LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
    std::lock_guard guard(ProfileLock());
    if (!lpReturnedString || !nSize) return 0;
    lpReturnedString[0] = 0;
    Profile p;
    if (!ReadProfile(lpFileName, p)) return 0;
    if (!lpAppName) {
        SetLastError(p.exists ? NO_ERROR : ERROR_FILE_NOT_FOUND);
        return CopyList(SectionNames(p), lpReturnedString, nSize);
    }
    Range r;
    const bool found = FindSection(p, Trim(lpAppName), r);
    if (!lpKeyName) {
        std::vector<std::u16string> keys;
        if (found)
            for (size_t i = r.header + 1; i < r.end; ++i)
                if (p.lines[i].kind == Line::Key && p.lines[i].hasValue && !p.lines[i].name.empty())
                    keys.push_back(p.lines[i].name);
        SetLastError(found ? NO_ERROR : ERROR_FILE_NOT_FOUND);
        return CopyList(keys, lpReturnedString, nSize);
    }
    long k = found ? FindKey(p, r, Trim(lpKeyName)) : -1;
    if (k >= 0) {
        SetLastError(NO_ERROR);
        return CopyString(StripQuotes(p.lines[size_t(k)].value), lpReturnedString, nSize);
    }
    std::u16string def = lpDefault ? lpDefault : u"";
    while (!def.empty() && IsBlank(def.back()))
        def.pop_back();
    SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyString(def, lpReturnedString, nSize);
}

W32API UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
    if (!lpAppName || !lpKeyName) return UINT(nDefault);
    WCHAR buf[64];
    GetPrivateProfileStringW(lpAppName, lpKeyName, u"", buf, 64, lpFileName);
    if (!buf[0]) return UINT(nDefault);
    const WCHAR* s = buf;
    bool negative = false;
    if (*s == u'-' || *s == u'+') negative = *s++ == u'-';
    UINT value = 0;
    if (s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
        for (s += 2;; ++s) {
            int d = *s >= u'0' && *s <= u'9'   ? *s - u'0'
                    : *s >= u'a' && *s <= u'f' ? *s - u'a' + 10
                    : *s >= u'A' && *s <= u'F' ? *s - u'A' + 10
                                               : -1;
            if (d < 0) break;
            value = value * 16 + UINT(d);
        }
    } else {
        for (; *s >= u'0' && *s <= u'9'; ++s)
            value = value * 10 + UINT(*s - u'0');
    }
    return negative ? 0u - value : value;
}

W32API BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                       LPCWSTR lpFileName) {
    std::lock_guard guard(ProfileLock());
    if (!lpAppName) {
        // All three null asks to flush the cache: there is none; FALSE as on
        // Windows. A key or value without a section finds no section to
        // write in: ERROR_FILE_NOT_FOUND, and the file is left as it is.
        if (lpKeyName || lpString) SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    Profile p;
    if (!Load(lpFileName, p)) return FALSE;
    const std::u16string app = Trim(lpAppName);
    if (!lpKeyName) return DeleteSection(p, app);
    Range r;
    const bool found = FindSection(p, app, r);
    const std::u16string key = Trim(lpKeyName);
    if (!lpString) {
        if (!found) return DeletedNothing(p);
        long k;
        bool changed = false;
        while ((k = FindKey(p, r, key)) >= 0) {
            p.lines.erase(p.lines.begin() + k);
            --r.end;
            changed = true;
        }
        return changed ? Save(p) : TRUE;
    }
    Line line = Classify(key + u"=" + lpString);
    line.name = key;
    line.value = Trim(lpString);
    if (!found) {
        p.lines.push_back(Classify(u"[" + app + u"]"));
        p.lines.push_back(line);
        return Save(p);
    }
    long k = FindKey(p, r, key);
    if (k >= 0) {
        Line& old = p.lines[size_t(k)];
        if (old.text == old.name + u"=" + lpString) return TRUE;
        line.text = old.name + u"=" + lpString;
        line.name = old.name;
        old = line;
    } else {
        p.lines.insert(p.lines.begin() + long(InsertPoint(p, r)), line);
    }
    return Save(p);
}

W32API DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize,
                                       LPCWSTR lpFileName) {
    std::lock_guard guard(ProfileLock());
    if (!lpReturnedString || !nSize) return Fail(ERROR_INVALID_PARAMETER, 0);
    lpReturnedString[0] = 0;
    if (!lpAppName) return Fail(ERROR_INVALID_PARAMETER, 0);
    Profile p;
    if (!ReadProfile(lpFileName, p)) return 0;
    std::vector<std::u16string> entries;
    Range r;
    if (FindSection(p, Trim(lpAppName), r)) {
        for (size_t i = r.header + 1; i < r.end; ++i) {
            const Line& l = p.lines[i];
            if (l.kind == Line::Key) entries.push_back(l.hasValue ? l.name + u"=" + l.value : l.name);
        }
    }
    SetLastError(p.exists ? NO_ERROR : ERROR_FILE_NOT_FOUND);
    return CopyList(entries, lpReturnedString, nSize);
}

W32API BOOL WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName) {
    std::lock_guard guard(ProfileLock());
    if (!lpAppName) return Fail(ERROR_INVALID_PARAMETER);
    Profile p;
    if (!Load(lpFileName, p)) return FALSE;
    const std::u16string app = Trim(lpAppName);
    if (!lpString) return DeleteSection(p, app);
    Range r;
    std::vector<Line> body;
    for (const WCHAR* s = lpString; *s; s += std::char_traits<char16_t>::length(s) + 1)
        body.push_back(Classify(s));
    if (FindSection(p, app, r)) {
        p.lines.erase(p.lines.begin() + long(r.header + 1), p.lines.begin() + long(r.end));
        p.lines.insert(p.lines.begin() + long(r.header + 1), body.begin(), body.end());
    } else {
        p.lines.push_back(Classify(u"[" + app + u"]"));
        p.lines.insert(p.lines.end(), body.begin(), body.end());
    }
    return Save(p);
}

W32API DWORD GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName) {
    std::lock_guard guard(ProfileLock());
    if (!lpszReturnBuffer || !nSize) return 0;
    lpszReturnBuffer[0] = 0;
    Profile p;
    if (!ReadProfile(lpFileName, p)) return 0;
    // A missing file lists nothing: the one terminator written above.
    if (!p.exists) return Fail(ERROR_FILE_NOT_FOUND, 0);
    SetLastError(NO_ERROR);
    return CopyList(SectionNames(p), lpszReturnBuffer, nSize, Fit::Spare);
}
