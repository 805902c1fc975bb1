// The spooler's shared state: printer handles and jobs. Drivers, printers
// and printer data live in the registry under
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print, as on Windows,
// so they are saved and loaded with it.
#pragma once

#include <w32/spooler.h>
#include <w32/testing/spooler.h>

#include <mutex>
#include <string>
#include <vector>

namespace w32::spooler {

struct PrinterHandle {
    std::u16string printer; // the printer's name as installed
    ACCESS_MASK access = 0;
    bool dead = false; // the printer was deleted
    int job = -1;      // index into Jobs() of the handle's open job, or -1
};

std::recursive_mutex& Mutex();

// The live handle behind h, or null with the last error set
// (ERROR_INVALID_HANDLE).
PrinterHandle* FromHandle(HANDLE h);

// A job of the machine: what the tests see of it (its bytes left empty:
// they are in the spool file) and the spool file itself, open for writing
// while the job spools.
struct Job {
    w32test::PrintJob info;
    std::string spoolHost; // the spool file's host path
    int spoolFd = -1;
};
std::vector<Job>& Jobs();

// Forgets every job (open ones too) with its spool file, and spool files a
// former run of the machine left behind.
void ForgetAllJobs();

// The printer's name as installed and its port ("" for an unknown printer).
std::u16string NameOf(const std::u16string& printer);
std::u16string PortOf(const std::u16string& printer);

// The Windows path of the file a port writes, "" when it names none.
std::u16string PortPath(const std::u16string& printer, const std::u16string& port);

// The configuration (interface) library of a printer's driver, loaded from
// the driver directory for the length of one call, as the spooler does.
class ConfigLibrary {
  public:
    explicit ConfigLibrary(HANDLE printer);
    ~ConfigLibrary();
    ConfigLibrary(const ConfigLibrary&) = delete;
    ConfigLibrary& operator=(const ConfigLibrary&) = delete;
    // The export, or null (also when the library could not be loaded).
    template <typename F> F Get(const char* name) const { return reinterpret_cast<F>(Proc(name)); }
    bool Loaded() const { return module_ != nullptr; }

  private:
    void* Proc(const char* name) const;
    HMODULE module_ = nullptr;
};

// The printer's name as installed (GetPrinterW level 1), "" on failure.
std::u16string NameFromHandle(HANDLE printer);

// The default DEVMODE of the printer's driver, as its interface library's
// DrvConvertDevMode (CDM_DRIVER_DEFAULT) gives it; empty when the library,
// its export or the DEVMODE cannot be had (the library may leave a last error
// behind). Call it without the spooler's lock held: the library calls back
// into the spooler.
std::vector<BYTE> DriverDefaultDevmode(HANDLE printer);

// Ends the handle's open job: printed (its spool file is copied to its port's
// file) or aborted.
bool FinishJob(PrinterHandle& ph, bool print);

} // namespace w32::spooler
