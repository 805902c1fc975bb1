// Loading libraries: Windows paths of the machine map to shared objects that
// are dlopen'ed; the system libraries are this stand-in itself.
#include "machine/machine.h"

#include "kernel/kernel_internal.h"
#include "machine/paths.h"
#include "module/modules.h"

#include <w32/kernel.h>
#include <w32/module.h>
#include <w32/testing.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using w32::kernel::Fail;

namespace fs = std::filesystem;
using w32::machine::EqualNoCase;

namespace w32::module {
namespace {

typedef BOOL (*EntryPoint)(HINSTANCE, DWORD, LPVOID);

// The names under which an entry point is exported, in the order they are tried.
constexpr const char* kEntryNames[] = {"DllMain", "DllEntryPoint", "DllInitialize"};

// The system libraries the stand-in plays. Each has a module handle of its own
// (an address inside the stand-in that no library is loaded at).
constexpr const char16_t* kSystemLibraries[] = {
    u"KERNEL32.DLL", u"USER32.DLL",  u"GDI32.DLL",    u"ADVAPI32.DLL", u"WINSPOOL.DRV", u"SHFOLDER.DLL",
    u"SHELL32.DLL",  u"SHLWAPI.DLL", u"COMCTL32.DLL", u"COMDLG32.DLL", u"COMPSTUI.DLL", u"HHCTRL.OCX",
    u"NTDLL.DLL",    u"VERSION.DLL", u"OLE32.DLL",    u"OLEAUT32.DLL", u"WINMM.DLL",
};
constexpr size_t kSystemCount = sizeof(kSystemLibraries) / sizeof(kSystemLibraries[0]);
alignas(16) char g_systemHandles[kSystemCount * 16];

const char16_t kDefaultImageName[] = u"C:\\WINDOWS\\system32\\qrhost.exe";

struct Library {
    HMODULE handle = nullptr;
    void* dl = nullptr;
    std::u16string path;     // the Windows path it was loaded by
    std::u16string baseName; // its file name
    int uses = 0;
    EntryPoint entry = nullptr;
    bool attached = false;
};

// The loader's lock, as the system's: held through the whole of a load or a
// free, the library's mapping, its entry point's call and its unmapping
// included, so that a library's use count, its record and its entry point's
// attach and detach change together. It is recursive: an entry point or a
// library's static initialiser may load, free and look up libraries on its
// own thread.
std::recursive_mutex g_mutex;
using LoaderLock = std::lock_guard<std::recursive_mutex>;
std::vector<std::unique_ptr<Library>> g_libraries;
std::u16string g_imageName = kDefaultImageName;
std::vector<std::u16string> g_absent;
bool g_keepMapped = false;

HMODULE SystemHandle(size_t i) {
    return reinterpret_cast<HMODULE>(&g_systemHandles[i * 16]);
}

int SystemIndexOfHandle(HMODULE h) {
    for (size_t i = 0; i < kSystemCount; ++i)
        if (SystemHandle(i) == h) return int(i);
    return -1;
}

int SystemIndexOfName(const std::u16string& baseName) {
    for (size_t i = 0; i < kSystemCount; ++i)
        if (EqualNoCase(baseName, kSystemLibraries[i])) return int(i);
    return -1;
}

bool IsAbsent(size_t i) {
    for (const std::u16string& n : g_absent)
        if (EqualNoCase(n, kSystemLibraries[i])) return true;
    return false;
}

Library* FindLibrary(HMODULE h) {
    for (auto& lib : g_libraries)
        if (lib->handle == h) return lib.get();
    return nullptr;
}

// A Windows module name split into folder (without the last backslash, empty
// when none) and file name; a file name without an extension gets ".DLL", a
// trailing dot is dropped (it means "no extension").
struct ModuleName {
    std::u16string path;
    std::u16string folder;
    std::u16string base;
    bool hasFolder = false;
};

ModuleName ParseName(LPCWSTR name) {
    ModuleName m;
    m.path = name;
    for (char16_t& c : m.path)
        if (c == u'/') c = u'\\';
    size_t sep = m.path.find_last_of(u"\\:");
    m.hasFolder = sep != std::u16string::npos;
    m.base = m.hasFolder ? m.path.substr(sep + 1) : m.path;
    if (!m.base.empty() && m.base.back() == u'.') {
        m.base.pop_back();
        m.path.pop_back();
    } else if (m.base.find(u'.') == std::u16string::npos) {
        m.base += u".DLL";
        m.path += u".DLL";
    }
    if (m.hasFolder) {
        m.folder = m.path.substr(0, sep);
        if (m.path[sep] == u':') m.folder += u':';
    }
    return m;
}

bool IsSystemFolder(const std::u16string& folder) {
    std::u16string f = folder;
    while (!f.empty() && f.back() == u'\\')
        f.pop_back();
    return EqualNoCase(f, w32::machine::SystemDirectory());
}

std::u16string FolderOf(const std::u16string& path) {
    size_t sep = path.find_last_of(u'\\');
    return sep == std::u16string::npos ? std::u16string() : path.substr(0, sep);
}

std::u16string BaseOf(const std::u16string& path) {
    size_t sep = path.find_last_of(u"\\:");
    return sep == std::u16string::npos ? path : path.substr(sep + 1);
}

bool IsFile(const std::string& host) {
    std::error_code ec;
    return !host.empty() && fs::is_regular_file(host, ec);
}

// The load address of a dlopen'ed object.
HMODULE BaseOfHandle(void* dl) {
    link_map* lm = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || !lm) return nullptr;
    if (lm->l_ld) {
        if (HMODULE h = ModuleOfAddress(lm->l_ld)) return h;
    }
    return reinterpret_cast<HMODULE>(lm->l_addr);
}

EntryPoint FindEntry(void* dl, HMODULE h) {
    for (const char* name : kEntryNames) {
        void* p = dlsym(dl, name);
        if (p && ModuleOfAddress(p) == h) return reinterpret_cast<EntryPoint>(p);
    }
    return nullptr;
}

// The stand-in's own dlopen handle and load address (the system libraries).
void* SelfHandle() {
    static void* self = [] {
        Dl_info di{};
        if (!dladdr(reinterpret_cast<void*>(&GetProcAddress), &di) || !di.dli_fname) return (void*)nullptr;
        return dlopen(di.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    }();
    return self;
}

void* HostHandle() {
    static void* host = dlopen(nullptr, RTLD_NOW);
    return host;
}

// Unloads a library whose last use ended (called under the loader's lock):
// its entry point hears of the detach while the module is still known, then
// the record goes.
void Unload(Library* lib) {
    if (lib->attached && lib->entry)
        lib->entry(reinterpret_cast<HINSTANCE>(lib->handle), DLL_PROCESS_DETACH, nullptr);
    lib->attached = false;
    std::unique_ptr<Library> owned;
    for (auto it = g_libraries.begin(); it != g_libraries.end(); ++it) {
        if (it->get() == lib) {
            owned = std::move(*it);
            g_libraries.erase(it);
            break;
        }
    }
    if (!owned) return;
    dlclose(owned->dl);
    if (ModuleOfAddress(owned->handle) != owned->handle) DropResources(owned->handle);
}

void Reset() {
    LoaderLock lock(g_mutex);
    g_imageName = kDefaultImageName;
    g_absent.clear();
}

const bool g_registered = w32::machine::RegisterPart({"module", Reset, nullptr, nullptr, nullptr});

} // namespace

HMODULE HostModule() {
    static HMODULE host = [] {
        void* dl = HostHandle();
        return dl ? BaseOfHandle(dl) : nullptr;
    }();
    return host;
}

HMODULE ModuleOfAddress(const void* address) {
    // The object's mapping is looked up in the loader's sorted table: dladdr
    // would also search the object's symbols for the nearest one, a walk
    // through every symbol of a large library on each call.
    dl_find_object found{};
    if (!address || _dl_find_object(const_cast<void*>(address), &found) != 0) return nullptr;
    return static_cast<HMODULE>(found.dlfo_map_start);
}

} // namespace w32::module

using namespace w32::module;

W32API HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
    (void)g_registered;
    if (!lpLibFileName || !*lpLibFileName || hFile) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    const bool asData = (dwFlags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE |
                                    LOAD_LIBRARY_AS_IMAGE_RESOURCE | DONT_RESOLVE_DLL_REFERENCES)) != 0;
    ModuleName name = ParseName(lpLibFileName);
    std::u16string path = name.path;
    LoaderLock lock(g_mutex);
    {
        int sys = SystemIndexOfName(name.base);
        if (sys >= 0 && (!name.hasFolder || IsSystemFolder(name.folder))) {
            if (IsAbsent(size_t(sys))) return Fail(ERROR_MOD_NOT_FOUND, nullptr);
            return SystemHandle(size_t(sys));
        }
        if (!name.hasFolder) {
            // A loaded library of that name is used again before any search.
            for (auto& lib : g_libraries) {
                if (lib->uses > 0 && EqualNoCase(lib->baseName, name.base)) {
                    ++lib->uses;
                    return lib->handle;
                }
            }
            path.clear();
            for (const std::u16string& dir :
                 {FolderOf(g_imageName), w32::machine::SystemDirectory(), std::u16string(u"C:\\WINDOWS")}) {
                std::u16string candidate = dir + u"\\" + name.base;
                if (IsFile(w32::machine::HostPath(candidate))) {
                    path = candidate;
                    break;
                }
            }
            if (path.empty()) return Fail(ERROR_MOD_NOT_FOUND, nullptr);
        }
    }
    std::string host = w32::machine::HostPath(path);
    if (!IsFile(host)) return Fail(ERROR_MOD_NOT_FOUND, nullptr);
    void* dl = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL | (g_keepMapped ? RTLD_NODELETE : 0));
    if (!dl) {
        std::fprintf(stderr, "w32: cannot load %s: %s\n", host.c_str(), dlerror());
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    HMODULE h = BaseOfHandle(dl);
    Library* lib = nullptr;
    {
        lib = FindLibrary(h);
        if (lib) {
            ++lib->uses;
        } else {
            auto made = std::make_unique<Library>();
            made->handle = h;
            made->dl = dl;
            made->path = path;
            made->baseName = BaseOf(path);
            made->uses = 1;
            made->entry = FindEntry(dl, h);
            lib = made.get();
            g_libraries.push_back(std::move(made));
            dl = nullptr; // the record owns it
        }
    }
    if (dl) dlclose(dl); // already loaded: keep one dlopen reference per record
    if (asData || lib->attached || !lib->entry) return h;
    lib->attached = true;
    if (lib->entry(reinterpret_cast<HINSTANCE>(h), DLL_PROCESS_ATTACH, nullptr)) return h;
    // The entry point refused: it is told of the detach and the library goes.
    Unload(lib);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
}

W32API HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) {
    return LoadLibraryExW(lpLibFileName, nullptr, 0);
}

W32API BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
    LoaderLock lock(g_mutex);
    if (hLibModule && (SystemIndexOfHandle(hLibModule) >= 0 || hLibModule == HostModule())) return TRUE;
    Library* lib = FindLibrary(hLibModule);
    if (!lib || lib->uses <= 0) return Fail(ERROR_MOD_NOT_FOUND);
    if (--lib->uses > 0) return TRUE;
    Unload(lib);
    return TRUE;
}

W32API FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    void* dl = nullptr;
    HMODULE base = nullptr;
    {
        LoaderLock lock(g_mutex);
        if (!hModule || hModule == HostModule()) {
            dl = HostHandle();
            base = HostModule();
        } else if (SystemIndexOfHandle(hModule) >= 0) {
            dl = SelfHandle();
            base = ModuleOfAddress(reinterpret_cast<void*>(&GetProcAddress));
        } else if (Library* lib = FindLibrary(hModule)) {
            dl = lib->dl;
            base = lib->handle;
        } else {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
    }
    // Ordinals are not supported: no module of this machine exports by number.
    if (!lpProcName || IS_INTRESOURCE(lpProcName) || !dl) return Fail(ERROR_PROC_NOT_FOUND, nullptr);
    // Only the module's own exports count, not those of the libraries it uses.
    void* p = dlsym(dl, lpProcName);
    if (!p || ModuleOfAddress(p) != base) return Fail(ERROR_PROC_NOT_FOUND, nullptr);
    return reinterpret_cast<FARPROC>(p);
}

W32API DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    std::u16string name;
    {
        LoaderLock lock(g_mutex);
        int sys = hModule ? SystemIndexOfHandle(hModule) : -1;
        if (!hModule || hModule == HostModule()) {
            name = g_imageName;
        } else if (sys >= 0) {
            name = w32::machine::SystemDirectory() + u"\\" + kSystemLibraries[sys];
        } else if (Library* lib = FindLibrary(hModule)) {
            name = lib->path;
        } else {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
    }
    if (!lpFilename || nSize == 0) {
        SetLastError(lpFilename || nSize == 0 ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (name.size() < nSize) {
        name.copy(lpFilename, name.size());
        lpFilename[name.size()] = 0;
        SetLastError(ERROR_SUCCESS);
        return DWORD(name.size());
    }
    name.copy(lpFilename, nSize - 1);
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
}

W32API HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
    if (!lpModuleName) return HostModule();
    ModuleName name = ParseName(lpModuleName);
    LoaderLock lock(g_mutex);
    if (name.hasFolder ? EqualNoCase(name.path, g_imageName) : EqualNoCase(name.base, BaseOf(g_imageName)))
        return HostModule();
    int sys = SystemIndexOfName(name.base);
    if (sys >= 0 && (!name.hasFolder || IsSystemFolder(name.folder)) && !IsAbsent(size_t(sys)))
        return SystemHandle(size_t(sys));
    for (auto& lib : g_libraries) {
        bool match = name.hasFolder
                         ? EqualNoCase(lib->path, name.path) ||
                               w32::machine::HostPath(lib->path) == w32::machine::HostPath(name.path)
                         : EqualNoCase(lib->baseName, name.base);
        if (match) return lib->handle;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

W32API BOOL WINAPI GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module) {
    if (!module) return Fail(ERROR_INVALID_PARAMETER);
    *module =
        (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) ? ModuleOfAddress(name) : GetModuleHandleW(name);
    if (!*module) SetLastError(ERROR_MOD_NOT_FOUND);
    return *module != nullptr;
}

namespace w32test {

void SetProcessImageName(const std::u16string& windowsPath) {
    LoaderLock lock(g_mutex);
    g_imageName = windowsPath;
}

void MarkSystemLibraryAbsent(const std::u16string& name) {
    LoaderLock lock(g_mutex);
    g_absent.push_back(ParseName(name.c_str()).base);
}

void KeepLibrariesMapped(bool keep) {
    LoaderLock lock(g_mutex);
    g_keepMapped = keep;
}

void RemoveResourceLibrary() {
    std::string host = w32::machine::HostPath(w32::machine::DriverDirectory() + u"V586QBT3.DLL");
    std::error_code ec;
    if (!host.empty()) fs::remove(host, ec);
}

} // namespace w32test
