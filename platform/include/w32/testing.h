// The stand-in's test-facing interface: start, save and inspect the
// simulated machine. Tests and tools use it; the driver libraries never do.
#pragma once

#include <string>
#include <vector>

namespace w32test {

// Starts the simulated machine. With a root folder: that folder (created if
// missing; state saved there earlier is loaded). Without one: the folder named
// by the environment variable QR_MACHINE if it is set (persistent, as above),
// else a fresh private folder under the host's temporary folder, removed when
// the process ends (also when it ends on SIGINT, SIGTERM or SIGHUP). Every
// family's state is reset first. A kept machine is held by one process at a
// time: StartMachine waits while another process holds it. A folder that
// cannot hold the machine ends the process with a message.
void StartMachine(const char* root = nullptr);

// As StartMachine, but false with one line naming the folder and the reason
// when the machine cannot start: the folder cannot be made or used, or
// another process holds the kept machine (it does not wait).
bool TryStartMachine(const char* root, std::string& error);

// What the last start found wrong in the saved state of a kept machine: one
// line for each file that could not be read, saying where it was put aside.
// Empty when everything was read.
const std::vector<std::string>& MachineStartNotes();

// The machine's folder on the host.
const std::string& MachineRoot();

// Writes the machine's in-memory state (registry, printers, ...) into its
// folder so that the next StartMachine on the same folder finds it again.
// The state is written beside the old one and then put in its place, so an
// interrupted save leaves the old state whole. False with a message naming
// the folder and the reason when the state cannot be written.
bool SaveMachine(std::string* error = nullptr);

// Fault injection: the n-th operation of a kind from now on fails (n >= 1),
// once; n = 0 cancels. StartMachine cancels every pending fault.
enum class Fault {
    Alloc,        // GlobalAlloc / GlobalReAlloc (and the stand-in's other allocators the driver calls)
    FileWrite,    // WriteFile and profile-file rewrites
    WritePrinter, // WritePrinter
    // A registry change: a key created, a value set, a value or a key deleted.
    RegistryWrite,
    // A write of a kept machine's state files (the save's writes and flushes,
    // the registry's changes kept as they are made): fails as a full disk.
    StateWrite,
    // The removal of what a kept machine's save cut short left beside its
    // state (the fresh or the old state folder), which the next save clears
    // away first: fails as in a folder without write access (EACCES).
    StateRemove,
    // A registry read made for a program: a key opened (not created), a
    // value read, a key's subkeys or values listed or counted, and the
    // spooler's printer data read (GetPrinterData, GetPrinterDataEx). Fails
    // with ERROR_OUTOFMEMORY, a failure that is not the value's absence.
    // The registry's and the spooler's own work is not counted.
    RegistryRead,
    Count
};
void FailNth(Fault kind, int n);
// The n-th operation of a kind from now on (n >= 1) and every later one
// fail, until FailNth(kind, 0) or StartMachine: a failure that persists.
void FailFromNth(Fault kind, int n);
// As FailNth, armed by the next start of the machine (a start cancels every
// pending fault first): for a program run in the test's own process that
// starts the machine itself (qrprint through printhost::Run).
void FailNthAfterStart(Fault kind, int n);
// The n-th operation of a kind from now on (n >= 1) kills the process
// (SIGKILL) before it takes effect, as a program killed there would be;
// n = 0 cancels. For a kept machine's tests in a child process.
// StartMachine cancels it.
void KillAtNth(Fault kind, int n);
// The operations of a kind that fault injection counted since the machine
// started or since ResetOperationCounts: an operation that made this many
// can be swept by failing its 1st, 2nd, ... n-th in turn.
int CountedOperations(Fault kind);
void ResetOperationCounts();
// A bound on the operations of a kind counted from now on (bound >= 1;
// 0 lifts it), for a test whose operation could go round for ever where a
// failure is never met by its end: once the count passes the bound, the
// operations of that kind stop failing (a pending or persisting fault of
// the kind is cancelled, so a loop that waits for a success meets one) and
// OperationBoundPassed answers true until the next LimitOperations or
// StartMachine.
void LimitOperations(Fault kind, int bound);
bool OperationBoundPassed(Fault kind);

// The Windows path of the driver directory (the system directory followed by
// spool, drivers, w32x86 and 3, with a trailing backslash) and the host path
// behind a Windows path.
std::u16string DriverDirectory();
std::string HostPath(const std::u16string& windowsPath);

} // namespace w32test

// Each family's test-facing interface (clock, printers, debug output, ...).
#if __has_include(<w32/testing/kernel.h>)
#include <w32/testing/kernel.h>
#endif
#if __has_include(<w32/testing/spooler.h>)
#include <w32/testing/spooler.h>
#endif
#if __has_include(<w32/testing/module.h>)
#include <w32/testing/module.h>
#endif
#if __has_include(<w32/testing/engine.h>)
#include <w32/testing/engine.h>
#endif
#if __has_include(<w32/testing/gdi.h>)
#include <w32/testing/gdi.h>
#endif
#if __has_include(<w32/testing/msgbox.h>)
#include <w32/testing/msgbox.h>
#endif
#if __has_include(<w32/testing/menu.h>)
#include <w32/testing/menu.h>
#endif
#if __has_include(<w32/testing/tabctrl.h>)
#include <w32/testing/tabctrl.h>
#endif
#if __has_include(<w32/testing/user.h>)
#include <w32/testing/user.h>
#endif
#if __has_include(<w32/testing/timers.h>)
#include <w32/testing/timers.h>
#endif
#if __has_include(<w32/testing/scrolling.h>)
#include <w32/testing/scrolling.h>
#endif
#if __has_include(<w32/testing/input.h>)
#include <w32/testing/input.h>
#endif
