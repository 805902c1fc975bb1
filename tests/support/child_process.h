// Programs and forked children a test starts, each under a time limit.
//
// A test that starts a program while it runs threads of its own may hand
// the child a lock another thread held at the fork: under qemu-user a spawn
// is a fork of the emulator, and such a child waits for ever before it
// reaches its exec. So a program is started only while the test process
// runs the threads it started with, and every wait for a child has a limit:
// a child that outlives it is killed (with its process group) and the test
// is told what state it was in, from /proc.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace testproc {

// The limit of one program or forked child a test starts, in seconds: far
// beyond what any takes under qemu and the sanitizers, far below CTest's
// limit of the whole test program.
inline constexpr int kChildSeconds = 300;

// How a child ended.
struct Ended {
    bool inTime = false; // it ended within the limit (false: it was killed, and state says why)
    int status = 0;      // waitpid's status
    struct rusage usage {};
    std::string state; // when killed: its /proc status lines and those of its descendants
};

// Waits for the child pid (started by this process) to end, at most seconds.
// A child still running then is killed, with its process group when it
// leads one, and reaped; state then names it and every descendant with
// their /proc/PID/status (State, threads, signals) and wchan.
Ended WaitChild(pid_t pid, int seconds = kChildSeconds);

// The threads this process runs beyond those it ran when it started (under
// qemu-user the emulator's own threads count in both).
int ExtraThreads();

// "" when this process runs no more threads than it started with, waiting a
// little for threads that have been joined but are still ending; else why a
// program must not be started now.
std::string ReadyToStart();

struct SpawnOptions {
    int input = -1;            // the child's standard input, when not -1
    int output = -1;           // the child's standard output, when not -1
    std::vector<int> defaults; // signals set to their default action in the child
    bool ownGroup = true;      // the child leads a process group of its own
};

// Starts /bin/sh -c line. -1, with why in `why`, when the process runs
// other threads (ReadyToStart) or the spawn fails.
pid_t SpawnShell(const std::string& line, const SpawnOptions& options, std::string& why);

// fork() while the process runs no threads beyond those it started with
// (ReadyToStart); -1, with why in `why`, otherwise or when fork fails.
pid_t Fork(std::string& why);

// Waits for the child as WaitChild does and fails the running test, with
// the child's state, when it had to be killed or could not be waited for:
// its waitpid status, or -1 then (and for pid -1).
int WaitOrFail(pid_t pid, int seconds = kChildSeconds);

} // namespace testproc
