// The fault matrix: every road a person or an application takes, crossed
// with every fault the machine can give, each point in turn, on one machine
// that holds everything a person keeps. The machine is set up once, taken,
// and put back before every run of a road; each faulted run is held to one
// set of promises:
//   - the road ends: an operation count past a bound is a failure, and the
//     machine stops failing there so that the road's loop can end;
//   - it succeeds whole, or it fails and says so (a box, or a failed call
//     with a non-zero GetLastError);
//   - nothing stored changes unless the road said it succeeded, and what it
//     said is true of what is stored afterwards (a success stores what the
//     clean road stores);
//   - no file is lost or left, no memory block or kernel handle stays;
//   - what a road that succeeded hands back (a DEVMODE, a list, a print read
//     back through the job reader) is what the clean road hands back.
// The roads are the test program's; the faults, the machine's copy and the
// checker are here.
#pragma once

#include <w32/testing.h>
#include <w32/testing/registry.h>
#include <w32/windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace faultmatrix {

// A fault of the machine: an operation kind failing at one point (once, or
// from then on), a file a road reads held open by another program without
// sharing (the points are the road's files in turn), or the program killed
// at one operation of the kind, before it takes effect (the road runs in a
// forked child on the kept machine; the next program's start finds the
// machine as the child left it).
struct FaultKind {
    const char* name;
    w32test::Fault fault;
    bool fromThenOn;
    bool heldFile;
    bool killed = false;
};

// Registry reads once and from then on, registry writes, allocations, file
// writes (a full disk), WritePrinter, a file held open, and kills at each
// registry write and at each file write.
extern const FaultKind kFaultKinds[9];

// What a road did, as its person or application sees it.
struct Outcome {
    bool ok = false;    // the road said it succeeded
    bool told = false;  // a box was shown, or a call failed with a reason
    std::string answer; // what the road hands back, as text
};

// What the machine stores: the values of the taken registry keys and the
// bytes of the files on the machine's drive, by name.
using Stored = std::map<std::string, std::string>;

// The lines in which two stored states differ (at most `limit`, then a
// count of the rest); "" when they are equal.
std::string StoredChanges(const Stored& before, const Stored& after, int limit = 6);

// The machine as a person keeps it: registry keys taken with everything
// below them, and every file of the drive but the spooler's job files, the
// port files and the driver libraries; put back as taken.
class MachineCopy {
  public:
    struct Key {
        HKEY root;
        std::u16string path;
    };
    explicit MachineCopy(std::vector<Key> keys);
    ~MachineCopy();
    MachineCopy(const MachineCopy&) = delete;
    MachineCopy& operator=(const MachineCopy&) = delete;

    void PutBack() const;
    // What is stored now (read without counting as a road's operation: the
    // counts are reset before each run).
    Stored TakeStored() const;
    const Stored& Taken() const { return taken_; }

  private:
    std::vector<Key> keys_;
    std::vector<std::unique_ptr<w32test::RegistryCopy>> copies_;
    std::map<std::string, std::string> files_; // host path -> bytes
    std::vector<std::string> folders_;         // host folders, outermost first
    Stored taken_;
};

// The points of a row: every one when the whole sweep is asked for (the
// environment's QR_SWEEP=all); else a fixed number spread evenly over the
// count, the first and the last among them (fewer for a long road, two
// under QR_SWEEP=least).
std::vector<int> Points(int count, bool longRoad);
// A row of the fault matrix: as Points, but under QR_SWEEP=least (CI's run
// under the sanitizers) one point, the last or the first as asked. The
// matrix asks for them in turn over its roads and fault kinds, so that each
// road meets both ends, and each fault kind both on one road or another.
std::vector<int> RowPoints(int count, bool longRoad, bool lastUnderLeast);
bool WholeSweep();

// Live memory blocks and open kernel handles.
struct Counts {
    int blocks = 0;
    int handles = 0;
    bool operator==(const Counts&) const = default;
};
Counts TakeCounts();

// The clean road's results, against which each point is checked.
struct Clean {
    Outcome outcome;
    Stored stored;
    Counts counts;
};

// The broken promise of a killed point, "" when it held: the machine as the
// next program's start leaves it is the old one or the new one (what that
// start leaves of the machine before the road, or after the clean road).
std::string CheckKilled(const Stored& old, const Stored& made, const Stored& after);

// The broken promises of one point, one per line ("" when all held).
// `before` is the machine as put back, `after` as the road left it.
std::string Check(const Clean& clean, const Stored& before, const Counts& countsBefore,
                  const Outcome& faulted, const Stored& after, const Counts& countsAfter, bool boundPassed);

// Arms one point of a fault kind for the scope: the counts reset, the n-th
// operation failing (once or from then on), and a bound on the faulted kind
// and on registry reads (a loop's usual road) of `bound` operations each.
class ArmedPoint {
  public:
    ArmedPoint(const FaultKind& kind, int n, int bound);
    ~ArmedPoint();
    ArmedPoint(const ArmedPoint&) = delete;
    ArmedPoint& operator=(const ArmedPoint&) = delete;
    // Whether an operation count passed the bound (ask before the scope
    // ends: the bounds go with it).
    bool BoundPassed() const;

  private:
    const FaultKind& kind_;
};

// A file held open by another program without sharing, for the scope.
class HeldFile {
  public:
    explicit HeldFile(const std::u16string& path);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

} // namespace faultmatrix
