// Printer drivers, printers and printer data. Everything lives in the
// registry under HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print:
//   Environments\Windows NT x86\Drivers\Version-3\<driver>  the driver's files
//   Printers\<printer>                                        the printer
//   Printers\<printer>\PrinterDriverData                      its printer data
//   Printers\<printer>\<key>                                  its keyed data
// A user's own default DEVMODE of a printer is the value named like the
// printer under HKEY_CURRENT_USER\Printers\DevModePerUser.
#include "spooler/spooler_internal.h"

#include "kernel/kernel_internal.h"
#include "machine/machine.h"
#include "machine/paths.h"
#include "registry/store.h"

#include <w32/kernel.h>
#include <w32/registry.h>
#include <w32/testing/registry.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace w32::spooler {

using w32::kernel::Fail;

using w32::machine::EqualNoCase;
using w32::machine::FoldText;
using w32::registry::SystemScope;

namespace {

constexpr char16_t kEnvironment[] = u"Windows NT x86";
constexpr char16_t kDriversKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-3";
constexpr char16_t kPrintersKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
constexpr char16_t kPerUserKey[] = u"Printers\\DevModePerUser";
constexpr char16_t kDataKey[] = u"PrinterDriverData";

// A registry key opened for the spooler itself. Every change answers the
// registry's error code (ERROR_SUCCESS when it is stored).
class Reg {
  public:
    Reg() = default;
    ~Reg() {
        if (h_) RegCloseKey(h_);
    }
    Reg(const Reg&) = delete;
    Reg& operator=(const Reg&) = delete;

    bool Open(HKEY root, const std::u16string& path, bool create) {
        SystemScope system;
        if (h_) RegCloseKey(h_);
        h_ = nullptr;
        opened_ =
            create ? RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h_, nullptr)
                   : RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, &h_);
        if (opened_ != ERROR_SUCCESS) h_ = nullptr;
        return h_ != nullptr;
    }
    HKEY get() const { return h_; }
    // Why the last Open failed.
    LSTATUS OpenError() const { return opened_; }

    std::optional<std::vector<BYTE>> Get(LPCWSTR name, DWORD* type = nullptr) const {
        SystemScope system;
        DWORD cb = 0, t = 0;
        if (RegQueryValueExW(h_, name, nullptr, &t, nullptr, &cb) != ERROR_SUCCESS) return std::nullopt;
        std::vector<BYTE> data(cb);
        if (RegQueryValueExW(h_, name, nullptr, &t, data.data(), &cb) != ERROR_SUCCESS) return std::nullopt;
        data.resize(cb);
        if (type) *type = t;
        return data;
    }
    std::u16string String(LPCWSTR name) const {
        auto d = Get(name);
        if (!d) return u"";
        std::u16string s(d->size() / 2, u'\0');
        if (!s.empty()) std::memcpy(s.data(), d->data(), s.size() * 2);
        return s.substr(0, s.find(u'\0'));
    }
    DWORD Dword(LPCWSTR name, DWORD fallback = 0) const {
        auto d = Get(name);
        if (!d || d->size() != 4) return fallback;
        DWORD v;
        std::memcpy(&v, d->data(), 4);
        return v;
    }
    LSTATUS Set(LPCWSTR name, DWORD type, const void* data, size_t cb) {
        SystemScope system;
        return RegSetValueExW(h_, name, 0, type, static_cast<const BYTE*>(data), DWORD(cb));
    }
    LSTATUS SetString(LPCWSTR name, const std::u16string& s) {
        return Set(name, REG_SZ, s.c_str(), (s.size() + 1) * 2);
    }
    LSTATUS SetDword(LPCWSTR name, DWORD v) { return Set(name, REG_DWORD, &v, 4); }
    // Deletes a value; one that is not there is no failure.
    LSTATUS Delete(LPCWSTR name) {
        SystemScope system;
        const LSTATUS rc = RegDeleteValueW(h_, name);
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
    }

  private:
    HKEY h_ = nullptr;
    LSTATUS opened_ = ERROR_SUCCESS;
};

// A change of several registry writes that stores all of them or none: the
// key it changes (or its first missing parent, which the change may make)
// is taken as it is, and put back whole when a write fails (putting back
// cannot fail). Commit answers the error code it is given.
class Change {
  public:
    Change(HKEY root, const std::u16string& path) : before_(root, Outermost(root, path)) {}
    LSTATUS Commit(LSTATUS rc) const {
        if (rc != ERROR_SUCCESS) before_.PutBack();
        return rc;
    }

  private:
    // The key itself, or the outermost of its parents that is missing.
    static std::u16string Outermost(HKEY root, std::u16string path) {
        for (size_t cut; (cut = path.rfind(u'\\')) != std::u16string::npos;) {
            Reg parent;
            if (parent.Open(root, path.substr(0, cut), false)) break;
            path.resize(cut);
        }
        return path;
    }

    w32test::RegistryCopy before_;
};

struct PrinterRecord {
    std::u16string name, share, port, driver, comment, location, printProcessor, datatype, parameters,
        sepFile;
    DWORD attributes = 0, priority = 1, defaultPriority = 0, startTime = 0, untilTime = 0, status = 0;
    std::vector<BYTE> devmode; // the default DEVMODE of every user, may be empty
};

// The values of a printer's key that hold the record's fields, in the order
// a printer is saved; a number missing from the key reads as its fallback.
struct PrinterText {
    LPCWSTR value;
    std::u16string PrinterRecord::*field;
};
constexpr PrinterText kPrinterTexts[] = {
    {u"Name", &PrinterRecord::name},
    {u"Share Name", &PrinterRecord::share},
    {u"Port", &PrinterRecord::port},
    {u"Printer Driver", &PrinterRecord::driver},
    {u"Description", &PrinterRecord::comment},
    {u"Location", &PrinterRecord::location},
    {u"Print Processor", &PrinterRecord::printProcessor},
    {u"Datatype", &PrinterRecord::datatype},
    {u"Parameters", &PrinterRecord::parameters},
    {u"Separator File", &PrinterRecord::sepFile},
};
struct PrinterNumber {
    LPCWSTR value;
    DWORD PrinterRecord::*field;
    DWORD fallback;
};
constexpr PrinterNumber kPrinterNumbers[] = {
    {u"Attributes", &PrinterRecord::attributes, 0},
    {u"Priority", &PrinterRecord::priority, 1},
    {u"Default Priority", &PrinterRecord::defaultPriority, 0},
    {u"StartTime", &PrinterRecord::startTime, 0},
    {u"UntilTime", &PrinterRecord::untilTime, 0},
    {u"Status", &PrinterRecord::status, 0},
};

struct DriverRecord {
    std::u16string name, driverFile, dataFile, configFile, helpFile, monitor, datatype;
    std::vector<std::u16string> dependentFiles;
};

struct State {
    std::map<uintptr_t, PrinterHandle> handles;
    uintptr_t nextHandle = 0x40000100;
    std::set<std::u16string> readOnly; // folded printer names
    std::vector<Job> jobs;
};

State& S() {
    static State s;
    return s;
}

// A printer's name as a key name: a backslash cannot be part of one.
std::u16string KeyName(const std::u16string& name) {
    std::u16string k(name);
    std::replace(k.begin(), k.end(), u'\\', u',');
    return k;
}

std::u16string PrinterKey(const std::u16string& name) {
    return std::u16string(kPrintersKey) + u"\\" + KeyName(name);
}

std::u16string FileName(const std::u16string& path) {
    const size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The driver directory without its trailing backslash.
std::u16string DriverDir() {
    std::u16string d = w32::machine::DriverDirectory();
    if (!d.empty() && d.back() == u'\\') d.pop_back();
    return d;
}

bool ValidEnvironment(LPCWSTR env) {
    return !env || !*env || EqualNoCase(env, kEnvironment);
}

// Whether a server name names this machine (null or empty); false, with the
// last error set (ERROR_INVALID_NAME), for any other server.
bool LocalServer(LPCWSTR name) {
    if (!name || !*name) return true;
    SetLastError(ERROR_INVALID_NAME);
    return false;
}

bool ValidPrinterName(const std::u16string& name) {
    return !name.empty() && name.size() < 221 && name.find_first_of(u"\\,!") == std::u16string::npos;
}

// The bytes of a caller's DEVMODE (public part and driver extra), or empty
// when it is not one.
std::optional<std::vector<BYTE>> DevmodeBytes(const DEVMODEW* dm) {
    if (!dm) return std::vector<BYTE>{};
    if (dm->dmSize < offsetof(DEVMODEW, dmFields) + 4 || dm->dmSize > 4096) return std::nullopt;
    const auto* p = reinterpret_cast<const BYTE*>(dm);
    return std::vector<BYTE>(p, p + dm->dmSize + dm->dmDriverExtra);
}

std::optional<PrinterRecord> LoadPrinter(const std::u16string& name) {
    if (name.empty()) return std::nullopt;
    Reg k;
    if (!k.Open(HKEY_LOCAL_MACHINE, PrinterKey(name), false)) return std::nullopt;
    PrinterRecord r;
    for (const PrinterText& text : kPrinterTexts)
        r.*text.field = k.String(text.value);
    // A key without its name, driver or port is no printer (one stored in
    // part by a version that did not undo a failed install): installing the
    // printer again writes over it.
    if (r.name.empty() || r.driver.empty() || r.port.empty()) return std::nullopt;
    for (const PrinterNumber& number : kPrinterNumbers)
        r.*number.field = k.Dword(number.value, number.fallback);
    if (auto d = k.Get(u"Default DevMode")) r.devmode = *d;
    return r;
}

// Writes the printer's record; the first failure's error code. The caller
// puts the key back when it fails (a Change).
LSTATUS WritePrinter(const PrinterRecord& r) {
    Reg k;
    if (!k.Open(HKEY_LOCAL_MACHINE, PrinterKey(r.name), true)) return k.OpenError();
    for (const PrinterText& text : kPrinterTexts)
        if (LSTATUS rc = k.SetString(text.value, r.*text.field)) return rc;
    for (const PrinterNumber& number : kPrinterNumbers)
        if (LSTATUS rc = k.SetDword(number.value, r.*number.field)) return rc;
    if (r.devmode.empty()) return k.Delete(u"Default DevMode");
    return k.Set(u"Default DevMode", REG_BINARY, r.devmode.data(), r.devmode.size());
}

// Stores the printer's record whole, or leaves the stored one as it was and
// answers the error.
LSTATUS SavePrinter(const PrinterRecord& r) {
    const Change change(HKEY_LOCAL_MACHINE, PrinterKey(r.name));
    return change.Commit(WritePrinter(r));
}

std::optional<DriverRecord> LoadDriver(const std::u16string& name) {
    Reg k;
    if (name.empty() || !k.Open(HKEY_LOCAL_MACHINE, std::u16string(kDriversKey) + u"\\" + name, false))
        return std::nullopt;
    DriverRecord d;
    WCHAR buf[256];
    DWORD cch = 256;
    d.name = name;
    // The key's own spelling of the name.
    if (Reg parent; parent.Open(HKEY_LOCAL_MACHINE, kDriversKey, false)) {
        SystemScope system; // the spooler's own listing
        for (DWORD i = 0; cch = 256, RegEnumKeyExW(parent.get(), i, buf, &cch, nullptr, nullptr, nullptr,
                                                   nullptr) == ERROR_SUCCESS;
             ++i)
            if (EqualNoCase(buf, name)) d.name = buf;
    }
    d.driverFile = k.String(u"Driver");
    d.dataFile = k.String(u"Data File");
    d.configFile = k.String(u"Configuration File");
    d.helpFile = k.String(u"Help File");
    d.monitor = k.String(u"Monitor");
    d.datatype = k.String(u"Datatype");
    if (auto m = k.Get(u"Dependent Files")) {
        std::u16string all(m->size() / 2, u'\0');
        std::memcpy(all.data(), m->data(), all.size() * 2);
        for (size_t at = 0; at < all.size();) {
            size_t end = all.find(u'\0', at);
            if (end == std::u16string::npos) end = all.size();
            if (end > at) d.dependentFiles.push_back(all.substr(at, end - at));
            at = end + 1;
        }
    }
    return d;
}

// Lays out a record with the strings and the DEVMODE it points to: the
// fixed part first, then every string, then the DEVMODE on a 4-byte
// boundary. Measures when the buffer is null.
class Packer {
  public:
    Packer(BYTE* buf, DWORD fixed) : buf_(buf), used_(fixed) {}
    LPWSTR Str(const std::u16string& s) {
        const DWORD at = used_;
        used_ += DWORD((s.size() + 1) * sizeof(WCHAR));
        if (!buf_) return nullptr;
        std::memcpy(buf_ + at, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
        return reinterpret_cast<LPWSTR>(buf_ + at);
    }
    LPWSTR MultiStr(const std::vector<std::u16string>& list) {
        std::u16string all;
        for (const std::u16string& s : list)
            all += s + u'\0';
        if (all.empty()) all += u'\0';
        return Str(all); // Str adds the list's final terminator
    }
    LPDEVMODEW Devmode(const std::vector<BYTE>& dm) {
        if (dm.empty()) return nullptr;
        used_ = (used_ + 3) & ~DWORD(3);
        const DWORD at = used_;
        used_ += DWORD(dm.size());
        if (!buf_) return nullptr;
        std::memcpy(buf_ + at, dm.data(), dm.size());
        return reinterpret_cast<LPDEVMODEW>(buf_ + at);
    }
    DWORD Used() const { return used_; }

  private:
    BYTE* buf_;
    DWORD used_;
};

// Fills the caller's buffer through fill(Packer&, BYTE* record) after
// measuring; FALSE with ERROR_INSUFFICIENT_BUFFER when it is too small.
template <class Fill> BOOL PackInto(LPBYTE out, DWORD cbBuf, LPDWORD pcbNeeded, DWORD fixed, Fill fill) {
    std::vector<BYTE> scratch(fixed);
    Packer measure(nullptr, fixed);
    fill(measure, scratch.data());
    const DWORD need = measure.Used();
    *pcbNeeded = need;
    if (!out || cbBuf < need) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memset(out, 0, fixed);
    Packer pack(out, fixed);
    fill(pack, out);
    return TRUE;
}

bool IsReadOnly(const std::u16string& printer) {
    return S().readOnly.count(FoldText(printer)) != 0;
}

std::vector<BYTE> PerUserDevmode(const std::u16string& printer) {
    Reg k;
    if (!k.Open(HKEY_CURRENT_USER, kPerUserKey, false)) return {};
    auto d = k.Get(printer.c_str());
    return d ? *d : std::vector<BYTE>{};
}

// One write (the key made first when it is missing, a failure then leaving
// no key behind); the registry's error code.
LSTATUS SetPerUserDevmode(const std::u16string& printer, const std::vector<BYTE>& dm) {
    Reg k;
    if (dm.empty()) return k.Open(HKEY_CURRENT_USER, kPerUserKey, false) ? k.Delete(printer.c_str()) : 0;
    const Change change(HKEY_CURRENT_USER, kPerUserKey);
    if (!k.Open(HKEY_CURRENT_USER, kPerUserKey, true)) return change.Commit(k.OpenError());
    return change.Commit(k.Set(printer.c_str(), REG_BINARY, dm.data(), dm.size()));
}

// The registry key of a printer's data: "PrinterDriverData" or a key name
// given by the caller (a path below the printer's key).
std::u16string DataKey(const std::u16string& printer, LPCWSTR keyName) {
    return PrinterKey(printer) + u"\\" + (keyName ? keyName : kDataKey);
}

DWORD GetData(HANDLE h, LPCWSTR keyName, LPCWSTR valueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
              LPDWORD pcbNeeded) {
    std::lock_guard lock(Mutex());
    PrinterHandle* ph = FromHandle(h);
    if (!ph) return ERROR_INVALID_HANDLE;
    if (!pcbNeeded) return RPC_X_NULL_REF_POINTER;
    if (keyName && !*keyName) return ERROR_INVALID_PARAMETER;
    if (w32::machine::InjectFault(w32test::Fault::RegistryRead)) return ERROR_OUTOFMEMORY;
    Reg k;
    if (!k.Open(HKEY_LOCAL_MACHINE, DataKey(ph->printer, keyName), false)) return ERROR_FILE_NOT_FOUND;
    DWORD type = 0;
    auto d = k.Get(valueName ? valueName : u"", &type);
    if (!d) return ERROR_FILE_NOT_FOUND;
    if (pType) *pType = type;
    *pcbNeeded = DWORD(d->size());
    if (nSize < d->size() || (!pData && !d->empty())) return ERROR_MORE_DATA;
    if (!d->empty()) std::memcpy(pData, d->data(), d->size());
    return ERROR_SUCCESS;
}

DWORD SetData(HANDLE h, LPCWSTR keyName, LPCWSTR valueName, DWORD type, LPBYTE pData, DWORD cbData) {
    std::lock_guard lock(Mutex());
    PrinterHandle* ph = FromHandle(h);
    if (!ph) return ERROR_INVALID_HANDLE;
    if (!valueName || (keyName && !*keyName) || (!pData && cbData)) return ERROR_INVALID_PARAMETER;
    if (IsReadOnly(ph->printer)) return ERROR_ACCESS_DENIED;
    Reg k;
    if (k.Open(HKEY_LOCAL_MACHINE, DataKey(ph->printer, keyName), false))
        return DWORD(k.Set(valueName, type, pData, cbData));
    // The keys made for the value go again when it cannot be stored.
    const Change change(HKEY_LOCAL_MACHINE, DataKey(ph->printer, keyName));
    if (!k.Open(HKEY_LOCAL_MACHINE, DataKey(ph->printer, keyName), true)) {
        const LSTATUS rc = k.OpenError();
        return rc == ERROR_BAD_PATHNAME ? ERROR_INVALID_PARAMETER : DWORD(change.Commit(rc)); // nothing made
    }
    return DWORD(change.Commit(k.Set(valueName, type, pData, cbData)));
}

DWORD DeleteData(HANDLE h, LPCWSTR keyName, LPCWSTR valueName) {
    std::lock_guard lock(Mutex());
    PrinterHandle* ph = FromHandle(h);
    if (!ph) return ERROR_INVALID_HANDLE;
    if (!valueName || (keyName && !*keyName)) return ERROR_INVALID_PARAMETER;
    if (IsReadOnly(ph->printer)) return ERROR_ACCESS_DENIED;
    Reg k;
    if (!k.Open(HKEY_LOCAL_MACHINE, DataKey(ph->printer, keyName), false)) return ERROR_FILE_NOT_FOUND;
    SystemScope system;
    return DWORD(RegDeleteValueW(k.get(), valueName));
}

HANDLE NewHandle(const std::u16string& printer, ACCESS_MASK access) {
    const uintptr_t h = S().nextHandle;
    S().nextHandle += 4;
    S().handles[h] = PrinterHandle{printer, access, false, -1};
    return reinterpret_cast<HANDLE>(h);
}

void Reset() {
    std::lock_guard lock(Mutex());
    S().handles.clear();
    S().readOnly.clear();
    ForgetAllJobs();
}

const bool registered = w32::machine::RegisterPart({"spooler", Reset, nullptr, nullptr, nullptr});

} // namespace

std::recursive_mutex& Mutex() {
    static std::recursive_mutex m;
    return m;
}

PrinterHandle* FromHandle(HANDLE h) {
    auto it = S().handles.find(reinterpret_cast<uintptr_t>(h));
    if (it == S().handles.end() || it->second.dead) return Fail(ERROR_INVALID_HANDLE, nullptr);
    return &it->second;
}

std::vector<Job>& Jobs() {
    return S().jobs;
}

std::u16string NameOf(const std::u16string& printer) {
    auto r = LoadPrinter(printer);
    return r ? r->name : u"";
}

std::u16string PortOf(const std::u16string& printer) {
    auto r = LoadPrinter(printer);
    return r ? r->port : u"";
}

} // namespace w32::spooler

using namespace w32::spooler;

// ---- Drivers ----------------------------------------------------------------

W32API BOOL AddPrinterDriverW(LPCWSTR pName, DWORD Level, LPBYTE pDriverInfo) {
    std::lock_guard lock(Mutex());
    if (!LocalServer(pName)) return FALSE;
    if (Level != 2 && Level != 3) return Fail(ERROR_INVALID_LEVEL);
    auto* info = reinterpret_cast<DRIVER_INFO_3W*>(pDriverInfo); // level 2 is its head
    if (!info || !info->pName || !*info->pName || !info->pDriverPath || !*info->pDriverPath)
        return Fail(ERROR_INVALID_PARAMETER);
    if (info->cVersion != 3) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    if (!ValidEnvironment(info->pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
    std::u16string help, monitor, datatype, dependent;
    if (Level == 3) {
        if (info->pHelpFile) help = FileName(info->pHelpFile);
        if (info->pMonitorName) monitor = info->pMonitorName;
        if (info->pDefaultDataType) datatype = info->pDefaultDataType;
        for (LPCWSTR p = info->pDependentFiles; p && *p; p += std::char_traits<char16_t>::length(p) + 1)
            dependent += FileName(p) + u'\0';
    }
    dependent += u'\0';
    // The driver is stored whole or not at all: an older version of it
    // stays as it was when a write fails.
    const std::u16string key = std::u16string(kDriversKey) + u"\\" + info->pName;
    const Change change(HKEY_LOCAL_MACHINE, key);
    const std::pair<LPCWSTR, std::u16string> texts[] = {
        {u"Driver", FileName(info->pDriverPath)},
        {u"Data File", info->pDataFile ? FileName(info->pDataFile) : u""},
        {u"Configuration File", info->pConfigFile ? FileName(info->pConfigFile) : u""},
        {u"Help File", help},
        {u"Monitor", monitor},
        {u"Datatype", datatype},
    };
    auto write = [&]() -> LSTATUS {
        Reg k;
        if (!k.Open(HKEY_LOCAL_MACHINE, key, true)) return k.OpenError();
        if (LSTATUS rc = k.SetDword(u"Version", 3)) return rc;
        for (const auto& [name, text] : texts)
            if (LSTATUS rc = k.SetString(name, text)) return rc;
        return k.Set(u"Dependent Files", REG_MULTI_SZ, dependent.data(), dependent.size() * 2);
    };
    const LSTATUS rc = change.Commit(write());
    return rc == ERROR_SUCCESS ? TRUE : Fail(DWORD(rc));
}

W32API BOOL DeletePrinterDriverW(LPCWSTR pName, LPCWSTR pEnvironment, LPCWSTR pDriverName) {
    std::lock_guard lock(Mutex());
    if (!LocalServer(pName)) return FALSE;
    if (!ValidEnvironment(pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
    if (!pDriverName || !LoadDriver(pDriverName)) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    // A driver that a printer uses stays.
    if (Reg printers; printers.Open(HKEY_LOCAL_MACHINE, kPrintersKey, false)) {
        WCHAR name[256];
        DWORD cch = 256;
        SystemScope system; // the spooler's own listing
        for (DWORD i = 0; cch = 256, RegEnumKeyExW(printers.get(), i, name, &cch, nullptr, nullptr, nullptr,
                                                   nullptr) == ERROR_SUCCESS;
             ++i) {
            Reg p;
            if (p.Open(printers.get(), name, false) &&
                EqualNoCase(p.String(u"Printer Driver"), pDriverName)) {
                return Fail(ERROR_PRINTER_DRIVER_IN_USE);
            }
        }
    }
    SystemScope system;
    const LSTATUS rc =
        w32::registry::DeleteTree(HKEY_LOCAL_MACHINE, std::u16string(kDriversKey) + u"\\" + pDriverName);
    return rc == ERROR_SUCCESS ? TRUE : Fail(DWORD(rc));
}

W32API BOOL GetPrinterDriverW(HANDLE hPrinter, LPCWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                              DWORD cbBuf, LPDWORD pcbNeeded) {
    std::lock_guard lock(Mutex());
    PrinterHandle* ph = FromHandle(hPrinter);
    if (!ph) return FALSE;
    if (!pcbNeeded) return Fail(RPC_X_NULL_REF_POINTER);
    if (!ValidEnvironment(pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
    if (Level < 1 || Level > 3) return Fail(ERROR_INVALID_LEVEL);
    auto printer = LoadPrinter(ph->printer);
    auto driver = printer ? LoadDriver(printer->driver) : std::nullopt;
    if (!driver) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    const std::u16string dir = DriverDir() + u"\\";
    auto full = [&](const std::u16string& file) { return file.empty() ? file : dir + file; };
    const DWORD fixed = Level == 1   ? sizeof(DRIVER_INFO_1W)
                        : Level == 2 ? sizeof(DRIVER_INFO_2W)
                                     : sizeof(DRIVER_INFO_3W);
    return PackInto(pDriverInfo, cbBuf, pcbNeeded, fixed, [&](Packer& p, BYTE* rec) {
        if (Level == 1) {
            reinterpret_cast<DRIVER_INFO_1W*>(rec)->pName = p.Str(driver->name);
            return;
        }
        auto* di = reinterpret_cast<DRIVER_INFO_3W*>(rec);
        di->cVersion = 3;
        di->pName = p.Str(driver->name);
        di->pEnvironment = p.Str(kEnvironment);
        di->pDriverPath = p.Str(full(driver->driverFile));
        di->pDataFile = p.Str(full(driver->dataFile));
        di->pConfigFile = p.Str(full(driver->configFile));
        if (Level == 3) {
            di->pHelpFile = p.Str(full(driver->helpFile));
            std::vector<std::u16string> deps;
            for (const std::u16string& f : driver->dependentFiles)
                deps.push_back(full(f));
            di->pDependentFiles = p.MultiStr(deps);
            di->pMonitorName = driver->monitor.empty() ? nullptr : p.Str(driver->monitor);
            di->pDefaultDataType = driver->datatype.empty() ? nullptr : p.Str(driver->datatype);
        }
    });
}

W32API BOOL GetPrinterDriverDirectoryW(LPCWSTR pName, LPCWSTR pEnvironment, DWORD Level,
                                       LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded) {
    if (!LocalServer(pName)) return FALSE;
    if (!pcbNeeded) return Fail(RPC_X_NULL_REF_POINTER);
    if (!ValidEnvironment(pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    // The environment's folder; version-3 drivers live in its subfolder "3".
    std::u16string dir = DriverDir();
    dir = dir.substr(0, dir.find_last_of(u'\\'));
    *pcbNeeded = DWORD((dir.size() + 1) * sizeof(WCHAR));
    if (!pDriverDirectory || cbBuf < *pcbNeeded) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(pDriverDirectory, dir.c_str(), *pcbNeeded);
    return TRUE;
}

// ---- Printers ---------------------------------------------------------------

W32API HANDLE AddPrinterW(LPCWSTR pName, DWORD Level, LPBYTE pPrinter) {
    std::lock_guard lock(Mutex());
    if (!LocalServer(pName)) return nullptr;
    if (Level != 2) return Fail(ERROR_INVALID_LEVEL, nullptr);
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(pPrinter);
    if (!pi) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    if (!pi->pPrinterName || !ValidPrinterName(pi->pPrinterName))
        return Fail(ERROR_INVALID_PRINTER_NAME, nullptr);
    if (LoadPrinter(pi->pPrinterName)) return Fail(ERROR_PRINTER_ALREADY_EXISTS, nullptr);
    if (!pi->pDriverName || !LoadDriver(pi->pDriverName)) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER, nullptr);
    if (!pi->pPortName || !*pi->pPortName) return Fail(ERROR_UNKNOWN_PORT, nullptr);
    auto devmode = DevmodeBytes(pi->pDevMode);
    if (!devmode) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    PrinterRecord r;
    r.name = pi->pPrinterName;
    r.share = pi->pShareName ? pi->pShareName : u"";
    r.port = pi->pPortName;
    r.driver = LoadDriver(pi->pDriverName)->name;
    r.comment = pi->pComment ? pi->pComment : u"";
    r.location = pi->pLocation ? pi->pLocation : u"";
    r.printProcessor = pi->pPrintProcessor && *pi->pPrintProcessor ? pi->pPrintProcessor : u"WinPrint";
    r.datatype = pi->pDatatype && *pi->pDatatype ? pi->pDatatype : u"RAW";
    r.parameters = pi->pParameters ? pi->pParameters : u"";
    r.sepFile = pi->pSepFile ? pi->pSepFile : u"";
    r.attributes = pi->Attributes | PRINTER_ATTRIBUTE_LOCAL;
    r.priority = pi->Priority ? pi->Priority : 1;
    r.defaultPriority = pi->DefaultPriority;
    r.startTime = pi->StartTime;
    r.untilTime = pi->UntilTime;
    r.devmode = *devmode;
    // The printer is stored whole with its data key, or not at all (a key
    // left from a printer stored in part is written over).
    const Change change(HKEY_LOCAL_MACHINE, PrinterKey(r.name));
    LSTATUS rc = WritePrinter(r);
    if (Reg data; rc == ERROR_SUCCESS && !data.Open(HKEY_LOCAL_MACHINE, DataKey(r.name, nullptr), true))
        rc = data.OpenError();
    if (change.Commit(rc) != ERROR_SUCCESS) return Fail(DWORD(rc), nullptr);
    return NewHandle(r.name, PRINTER_ALL_ACCESS);
}

W32API BOOL DeletePrinter(HANDLE hPrinter) {
    std::lock_guard lock(Mutex());
    PrinterHandle* ph = FromHandle(hPrinter);
    if (!ph) return FALSE;
    if (!(ph->access & PRINTER_ACCESS_ADMINISTER) || IsReadOnly(ph->printer))
        return Fail(ERROR_ACCESS_DENIED);
    const std::u16string name = ph->printer;
    // The user's DEVMODE of the printer goes first; it comes back when the
    // printer cannot be deleted, and the printer stays as it was.
    {
        const Change perUser(HKEY_CURRENT_USER, kPerUserKey);
        if (LSTATUS rc = SetPerUserDevmode(name, {})) return Fail(DWORD(rc));
        SystemScope system;
        const LSTATUS rc = w32::registry::DeleteTree(HKEY_LOCAL_MACHINE, PrinterKey(name));
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return Fail(DWORD(perUser.Commit(rc)));
    }
    for (auto& [h, other] : S().handles) {
        if (!EqualNoCase(other.printer, name)) continue;
        if (other.job >= 0) FinishJob(other, false);
        other.dead = true;
    }
    S().readOnly.erase(FoldText(name));
    w32::registry::SetUserReadOnly(HKEY_LOCAL_MACHINE, PrinterKey(name), false);
    return TRUE;
}

W32API BOOL OpenPrinterW(LPCWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
    std::lock_guard lock(Mutex());
    if (!phPrinter) return Fail(ERROR_INVALID_PARAMETER);
    *phPrinter = nullptr;
    auto r = pPrinterName ? LoadPrinter(pPrinterName) : std::nullopt;
    if (!r) return Fail(ERROR_INVALID_PRINTER_NAME);
    ACCESS_MASK access = pDefault && pDefault->DesiredAccess ? pDefault->DesiredAccess : PRINTER_ACCESS_USE;
    *phPrinter = NewHandle(r->name, access);
    return TRUE;
}

W32API BOOL ClosePrinter(HANDLE hPrinter) {
    std::lock_guard lock(Mutex());
    auto it = S().handles.find(reinterpret_cast<uintptr_t>(hPrinter));
    if (it == S().handles.end()) return Fail(ERROR_INVALID_HANDLE);
    // A job left open is ended as if EndDocPrinter had been called.
    if (!it->second.dead && it->second.job >= 0) FinishJob(it->second, true);
    S().handles.erase(it);
    return TRUE;
}

W32API BOOL EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                          LPDWORD pcbNeeded, LPDWORD pcReturned) {
    std::lock_guard lock(Mutex());
    if (!pcbNeeded || !pcReturned) return Fail(RPC_X_NULL_REF_POINTER);
    *pcbNeeded = 0;
    *pcReturned = 0;
    // The name says where to list only with PRINTER_ENUM_NAME.
    if ((Flags & PRINTER_ENUM_NAME) && !LocalServer(Name)) return FALSE;
    DWORD fixed = 0;
    switch (Level) {
    case 1:
        fixed = sizeof(PRINTER_INFO_1W);
        break;
    case 4:
        fixed = sizeof(PRINTER_INFO_4W);
        break;
    case 5:
        fixed = sizeof(PRINTER_INFO_5W);
        break;
    default:
        return Fail(ERROR_INVALID_LEVEL);
    }
    // The local printers, in the order of their keys; the machine holds no
    // connection to another server's printer.
    std::vector<PrinterRecord> printers;
    if (Flags & PRINTER_ENUM_LOCAL) {
        Reg all;
        if (all.Open(HKEY_LOCAL_MACHINE, kPrintersKey, false)) {
            // The spooler's own listing: a program's failing reads are not its.
            SystemScope system;
            WCHAR key[256];
            DWORD cch = 256;
            for (DWORD i = 0; cch = 256, RegEnumKeyExW(all.get(), i, key, &cch, nullptr, nullptr, nullptr,
                                                       nullptr) == ERROR_SUCCESS;
                 ++i)
                if (auto r = LoadPrinter(key)) printers.push_back(*r);
        }
    }
    const DWORD records = DWORD(printers.size()) * fixed;
    auto fill = [&](Packer& p, BYTE* out) {
        for (size_t i = 0; i < printers.size(); ++i) {
            const PrinterRecord& r = printers[i];
            BYTE* rec = out + i * fixed;
            if (Level == 1) {
                auto* pi = reinterpret_cast<PRINTER_INFO_1W*>(rec);
                pi->Flags = PRINTER_ENUM_ICON8;
                pi->pDescription = p.Str(r.name + u"," + r.driver + u"," + r.location);
                pi->pName = p.Str(r.name);
                pi->pComment = p.Str(r.comment);
            } else if (Level == 4) {
                auto* pi = reinterpret_cast<PRINTER_INFO_4W*>(rec);
                pi->pPrinterName = p.Str(r.name);
                pi->pServerName = nullptr;
                pi->Attributes = r.attributes;
            } else {
                auto* pi = reinterpret_cast<PRINTER_INFO_5W*>(rec);
                pi->pPrinterName = p.Str(r.name);
                pi->pPortName = p.Str(r.port);
                pi->Attributes = r.attributes;
                pi->DeviceNotSelectedTimeout = 15000;
                pi->TransmissionRetryTimeout = 45000;
            }
        }
    };
    std::vector<BYTE> scratch(records);
    Packer measure(nullptr, records);
    fill(measure, scratch.data());
    *pcbNeeded = measure.Used();
    if (*pcbNeeded > cbBuf || (!pPrinterEnum && *pcbNeeded > 0)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (records > 0) std::memset(pPrinterEnum, 0, records);
    Packer pack(pPrinterEnum, records);
    fill(pack, pPrinterEnum);
    *pcReturned = DWORD(printers.size());
    return TRUE;
}

namespace {

// The thread asking the driver for its default DEVMODE: a GetPrinterW that
// the driver makes meanwhile answers what is stored.
thread_local bool t_askingDriver = false;

// A printer without a default DEVMODE gets its driver's, stored as the
// printer's own the first time an application reads the default (as the
// spooler asks the driver when it needs one); nothing when it has one or the
// driver gives none.
void EnsureDefaultDevmode(HANDLE hPrinter) {
    if (t_askingDriver) return;
    {
        std::lock_guard lock(Mutex());
        PrinterHandle* ph = FromHandle(hPrinter);
        auto r = ph ? LoadPrinter(ph->printer) : std::nullopt;
        if (!r || !r->devmode.empty()) return;
    }
    t_askingDriver = true;
    std::vector<BYTE> devmode = DriverDefaultDevmode(hPrinter);
    t_askingDriver = false;
    if (devmode.empty()) return;
    std::lock_guard lock(Mutex());
    PrinterHandle* ph = FromHandle(hPrinter);
    auto r = ph ? LoadPrinter(ph->printer) : std::nullopt;
    if (!r || !r->devmode.empty()) return; // another thread stored one meanwhile
    r->devmode = std::move(devmode);
    // Not stored (the registry refused): the driver is asked again next time.
    SavePrinter(*r);
}

} // namespace

W32API BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
    const DWORD lastError = GetLastError();
    if (Level == 2 || Level == 8) EnsureDefaultDevmode(hPrinter);
    SetLastError(lastError);
    std::lock_guard lock(Mutex());
    PrinterHandle* ph = FromHandle(hPrinter);
    if (!ph) return FALSE;
    if (!pcbNeeded) return Fail(RPC_X_NULL_REF_POINTER);
    auto r = LoadPrinter(ph->printer);
    if (!r) return Fail(ERROR_INVALID_HANDLE);
    const std::vector<BYTE> userDevmode = PerUserDevmode(r->name);
    DWORD cJobs = 0;
    for (const auto& j : S().jobs)
        if (EqualNoCase(j.info.printer, r->name) && j.info.state == w32test::PrintJob::State::Spooling)
            ++cJobs;
    switch (Level) {
    case 1:
        return PackInto(pPrinter, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_1W), [&](Packer& p, BYTE* rec) {
            auto* pi = reinterpret_cast<PRINTER_INFO_1W*>(rec);
            pi->Flags = PRINTER_ENUM_ICON8;
            pi->pDescription = p.Str(r->name + u"," + r->driver + u"," + r->location);
            pi->pName = p.Str(r->name);
            pi->pComment = p.Str(r->comment);
        });
    case 2:
        return PackInto(pPrinter, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_2W), [&](Packer& p, BYTE* rec) {
            auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(rec);
            pi->pServerName = nullptr;
            pi->pPrinterName = p.Str(r->name);
            pi->pShareName = p.Str(r->share);
            pi->pPortName = p.Str(r->port);
            pi->pDriverName = p.Str(r->driver);
            pi->pComment = p.Str(r->comment);
            pi->pLocation = p.Str(r->location);
            pi->pSepFile = p.Str(r->sepFile);
            pi->pPrintProcessor = p.Str(r->printProcessor);
            pi->pDatatype = p.Str(r->datatype);
            pi->pParameters = p.Str(r->parameters);
            pi->pSecurityDescriptor = nullptr;
            pi->Attributes = r->attributes;
            pi->Priority = r->priority;
            pi->DefaultPriority = r->defaultPriority;
            pi->StartTime = r->startTime;
            pi->UntilTime = r->untilTime;
            pi->Status = r->status;
            pi->cJobs = cJobs;
            pi->AveragePPM = 0;
            pi->pDevMode = p.Devmode(userDevmode.empty() ? r->devmode : userDevmode);
        });
    case 4:
        return PackInto(pPrinter, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_4W), [&](Packer& p, BYTE* rec) {
            auto* pi = reinterpret_cast<PRINTER_INFO_4W*>(rec);
            pi->pPrinterName = p.Str(r->name);
            pi->pServerName = nullptr;
            pi->Attributes = r->attributes;
        });
    case 5:
        return PackInto(pPrinter, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_5W), [&](Packer& p, BYTE* rec) {
            auto* pi = reinterpret_cast<PRINTER_INFO_5W*>(rec);
            pi->pPrinterName = p.Str(r->name);
            pi->pPortName = p.Str(r->port);
            pi->Attributes = r->attributes;
            pi->DeviceNotSelectedTimeout = 15000;
            pi->TransmissionRetryTimeout = 45000;
        });
    case 8:
    case 9:
        return PackInto(pPrinter, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_8W), [&](Packer& p, BYTE* rec) {
            reinterpret_cast<PRINTER_INFO_8W*>(rec)->pDevMode =
                p.Devmode(Level == 8 ? r->devmode : userDevmode);
        });
    default:
        return Fail(ERROR_INVALID_LEVEL);
    }
}

W32API BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
    std::lock_guard lock(Mutex());
    PrinterHandle* ph = FromHandle(hPrinter);
    if (!ph) return FALSE;
    auto r = LoadPrinter(ph->printer);
    if (!r) return Fail(ERROR_INVALID_HANDLE);
    if (Level != 9 && (!(ph->access & PRINTER_ACCESS_ADMINISTER) || IsReadOnly(r->name)))
        return Fail(ERROR_ACCESS_DENIED);
    if (Level == 0) {
        switch (Command) {
        case PRINTER_CONTROL_PAUSE:
            r->status |= 1;
            break; // PRINTER_STATUS_PAUSED
        case PRINTER_CONTROL_RESUME:
            r->status &= ~1u;
            break;
        case PRINTER_CONTROL_PURGE:
            break;
        case PRINTER_CONTROL_SET_STATUS:
            r->status = pPrinter ? *reinterpret_cast<DWORD*>(pPrinter) : 0;
            break;
        default:
            return Fail(ERROR_INVALID_PARAMETER);
        }
        if (LSTATUS rc = SavePrinter(*r)) return Fail(DWORD(rc));
        return TRUE;
    }
    if (!pPrinter || Command != 0) return Fail(ERROR_INVALID_PARAMETER);
    if (Level == 8 || Level == 9) {
        auto dm = DevmodeBytes(reinterpret_cast<PRINTER_INFO_8W*>(pPrinter)->pDevMode);
        if (!dm) return Fail(ERROR_INVALID_PARAMETER);
        r->devmode = *dm;
        if (LSTATUS rc = Level == 8 ? SavePrinter(*r) : SetPerUserDevmode(r->name, *dm))
            return Fail(DWORD(rc));
        return TRUE;
    }
    if (Level != 2) return Fail(ERROR_INVALID_LEVEL);
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(pPrinter);
    if (pi->pPrinterName && !EqualNoCase(pi->pPrinterName, r->name)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME); // renaming is not supported
        return FALSE;
    }
    if (pi->pDriverName && !LoadDriver(pi->pDriverName)) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    auto dm = DevmodeBytes(pi->pDevMode);
    if (!dm) return Fail(ERROR_INVALID_PARAMETER);
    if (pi->pDriverName) r->driver = LoadDriver(pi->pDriverName)->name;
    if (pi->pPortName && *pi->pPortName) r->port = pi->pPortName;
    if (pi->pShareName) r->share = pi->pShareName;
    if (pi->pComment) r->comment = pi->pComment;
    if (pi->pLocation) r->location = pi->pLocation;
    if (pi->pSepFile) r->sepFile = pi->pSepFile;
    if (pi->pParameters) r->parameters = pi->pParameters;
    if (pi->pDevMode) r->devmode = *dm;
    r->attributes = pi->Attributes | PRINTER_ATTRIBUTE_LOCAL;
    if (pi->Priority) r->priority = pi->Priority;
    r->defaultPriority = pi->DefaultPriority;
    r->startTime = pi->StartTime;
    r->untilTime = pi->UntilTime;
    if (LSTATUS rc = SavePrinter(*r)) return Fail(DWORD(rc));
    return TRUE;
}

// ---- Printer data -----------------------------------------------------------

W32API DWORD GetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                             LPDWORD pcbNeeded) {
    return GetData(hPrinter, nullptr, pValueName, pType, pData, nSize, pcbNeeded);
}

W32API DWORD SetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
    return SetData(hPrinter, nullptr, pValueName, Type, pData, cbData);
}

W32API DWORD DeletePrinterDataW(HANDLE hPrinter, LPCWSTR pValueName) {
    return DeleteData(hPrinter, nullptr, pValueName);
}

W32API DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                               LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
    if (!pKeyName) return ERROR_INVALID_PARAMETER;
    return GetData(hPrinter, pKeyName, pValueName, pType, pData, nSize, pcbNeeded);
}

W32API DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                               LPBYTE pData, DWORD cbData) {
    if (!pKeyName) return ERROR_INVALID_PARAMETER;
    return SetData(hPrinter, pKeyName, pValueName, Type, pData, cbData);
}

W32API DWORD DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
    if (!pKeyName) return ERROR_INVALID_PARAMETER;
    return DeleteData(hPrinter, pKeyName, pValueName);
}

W32API DWORD EnumPrinterKeyW(HANDLE hPrinter, LPCWSTR pKeyName, LPWSTR pSubkey, DWORD cbSubkey,
                             LPDWORD pcbSubkey) {
    std::lock_guard lock(Mutex());
    PrinterHandle* ph = FromHandle(hPrinter);
    if (!ph) return ERROR_INVALID_HANDLE;
    if (!pKeyName || !pcbSubkey) return ERROR_INVALID_PARAMETER;
    if (w32::machine::InjectFault(w32test::Fault::RegistryRead)) return ERROR_OUTOFMEMORY;
    Reg k;
    if (!k.Open(HKEY_LOCAL_MACHINE,
                PrinterKey(ph->printer) + (*pKeyName ? u"\\" + std::u16string(pKeyName) : u""), false))
        return ERROR_FILE_NOT_FOUND;
    std::u16string names;
    SystemScope system;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD chars = 256;
        const LSTATUS rc = RegEnumKeyExW(k.get(), i, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) return DWORD(rc);
        names.append(name, chars);
        names.push_back(u'\0');
    }
    names.push_back(u'\0');
    *pcbSubkey = DWORD(names.size() * sizeof(char16_t));
    if (cbSubkey < *pcbSubkey || !pSubkey) return ERROR_MORE_DATA;
    std::memcpy(pSubkey, names.data(), *pcbSubkey);
    return ERROR_SUCCESS;
}

W32API DWORD DeletePrinterKeyW(HANDLE hPrinter, LPCWSTR pKeyName) {
    std::lock_guard lock(Mutex());
    PrinterHandle* ph = FromHandle(hPrinter);
    if (!ph) return ERROR_INVALID_HANDLE;
    if (!pKeyName || !*pKeyName) return ERROR_INVALID_PARAMETER;
    if (IsReadOnly(ph->printer)) return ERROR_ACCESS_DENIED;
    {
        Reg k;
        if (!k.Open(HKEY_LOCAL_MACHINE, DataKey(ph->printer, pKeyName), false)) return ERROR_FILE_NOT_FOUND;
    }
    SystemScope system;
    return DWORD(w32::registry::DeleteTree(HKEY_LOCAL_MACHINE, DataKey(ph->printer, pKeyName)));
}

// ---- Test-facing interface ----------------------------------------------------

namespace w32test {

bool InstallQr586Printer(const std::u16string& printerName, const std::u16string& port) {
    std::lock_guard lock(Mutex());
    // A driver stored in part (by a version that did not undo a failed
    // install) is stored again.
    const auto stored = LoadDriver(kQr586DriverName);
    if (!stored || stored->driverFile.empty() || stored->dataFile.empty() || stored->configFile.empty()) {
        const std::u16string dir = w32::machine::DriverDirectory();
        std::u16string name = kQr586DriverName, env = kEnvironment, driver = dir + kQr586DriverFile,
                       data = dir + kQr586DataFile, config = dir + kQr586ConfigFile;
        DRIVER_INFO_2W di{3, name.data(), env.data(), driver.data(), data.data(), config.data()};
        if (!AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&di))) return false;
    }
    std::u16string name = printerName, portName = port, driver = kQr586DriverName;
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = name.data();
    pi.pPortName = portName.data();
    pi.pDriverName = driver.data();
    pi.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    if (!h) return false;
    ClosePrinter(h);
    return true;
}

bool SetPrinterDataReadOnly(const std::u16string& printerName, bool readOnly) {
    std::lock_guard lock(Mutex());
    auto r = LoadPrinter(printerName);
    if (!r) return false;
    if (readOnly)
        S().readOnly.insert(FoldText(r->name));
    else
        S().readOnly.erase(FoldText(r->name));
    w32::registry::SetUserReadOnly(HKEY_LOCAL_MACHINE, PrinterKey(r->name), readOnly);
    return true;
}

} // namespace w32test
