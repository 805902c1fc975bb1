// Fault sweeps: an operation is run once clean to count the allocations,
// file writes or WritePrinter calls it makes, then once more for each of
// them with that one failing. After each faulted run the machine must be as
// it was before: no memory block, kernel handle or temporary file left
// behind, and the user's files unchanged unless the operation finished.
// These helpers take the machine's state before and after a run and say
// what differs.
#pragma once

#include <gtest/gtest.h>
#include <w32/testing.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sweep {

// The fault kinds a sweep goes through, and a name for each that a test
// name may carry.
inline constexpr w32test::Fault kFaults[] = {w32test::Fault::Alloc, w32test::Fault::FileWrite,
                                             w32test::Fault::WritePrinter};
const char* FaultName(w32test::Fault kind);

// The test name of a swept case that names its operation and its fault kind
// (members `operation`, with a `name`, and `fault`): the operation's name,
// then the fault kind's.
struct OperationAndFaultName {
    template <typename Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.operation->name) + FaultName(info.param.fault);
    }
};

// What a run may leave behind or change.
struct MachineState {
    int blocks = 0;                     // live global and local memory blocks
    int handles = 0;                    // open kernel handles
    std::set<std::u16string> tempFiles; // names in the temporary folder
    // Each watched file's bytes by Windows path; nothing for a missing one.
    std::map<std::u16string, std::optional<std::string>> files;
    bool operator==(const MachineState&) const = default;
};

// What a snapshot looks at besides the counts: single files (a missing one
// is recorded as missing), every file under folders (recursively), and
// temporary files a snapshot leaves out (full Windows paths, say an input
// the operation deletes when it finishes).
struct Watch {
    std::vector<std::u16string> files;
    std::vector<std::u16string> folders;
    std::vector<std::u16string> ignoredTempFiles;
};

MachineState TakeState(const Watch& watch = {});

// "" when after is before; else one line for each difference (counts, temp
// files that came or went, watched files that changed, came or went).
std::string Changes(const MachineState& before, const MachineState& after);

// "" when the byte strings are equal; else where they part, with a little
// of each from there.
std::string FirstDifference(const std::string& before, const std::string& after);

// ASCII text of a wide text, '?' for every other character.
std::string Narrow(const std::u16string& s);

// A file's bytes, or nothing when it cannot be opened.
std::optional<std::string> ReadFileBytes(const std::u16string& path);

// Sets the n-th operation of kind to fail for the life of the scope; with
// `fromThenOn` every later one fails too (a failure that persists).
class FailingNth {
  public:
    FailingNth(w32test::Fault kind, int n, bool fromThenOn = false) : kind_(kind) {
        w32test::ResetOperationCounts();
        if (fromThenOn)
            w32test::FailFromNth(kind, n);
        else
            w32test::FailNth(kind, n);
    }
    ~FailingNth() { w32test::FailNth(kind_, 0); }
    FailingNth(const FailingNth&) = delete;
    FailingNth& operator=(const FailingNth&) = delete;

  private:
    w32test::Fault kind_;
};

// The operations of kind that operation makes in one run (with no fault).
int CountOperations(w32test::Fault kind, const std::function<void()>& operation);

// How much of each long sweep and table a run takes, from QR_SWEEP in the
// environment. The suite takes a fixed spread of each: every road, fault
// kind and case is still met, with the first and the last of their points,
// the same on every run. QR_SWEEP=all (make sweep, and make asan run by
// hand) takes every point; QR_SWEEP=least (CI's run under the sanitizers,
// several times slower) takes the fewest the spread allows: the first and
// the last.
bool Whole();
bool Least();

// The points of a long sweep the suite takes.
inline constexpr int kSpreadPoints = 8;

// The points 1..count to run: every one when Whole() or when there are at
// most `most`; else `most` of them spread evenly over the count, the first
// and the last among them, the same on every run.
std::vector<int> Spread(int count, int most = kSpreadPoints);
// As Spread, over the points first..last.
std::vector<int> Spread(int first, int last, int most);

// The points 1..count of a sweep that reprints or reopens a whole job at
// each point (several times as long under the sanitizers): under Least()
// the fewest of Spread (the first and the last), every point otherwise.
std::vector<int> LeastSpread(int count);

// As Spread, for the indices 0..count-1 of a table's rows.
std::vector<size_t> SpreadRows(size_t count, size_t most = kSpreadPoints);

// The rows 0..count-1 of a table that its part `part` of `parts` takes
// (every parts-th, from the part's own): a table walked once for each of
// several settings meets each row with one of them, every row of it with
// each when Whole().
std::vector<size_t> Share(size_t count, size_t part, size_t parts);
// As Share under QR_SWEEP=least; every row otherwise.
std::vector<size_t> LeastShare(size_t count, size_t part, size_t parts);

} // namespace sweep
