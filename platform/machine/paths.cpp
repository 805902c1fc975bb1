/*
 * Translates between Windows paths and files under the machine's folder on the host, matching
 * names without regard to case. HostPath first cleans a path as plain text, then looks up each
 * part in the folder found for the parts before it; WindowsPath goes back by cutting off the root.
 * Both ask Root() on every call and give an empty string while it is empty. The UTF-8 conversions
 * and the case folding serve the directory lookup. Nothing here creates a file or folder.
 */
#include "machine/paths.h"

#include "machine/machine.h"

#include <dirent.h>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace w32::machine {

std::string ToUtf8(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // UTF-8 encodes the whole code point, not its halves, so a pair is joined first: D83D
            // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string FromUtf8(const std::string& s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char b = s[i];
        char32_t c;
        int n;
        if (b < 0x80) {
            c = b, n = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F, n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F, n = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07, n = 4;
        } else {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        // A sequence cut short by the end of the string becomes one U+FFFD for all its bytes. The
        // test also keeps the loop below from reading past the end.
        if (i + n > s.size()) {
            out += u'\uFFFD';
            break;
        }
        bool ok = true;
        for (int k = 1; k < n; ++k) {
            unsigned char t = s[i + k];
            if ((t & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (t & 0x3F);
        }
        // After a bad sequence only its first byte is skipped, so the byte that broke it is read
        // again as a possible start: C3 41 gives U+FFFD, then 'A'.
        i += ok ? n : 1;
        if (!ok) {
            out += u'\uFFFD';
        } else if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

char16_t FoldChar(char16_t c) {
    if (c >= u'a' && c <= u'z') return c - 0x20;
    if (c < 0x80) return c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20; // Latin-1
    if (c >= 0x100 && c <= 0x17F && (c & 1) && c != 0x131 && c != 0x149)
        return c - 1;                                            // Latin Extended-A (approx.)
    // U+03C2, the final sigma, is left alone: subtracting 0x20 would give U+03A2, which is no
    // letter.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20; // Greek
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;               // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20; // full-width Latin
    return c;
}

std::u16string FoldText(const std::u16string& s) {
    std::u16string folded(s);
    for (char16_t& c : folded)
        c = FoldChar(c);
    return folded;
}

bool EqualNoCase(const std::u16string& a, const std::u16string& b) {
    // Folding turns one unit into exactly one unit, so names of different lengths cannot match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldChar(a[i]) != FoldChar(b[i])) return false;
    return true;
}

namespace {

bool IsBadNameChar(char16_t c) {
    return c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*' ||
           c == u':';
}

// The entry of dir whose name equals name case-insensitively, else name.
std::string ResolveComponent(const std::string& dir, const std::u16string& name) {
    std::string exact = ToUtf8(name);
    std::error_code ec;
    // The exact spelling wins over another entry that differs only in case, and saves the scan.
    // symlink_status looks at the link itself, so a link whose target is gone still counts as an
    // entry.
    if (fs::exists(fs::symlink_status(dir + "/" + exact, ec))) return exact;
    DIR* d = opendir(dir.c_str());
    if (!d) return exact;
    std::string found = exact;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        if (EqualNoCase(FromUtf8(n), name)) {
            found = n;
            break;
        }
    }
    closedir(d);
    return found;
}

} // namespace

// For example, "c:/Temp/../a.txt." becomes drive C, pushes Temp, drops it again at "..", and loses
// the last dot: <root>/drive_c/a.txt, in the case of an existing entry if there is one.
std::string HostPath(const std::u16string& winPath) {
    if (winPath.empty() || Root().empty()) return {};
    std::u16string p = winPath;
    for (char16_t& c : p)
        if (c == u'/') c = u'\\';
    char16_t drive = u'C';
    size_t pos = 0;
    if (p.size() >= 2 && p[1] == u':') {
        drive = FoldChar(p[0]);
        if (drive < u'A' || drive > u'Z') return {};
        pos = 2;
    }
    // A path without a drive is taken from the root of drive C, as is one
    // whose drive is not followed by a backslash.
    std::vector<std::u16string> parts;
    std::u16string cur;
    auto flush = [&]() -> bool {
        if (cur.empty() || cur == u".") {
        } else if (cur == u"..") {
            // Refusing ".." at the drive root keeps the textual path from climbing out of the
            // drive's folder.
            if (parts.empty()) return false;
            parts.pop_back();
        } else {
            // Windows drops trailing dots and spaces of a name.
            while (!cur.empty() && (cur.back() == u'.' || cur.back() == u' '))
                cur.pop_back();
            // A name of only dots and spaces, such as "...", has nothing left and makes the whole
            // path invalid.
            if (cur.empty()) return false;
            parts.push_back(cur);
        }
        cur.clear();
        return true;
    };
    for (; pos < p.size(); ++pos) {
        char16_t c = p[pos];
        if (c == u'\\') {
            if (!flush()) return {};
        } else {
            if (IsBadNameChar(c)) return {};
            cur += c;
        }
    }
    if (!flush()) return {};
    std::string host = Root() + "/drive_" + char(drive - u'A' + 'a');
    // host grows as parts are resolved, so each lookup searches the real folder, in its real case.
    // Once a folder is missing, the remaining names stay as the caller wrote them.
    for (const std::u16string& part : parts)
        host += "/" + ResolveComponent(host, part);
    return host;
}

std::string HostPath(LPCWSTR winPath) {
    return winPath ? HostPath(std::u16string(winPath)) : std::string();
}

std::u16string WindowsPath(const std::string& hostPath) {
    const std::string& root = Root();
    if (root.empty() || hostPath.compare(0, root.size(), root) != 0) return {};
    std::string rest = hostPath.substr(root.size());
    // With root /m, "/m/drive_c/a" leaves "/drive_c/a", whose character 7 is the drive letter,
    // giving "C:\a". A sibling such as "/m2" shares the prefix but fails here.
    if (rest.compare(0, 7, "/drive_") != 0 || rest.size() < 8) return {};
    std::u16string out;
    out += char16_t(rest[7] - 'a' + 'A');
    out += u':';
    std::u16string tail = FromUtf8(rest.substr(8));
    for (char16_t& c : tail)
        if (c == u'/') c = u'\\';
    if (tail.empty()) tail = u"\\";
    out.append(tail);
    return out;
}

const std::u16string& SystemDirectory() {
    static const std::u16string dir = u"C:\\WINDOWS\\system32";
    return dir;
}

const std::u16string& DriverDirectory() {
    static const std::u16string dir = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";
    return dir;
}

} // namespace w32::machine
