#include "machine/machine.h"

#include <w32/testing.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace w32::machine {
namespace {

std::vector<MachinePart>& Parts() {
    static std::vector<MachinePart> parts;
    return parts;
}

std::string g_root;
std::string g_ownedRoot;  // a private folder to remove at exit

void RemoveOwnedRoot() {
    if (g_ownedRoot.empty()) return;
    std::error_code ec;
    fs::remove_all(g_ownedRoot, ec);
    g_ownedRoot.clear();
}

std::string StateDir() { return g_root + "/state"; }

}  // namespace

bool RegisterPart(const MachinePart& part) {
    Parts().push_back(part);
    return true;
}

const std::string& Root() { return g_root; }

}  // namespace w32::machine

namespace w32test {

using namespace w32::machine;

void StartMachine(const char* root) {
    static bool atexitSet = false;
    if (!atexitSet) {
        std::atexit(RemoveOwnedRoot);
        atexitSet = true;
    }
    RemoveOwnedRoot();
    std::string dir;
    if (root && *root) {
        dir = root;
    } else if (const char* env = std::getenv("QR_MACHINE"); env && *env) {
        dir = env;
    } else {
        std::string tmpl = (fs::temp_directory_path() / "qr586-machine-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            std::perror("qr586: cannot create the machine folder");
            std::abort();
        }
        dir = tmpl;
        g_ownedRoot = dir;
    }
    fs::create_directories(dir);
    g_root = fs::absolute(dir).lexically_normal().string();
    while (g_root.size() > 1 && g_root.back() == '/') g_root.pop_back();
    for (const MachinePart& p : Parts()) p.reset();
    if (fs::exists(StateDir())) {
        for (const MachinePart& p : Parts())
            if (p.load) p.load(StateDir());
    }
}

const std::string& MachineRoot() { return g_root; }

void SaveMachine() {
    if (g_root.empty()) return;
    fs::create_directories(StateDir());
    for (const MachinePart& p : Parts())
        if (p.save) p.save(StateDir());
}

}  // namespace w32test
