// Saving and loading the registry: one text file, "registry.txt", in the
// machine's state folder. Its first line is "QR-REGISTRY 1"; then one line
// per key, "K " and the key's path from its hive ("HKEY_LOCAL_MACHINE\..."),
// each followed by its class when it has one, "C <class>", and its values,
// "V <type> <data as hex, or -> <name>". Names and classes are UTF-8 with
// '%', control characters and, in key paths, nothing else escaped as %XX.
// Volatile keys are not saved. A key without a class is written as it was
// before classes were kept, so files without "C" lines load unchanged.
#include "registry/registry_tree.h"

#include "machine/machine.h"
#include "machine/paths.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace w32::registry {
namespace {

constexpr char kFileName[] = "/registry.txt";
constexpr char kMagic[] = "QR-REGISTRY 1";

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

void SaveKey(std::ostream& out, const Key& k, const std::string& path) {
    if (k.isVolatile) return;
    out << "K " << path << '\n';
    if (!k.keyClass.empty()) out << "C " << Escape(k.keyClass) << '\n';
    static const char hex[] = "0123456789abcdef";
    for (const Value& v : k.values) {
        out << "V " << v.type << ' ';
        if (v.data.empty()) out << '-';
        for (BYTE b : v.data)
            out << hex[b >> 4] << hex[b & 15];
        out << ' ' << Escape(v.name) << '\n';
    }
    for (const auto& [folded, child] : k.subkeys)
        SaveKey(out, *child, path + "\\" + Escape(child->name));
}

void Save(const std::string& dir) {
    Tree& t = TheTree();
    std::lock_guard lock(t.mutex);
    std::ofstream out(dir + kFileName, std::ios::binary | std::ios::trunc);
    out << kMagic << '\n';
    SaveKey(out, *t.machine, Escape(t.machine->name));
    SaveKey(out, *t.users, Escape(t.users->name));
}

// One key of the file with its values, as read.
struct LoadedKey {
    std::shared_ptr<Key> root;
    std::vector<std::u16string> parts;
    std::u16string keyClass;
    std::vector<Value> values;
};

// Reads the whole file before anything reaches the registry: a damaged file
// (cut short, overwritten, not written by Save) is reported and leaves the
// registry empty rather than half loaded.
void Load(const std::string& dir) {
    const std::string path = dir + kFileName;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in) {
        w32::machine::ReportDamagedState(path, "it cannot be opened");
        return;
    }
    if (!std::getline(in, line) || line != kMagic) {
        w32::machine::ReportDamagedState(path, std::string("it does not start with \"") + kMagic + "\"");
        return;
    }
    Tree& t = TheTree();
    std::vector<LoadedKey> keys;
    for (int number = 2; std::getline(in, line); ++number) {
        auto damaged = [&](const char* what) {
            w32::machine::ReportDamagedState(path, "line " + std::to_string(number) + " " + what);
        };
        if (line.rfind("K ", 0) == 0) {
            std::vector<std::u16string> parts;
            std::string rest = line.substr(2);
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
            if (!root) return damaged("names a key outside the registry's hives");
            parts.erase(parts.begin());
            keys.push_back({root, std::move(parts), {}, {}});
        } else if (line.rfind("C ", 0) == 0) {
            if (keys.empty()) return damaged("holds a class before any key");
            keys.back().keyClass = Unescape(line.substr(2));
        } else if (line.rfind("V ", 0) == 0) {
            if (keys.empty()) return damaged("holds a value before any key");
            std::istringstream fields(line.substr(2));
            DWORD type = 0;
            std::string hexData;
            if (!(fields >> type >> hexData)) return damaged("is a value without type or data");
            std::string name;
            std::getline(fields, name);
            if (!name.empty() && name[0] == ' ') name.erase(0, 1);
            Value v{Unescape(name), type, {}};
            if (hexData != "-") {
                if (hexData.size() % 2) return damaged("holds value data of an odd number of digits");
                for (size_t i = 0; i + 1 < hexData.size(); i += 2) {
                    const int hi = HexDigit(hexData[i]), lo = HexDigit(hexData[i + 1]);
                    if (hi < 0 || lo < 0) return damaged("holds value data that is not hexadecimal");
                    v.data.push_back(BYTE(hi * 16 + lo));
                }
            }
            keys.back().values.push_back(std::move(v));
        } else if (!line.empty()) {
            return damaged("is neither a key nor a value");
        }
    }
    std::lock_guard lock(t.mutex);
    for (LoadedKey& k : keys) {
        std::shared_ptr<Key> current = t.Ensure(k.root, k.parts);
        if (!k.keyClass.empty()) current->keyClass = std::move(k.keyClass);
        for (Value& v : k.values) {
            if (Value* old = current->FindValue(v.name))
                *old = std::move(v);
            else
                current->values.push_back(std::move(v));
        }
    }
}

void Reset() {
    TheTree().Reset();
}

const bool registered = w32::machine::RegisterPart({"registry", Reset, Save, Load});

} // namespace
} // namespace w32::registry
