// The private escapes of the rendering library as the user-interface library
// sends them: ExtEscape on the printer DC of a job, the answers, the state
// each code changes (read back with the job-state and job-settings escapes,
// as the sender reads it), the exact-shape refusals, the job owner check and
// the effect on the job that reaches the printer.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/surfaces.h"
#include "platform/gdi/printdc.h"
#include "render/customnt/tvddigfx/escapes.h"
#include "render/customnt/tvddigfx/owner_check.h"
#include "render/customnt/tvddigfx/pdev.h"
#include "settings/setting_blocks.h"
#include "tests/render/support/driver_fixture.h"
#include "tests/render/support/escape_fixture.h"
#include "tests/render/support/pdev_fixture.h"
#include "support/job_lines.h"
#include "tools/jobreader/jobreader.h"

namespace {

using entrytest::Esc;
using entrytest::FieldText;
using entrytest::JobDevmode;
using entrytest::kPrinter;
using entrytest::WideBuffer;

std::u16string Repeat(char16_t c, size_t n) {
    return std::u16string(n, c);
}

// The expected checksum of a name: its UTF-16 units added up, so "ab" gives 97 + 98 = 195. Both
// the stored owner and the pushed user are compared by it.
DWORD SumOf(const std::u16string& text) {
    DWORD sum = 0;
    for (char16_t c : text)
        sum += c;
    return sum;
}

// Adds readers and senders to the base fixture, which supplies dc and devmode. The tests here edit
// devmode before Open, and those that loop over cases call Restart first, so that no case inherits
// the settings or the job of the one before.
class Escapes : public entrytest::EscapeTest {
  protected:
    // The JOB_SETTINGS_BLOCK as the sender reads it.
    std::vector<BYTE> Settings() {
        // The buffer has to be exactly this long, since the escape is refused at one byte more or
        // less.
        std::vector<BYTE> block(JOB_SETTINGS_BLOCK_SIZE);
        EXPECT_EQ(Esc(dc, ESC_GET_JOB_SETTINGS, 0, nullptr, JOB_SETTINGS_BLOCK_SIZE, block.data()), 1);
        return block;
    }
    // Reads the job's record through the escape and not from the PDEV, so a test sees what a
    // sender would get.
    DRV_DEVMODE JobDevmodeNow() {
        alignas(8) DRV_DEVMODE dm;
        EXPECT_EQ(Esc(dc, ESC_GET_DEVMODE, 0, nullptr, sizeof dm, &dm), 1);
        return dm;
    }
    // The size sent is the full input size even for a short name, because any other size is
    // refused. WideBuffer counts characters, hence the division by two.
    int PushUserName(const std::u16string& name) {
        std::vector<WCHAR> text = WideBuffer(name, USER_NAME_INPUT_SIZE / 2);
        return Esc(dc, ESC_SET_USER_NAME, USER_NAME_INPUT_SIZE, text.data(), 0, nullptr);
    }
    // Sum and length are passed apart from the text, so that a test can store a record whose parts
    // disagree. The caller must do this before Open.
    void StoreOwner(const std::u16string& name, DWORD sum, BYTE length) {
        std::vector<WCHAR> text = WideBuffer(name, 66);
        memcpy((*devmode)->szOwnerName, text.data(), 66 * sizeof(WCHAR));
        (*devmode)->OwnerNameSum = static_cast<LONG>(sum);
        (*devmode)->OwnerNameLength = length;
    }
    // The consistent form, with sum and length taken from the name itself. The length is kept in a
    // byte, so a name longer than 255 characters would not fit.
    void StoreOwner(const std::u16string& name) {
        StoreOwner(name, SumOf(name), static_cast<BYTE>(name.size()));
    }

    // The header lines of the one job at the printer's port.
    std::vector<std::string> PrintedHeader() {
        // To be called once the job is closed, as PrintOnePage leaves it. Reader problems are
        // reported without stopping, and anything but exactly one job gives an empty list, so
        // later searches for a line find nothing.
        const std::string bytes = w32test::PortBytes(kPrinter);
        jobreader::JobFile file = jobreader::ReadJob(bytes);
        for (const jobreader::Problem& p : file.problems)
            ADD_FAILURE() << p.offset << ": " << p.message;
        if (file.jobs.size() != 1) {
            ADD_FAILURE() << file.jobs.size() << " jobs";
            return {};
        }
        return jobreader::PjlLines(file.jobs[0]);
    }
    // One page printed with the escapes the test sends after the document start.
    template <typename Body> void PrintOnePage(Body escapes) {
        // A failed ASSERT returns from this function alone; the test that called it runs on. The
        // escapes go out between the document start and the first page, and Close comes last,
        // before the port is read.
        ASSERT_GT(StartDocument(u"Escaped"), 0);
        escapes();
        ASSERT_EQ(StartPage(dc), 1);
        ASSERT_EQ(EndPage(dc), 1);
        ASSERT_EQ(EndDoc(dc), 1);
        Close();
    }
};

// Compares whole lines, so a value with extra text behind it does not count as found.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Shape tables.

TEST(EscapeShapes, TablesHoldTheirFamiliesOnceAndEndWithATerminator) {
    // The row counts leave out the terminator, which is the row with code 0 that ends the loop
    // below.
    struct Family {
        const ESCAPE_SHAPE* table;
        int rows;
        ULONG first, last;
    } families[] = {
        {g_JobEscapeShapes, 8, ESC_JOB_FIRST, ESC_JOB_LAST},
        {g_OwnerEscapeShapes, 4, ESC_OWNER_FIRST, ESC_OWNER_LAST},
        {g_SpillFileEscapeShapes, 4, ESC_SPILL_FIRST, ESC_SPILL_LAST},
    };
    // Shared by the three tables, so a code listed in two families fails just like one repeated
    // within a table.
    std::set<ULONG> seen;
    for (const Family& f : families) {
        int rows = 0;
        for (const ESCAPE_SHAPE* row = f.table; row->code != 0; ++row, ++rows) {
            EXPECT_TRUE(seen.insert(row->code).second) << std::hex << row->code;
            // The timer-print time is the one code taken from another family's range.
            bool inRange = row->code >= f.first && row->code <= f.last;
            EXPECT_TRUE(inRange || row->code == ESC_SET_TIMER_PRINT_TIME) << std::hex << row->code;
            // Private and device escapes must stay apart: a code in these tables may not also be
            // claimed as a device escape.
            EXPECT_FALSE(IsDevEscape(row->code));
        }
        EXPECT_EQ(rows, f.rows);
    }
}

// ---------------------------------------------------------------------------
// Standard escapes.

TEST_F(Escapes, QuerySupportReportsOnlyTheQueryAndTheCopyCount) {
    Open();
    // The private codes are answered 0 although the driver handles them, so a sender cannot
    // discover them by this query. The low 16 bits of 0x10011 are 0x11, which is SETCOPYCOUNT,
    // hence 999, the largest copy count.
    struct Case {
        DWORD code;
        int answer;
    } cases[] = {
        {QUERYESCSUPPORT, 1},          {SETCOPYCOUNT, 999}, {ESC_GET_JOB_SETTINGS, 0},
        {ESC_GET_DEVMODE, 0},          {4096, 0},           {0x10011, 999}, // only the low 16 bits count
        {ESC_SET_TIMER_PRINT_TIME, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Esc(dc, QUERYESCSUPPORT, sizeof c.code, &c.code, 0, nullptr), c.answer)
            << std::hex << c.code;
    // A question without its code is answered 0 and reads nothing.
    EXPECT_EQ(Esc(dc, QUERYESCSUPPORT, 0, nullptr, 0, nullptr), 0);
    // One byte is too short even for the 16 bits that count, so the question is treated as having
    // no code.
    WORD code = SETCOPYCOUNT;
    EXPECT_EQ(Esc(dc, QUERYESCSUPPORT, 1, &code, 0, nullptr), 0);
}

TEST_F(Escapes, CopyCountIsKeptBetweenOneAnd999) {
    Open();
    // The request is read as unsigned: 0xFFFFFFFF becomes 999 and not, as a negative number would,
    // 1. Zero is raised to 1.
    struct Case {
        DWORD asked;
        LONG kept;
    } cases[] = {{0, 1}, {5, 5}, {998, 998}, {999, 999}, {5000, 999}, {0xFFFFFFFF, 999}};
    for (const Case& c : cases) {
        // A start value outside 1 to 999 exposes an answer that was never written.
        DWORD answered = 12345;
        EXPECT_EQ(Esc(dc, SETCOPYCOUNT, sizeof c.asked, &c.asked, sizeof answered, &answered), 1);
        EXPECT_EQ(Pdev()->copies, c.kept) << c.asked;
        EXPECT_EQ(answered, DWORD(c.kept)) << c.asked;
    }
    DWORD seven = 7;
    EXPECT_EQ(Esc(dc, SETCOPYCOUNT, sizeof seven, &seven, 0, nullptr), 1) << "the output is optional";
    EXPECT_EQ(Pdev()->copies, 7);
    // Missing or short input is answered -1, not the 0 of an unsupported code, and the count of 7
    // set just above must survive both calls.
    EXPECT_EQ(Esc(dc, SETCOPYCOUNT, 0, nullptr, 0, nullptr), -1);
    EXPECT_EQ(Esc(dc, SETCOPYCOUNT, 2, &seven, 0, nullptr), -1) << "a count needs four bytes";
    EXPECT_EQ(Pdev()->copies, 7);
}

// ---------------------------------------------------------------------------
// Exact shapes.

// Every private code with a shape other than its own falls through the chain
// and is refused without changing the job state or the job settings.
TEST_F(Escapes, WrongShapesAreRefusedAndChangeNothing) {
    Open();
    ASSERT_GT(StartDocument(u"Shapes"), 0);
    // The leading bytes are nonzero, so a flag escape accepted by mistake would switch its flag on
    // and show up in the comparison at the end.
    BYTE in[1024] = {1, 1, 1, 1};
    std::vector<BYTE> out(JOB_STATE_SIZE + 16, 0xAB);
    // Size and pointer are separate columns because a shape covers both: the right size with a
    // null pointer has to be refused like a wrong size. The user sizes accept any nonzero length,
    // so their rows try no input at all and a length without its buffer.
    struct Case {
        ULONG code;
        ULONG inSize;
        bool inPointer;
        ULONG outSize;
        bool outPointer;
    } cases[] = {
        {ESC_GET_JOB_SETTINGS, 0, false, JOB_SETTINGS_BLOCK_SIZE - 1, true},
        {ESC_GET_JOB_SETTINGS, 0, false, JOB_SETTINGS_BLOCK_SIZE + 1, true},
        {ESC_GET_JOB_SETTINGS, 4, true, JOB_SETTINGS_BLOCK_SIZE, true},
        {ESC_GET_JOB_SETTINGS, 0, false, JOB_SETTINGS_BLOCK_SIZE, false}, // a size without its buffer
        {ESC_GET_JOB_STATE, 0, false, JOB_STATE_SIZE - 1, true},
        {ESC_SET_USER_NAME, USER_NAME_INPUT_SIZE - 2, true, 0, false},
        {ESC_SET_USER_NAME, USER_NAME_INPUT_SIZE, false, 0, false},
        {ESC_SET_USER_NAME, USER_NAME_INPUT_SIZE, true, 4, true},
        {ESC_SET_DISCARD_OUTPUT, 2, true, 0, false},
        {ESC_SET_DISCARD_OUTPUT, 0, false, 0, false},
        {ESC_CANCEL_OVERLAY, 1, true, 0, false},
        {ESC_CANCEL_OVERLAY, 0, false, 1, true},
        {ESC_SET_USER_SIZES, 0, false, 0, false},
        {ESC_SET_USER_SIZES, 80, false, 0, false},
        {ESC_SET_PAGE_STARTED, 4, true, 0, false},
        {ESC_SET_APP_NAME, 62, true, 0, false},
        {ESC_CHECK_JOB_OWNER, 4, true, 0, false},
        {ESC_GET_TIMER_PRINT_TIME, 0, false, 8, true},
        {ESC_SET_TIMER_PRINT_TIME, 12, true, 0, false},
        {ESC_GET_OUTPUT_METHOD, 0, false, 4, true},
        {ESC_CLEAR_SPILL_FILE, 0, false, 520, true},
        {ESC_SET_SPILL_FILE, 518, true, 0, false},
        {ESC_SET_SPILL_FILE, 520, false, 0, false},
    };
    // Both snapshots are taken after the document start, which itself changes the job state, so
    // that a difference later can come only from the refused escapes.
    const std::vector<BYTE> settingsBefore = Settings();
    const JOB_STATE stateBefore = State();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.code << std::dec << " in " << c.inSize << " out " << c.outSize);
        // Refilled for each case, so that a stray write is reported under the shape that caused
        // it.
        std::fill(out.begin(), out.end(), 0xAB);
        EXPECT_EQ(Esc(dc, c.code, c.inSize, c.inPointer ? in : nullptr, c.outSize,
                      c.outPointer ? out.data() : nullptr),
                  0);
        EXPECT_EQ(std::count(out.begin(), out.end(), 0xAB), long(out.size())) << "nothing is written";
    }
    const JOB_STATE stateAfter = State();
    EXPECT_EQ(memcmp(&stateBefore, &stateAfter, sizeof stateAfter), 0);
    EXPECT_EQ(Settings(), settingsBefore);
    EndDoc(dc);
}

// A code with its shape but a PDEV that fails its check: 0 from the private
// handler; the device layer also sets ERROR_INVALID_PARAMETER. The query needs
// no PDEV.
TEST_F(Escapes, AnInvalidPdevIsRefused) {
    Open();
    // From here on the PDEV fails its signature check; each escape below is otherwise well formed,
    // so the refusals come from that check.
    const rendertest::ClearedSignature invalid(Pdev());
    JOB_STATE state;
    EXPECT_EQ(Esc(dc, ESC_GET_JOB_STATE, 0, nullptr, sizeof state, &state), 0);
    EXPECT_EQ(Esc(dc, ESC_CHECK_JOB_OWNER, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(Esc(dc, ESC_CLEAR_SPILL_FILE, 0, nullptr, 0, nullptr), 0);
    // Zero is also the normal page number before the first page, so the last error is what tells a
    // refusal from an answer. It is cleared first to keep an older error out.
    SetLastError(0);
    EXPECT_EQ(Esc(dc, ESC_GET_PAGE_NUMBER, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    DWORD copies = 3;
    // The answer is 0 here, unlike the -1 that this escape gives for bad input.
    EXPECT_EQ(Esc(dc, SETCOPYCOUNT, sizeof copies, &copies, 0, nullptr), 0);
    // Repeats the query with the PDEV still failing its check and expects the usual 999.
    DWORD code = SETCOPYCOUNT;
    EXPECT_EQ(Esc(dc, QUERYESCSUPPORT, sizeof code, &code, 0, nullptr), 999);
}

// ---------------------------------------------------------------------------
// Job data.

TEST_F(Escapes, JobSettingsAndStateAreByteCopiesOfThePdev) {
    Open();
    ASSERT_GT(StartDocument(u"Copies"), 0);
    std::vector<BYTE> block = Settings();
    // The signature stands at both ends of the PDEV head: in its first four bytes and in its last
    // four.
    DWORD head, tail;
    memcpy(&head, block.data(), 4);
    memcpy(&tail, block.data() + PDEV_HEAD_SIZE - 4, 4);
    EXPECT_EQ(head, PDEV_SIGNATURE);
    EXPECT_EQ(tail, PDEV_SIGNATURE);
    // The settings block is the start of the PDEV byte for byte, and the job state follows right
    // behind it. The field order of the PDEV is therefore part of what senders rely on and cannot
    // be changed freely.
    EXPECT_EQ(memcmp(block.data(), Pdev(), JOB_SETTINGS_BLOCK_SIZE), 0);
    JOB_STATE state = State();
    EXPECT_EQ(memcmp(&state, reinterpret_cast<BYTE*>(Pdev()) + JOB_SETTINGS_BLOCK_SIZE, JOB_STATE_SIZE), 0);
    // The job state carries its own distance from the start of the PDEV, so a reader can check
    // that both sides agree on the layout.
    EXPECT_EQ(state.ownOffset, LONG(JOB_SETTINGS_BLOCK_SIZE));
    EXPECT_EQ(state.documentOpen, 1);
    EndDoc(dc);
}

TEST_F(Escapes, PushedUserNameKeepsTextLengthAndSum) {
    Open();
    // All names go to the same open job, so each has to replace the one before. The order matters:
    // the empty name comes last, after the longest, to show that the whole field is cleared.
    struct Case {
        std::u16string pushed;
        std::u16string kept;
    } cases[] = {
        {u"tanaka", u"tanaka"},
        {u"山田太郎", u"山田太郎"},
        {Repeat(u'x', 300), Repeat(u'x', 255)}, // the input holds 255 characters
        {u"", u""},                             // clears what an earlier name left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kept.begin(), c.kept.end()).substr(0, 20));
        EXPECT_EQ(PushUserName(c.pushed), 1);
        JOB_STATE state = State();
        EXPECT_EQ(FieldText(state.userName, 256), c.kept);
        EXPECT_EQ(state.userName[255], 0);
        // 255 is the longest name kept and also the largest value of a byte, so the length cannot
        // wrap.
        EXPECT_EQ(state.userNameLength, BYTE(c.kept.size()));
        // The sum covers the characters kept, not those pushed: for 300 times x it is 255 times
        // 120, or 30,600.
        EXPECT_EQ(state.userNameSum, SumOf(c.kept));
    }
    // The cleared field holds no byte of the earlier names.
    JOB_STATE state = State();
    // Counts zero bytes over the whole field and not just up to the terminator, since a leftover
    // of the 255-character name would hide behind it.
    const BYTE* field = reinterpret_cast<const BYTE*>(state.userName);
    EXPECT_EQ(std::count(field, field + sizeof state.userName, 0), long(sizeof state.userName));
}

TEST_F(Escapes, JobDataEscapesSetTheirFields) {
    (*devmode)->lpOverlay = 3;
    (*devmode)->OverlayPrompt = 1;
    // The overlay values are set before this call so that the job starts with them and the cancel
    // below has something to undo.
    Open();
    ASSERT_GT(StartDocument(u"Fields"), 0);

    BYTE one = 1;
    EXPECT_EQ(Esc(dc, ESC_SET_DISCARD_OUTPUT, 1, &one, 0, nullptr), 1);
    EXPECT_EQ(State().discardOutput, 1);
    BYTE zero = 0;
    EXPECT_EQ(Esc(dc, ESC_SET_DISCARD_OUTPUT, 1, &zero, 0, nullptr), 1);
    EXPECT_EQ(State().discardOutput, 0);

    // Cancelling sets the overlay from 3 to 1, not to 0, and switches the prompt off. The change
    // is made in the job's record, so it is read back from there.
    EXPECT_EQ(Esc(dc, ESC_CANCEL_OVERLAY, 0, nullptr, 0, nullptr), 1);
    alignas(8) DRV_DEVMODE dm = JobDevmodeNow();
    EXPECT_EQ(dm.lpOverlay, 1);
    EXPECT_EQ(dm.OverlayPrompt, 0);

    // The flag follows the byte sent, in both directions, so a sender can take it back as well as
    // set it.
    EXPECT_EQ(Esc(dc, ESC_SET_PAGE_STARTED, 1, &one, 0, nullptr), 1);
    EXPECT_EQ(State().firstPageStarted, 1);
    EXPECT_EQ(Esc(dc, ESC_SET_PAGE_STARTED, 1, &zero, 0, nullptr), 1);
    EXPECT_EQ(State().firstPageStarted, 0);

    // A 32-character name fills the field without a terminator; a shorter one
    // leaves nothing of the sender's bytes after its terminator.
    std::vector<WCHAR> app = WideBuffer(Repeat(u'a', 32), 32);
    EXPECT_EQ(Esc(dc, ESC_SET_APP_NAME, APP_NAME_INPUT_SIZE, app.data(), 0, nullptr), 1);
    EXPECT_EQ(FieldText(State().applicationName, 32), Repeat(u'a', 32));
    app = WideBuffer(u"WORD.EXE", 32);
    // Index 20 lies behind the terminator of the 8-character name. It must come back as 0, which
    // shows that the copy ends at the terminator and the rest of the field is cleared.
    app[20] = u'z';
    EXPECT_EQ(Esc(dc, ESC_SET_APP_NAME, APP_NAME_INPUT_SIZE, app.data(), 0, nullptr), 1);
    JOB_STATE state = State();
    EXPECT_EQ(FieldText(state.applicationName, 32), u"WORD.EXE");
    EXPECT_EQ(state.applicationName[20], 0);
    EndDoc(dc);
}

// The user sizes take the first 80 bytes of any nonzero input, and never more
// than the sender gave.
TEST_F(Escapes, UserSizesTakeAtMostEightyBytes) {
    Open();
    ASSERT_GT(StartDocument(u"Sizes"), 0);
    // 25 values are 100 bytes, while 80 bytes hold 20, so the values 1020 to 1024 must not be
    // stored.
    LONG sizes[25];
    for (int i = 0; i < 25; ++i)
        sizes[i] = 1000 + i;
    EXPECT_EQ(Esc(dc, ESC_SET_USER_SIZES, sizeof sizes, sizes, 0, nullptr), 1);
    JOB_STATE state = State();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(state.userSizes[i], 1000 + i) << i;
    EXPECT_EQ(state.commandState.clipPathDefined, 0) << "nothing beyond the 80 bytes";

    // Eight bytes replace the first two values only. The third keeps 1002 from the call before, so
    // a sender with a shorter list has to fill the rest itself if it wants old sizes gone.
    LONG pair[2] = {2100, 2970};
    EXPECT_EQ(Esc(dc, ESC_SET_USER_SIZES, sizeof pair, pair, 0, nullptr), 1);
    state = State();
    EXPECT_EQ(state.userSizes[0], 2100);
    EXPECT_EQ(state.userSizes[1], 2970);
    EXPECT_EQ(state.userSizes[2], 1002) << "only the bytes given are taken";
    EndDoc(dc);
}

// ---------------------------------------------------------------------------
// Owner check.

TEST_F(Escapes, OwnerCheckDecidesTheJobOptionEnables) {
    // The names share their first 32 characters and differ after them. With 38 and 39 characters
    // they also differ in length and sum, which is how they can be told apart when the shared part
    // is equal.
    const std::u16string longName = Repeat(u'k', 32) + u"-first";
    const std::u16string otherLong = Repeat(u'k', 32) + u"-second";
    // The stored sum and length are given by hand, so that a record can carry the right text with
    // a wrong sum or length. Either mismatch makes the user a different one.
    struct Case {
        const char* what;
        std::u16string stored;
        DWORD storedSum;
        BYTE storedLength;
        std::u16string pushed;
        WORD result;
    } cases[] = {
        {"nobody anywhere", u"", 0, 0, u"", OWNER_BOTH_EMPTY},
        {"the owner prints", u"suzuki", SumOf(u"suzuki"), 6, u"suzuki", OWNER_SAME},
        {"no owner stored", u"", 0, 0, u"suzuki", OWNER_NONE_STORED},
        {"no user pushed", u"suzuki", SumOf(u"suzuki"), 6, u"", OWNER_NONE_PUSHED},
        {"someone else", u"suzuki", SumOf(u"suzuki"), 6, u"sato", OWNER_DIFFERENT},
        {"same text, other sum", u"suzuki", SumOf(u"suzuki") + 1, 6, u"suzuki", OWNER_DIFFERENT},
        {"same text, other length", u"suzuki", SumOf(u"suzuki"), 7, u"suzuki", OWNER_DIFFERENT},
        {"first 32 agree, sums differ", longName, SumOf(longName), BYTE(longName.size()), otherLong,
         OWNER_DIFFERENT},
        {"first 32 agree, all agree", longName, SumOf(longName), BYTE(longName.size()), longName, OWNER_SAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh job, because the pushed name and the check result stay in the
        // job state.
        Restart();
        StoreOwner(c.stored, c.storedSum, c.storedLength);
        Open();
        ASSERT_GT(StartDocument(u"Owner"), 0);
        // The name has to be pushed before the check is asked for, since the check compares the
        // stored owner with the name held at that moment.
        EXPECT_EQ(PushUserName(c.pushed), 1);
        EXPECT_EQ(Esc(dc, ESC_CHECK_JOB_OWNER, 0, nullptr, 0, nullptr), 1);
        JOB_STATE state = State();
        EXPECT_EQ(state.ownerCheckResult, c.result);
        // Depends on the numeric order of the OWNER_ values: results up to OWNER_SAME enable the
        // four job options and larger ones disable them. A new result value has to be placed on
        // the proper side.
        const LONG enable = c.result <= OWNER_SAME ? 1 : 0;
        EXPECT_EQ(state.privateHoldEnable, enable);
        EXPECT_EQ(state.controllerHoldEnable, enable);
        EXPECT_EQ(state.outputMethodEnable, enable);
        EXPECT_EQ(state.timerPrintEnable, enable);
        EndDoc(dc);
    }
}

// Secure print reaches the printer only for the owner of the settings.
TEST_F(Escapes, OwnerCheckDecidesWhetherSecurePrintIsSent) {
    // Both users print with the same stored settings and differ in the pushed name alone, so the
    // change in the header comes from the owner check.
    struct Case {
        std::u16string user;
        bool held;
    } cases[] = {{u"suzuki", true}, {u"sato", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user.begin(), c.user.end()));
        Restart();
        (*devmode)->Password_Check = 1;
        std::vector<WCHAR> id = WideBuffer(u"1234", 11);
        memcpy((*devmode)->szUserId, id.data(), 11 * sizeof(WCHAR));
        StoreOwner(u"suzuki");
        Open();
        // The push and the check are sent before the first page and have to be in effect by the
        // time the header is written.
        PrintOnePage([&] {
            EXPECT_EQ(PushUserName(c.user), 1);
            EXPECT_EQ(Esc(dc, ESC_CHECK_JOB_OWNER, 0, nullptr, 0, nullptr), 1);
        });
        std::vector<std::string> header = PrintedHeader();
        // The user name is sent in both runs; being refused secure print does not hide who
        // printed.
        EXPECT_TRUE(
            Contains(header, "@PJL SET USERNAME = \"" + std::string(c.user.begin(), c.user.end()) + "\""));
        // For another user the header says HOLD = OFF outright and leaves the user id out, so the
        // stored id does not go to the printer with that job.
        EXPECT_EQ(Contains(header, "@PJL SET HOLD = ON"), c.held);
        EXPECT_EQ(Contains(header, "@PJL SET USERID = 1234"), c.held);
        EXPECT_EQ(Contains(header, "@PJL SET HOLD = OFF"), !c.held);
    }
}

TEST_F(Escapes, TimerPrintAndOutputMethodEscapes) {
    (*devmode)->TimerHour = 21;
    (*devmode)->TimerMinute = 45;
    (*devmode)->lpOutputMethod = 5;
    Open();
    ASSERT_GT(StartDocument(u"Timer"), 0);

    // Hour and minute start at the impossible 99 to show that the driver fills them from the
    // settings. The date is not filled in, so a sender has to set it before the call.
    SCHEDULE_TIME time = {2026, 12, 24, 99, 99};
    EXPECT_EQ(Esc(dc, ESC_GET_TIMER_PRINT_TIME, 0, nullptr, sizeof time, &time), 1);
    EXPECT_EQ(time.year, 2026) << "the date stays the sender's";
    EXPECT_EQ(time.month, 12);
    EXPECT_EQ(time.day, 24);
    EXPECT_EQ(time.hour, 21);
    EXPECT_EQ(time.minute, 45);

    // The set escape stores the whole record, date included, where the get escape gives back the
    // time of day from the settings.
    EXPECT_EQ(Esc(dc, ESC_SET_TIMER_PRINT_TIME, sizeof time, &time, 0, nullptr), 1);
    SCHEDULE_TIME kept = State().timerPrintTime;
    EXPECT_EQ(memcmp(&kept, &time, sizeof time), 0);

    // The answer is a single byte; the shape test shows that a four-byte buffer is refused.
    BYTE method = 0;
    EXPECT_EQ(Esc(dc, ESC_GET_OUTPUT_METHOD, 0, nullptr, 1, &method), 1);
    EXPECT_EQ(method, 5);
    EndDoc(dc);
}

// ---------------------------------------------------------------------------
// Spill file.

TEST_F(Escapes, SpillFilePathIsSetTerminatedAndCleared) {
    Open();
    ASSERT_GT(StartDocument(u"Spill"), 0);
    const std::u16string path = u"C:\\TEMP\\eco1A.tmp";
    // The input is a full 260-character buffer whatever the length of the path, because a size two
    // bytes short is refused.
    std::vector<WCHAR> input = WideBuffer(path, 260);
    EXPECT_EQ(Esc(dc, ESC_SET_SPILL_FILE, SPILL_PATH_INPUT_SIZE, input.data(), 0, nullptr), 1);
    EXPECT_EQ(FieldText(State().spillFilePath, 260), path);

    // A sender's path without a terminator is kept terminated.
    input = WideBuffer(Repeat(u'p', 260), 260);
    EXPECT_EQ(Esc(dc, ESC_SET_SPILL_FILE, SPILL_PATH_INPUT_SIZE, input.data(), 0, nullptr), 1);
    JOB_STATE state = State();
    EXPECT_EQ(FieldText(state.spillFilePath, 260), Repeat(u'p', 259));
    EXPECT_EQ(state.spillFilePath[259], 0);

    EXPECT_EQ(Esc(dc, ESC_CLEAR_SPILL_FILE, 0, nullptr, 0, nullptr), 1);
    state = State();
    // Clearing wipes the complete field, not just its first character, so nothing of the 259
    // characters stored before can be read back.
    const BYTE* field = reinterpret_cast<const BYTE*>(state.spillFilePath);
    EXPECT_EQ(std::count(field, field + sizeof state.spillFilePath, 0), long(sizeof state.spillFilePath));
    EndDoc(dc);
}

// ---------------------------------------------------------------------------
// Device escapes.

TEST_F(Escapes, DevmodeEscapesCopyWholeRecordsOnly) {
    Open();
    alignas(8) DRV_DEVMODE dm;
    EXPECT_EQ(Esc(dc, ESC_GET_DEVMODE, 0, nullptr, sizeof dm, &dm), 1);
    // The escape hands out the PDEV's record unchanged, including the address of the font list.
    EXPECT_EQ(memcmp(&dm, &Pdev()->devmode, sizeof dm), 0);
    EXPECT_EQ(Esc(dc, ESC_GET_DEVMODE, 0, nullptr, 0, nullptr), 1) << "without an output nothing is copied";
    // An output shorter than the record is refused as a whole; its filler shows that no partial
    // copy is made.
    std::vector<BYTE> shortOut(2000, 0xAB);
    EXPECT_EQ(Esc(dc, ESC_GET_DEVMODE, 0, nullptr, shortOut.size(), shortOut.data()), 0);
    EXPECT_EQ(std::count(shortOut.begin(), shortOut.end(), 0xAB), 2000);

    // A changed record goes back whole; its list address is not taken.
    const DWORD list = Pdev()->devmode.FontSubstList;
    // Two fields are changed in one record: the output method must be taken over, the list address
    // must not. An address from a sender would later be followed as if it were the driver's own
    // list.
    dm.lpOutputMethod = 3;
    dm.FontSubstList = 0xDEADBEEF;
    EXPECT_EQ(Esc(dc, ESC_SET_DEVMODE, sizeof dm, &dm, 0, nullptr), 1);
    BYTE method = 0;
    EXPECT_EQ(Esc(dc, ESC_GET_OUTPUT_METHOD, 0, nullptr, 1, &method), 1);
    EXPECT_EQ(method, 3);
    EXPECT_EQ(Pdev()->devmode.FontSubstList, list);

    // Records that are not this driver's whole record change nothing.
    alignas(8) DRV_DEVMODE foreign = dm;
    foreign.lpOutputMethod = 4;
    foreign.dmPublic.dmDriverExtra = 4000;
    EXPECT_EQ(Esc(dc, ESC_SET_DEVMODE, sizeof foreign, &foreign, 0, nullptr), 0);
    // Starts again from the good record, which leaves the length of 1000 as the sole thing wrong
    // with this attempt.
    foreign = dm;
    foreign.lpOutputMethod = 4;
    EXPECT_EQ(Esc(dc, ESC_SET_DEVMODE, 1000, &foreign, 0, nullptr), 0);
    EXPECT_EQ(Esc(dc, ESC_SET_DEVMODE, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(Esc(dc, ESC_GET_OUTPUT_METHOD, 0, nullptr, 1, &method), 1);
    EXPECT_EQ(method, 3);
}

TEST_F(Escapes, FontSubstitutesAreTakenOnceAndRelinked) {
    Open();
    // The zeroed entries matter: the copies below write no terminator and rely on the zeros behind
    // the text.
    FONTSUB_ENTRY entries[3] = {};
    const char16_t* faces[3][2] = {
        {u"Arial", u"Helvetica"}, {u"MS Mincho", u"HG明朝L"}, {u"Courier", u"Courier"}};
    for (int i = 0; i < 3; ++i) {
        // Made-up addresses that must not survive: the driver has to link its own copies, or the
        // walk below would leave the list.
        entries[i].next = 0x1000 + i; // the sender's addresses
        std::u16string(faces[i][0]).copy(entries[i].trueTypeFace, 32);
        std::u16string(faces[i][1]).copy(entries[i].deviceFace, 32);
    }
    // The last entry's device face fills its field: it is kept terminated.
    for (WCHAR& c : entries[2].deviceFace)
        c = u'd';

    // Shorter than one entry, yet answered with 1. It does not count as the one list allowed,
    // since the full list sent next is still taken.
    BYTE tooShort[100] = {};
    EXPECT_EQ(Esc(dc, ESC_SET_FONT_SUBSTITUTES, sizeof tooShort, tooShort, 0, nullptr), 1);
    EXPECT_EQ(Pdev()->devmode.FontSubstList, 0u) << "no whole entry, no list";

    EXPECT_EQ(Esc(dc, ESC_SET_FONT_SUBSTITUTES, sizeof entries, entries, 0, nullptr), 1);
    // The list address is held in 32 bits and is widened before use as a pointer; the next fields
    // of the entries are handled in the same way.
    auto* list = reinterpret_cast<const FONTSUB_ENTRY*>(uintptr_t(Pdev()->devmode.FontSubstList));
    ASSERT_NE(list, nullptr);
    // The list must be the driver's own copy, as the sender may free or reuse its buffer after the
    // call.
    EXPECT_NE(static_cast<const void*>(list), static_cast<const void*>(entries));
    const FONTSUB_ENTRY* e = list;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(FieldText(e->trueTypeFace, 32), faces[i][0]);
        // The third device face was overwritten above, so it is checked on its own after the walk.
        if (i < 2) {
            EXPECT_EQ(FieldText(e->deviceFace, 32), faces[i][1]);
        }
        e = reinterpret_cast<const FONTSUB_ENTRY*>(uintptr_t(e->next));
    }
    EXPECT_EQ(e, nullptr) << "the last entry ends the list";
    // The entries lie next to each other in one block, which is why the third can be reached by
    // index as well as by its link. Of its 32 characters 31 are kept, followed by a terminator.
    EXPECT_EQ(FieldText(list[2].deviceFace, 32), Repeat(u'd', 31));

    // A second list is ignored.
    FONTSUB_ENTRY other = {};
    std::u16string(u"Other").copy(other.trueTypeFace, 32);
    EXPECT_EQ(Esc(dc, ESC_SET_FONT_SUBSTITUTES, sizeof other, &other, 0, nullptr), 1);
    EXPECT_EQ(reinterpret_cast<const FONTSUB_ENTRY*>(uintptr_t(Pdev()->devmode.FontSubstList)), list);
    EXPECT_EQ(FieldText(list->trueTypeFace, 32), u"Arial");
}

TEST_F(Escapes, PageNumberOrientationAndWatermarkMode) {
    Open();
    ASSERT_GT(StartDocument(u"Pages"), 0);
    // Before the first page has started the number is 0; it then counts from 1.
    EXPECT_EQ(Esc(dc, ESC_GET_PAGE_NUMBER, 0, nullptr, 0, nullptr), 0);
    for (int page = 1; page <= 2; ++page) {
        ASSERT_EQ(StartPage(dc), 1);
        EXPECT_EQ(Esc(dc, ESC_GET_PAGE_NUMBER, 0, nullptr, 0, nullptr), page);
        EXPECT_EQ(Esc(dc, ESC_GET_ORIENTATION, 0, nullptr, 0, nullptr), 1);

        // The mode sent ends up as the kind in the job state, while the PDEV's own watermarkMode
        // is merely on or off: sending 2 gives a kind of 2 and a mode of 1.
        DWORD mode = 2;
        EXPECT_EQ(Esc(dc, ESC_BEGIN_WATERMARK, sizeof mode, &mode, 0, nullptr), 1);
        EXPECT_EQ(Pdev()->watermarkMode, 1);
        JOB_STATE state = State();
        EXPECT_EQ(state.watermarkDrawing, 1);
        EXPECT_EQ(state.watermarkKind, 2);
        BYTE gray = 0;
        EXPECT_EQ(Esc(dc, ESC_SET_WATERMARK_GRAY, 1, &gray, 0, nullptr), 1);
        // The end has to follow within the same page here, so that the second page begins with
        // watermark drawing off.
        EXPECT_EQ(Esc(dc, ESC_END_WATERMARK, 0, nullptr, 0, nullptr), 1);
        EXPECT_EQ(Pdev()->watermarkMode, 0);
        EXPECT_EQ(State().watermarkDrawing, 0);
        ASSERT_EQ(EndPage(dc), 1);
    }
    // Refused input must not open a watermark, hence the check that the mode is still 0.
    EXPECT_EQ(Esc(dc, ESC_BEGIN_WATERMARK, 0, nullptr, 0, nullptr), 0) << "the mode is required";
    EXPECT_EQ(Pdev()->watermarkMode, 0);
    EndDoc(dc);
}

// The orientation is the logical page's: a portrait document printed 2-up
// answers portrait although its sheet is landscape.
TEST_F(Escapes, OrientationIsTheLogicalPages) {
    // Layout 8 puts two pages on a sheet. Its rows expect the same answers as layout 1, so the
    // sheet's own direction must not show through.
    struct Case {
        BYTE layout;
        short orientation;
        int answer;
    } cases[] = {{1, 1, 1}, {1, 2, 2}, {8, 1, 1}, {8, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << int(c.layout) << " orientation " << c.orientation);
        Restart();
        (*devmode)->Layout_Check = c.layout != 1;
        (*devmode)->lpLayout = c.layout;
        (*devmode)->dmPublic.dmOrientation = c.orientation;
        Open();
        // Asked right after Open: the answer needs neither a started document nor a page.
        EXPECT_EQ(Esc(dc, ESC_GET_ORIENTATION, 0, nullptr, 0, nullptr), c.answer);
    }
}

// Erasing a raster surface hands its contents to the band transfer (the
// image ANDed onto the page) and leaves the surface white.
TEST_F(Escapes, EraseSurfacePaintsTheSurfaceWhite) {
    (*devmode)->lpGraphicsMode = 1;
    Open();
    ASSERT_GT(StartDocument(u"Erase"), 0);
    ASSERT_EQ(StartPage(dc), 1);
    // Taken after StartPage and read straight from the DC, because the test has to put bits on the
    // surface itself.
    SURFOBJ* so = w32::gdi::FromHandle(dc)->surface;
    ASSERT_NE(so->pvScan0, nullptr);
    // The row step is negative when a bitmap is stored bottom-up, so its magnitude is the row
    // length. Adding y times the signed step to pvScan0 reaches row y in both layouts.
    const LONG rows = so->sizlBitmap.cy, rowBytes = so->lDelta < 0 ? -so->lDelta : so->lDelta;
    // Blackens a full row at each quarter of the height. With 1,000 rows these are rows 0, 250,
    // 500 and 750, so an erase that handled just the top of the surface would be caught.
    for (LONG y = 0; y < rows; y += rows / 4)
        memset(static_cast<BYTE*>(so->pvScan0) + y * so->lDelta, 0, rowBytes); // black rows
    EXPECT_EQ(Esc(dc, ESC_ERASE_SURFACE, 0, nullptr, 0, nullptr), 1);
    // Looks at each row and not just the blackened ones, as the erase has to leave the complete
    // surface white.
    for (LONG y = 0; y < rows; ++y) {
        const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + y * so->lDelta;
        ASSERT_EQ(std::count(row, row + rowBytes, 0xFF), long(rowBytes)) << "row " << y;
    }
    ASSERT_EQ(EndPage(dc), 1);
    ASSERT_EQ(EndDoc(dc), 1);
    Close();
    // The contents were handed on in the middle of the page, so the job is read back to show that
    // it is still well formed and has one page.
    jobreader::JobFile file = jobreader::ReadJob(w32test::PortBytes(kPrinter));
    EXPECT_TRUE(file.problems.empty());
    EXPECT_EQ(jobreader::PageCount(file), 1);
}

// A vector page's surface holds no bits: erasing it has nothing to send, and
// the page goes on to print whole with what is drawn before and after, as it
// does when the erase comes before the document or between pages. A raster
// page erased in its middle prints whole too.
TEST_F(Escapes, EraseSurfaceKeepsTheJobWhole) {
    const struct {
        const char* what;
        BYTE graphicsMode;
    } kModes[] = {{"vector", 2}, {"raster", 1}};
    for (const auto& mode : kModes) {
        SCOPED_TRACE(mode.what);
        Restart();
        (*devmode)->lpGraphicsMode = mode.graphicsMode;
        Open();
        const bool vector = mode.graphicsMode == 2;
        auto erase = [&] { EXPECT_EQ(Esc(dc, ESC_ERASE_SURFACE, 0, nullptr, 0, nullptr), 1); };
        // The erases outside a page are tried in vector mode alone; in raster mode the erase comes
        // in the middle of each page.
        if (vector) erase();
        ASSERT_GT(StartDocument(u"Erase"), 0);
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        for (int page = 0; page < 2; ++page) {
            ASSERT_EQ(StartPage(dc), 1);
            // The left edge moves with the page number, giving 300 and 700 on the first page and
            // 301 and 701 on the second. A rectangle that landed on the wrong page would therefore
            // be noticed.
            ASSERT_TRUE(Rectangle(dc, 300 + page, 300, 600, 600));
            erase();
            ASSERT_TRUE(Rectangle(dc, 700 + page, 300, 900, 600));
            ASSERT_EQ(EndPage(dc), 1);
            if (vector) erase();
        }
        ASSERT_EQ(EndDoc(dc), 1);
        Close();
        jobreader::JobFile file = jobreader::ReadJob(w32test::PortBytes(kPrinter));
        EXPECT_TRUE(file.problems.empty()) << jobreader::Listing(file);
        ASSERT_EQ(file.jobs.size(), 1u);
        ASSERT_EQ(file.jobs[0].pages.size(), 2u);
        for (const jobreader::Page& page : file.jobs[0].pages)
            EXPECT_TRUE(page.ejected);
        // The coordinates are looked for in the vector job alone. For the raster job the checks
        // are that it reads without problems and that both pages are ejected.
        if (vector)
            for (int page = 0; page < 2; ++page) {
                EXPECT_TRUE(joblines::PageHasX(file.jobs[0].pages[page], 300 + page)) << page;
                EXPECT_TRUE(joblines::PageHasX(file.jobs[0].pages[page], 700 + page)) << page;
            }
    }
}

// ---------------------------------------------------------------------------
// Effects on the printed job.

TEST_F(Escapes, PushedNamesAndSizesReachTheJobHeader) {
    (*devmode)->lpPDLType = 1; // a page language other than TVPDL lists the user sizes
    Open();
    PrintOnePage([&] {
        EXPECT_EQ(PushUserName(u"tanaka"), 1);
        // 20 values make ten pairs of width and height. They are sent in tenths of the unit
        // printed in the header, so 2100 and 2970 appear as 210 and 297, and a pair left at zero
        // is still listed, as 0 0.
        LONG sizes[20] = {};
        sizes[0] = 2100;
        sizes[1] = 2970;
        EXPECT_EQ(Esc(dc, ESC_SET_USER_SIZES, sizeof sizes, sizes, 0, nullptr), 1);
    });
    std::vector<std::string> header = PrintedHeader();
    EXPECT_TRUE(Contains(header, "@PJL SET JOBNAME = \"Escaped\""));
    EXPECT_TRUE(Contains(header, "@PJL SET USERNAME = \"tanaka\""));
    EXPECT_TRUE(Contains(header, "@PJL SET USERDEF0 = 210 297 MANUAL"));
    EXPECT_TRUE(Contains(header, "@PJL SET USERDEF1 = 0 0 MANUAL"));
}

TEST_F(Escapes, DiscardedOutputNeverReachesThePrinter) {
    Open();
    PrintOnePage([&] {
        // Sent after the document start, and still no header line may reach the port. The driver
        // therefore must not have sent anything of the job before this point.
        BYTE one = 1;
        EXPECT_EQ(Esc(dc, ESC_SET_DISCARD_OUTPUT, 1, &one, 0, nullptr), 1);
    });
    jobreader::JobFile file = jobreader::ReadJob(w32test::PortBytes(kPrinter));
    // PrintedHeader cannot be used here, as it reports a failure unless there is exactly one job.
    // This check accepts no job at all as well as a job without pages and header lines.
    EXPECT_EQ(jobreader::PageCount(file), 0);
    for (const jobreader::Job& job : file.jobs)
        EXPECT_TRUE(jobreader::PjlLines(job).empty());
}

} // namespace
