// What qrprint says of an overlay form the driver does not make: one it
// refuses to make (PCL in vector mode), and one that cannot take the place
// of the form already there (read-only): the reason, exit 1, and the older
// form left as it was.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/machine_file.h"
#include "tools/support/host_run.h"

namespace {

using toolstest::Result;
using toolstest::RunHost;

// Each case plants the older form on a newly started machine, runs the tool with the case's
// settings, then checks the exit status, the words on the error stream and the form's bytes.
TEST(FormWords, AFormTheDriverDoesNotMakeIsSaidWithItsReason) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const std::string folder = ::testing::TempDir() + "form_words_" + std::to_string(getpid());
    ASSERT_EQ(setenv("QR_MACHINE", folder.c_str(), 1), 0);
    const std::u16string form = u"C:\\older.ovl";
    const std::string older = "foc 1;\nrcr 0 0 100 100;\n";
    struct Case {
        std::vector<std::string> args;
        bool readOnly;
        // Matched as a substring of the error stream, so other text may stand around it, but the
        // wording itself must agree to the letter, final newline included.
        std::string said;
    } cases[] = {
        {{"--set", "lpPDLType=1", "--set", "lpGraphicsMode=2"},
         false,
         "qrprint: nothing was printed and no overlay form was made: the driver refuses to make the overlay "
         "form C:\\older.ovl (lpOverlay=2) in the page language PCL (lpPDLType=1) in vector mode "
         "(lpGraphicsMode=2), and discards the job's output; make it in raster mode (--set lpGraphicsMode=1) "
         "or in another page language\n"},
        {{"--set", "lpPDLType=0", "--set", "lpGraphicsMode=2"},
         true,
         "qrprint: nothing was printed and no overlay form was made: EndDoc failed (error 5: access is "
         "denied): C:\\older.ovl is read-only, or its folder takes no changes, so the new form cannot take "
         "its place; C:\\older.ovl was left as it was\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        w32test::StartMachine();
        machine::PutMachineFile(form, older);
        // The attribute goes on only once the older text has been written, and only in the second
        // case, where the read-only file is the cause of the refusal.
        if (c.readOnly) {
            ASSERT_TRUE(SetFileAttributesW(form.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        std::vector<std::string> args = c.args;
        // Both cases need these settings, and the path must name the same file as form, or the
        // final comparison would look at a file the run was never asked to replace.
        args.insert(args.end(), {"--set", "lpOverlay=2", "--set", "szOverlayFile=C:\\older.ovl"});
        const Result r = RunHost(args);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // Both streams are searched, because a failed run must not claim success on either.
        EXPECT_EQ((r.out + r.err).find("made the overlay form"), std::string::npos) << r.out;
        // The form is read after a second start, so the comparison covers what outlasts a restart.
        w32test::StartMachine();
        EXPECT_EQ(machine::ReadMachineFile(form), older);
        // Clears the read-only mark before the folder is removed; for the case that never set it,
        // this is harmless.
        SetFileAttributesW(form.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    unsetenv("QR_MACHINE");
    // With an error code passed in, remove_all reports a failed deletion there instead of
    // throwing, so leftover files do not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace
