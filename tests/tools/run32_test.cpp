// tools/run32 and the set-up under the conditions a person's shell may give
// them (a missing or read-only TMPDIR, a file-size limit, no compiler on
// PATH, no emulator): the program runs in the mode its build was configured
// for, or the reason it cannot is said; QR_RUN32 takes native or qemu only.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>
#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

struct Output {
    int status = -1;
    std::string out, err;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const bool kNative = std::string(QR_RUN32_MODE) == "native";

class Run32 : public ::testing::Test {
  protected:
    void SetUp() override {
        scratch_ = fs::temp_directory_path() / ("qr-run32-" + std::to_string(getpid()));
        fs::remove_all(scratch_);
        fs::create_directories(scratch_ / "readonly");
        chmod((scratch_ / "readonly").c_str(), 0555);
        // Compilers that cannot be run, ahead of the real ones.
        fs::create_directories(scratch_ / "nocc");
        for (const char* cc : {"cc", "c++", "gcc", "g++", "clang"}) {
            std::ofstream(scratch_ / "nocc" / cc) << "#!/bin/sh\nexit 127\n";
            chmod((scratch_ / "nocc" / cc).c_str(), 0755);
        }
    }
    void TearDown() override { fs::remove_all(scratch_); }

    // Runs "/bin/bash -c 'prefix; line'" in the scratch folder without
    // QR_RUN32 (unless the prefix sets it).
    Output Shell(const std::string& prefix, const std::string& line) {
        const std::string script = "cd '" + scratch_.string() + "' && unset QR_RUN32 && " + prefix + " && " +
                                   line + " >run.out 2>run.err";
        std::string why;
        const pid_t pid = testproc::Fork(why);
        if (pid == 0) {
            setpgid(0, 0); // its own process group, all of which a time-out ends
            execl("/bin/bash", "bash", "-c", script.c_str(), static_cast<char*>(nullptr));
            _exit(126);
        }
        EXPECT_GT(pid, 0) << why;
        Output r;
        const int status = testproc::WaitOrFail(pid);
        if (status != -1) r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = ReadAll(scratch_ / "run.out");
        r.err = ReadAll(scratch_ / "run.err");
        return r;
    }
    static std::string Run32Line(const std::string& args = "--help") {
        return "/bin/bash '" + std::string(QR_SOURCE_DIR) + "/tools/run32' '" + QR_TOOLS_DIR + "/qrjob' " +
               args;
    }

    fs::path scratch_;
};

struct Condition {
    const char* name;
    std::string prefix; // the shell's commands before run32
    bool underQemu;     // whether the condition leaves qemu room to run
};

std::vector<Condition> Conditions(const fs::path& scratch) {
    return {
        {"a missing TMPDIR", "export TMPDIR=" + (scratch / "missing").string(), true},
        {"a read-only TMPDIR", "export TMPDIR=" + (scratch / "readonly").string(), true},
        {"TMPDIR a file", "export TMPDIR=/dev/null", true},
        {"a file-size limit of 8 blocks", "ulimit -f 8", true},
        {"no compiler on PATH", "export PATH=" + (scratch / "nocc").string() + ":$PATH", true},
        // qemu reserves most of the guest's address space up front.
        {"an address-space limit of 20 MB", "ulimit -v 20000", false},
    };
}

// The decision is the build's, whatever the caller's shell does to its
// temporary folder, disk and PATH.
TEST_F(Run32, RunsTheProgramInTheBuildsModeUnderEachCondition) {
    for (const Condition& c : Conditions(scratch_)) {
        SCOPED_TRACE(c.name);
        if (!kNative && !c.underQemu) {
            std::cout << "[ note ] " << c.name << ": not tried, the build's programs run under qemu\n";
            continue;
        }
        const Output r = Shell(c.prefix, Run32Line());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("usage: qrjob"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

// QR_RUN32 takes native or qemu; any other value is refused with a word,
// and the program does not run.
TEST_F(Run32, TakesNativeOrQemuAndRefusesAnythingElse) {
    for (const char* value : {"NATIVE", "yes", "0", "emulator"}) {
        SCOPED_TRACE(value);
        const Output r = Shell(std::string("export QR_RUN32=") + value, Run32Line());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("run32: QR_RUN32 is native or qemu, not '") + value + "'\n");
    }
    const Output asked = Shell(std::string("export QR_RUN32=") + QR_RUN32_MODE, Run32Line());
    EXPECT_EQ(asked.status, 0) << asked.err;
    EXPECT_NE(asked.out.find("usage: qrjob"), std::string::npos);
    // The program's own status comes through.
    const Output wrong = Shell("true", Run32Line("--no-such-option"));
    EXPECT_EQ(wrong.status, 2) << wrong.err;
    EXPECT_NE(wrong.err.find("qrjob:"), std::string::npos) << wrong.err;
}

// Without the emulator on PATH: a build that runs natively does not miss it;
// one that needs it says why it cannot run and what to do.
TEST_F(Run32, SaysWhyAProgramCannotRunWithoutTheEmulator) {
    const Output r = Shell("export PATH=" + (scratch_ / "nocc").string(), Run32Line());
    if (kNative) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("usage: qrjob"), std::string::npos);
    } else {
        EXPECT_EQ(r.status, 127);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("qemu-i386 is not installed: run "), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("not found"), std::string::npos) << r.err;
    }
    // Asked for the emulator where it is not installed: the same word.
    const Output asked = Shell("export QR_RUN32=qemu PATH=" + (scratch_ / "nocc").string(), Run32Line());
    EXPECT_EQ(asked.status, 127);
    EXPECT_NE(asked.err.find("not installed: run "), std::string::npos) << asked.err;
}

// The set-up stops for none of the conditions and installs nothing more for
// them (on a machine where it has already done its work).
TEST_F(Run32, TheSetUpGoesOnUnderEachCondition) {
    const std::string setup = "/bin/bash '" + std::string(QR_SOURCE_DIR) + "/tools/setup.sh'";
    const Output plain = Shell("true", setup);
    if (plain.status != 0 || plain.err.find("installing") != std::string::npos)
        GTEST_SKIP() << "the set-up has work left on this machine: " << plain.err;
    for (const Condition& c : Conditions(scratch_)) {
        SCOPED_TRACE(c.name);
        const Output r = Shell(c.prefix, setup);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
}

} // namespace
