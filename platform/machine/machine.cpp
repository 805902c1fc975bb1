#include "machine/machine.h"

#include "machine/paths.h"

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
std::string g_ownedRoot; // a private folder to remove at exit

void RemoveOwnedRoot() {
    if (g_ownedRoot.empty()) return;
    std::error_code ec;
    fs::remove_all(g_ownedRoot, ec);
    g_ownedRoot.clear();
}

std::string StateDir() {
    return g_root + "/state";
}

int g_faultCountdown[int(w32test::Fault::Count)];
int g_faultOperations[int(w32test::Fault::Count)];

// The driver directory is a real folder of the machine; the built driver
// libraries appear in it as links to the build's driver folder, so that a
// test may add or remove files there without touching the build.
void LinkDriverLibraries() {
    std::string dir = HostPath(DriverDirectory());
    fs::create_directories(dir);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(QR_BUILD_DRIVER_DIR, ec)) {
        fs::path link = fs::path(dir) / e.path().filename();
        fs::remove(link, ec);
        fs::create_symlink(e.path(), link, ec);
    }
}

} // namespace

bool RegisterPart(const MachinePart& part) {
    Parts().push_back(part);
    return true;
}

const std::string& Root() {
    return g_root;
}

bool InjectFault(w32test::Fault kind) {
    ++g_faultOperations[int(kind)];
    int& n = g_faultCountdown[int(kind)];
    if (n <= 0) return false;
    return --n == 0;
}

} // namespace w32::machine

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
    while (g_root.size() > 1 && g_root.back() == '/')
        g_root.pop_back();
    for (int& n : g_faultCountdown)
        n = 0;
    for (int& n : g_faultOperations)
        n = 0;
    fs::create_directories(g_root + "/drive_c");
    LinkDriverLibraries();
    for (const MachinePart& p : Parts())
        p.reset();
    if (fs::exists(StateDir())) {
        for (const MachinePart& p : Parts())
            if (p.load) p.load(StateDir());
    }
}

const std::string& MachineRoot() {
    return g_root;
}

void SaveMachine() {
    if (g_root.empty()) return;
    fs::create_directories(StateDir());
    for (const MachinePart& p : Parts())
        if (p.save) p.save(StateDir());
}

void FailNth(Fault kind, int n) {
    g_faultCountdown[int(kind)] = n < 0 ? 0 : n;
}

int CountedOperations(Fault kind) {
    return g_faultOperations[int(kind)];
}

void ResetOperationCounts() {
    for (int& n : g_faultOperations)
        n = 0;
}

std::u16string DriverDirectory() {
    return w32::machine::DriverDirectory();
}

std::string HostPath(const std::u16string& windowsPath) {
    return w32::machine::HostPath(windowsPath);
}

} // namespace w32test
