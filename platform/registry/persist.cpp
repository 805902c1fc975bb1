// Saving and loading the registry: one text file, "registry.txt", in the
// machine's state folder. Its first line is "QR-REGISTRY 1"; then one line
// per key, "K " and the key's path from its hive ("HKEY_LOCAL_MACHINE\..."),
// each followed by its class when it has one, "C <class>", and its values,
// "V <type> <data as hex, or -> <name>". Names and classes are UTF-8 with
// '%', control characters and, in key paths, nothing else escaped as %XX.
// Volatile keys are not saved. A key without a class is written as it was
// before classes were kept, so files without "C" lines load unchanged.
//
// The end mark: Save writes an empty second line and ends the file with an
// empty line, so that a file cut short (a full disk, a killed save) is told
// from a whole one; no other line of the file is empty. A file whose second
// line is not empty was written before the mark and reads as it always did.
// Empty lines are skipped by every reader, so the file reads anywhere.
//
// A kept machine keeps each change as it is made in "registry.log" beside
// the file: its first line "QR-REGISTRY-LOG 1 <base>" names the registry.txt
// it follows (the CRC-32 of its bytes as 8 hex digits, "none" when there is
// none); then one group of lines per change, ended by a line ".": "K <path>"
// makes the key and names it for the lines after it, which are "C", "V" as
// above, "D <name>" (the value deleted); "X <path>" deletes a key with
// everything below it and "R" empties the registry (the whole registry
// follows it in the same group). Load replays the whole groups of a log that
// follows the file it read; a group cut short (a process killed while
// writing it) is dropped, and so is a log cut inside its first line, which
// holds no change. Save writes the file and its log together, so a log that
// follows another file, or the file when it cannot be read, is damaged: it
// is reported and put aside as a damaged file is, never replayed nor
// overwritten. Save writes a new file with an empty log beside it; a log
// that is written anew while the machine runs is written whole as
// "registry.log.new" and then takes the old one's place, and a start removes
// a new log a killed process left unfinished.
#include "registry/registry_tree.h"

#include "machine/machine.h"
#include "machine/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>

namespace w32::registry {
namespace {

constexpr char kFileName[] = "/registry.txt";
constexpr char kLogName[] = "/registry.log";
constexpr char kNewLogName[] = "/registry.log.new";
constexpr char kMagic[] = "QR-REGISTRY 1";
constexpr char kLogMagic[] = "QR-REGISTRY-LOG 1 ";

std::string Escape(const std::u16string& s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : w32::machine::ToUtf8(s)) {
        if (c < 0x20 || c == '%' || c == 0x7f) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::u16string Unescape(const std::string& s) {
    std::string raw;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
            raw += char(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
            i += 2;
        } else {
            raw += s[i];
        }
    }
    return w32::machine::FromUtf8(raw);
}

uint32_t Crc32(const std::string& bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes)
        c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string BaseId(const std::string& fileBytes) {
    char id[9];
    std::snprintf(id, sizeof id, "%08x", unsigned(Crc32(fileBytes)));
    return id;
}

// A key's path as the file writes it: its hive's name and each name below.
std::string PathOf(const Key& k) {
    if (!k.parent) return Escape(k.name);
    return PathOf(*k.parent) + "\\" + Escape(k.name);
}

void AppendValue(std::string& out, const Value& v) {
    static const char hex[] = "0123456789abcdef";
    out += "V ";
    out += std::to_string(v.type);
    out += ' ';
    if (v.data.empty()) out += '-';
    for (BYTE b : v.data) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    out += ' ';
    out += Escape(v.name);
    out += '\n';
}

void AppendKey(std::string& out, const Key& k, const std::string& path) {
    if (k.isVolatile) return;
    out += "K " + path + '\n';
    if (!k.keyClass.empty()) out += "C " + Escape(k.keyClass) + '\n';
    for (const Value& v : k.values)
        AppendValue(out, v);
    for (const auto& [folded, child] : k.subkeys)
        AppendKey(out, *child, path + "\\" + Escape(child->name));
}

// The registry's lines, every key with its values.
std::string Dump(const Tree& t) {
    std::string out;
    AppendKey(out, *t.machine, Escape(t.machine->name));
    AppendKey(out, *t.users, Escape(t.users->name));
    return out;
}

// ---- Reading ------------------------------------------------------------------

// One change read from the file or the log.
struct Change {
    char kind; // 'K', 'C', 'V', 'D', 'X', 'R'
    std::shared_ptr<Key> root;
    std::vector<std::u16string> parts;
    std::u16string text; // the class or the deleted value's name
    Value value;
};

// Reads one line into changes; "" or what is wrong with it. `log`: the
// lines only a log holds are allowed. `keyed`: whether a key line came
// before.
std::string ReadLine(const std::string& line, bool log, bool& keyed, std::vector<Change>& changes) {
    Tree& t = TheTree();
    const char kind = line.size() >= 2 && line[1] == ' ' ? line[0] : line == "R" ? 'R' : 0;
    if (kind == 'K' || (log && kind == 'X')) {
        std::vector<std::u16string> parts;
        const std::string rest = line.substr(2);
        size_t start = 0;
        while (start <= rest.size()) {
            size_t end = rest.find('\\', start);
            if (end == std::string::npos) end = rest.size();
            parts.push_back(Unescape(rest.substr(start, end - start)));
            start = end + 1;
        }
        std::shared_ptr<Key> root = parts[0] == t.machine->name ? t.machine
                                    : parts[0] == t.users->name ? t.users
                                                                : nullptr;
        if (!root) return "names a key outside the registry's hives";
        parts.erase(parts.begin());
        if (kind == 'X' && parts.empty()) return "deletes a hive";
        changes.push_back({kind, root, std::move(parts), {}, {}});
        keyed = kind == 'K';
    } else if (kind == 'C') {
        if (!keyed) return "holds a class before any key";
        changes.push_back({'C', nullptr, {}, Unescape(line.substr(2)), {}});
    } else if (log && kind == 'D') {
        if (!keyed) return "deletes a value before any key";
        changes.push_back({'D', nullptr, {}, Unescape(line.substr(2)), {}});
    } else if (log && kind == 'R') {
        changes.push_back({'R', nullptr, {}, {}, {}});
        keyed = false;
    } else if (kind == 'V') {
        if (!keyed) return "holds a value before any key";
        std::istringstream fields(line.substr(2));
        DWORD type = 0;
        std::string hexData;
        if (!(fields >> type >> hexData)) return "is a value without type or data";
        std::string name;
        std::getline(fields, name);
        if (!name.empty() && name[0] == ' ') name.erase(0, 1);
        Value v{Unescape(name), type, {}};
        if (hexData != "-") {
            if (hexData.size() % 2) return "holds value data of an odd number of digits";
            for (size_t i = 0; i + 1 < hexData.size(); i += 2) {
                const int hi = HexDigit(hexData[i]), lo = HexDigit(hexData[i + 1]);
                if (hi < 0 || lo < 0) return "holds value data that is not hexadecimal";
                v.data.push_back(BYTE(hi * 16 + lo));
            }
        }
        changes.push_back({'V', nullptr, {}, {}, std::move(v)});
    } else if (!line.empty()) {
        return "is neither a key nor a value";
    }
    return "";
}

// Makes the changes, the tree locked.
void Apply(std::vector<Change>& changes) {
    Tree& t = TheTree();
    std::shared_ptr<Key> current;
    for (Change& c : changes) {
        switch (c.kind) {
        case 'K':
            current = t.Ensure(c.root, c.parts);
            break;
        case 'C':
            current->keyClass = std::move(c.text);
            break;
        case 'V':
            if (Value* old = current->FindValue(c.value.name))
                *old = std::move(c.value);
            else
                current->values.push_back(std::move(c.value));
            break;
        case 'D':
            if (const Value* v = current->FindValue(c.text))
                current->values.erase(current->values.begin() + (v - current->values.data()));
            break;
        case 'X': {
            std::shared_ptr<Key> k = c.root;
            for (const std::u16string& part : c.parts)
                if (k) k = k->Child(part);
            if (k) RemoveKey(k);
            break;
        }
        case 'R':
            for (const std::shared_ptr<Key>& hive : {t.machine, t.users}) {
                while (!hive->subkeys.empty()) {
                    const std::shared_ptr<Key> first = hive->subkeys.begin()->second;
                    RemoveKey(first);
                }
                hive->values.clear();
            }
            current = nullptr;
            break;
        }
    }
}

// ---- The kept changes -----------------------------------------------------------

struct Keeping {
    int fd = -1;                 // the log being written, -1 when changes are not kept
    std::string baseId = "none"; // the file the registry was read from, as the log names it
    long logEnd = -1;            // where the whole groups of the log read at the start end
    bool replayed = false;       // changes of a log were made on the file at the start
    bool fileDamaged = false;    // the file found at the start could not be read
    bool logDamaged = false;     // the log found at the start was reported damaged
    bool logStays = false;       // a damaged log that could not be put aside: it is not replaced
    std::string savedId;         // what the last save wrote
    unsigned long changes = 0;   // since the machine started
    unsigned long changesAtBase = 0, changesAtSave = 0;
    bool warned = false;
};

Keeping& K() {
    static Keeping k;
    return k;
}

void StopKeeping() {
    if (K().fd >= 0) close(K().fd);
    K().fd = -1;
}

// Appends a group of changes to the log; a log the disk refuses is given up
// (it stays whole up to its last group) and said once: the changes are then
// kept only when the machine is saved.
void Keep(std::string group) {
    Keeping& k = K();
    ++k.changes;
    if (k.fd < 0) return;
    group += ".\n";
    if (w32::machine::AppendStateFile(k.fd, group)) return;
    const int code = errno;
    StopKeeping();
    if (k.warned) return;
    k.warned = true;
    std::fprintf(stderr,
                 "qr586: warning: cannot keep the registry's changes as they are made in %s%s: %s; they are "
                 "kept when the machine is saved\n",
                 w32::machine::Root().c_str(), "/state/registry.log", std::strerror(code));
}

bool Journaling() {
    return K().fd >= 0;
}

bool Save(const std::string& dir, std::string& error) {
    Tree& t = TheTree();
    std::lock_guard lock(t.mutex);
    const std::string text = std::string(kMagic) + "\n\n" + Dump(t) + "\n";
    const std::string id = BaseId(text);
    if (!w32::machine::WriteStateFile(dir + kFileName, text, error) ||
        !w32::machine::WriteStateFile(dir + kLogName, kLogMagic + id + "\n", error))
        return false;
    K().savedId = id;
    K().changesAtSave = K().changes;
    return true;
}

// What is wrong with a file's text ("" when it reads), its changes read.
std::string ReadSavedFile(const std::string& text, std::vector<Change>& changes) {
    const std::string magicLine = std::string(kMagic) + "\n";
    if (text.compare(0, magicLine.size(), magicLine) != 0) {
        // A file cut inside its first line is cut short, not a stranger.
        const bool cut = !text.empty() && magicLine.compare(0, text.size(), text) == 0;
        return cut ? "it is cut short: it ends in its first line"
                   : std::string("it does not start with \"") + kMagic + "\"";
    }
    // Marked: an empty second line, and the last line empty after it.
    const bool marked = text.size() > magicLine.size() && text[magicLine.size()] == '\n';
    if (marked && (text.size() < magicLine.size() + 3 || text.compare(text.size() - 2, 2, "\n\n") != 0))
        return "it is cut short: its end mark is missing";
    if (!marked && text.find("\nK ") == std::string::npos) return "it is cut short: it holds no key";
    bool keyed = false;
    size_t at = magicLine.size();
    for (int number = 2; at < text.size(); ++number) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string why = ReadLine(text.substr(at, end - at), false, keyed, changes);
        if (!why.empty()) return "line " + std::to_string(number) + " " + why;
        at = end + 1;
    }
    return "";
}

// Reads the whole file before anything reaches the registry: a damaged file
// (cut short, overwritten, not written by Save) is reported and leaves the
// registry empty rather than half loaded. Then the log that follows it.
void LoadLog(const std::string& dir);

void Load(const std::string& dir) {
    const std::string path = dir + kFileName;
    Keeping& k = K();
    k.baseId = "none";
    // A new log a killed process left before it took the log's place: the
    // log beside it is the one that counts.
    std::error_code ec;
    std::filesystem::remove(dir + kNewLogName, ec);
    std::string why;
    const std::optional<std::string> bytes = w32::machine::ReadStateFile(path, why);
    if (!bytes && why.empty()) return LoadLog(dir); // none saved
    std::vector<Change> changes;
    if (bytes) why = ReadSavedFile(*bytes, changes);
    if (!why.empty()) {
        w32::machine::ReportDamagedState(path, why);
        k.fileDamaged = true;
        return LoadLog(dir);
    }
    {
        std::lock_guard lock(TheTree().mutex);
        Apply(changes);
    }
    k.baseId = BaseId(*bytes);
    LoadLog(dir);
}

// Why a log whose first line is `head` does not follow the file read ("" when
// it does).
std::string Stranger(const std::string& dir, const std::string& head) {
    const Keeping& k = K();
    const std::string magic(kLogMagic, sizeof kLogMagic - 2); // without its space
    if (head.compare(0, sizeof kLogMagic - 1, kLogMagic) != 0)
        return "it does not start with \"" + magic + "\"";
    const std::string base = head.substr(sizeof kLogMagic - 1), file = dir + kFileName;
    if (k.fileDamaged) return "it follows " + file + ", which could not be read";
    if (base == k.baseId) return "";
    if (k.baseId == "none") return "it follows a " + file + " that is not there";
    if (base == "none") return "it was begun when there was no " + file;
    return "it follows another " + file + " (checksum " + base + ") than the one there (checksum " +
           k.baseId + ")";
}

// The log of the changes made after the file was written, when it follows
// the file read: its whole groups are made; a group cut short at its end is
// dropped. A log that cannot be read whole, or that follows another file, is
// reported: none of its changes is made and the machine puts it aside.
void LoadLog(const std::string& dir) {
    const std::string path = dir + kLogName;
    Keeping& k = K();
    std::string unreadable;
    const std::optional<std::string> bytes = w32::machine::ReadStateFile(path, unreadable);
    const auto damaged = [&](const std::string& why) {
        w32::machine::ReportDamagedState(path, why);
        k.logDamaged = true;
    };
    if (!bytes && !unreadable.empty()) return damaged(unreadable);
    if (!bytes || bytes->empty()) return;
    const std::string& text = *bytes;
    const size_t headEnd = text.find('\n');
    const std::string expected = kLogMagic + k.baseId;
    // Cut inside its first line (killed as it was made): no change in it.
    if (headEnd == std::string::npos && !k.fileDamaged && expected.compare(0, text.size(), text) == 0) return;
    const std::string head = text.substr(0, headEnd);
    if (const std::string why = Stranger(dir, head); !why.empty()) return damaged(why);
    std::vector<Change> changes, group;
    bool keyed = false;
    size_t at = head.size() + 1, whole = at;
    for (int number = 2; at < text.size(); ++number) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break; // cut inside its last line
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line == ".") {
            changes.insert(changes.end(), std::make_move_iterator(group.begin()),
                           std::make_move_iterator(group.end()));
            group.clear();
            keyed = false;
            whole = at;
            continue;
        }
        const std::string why = ReadLine(line, true, keyed, group);
        if (!why.empty()) return damaged("line " + std::to_string(number) + " " + why);
    }
    {
        std::lock_guard lock(TheTree().mutex);
        Apply(changes);
    }
    k.logEnd = long(whole);
    k.replayed = !changes.empty();
}

// Puts a log with `text` in the place of the log of dir, whole or not at all:
// it is written beside the log and flushed, then takes its place. When that
// fails (error says why), the old log is as it was and nothing is left
// beside it.
bool ReplaceLog(const std::string& dir, const std::string& text, std::string& error) {
    const std::string path = dir + kLogName, fresh = dir + kNewLogName;
    if (w32::machine::WriteStateFile(fresh, text, error) && std::rename(fresh.c_str(), path.c_str()) == 0)
        return true;
    if (error.empty()) error = "cannot rename " + fresh + " to " + path + ": " + std::strerror(errno);
    unlink(fresh.c_str());
    return false;
}

// Opens the log of the state folder for the changes from now on.
void Kept(const std::string& dir, bool saved) {
    Tree& t = TheTree();
    std::lock_guard lock(t.mutex);
    Keeping& k = K();
    const std::string path = dir + kLogName;
    if (!saved && k.fd >= 0) return; // a save failed: the log of the old state goes on
    StopKeeping();
    std::string error;
    bool ok = true;
    std::error_code ec;
    if (k.logDamaged && std::filesystem::exists(path, ec)) k.logStays = true;
    k.logDamaged = false;
    if (saved) {
        // Save wrote the log's first line; changes made since go after it.
        k.baseId = k.savedId;
        k.changesAtBase = k.changesAtSave;
        k.replayed = false;
        k.logStays = false;
        k.fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        ok = k.fd >= 0;
        if (!ok) error = std::string("cannot open ") + path + ": " + std::strerror(errno);
        if (ok && k.changes != k.changesAtSave) Keep("R\n" + Dump(t));
    } else if (k.logEnd >= 0) {
        // The log read at the start goes on after its last whole group.
        k.fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        ok = k.fd >= 0 && ftruncate(k.fd, k.logEnd) == 0;
        if (!ok) error = std::string("cannot open ") + path + ": " + std::strerror(errno);
    } else if (k.logStays) {
        ok = false;
        error = "the damaged " + path + " could not be put aside";
    } else {
        // A new log after the file read (at the start, or after a save that
        // failed once the log was given up); the changes made since the file
        // was read (those of a log read at the start too) go in as a whole.
        // The old log stays as it is until the new one is whole.
        std::string text = kLogMagic + k.baseId + "\n";
        if (k.replayed || k.changes != k.changesAtBase) text += "R\n" + Dump(t) + ".\n";
        ok = ReplaceLog(dir, text, error);
        if (ok) k.fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        if (ok && k.fd < 0) error = std::string("cannot open ") + path + ": " + std::strerror(errno);
        ok = ok && k.fd >= 0;
    }
    if (!ok) {
        StopKeeping();
        if (!k.warned)
            std::fprintf(stderr,
                         "qr586: warning: cannot keep the registry's changes as they are made: %s; they are "
                         "kept when the machine is saved\n",
                         error.c_str());
        k.warned = true;
    }
    k.logEnd = -1;
}

void Reset() {
    TheTree().Reset();
    StopKeeping();
    K() = Keeping{};
}

const bool registered = w32::machine::RegisterPart({"registry", Reset, Save, Load, Kept});

} // namespace

void KeepKeyMade(const Key& k) {
    if (!Journaling() || k.isVolatile) return;
    std::string group = "K " + PathOf(k) + '\n';
    if (!k.keyClass.empty()) group += "C " + Escape(k.keyClass) + '\n';
    Keep(std::move(group));
}

void KeepValueSet(const Key& k, const Value& v) {
    if (!Journaling() || k.isVolatile) return;
    std::string group = "K " + PathOf(k) + '\n';
    AppendValue(group, v);
    Keep(std::move(group));
}

void KeepValueDeleted(const Key& k, std::u16string_view name) {
    if (!Journaling() || k.isVolatile) return;
    Keep("K " + PathOf(k) + "\nD " + Escape(std::u16string(name)) + '\n');
}

void KeepKeyDeleted(const Key& k) {
    if (!Journaling() || k.isVolatile) return;
    Keep("X " + PathOf(k) + '\n');
}

void KeepKeyReplaced(HKEY root, const std::u16string& path, const Key* now) {
    if (!Journaling()) return;
    std::string group = "X " + PathOf(*TheTree().Predefined(root));
    for (size_t at = 0; at <= path.size();) {
        size_t end = path.find(u'\\', at);
        if (end == std::u16string::npos) end = path.size();
        if (end > at) group += "\\" + Escape(path.substr(at, end - at));
        at = end + 1;
    }
    group += '\n';
    if (now) AppendKey(group, *now, PathOf(*now));
    Keep(std::move(group));
}

} // namespace w32::registry
