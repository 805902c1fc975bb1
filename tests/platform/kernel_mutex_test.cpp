// Mutexes as Windows documents them: owned by one thread at a time and taken
// again by their owner, named ones shared by every process of the machine,
// abandoned when their owner ends holding them.
#include <w32/kernel.h>
#include <w32/testing.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include "support/child_process.h"

namespace {

class Mutexes : public ::testing::Test {
  protected:
    void SetUp() override { w32test::StartMachine(); }
};

// The answer of a wait made on another thread.
DWORD WaitElsewhere(HANDLE mutex, DWORD milliseconds, bool release = true) {
    DWORD answer = WAIT_FAILED;
    std::thread([&] {
        answer = WaitForSingleObject(mutex, milliseconds);
        if (release && (answer == WAIT_OBJECT_0 || answer == WAIT_ABANDONED)) ReleaseMutex(mutex);
    }).join();
    return answer;
}

TEST_F(Mutexes, ANameIsOneObjectWhileAHandleOfItIsOpen) {
    SetLastError(5);
    HANDLE first = CreateMutexW(nullptr, TRUE, u"Local\\Ring");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), 0u);

    // The same name, in either namespace, is the same mutex: a second
    // creator (on another thread) opens it and does not get to own it.
    struct Case {
        const char16_t* name;
        bool same;
    };
    for (const Case& c : {Case{u"Local\\Ring", true}, Case{u"Global\\Ring", true}, Case{u"Ring", true},
                          Case{u"ring", false}, Case{u"Ring2", false}}) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        DWORD error = 5;
        BOOL owned = FALSE;
        std::thread([&] {
            HANDLE again = CreateMutexW(nullptr, TRUE, c.name);
            error = GetLastError();
            owned = ReleaseMutex(again);
            CloseHandle(again);
        }).join();
        EXPECT_EQ(error, c.same ? DWORD(ERROR_ALREADY_EXISTS) : 0u);
        EXPECT_EQ(owned, c.same ? FALSE : TRUE);
    }
    HANDLE opened = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, u"Ring");
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(WaitElsewhere(opened, 0), DWORD(WAIT_TIMEOUT));
    ASSERT_TRUE(ReleaseMutex(first));
    EXPECT_EQ(WaitElsewhere(opened, 0), DWORD(WAIT_OBJECT_0));

    // Gone with its last handle.
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(CloseHandle(opened));
    SetLastError(0);
    EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"Ring"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    // Names Windows refuses.
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Other\\Ring"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// The descriptors the process holds open.
int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// An empty name, or a namespace prefix alone, makes an unnamed mutex, as no
// name does: each making is a mutex of its own that holds nothing of the
// host and never exists already, free while another is owned; no mutex is
// opened by such a name.
TEST_F(Mutexes, AnEmptyNameMakesAnUnnamedMutex) {
    const char16_t* const kNames[] = {u"", u"Local\\", u"Global\\"};
    const int before = OpenDescriptors();
    for (int i = 0; i < 200; ++i) {
        HANDLE mutex = CreateMutexW(nullptr, i % 2, kNames[i % 3]);
        ASSERT_NE(mutex, nullptr) << i;
        EXPECT_TRUE(CloseHandle(mutex));
    }
    EXPECT_EQ(OpenDescriptors(), before) << "made and closed 200 times";
    std::vector<HANDLE> made;
    for (int i = 0; i < 200; ++i) {
        const char16_t* name = kNames[i % 3];
        SetLastError(5);
        HANDLE mutex = CreateMutexW(nullptr, i == 0, name);
        ASSERT_NE(mutex, nullptr) << i;
        EXPECT_EQ(GetLastError(), 0u) << i;
        made.push_back(mutex);
    }
    EXPECT_EQ(OpenDescriptors(), before) << "200 held";
    EXPECT_EQ(WaitElsewhere(made[0], 0), DWORD(WAIT_TIMEOUT)) << "owned by its maker";
    for (HANDLE other : {made[1], made[2], made[3], made[199]})
        EXPECT_EQ(WaitElsewhere(other, 0), DWORD(WAIT_OBJECT_0)) << "free while the first is owned";
    EXPECT_TRUE(ReleaseMutex(made[0]));
    EXPECT_EQ(WaitElsewhere(made[0], 0), DWORD(WAIT_OBJECT_0));
    for (HANDLE mutex : made)
        EXPECT_TRUE(CloseHandle(mutex));
    EXPECT_EQ(OpenDescriptors(), before) << "200 held and closed";
    for (const char16_t* name : kNames) {
        SetLastError(0);
        EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, name), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    }
}

// The owner takes it again and releases it as often; nobody else may
// release it; a handle that is no mutex's fails.
TEST_F(Mutexes, TheOwnerTakesItAgainAndOnlyTheOwnerReleasesIt) {
    for (const char16_t* name : {static_cast<const char16_t*>(nullptr), u"Counted"}) {
        SCOPED_TRACE(name ? "named" : "unnamed");
        HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
        ASSERT_NE(mutex, nullptr);
        ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), DWORD(WAIT_OBJECT_0));
        ASSERT_EQ(WaitForSingleObject(mutex, 0), DWORD(WAIT_OBJECT_0));
        BOOL released = TRUE;
        DWORD error = 0;
        std::thread([&] {
            released = ReleaseMutex(mutex);
            error = GetLastError();
        }).join();
        EXPECT_FALSE(released);
        EXPECT_EQ(error, DWORD(ERROR_NOT_OWNER));
        EXPECT_TRUE(ReleaseMutex(mutex));
        EXPECT_EQ(WaitElsewhere(mutex, 20), DWORD(WAIT_TIMEOUT)) << "still owned once";
        EXPECT_TRUE(ReleaseMutex(mutex));
        EXPECT_EQ(WaitElsewhere(mutex, 0), DWORD(WAIT_OBJECT_0));
        EXPECT_FALSE(ReleaseMutex(mutex));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
        EXPECT_TRUE(CloseHandle(mutex));
    }
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x1234), 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// A thread that ends owning the mutex abandons it: the next owner is told
// once, and then it is an ordinary mutex again.
TEST_F(Mutexes, AnOwnerThatEndsHoldingItAbandonsIt) {
    for (const char16_t* name : {static_cast<const char16_t*>(nullptr), u"Abandoned"}) {
        SCOPED_TRACE(name ? "named" : "unnamed");
        HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
        ASSERT_NE(mutex, nullptr);
        EXPECT_EQ(WaitElsewhere(mutex, 0, false), DWORD(WAIT_OBJECT_0));
        EXPECT_EQ(WaitForSingleObject(mutex, 1000), DWORD(WAIT_ABANDONED));
        EXPECT_TRUE(ReleaseMutex(mutex));
        EXPECT_EQ(WaitElsewhere(mutex, 0), DWORD(WAIT_OBJECT_0));
        EXPECT_TRUE(CloseHandle(mutex));
    }
}

// Four threads, each with a handle of its own, add to a count that is not
// atomic, each addition under the mutex: none is lost.
TEST_F(Mutexes, ThreadsTakeItOneAtATime) {
    constexpr int kThreads = 4, kRounds = 300;
    HANDLE keep = CreateMutexW(nullptr, FALSE, u"Local\\Threads");
    ASSERT_NE(keep, nullptr);
    volatile int count = 0;
    std::atomic<int> inside{0}, overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            HANDLE mine = OpenMutexW(SYNCHRONIZE, FALSE, u"Threads");
            if (mine == nullptr) return;
            for (int i = 0; i < kRounds; ++i) {
                if (WaitForSingleObject(mine, INFINITE) != WAIT_OBJECT_0) continue;
                if (inside.fetch_add(1) != 0) ++overlaps;
                count = count + 1;
                inside.fetch_sub(1);
                ReleaseMutex(mine);
            }
            CloseHandle(mine);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(count, kThreads * kRounds);
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_TRUE(CloseHandle(keep));
}

// A child process (fork) runs `body` and ends with its answer as exit code;
// -1 when it did not end so.
template <class Body> int InChild(Body body) {
    std::string why;
    const pid_t child = testproc::Fork(why);
    if (child == 0) _exit(body());
    EXPECT_GT(child, 0) << why;
    const int status = testproc::WaitOrFail(child);
    if (status == -1) return -1;
    if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Processes of the machine share a named mutex: a child finds the name the
// parent made, waits in vain while the parent owns it and takes it once the
// parent releases it; a child killed owning it leaves it abandoned to the
// parent; and parent and child adding to one count in a file under it lose
// no addition.
TEST_F(Mutexes, ProcessesShareANamedMutex) {
    HANDLE mutex = CreateMutexW(nullptr, TRUE, u"Global\\Shared");
    ASSERT_NE(mutex, nullptr);
    auto childWaits = [](DWORD milliseconds) {
        return [milliseconds] {
            HANDLE m = CreateMutexW(nullptr, TRUE, u"Shared");
            if (m == nullptr || GetLastError() != ERROR_ALREADY_EXISTS) return 10;
            const DWORD answer = WaitForSingleObject(m, milliseconds);
            if (answer == WAIT_OBJECT_0) ReleaseMutex(m);
            return answer == WAIT_TIMEOUT ? 1 : answer == WAIT_OBJECT_0 ? 2 : 3;
        };
    };
    EXPECT_EQ(InChild(childWaits(50)), 1) << "the parent owns it";
    ASSERT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(InChild(childWaits(5000)), 2) << "released";
    EXPECT_EQ(WaitForSingleObject(mutex, 0), DWORD(WAIT_OBJECT_0)) << "and free again";
    ASSERT_TRUE(ReleaseMutex(mutex));

    EXPECT_EQ(InChild([] {
                  HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, u"Shared");
                  if (m == nullptr || WaitForSingleObject(m, 5000) != WAIT_OBJECT_0) return 3;
                  raise(SIGKILL);
                  return 4;
              }),
              1000 + SIGKILL);
    EXPECT_EQ(WaitForSingleObject(mutex, 5000), DWORD(WAIT_ABANDONED));
    ASSERT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), DWORD(WAIT_OBJECT_0));
    ASSERT_TRUE(ReleaseMutex(mutex));

    const std::string countFile = w32test::MachineRoot() + "/count";
    const int fd = open(countFile.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    auto add = [&countFile](HANDLE m, int rounds) {
        const int file = open(countFile.c_str(), O_RDWR);
        for (int i = 0; i < rounds; ++i) {
            if (WaitForSingleObject(m, INFINITE) != WAIT_OBJECT_0) return 1;
            int value = 0;
            if (pread(file, &value, sizeof value, 0) != sizeof value) value = 0;
            ++value;
            if (pwrite(file, &value, sizeof value, 0) != sizeof value) return 2;
            ReleaseMutex(m);
        }
        close(file);
        return 0;
    };
    constexpr int kRounds = 150;
    std::string why;
    const pid_t child = testproc::Fork(why);
    if (child == 0) {
        HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, u"Shared");
        _exit(m == nullptr ? 9 : add(m, kRounds));
    }
    ASSERT_GT(child, 0) << why;
    EXPECT_EQ(add(mutex, kRounds), 0);
    const int status = testproc::WaitOrFail(child);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    int total = 0;
    EXPECT_EQ(pread(fd, &total, sizeof total, 0), ssize_t(sizeof total));
    EXPECT_EQ(total, 2 * kRounds);
    close(fd);
    EXPECT_TRUE(CloseHandle(mutex));

    // With every handle closed the name is gone for every process.
    EXPECT_EQ(InChild([] { return OpenMutexW(SYNCHRONIZE, FALSE, u"Shared") == nullptr ? 0 : 1; }), 0);
}

} // namespace
