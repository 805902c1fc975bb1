// A kept machine (QR_MACHINE) whose files and folders are not what it made
// them: qrprint refuses with the file and the reason, or sets the unreadable
// state aside and prints; nothing outside the machine is written through a
// link, and the next run prints.
#include <w32/testing.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/support/host_run.h"

namespace fs = std::filesystem;

namespace {

using toolstest::ReadHostFile;
using toolstest::Result;
using toolstest::RunHost;

enum class Kind {
    Folder,      // a folder (holding a file) where a file was
    File,        // a file where a folder was
    Link,        // a link to a file or folder outside the machine
    Dangling,    // a link to a path outside the machine where nothing is
    Loop,        // a link to itself
    Unremovable, // a folder holding a file, whose removal the machine refuses
                 // once, as a folder without write access does
};

struct Row {
    const char* file; // in the machine's folder
    Kind kind;
    int status;
    const char* said;        // what qrprint says after the file's path
    bool setAside;           // put aside as <file>.damaged
    bool keepsPrinter;       // the saved registry still holds the printer
    bool named = true;       // said after the file's path (else said anywhere)
    const char* before = ""; // said just before the file's path
};

// What each row leaves: the lock and the machine's own folders stop the
// start; a state that cannot be read is put aside and the machine starts
// without it; a leftover of a save that cannot be removed stops the save.
const Row kRows[] = {
    {"machine.lock", Kind::Folder, 1, " is a folder, not a file", false, true},
    {"machine.lock", Kind::Link, 1, " is a symbolic link, not a file", false, true},
    {"machine.lock", Kind::Dangling, 1, " is a symbolic link, not a file", false, true},
    {"machine.lock", Kind::Loop, 1, " is a symbolic link, not a file", false, true},
    {"state/registry.txt", Kind::Folder, 0, " could not be read (it is a folder, not a file)", true, false},
    {"state/registry.txt", Kind::Link, 0, " could not be read (it is a symbolic link, not a file)", true,
     false},
    {"state/registry.txt", Kind::Dangling, 0, " could not be read (it is a symbolic link, not a file)", true,
     false},
    {"state/registry.txt", Kind::Loop, 0, " could not be read (it is a symbolic link, not a file)", true,
     false},
    {"state/registry.log", Kind::Folder, 0, " could not be read (it is a folder, not a file)", true, true},
    {"state/registry.log", Kind::Link, 0, " could not be read (it is a symbolic link, not a file)", true,
     true},
    {"state/registry.log", Kind::Loop, 0, " could not be read (it is a symbolic link, not a file)", true,
     true},
    {"state", Kind::File, 0, " could not be read (it is a file, not a folder)", true, false},
    {"state", Kind::Link, 0, " could not be read (it is a symbolic link, not a folder)", true, false},
    {"drive_c", Kind::File, 1, " is a file, not a folder", false, true},
    {"drive_c", Kind::Link, 1, " is a symbolic link, not a folder", false, true},
    {"kernel-objects", Kind::Link, 1, " is a symbolic link, not a folder", false, true},
    {"drive_c/WINDOWS", Kind::Link, 1, "a folder of it is a symbolic link", false, true, false},
    // The spool folder: the printer's port file is never written through a
    // link (the print host names the failed step, not the folder).
    {"drive_c/spool", Kind::Link, 1, "StartDoc failed (error 3: the path was not found)", false, true, false},
    {"drive_c/spool", Kind::File, 1, "StartDoc failed (error 3: the path was not found)", false, true, false},
    {"state.old", Kind::Unremovable, 1, ": Permission denied", false, true, true,
     "cannot remove the leftover "},
};

const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::Folder:
        return "folder";
    case Kind::File:
        return "file";
    case Kind::Link:
        return "link";
    case Kind::Dangling:
        return "dangling link";
    case Kind::Loop:
        return "link loop";
    case Kind::Unremovable:
        return "unremovable";
    }
    return "";
}

// Every entry below a folder with the bytes of its files: what a run may
// not change outside the machine.
std::string Snapshot(const fs::path& folder) {
    std::string all;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it); it.increment(ec)) {
        all += it->path().string() + "\n";
        if (it->is_regular_file()) all += ReadHostFile(it->path().string()) + "\n";
    }
    return all;
}

class KeptMachine : public ::testing::Test {
  protected:
    void SetUp() override {
        base_ = ::testing::TempDir() + "kept_machine_test_" + std::to_string(getpid());
        fs::remove_all(base_);
        fs::create_directories(base_ + "/outside/folder");
        std::ofstream(base_ + "/outside/file") << "outside\n";
        std::ofstream(base_ + "/outside/folder/file") << "outside\n";
        // One machine that printed once, copied for each row.
        template_ = base_ + "/template";
        ASSERT_EQ(setenv("QR_MACHINE", template_.c_str(), 1), 0);
        const Result made = RunHost({});
        ASSERT_EQ(made.status, 0) << made.err;
        ASSERT_TRUE(fs::is_regular_file(template_ + "/state/registry.txt"));
    }
    void TearDown() override {
        unsetenv("QR_MACHINE");
        w32test::StartMachine();
        fs::remove_all(base_);
    }
    std::string base_, template_;
};

TEST_F(KeptMachine, AFileOrFolderOfTheWrongKindIsNamedAndNothingOutsideIsWritten) {
    int n = 0;
    for (const Row& row : kRows) {
        const std::string machine = base_ + "/machine-" + std::to_string(++n);
        const std::string path = machine + "/" + row.file;
        SCOPED_TRACE(std::string(row.file) + " made a " + KindName(row.kind));
        fs::copy(template_, machine, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        std::error_code ec;
        fs::remove_all(path, ec);
        const std::string outsideFile = base_ + "/outside/file", nowhere = base_ + "/outside/nowhere";
        const bool folderEntry = fs::path(row.file).extension().empty();
        switch (row.kind) {
        case Kind::Folder:
            fs::create_directories(path + "/inside");
            break;
        case Kind::File:
            std::ofstream(path) << "not a folder\n";
            break;
        case Kind::Link:
            fs::create_symlink(folderEntry ? base_ + "/outside/folder" : outsideFile, path);
            break;
        case Kind::Dangling:
            fs::create_symlink(nowhere, path);
            break;
        case Kind::Loop:
            fs::create_symlink(path, path);
            break;
        case Kind::Unremovable:
            fs::create_directories(path);
            std::ofstream(path + "/registry.txt") << "left by a save cut short\n";
            // The run's first removal of a leftover is refused (the machine
            // is started by the run, which cancels faults armed before it).
            w32test::FailNthAfterStart(w32test::Fault::StateRemove, 1);
            break;
        }
        const std::string outsideBefore = Snapshot(base_ + "/outside");

        ASSERT_EQ(setenv("QR_MACHINE", machine.c_str(), 1), 0);
        const Result faulty = RunHost({});
        EXPECT_EQ(faulty.status, row.status) << faulty.err;
        const std::string said = row.named ? row.before + path + row.said : row.said;
        EXPECT_NE(faulty.err.find(said), std::string::npos) << faulty.err;
        EXPECT_EQ(faulty.err.find("terminate"), std::string::npos) << faulty.err;
        if (row.setAside) {
            EXPECT_NE(faulty.err.find("it was put aside as " + path +
                                      ".damaged and the machine started without it"),
                      std::string::npos)
                << faulty.err;
            EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".damaged-2")));
            EXPECT_TRUE(fs::exists(fs::symlink_status(path + ".damaged")));
        }
        // A state that can be read is kept: the printer is not installed again.
        if (row.status == 0) {
            EXPECT_EQ(faulty.out.find("installed") == std::string::npos, row.keepsPrinter);
        }
        EXPECT_EQ(Snapshot(base_ + "/outside"), outsideBefore) << "nothing outside the machine is written";
        EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere))) << "a dangling link's target is not made";

        // With the fault gone (a refused entry removed, a set aside one left
        // where it was put, a leftover the machine may remove again left for
        // it), the next run prints and says nothing of it.
        if (!row.setAside && row.kind != Kind::Unremovable) fs::remove_all(path, ec);
        const Result next = RunHost({});
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(next.err.find("could not be read"), std::string::npos) << next.err;
        EXPECT_EQ(next.err.find("cannot"), std::string::npos) << next.err;
        EXPECT_EQ(next.out.find("installed"), std::string::npos) << next.out;
        if (row.setAside) {
            EXPECT_TRUE(fs::exists(fs::symlink_status(path + ".damaged"))) << "kept by the save";
        }
        if (row.kind == Kind::Unremovable) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << "the next save clears the leftover away";
        }
    }
}

} // namespace
