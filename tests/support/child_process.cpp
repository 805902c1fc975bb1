#include "support/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace testproc {
namespace {

int CountThreads() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

// Taken before main, while only the threads the process starts with run.
const int g_startThreads = CountThreads();

std::string ReadProc(pid_t pid, const char* file) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The parent of every live process, from /proc/PID/stat.
std::map<pid_t, pid_t> Parents() {
    std::map<pid_t, pid_t> parents;
    DIR* proc = opendir("/proc");
    if (!proc) return parents;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end) continue;
        const std::string stat = ReadProc(static_cast<pid_t>(pid), "stat");
        const std::size_t close = stat.rfind(')'); // the name may hold spaces and parentheses
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long parent = 0;
        if (rest >> state >> parent) parents[static_cast<pid_t>(pid)] = static_cast<pid_t>(parent);
    }
    closedir(proc);
    return parents;
}

// pid and its descendants, parents first.
std::vector<pid_t> Family(pid_t pid) {
    const std::map<pid_t, pid_t> parents = Parents();
    std::vector<pid_t> family{pid};
    for (std::size_t at = 0; at < family.size(); ++at)
        for (const auto& [child, parent] : parents)
            if (parent == family[at] && child != parent) family.push_back(child);
    return family;
}

// The lines of /proc/PID/status that tell why a process does not go on.
std::string Describe(pid_t pid) {
    static const char* const kKeys[] = {
        "Name:", "State:", "PPid:", "Threads:", "SigPnd:", "ShdPnd:", "SigBlk:", "SigIgn:", "VmRSS:"};
    std::istringstream status(ReadProc(pid, "status"));
    std::string said = "process " + std::to_string(pid) + ":";
    for (std::string line; std::getline(status, line);)
        for (const char* key : kKeys)
            if (line.rfind(key, 0) == 0) said += " " + line;
    const std::string wchan = ReadProc(pid, "wchan");
    if (!wchan.empty()) said += " wchan: " + wchan;
    std::istringstream cmdline(ReadProc(pid, "cmdline"));
    std::string command;
    for (std::string word; std::getline(cmdline, word, '\0');)
        command += (command.empty() ? "" : " ") + word;
    return said + "\n  command: " + command.substr(0, 400) + "\n";
}

} // namespace

Ended WaitChild(pid_t pid, int seconds) {
    Ended ended;
    if (pid <= 0) {
        ended.state = "no child was started";
        return ended;
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const pid_t got = wait4(pid, &ended.status, WNOHANG, &ended.usage);
        if (got == pid) {
            ended.inTime = true;
            return ended;
        }
        if (got < 0 && errno != EINTR) {
            ended.state = "waiting for process " + std::to_string(pid) + " failed: " + std::strerror(errno);
            return ended;
        }
        if (std::chrono::steady_clock::now() >= limit) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    ended.state = "still running after " + std::to_string(seconds) + " s, killed:\n";
    const std::vector<pid_t> family = Family(pid);
    for (pid_t member : family)
        ended.state += Describe(member);
    if (getpgid(pid) == pid) kill(-pid, SIGKILL);
    for (pid_t member : family)
        kill(member, SIGKILL);
    while (wait4(pid, &ended.status, 0, &ended.usage) < 0 && errno == EINTR) {
    }
    return ended;
}

int ExtraThreads() {
    return CountThreads() - g_startThreads;
}

std::string ReadyToStart() {
    // A thread that has been joined may still be ending for a moment
    // (under qemu-user its host thread outlives the join).
    for (int i = 0; i < 500 && ExtraThreads() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int extra = ExtraThreads();
    if (extra <= 0) return "";
    return "the test process runs " + std::to_string(extra) +
           " more threads than it started with: a program started now may inherit a lock one of them "
           "holds and never reach its exec";
}

pid_t SpawnShell(const std::string& line, const SpawnOptions& options, std::string& why) {
    why = ReadyToStart();
    if (!why.empty()) return -1;
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    short flags = 0;
    if (!options.defaults.empty()) {
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signal : options.defaults)
            sigaddset(&defaults, signal);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        flags |= POSIX_SPAWN_SETSIGDEF;
    }
    if (options.ownGroup) {
        posix_spawnattr_setpgroup(&attr, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attr, flags);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.input >= 0) posix_spawn_file_actions_adddup2(&actions, options.input, 0);
    // Whatever the line does not redirect goes nowhere: a child that
    // outlived this process must not hold CTest's pipe of its output open.
    if (options.output >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.output, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, "/bin/sh", &actions, &attr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (failed != 0) {
        why = std::string("posix_spawn of /bin/sh failed: ") + std::strerror(failed);
        return -1;
    }
    return pid;
}

pid_t Fork(std::string& why) {
    why = ReadyToStart();
    if (!why.empty()) return -1;
    const pid_t child = fork();
    if (child < 0) why = std::string("fork failed: ") + std::strerror(errno);
    return child;
}

int WaitOrFail(pid_t pid, int seconds) {
    if (pid <= 0) {
        ADD_FAILURE() << "no child was started";
        return -1;
    }
    const Ended ended = WaitChild(pid, seconds);
    if (ended.inTime) return ended.status;
    ADD_FAILURE() << "a child the test started did not end: " << ended.state;
    return -1;
}

} // namespace testproc
