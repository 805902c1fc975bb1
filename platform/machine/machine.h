// The simulated machine's core: its folder on the host and the families of
// the stand-in that keep state in it. Each family registers one MachinePart
// from a static initialiser; StartMachine resets every part and, for a
// persistent machine, loads what the parts saved.
#pragma once

#include <w32/testing.h>

#include <mutex>
#include <optional>
#include <string>

namespace w32::machine {

struct MachinePart {
    const char* name;
    void (*reset)(); // forget all state (fresh machine)
    // Writes the state into files under dir (may be null); false with the
    // reason (naming the file and the failing call) when a file cannot be
    // written whole.
    bool (*save)(const std::string& dir, std::string& error);
    void (*load)(const std::string& dir); // read what save wrote; missing files mean empty state
    // For a kept machine: dir is the state folder from now on, holding what
    // the last load found (saved false: at the start, or after a save that
    // failed and left the old state) or what the last save wrote (saved
    // true). A part may keep its changes there as they are made. May be null.
    void (*kept)(const std::string& dir, bool saved);
};

// Registers a part; returns true so it can initialise a static flag.
bool RegisterPart(const MachinePart& part);

// The state of one family that every fresh machine starts anew: made at first
// use, put back to State{} by each StartMachine. Define one at namespace scope
// (its constructor registers the part from the static initialiser) and call it
// for the state:
//     const PartState<Timers> S{"user-timers"};  ...  S().timers.push_back(t);
// State is the family's own type: two PartStates of one type share the state.
//
// A family whose calls any thread may make (as Windows allows for its own)
// takes the state through Lock() instead: the family's lock is held as long
// as the returned Held lives, so that a whole step (take an answer, record
// the call) is seen by other threads at once or not at all. The lock is
// recursive (a call may reach another call of its family on its thread), and
// StartMachine's reset takes it too.
//     auto s = S.Lock();  s->shown.push_back(record);
template <class State> class PartState {
  public:
    class Held {
      public:
        explicit Held(State& state) : lock_(Mutex()), state_(&state) {}
        State* operator->() const { return state_; }
        State& operator*() const { return *state_; }

      private:
        std::unique_lock<std::recursive_mutex> lock_;
        State* state_;
    };

    explicit PartState(const char* name) { RegisterPart({name, &Reset, nullptr, nullptr, nullptr}); }
    State& operator()() const { return Value(); }
    Held Lock() const { return Held(Value()); }

  private:
    static State& Value() {
        static State state;
        return state;
    }
    static std::recursive_mutex& Mutex() {
        static std::recursive_mutex mutex;
        return mutex;
    }
    static void Reset() {
        std::lock_guard<std::recursive_mutex> lock(Mutex());
        Value() = State{};
    }
};

// The machine's folder on the host ("" before StartMachine).
const std::string& Root();

// Whether Root() still names the folder the machine started in (not moved,
// removed or replaced while it runs): a machine that lost its path makes
// nothing there.
bool RootInPlace();

// Makes the folders of a host path inside the machine that are missing,
// never the machine's folder itself nor anything when RootInPlace() is
// false. False with errno set when a folder of the path below the root is
// none after it (ENOTDIR) or a link (ELOOP): what is written there would
// land elsewhere.
bool MakeFolders(const std::string& path);

// Called by a part's load when a file of its saved state cannot be read
// (why: what is wrong with it). The part then starts empty; the machine puts
// the file aside under another name, so that the next save does not
// overwrite it, and keeps a note for w32test::MachineStartNotes.
void ReportDamagedState(const std::string& file, const std::string& why);

// True when a fault set with w32test::FailNth is due for this operation
// (counts the operation either way).
bool InjectFault(w32test::Fault kind);

// Writes a file of the machine's state whole: created or emptied, written
// and flushed to the disk. False with the reason, naming the file and the
// call that failed with errno's text, when any step fails (the file is then
// left as far as it got: write it beside the state it replaces). Each write
// and the flush are points of w32test::Fault::StateWrite, failing as a full
// disk does.
bool WriteStateFile(const std::string& path, const std::string& bytes, std::string& error);

// Reads a file of the machine's state whole. Nullopt with why empty when
// there is nothing at the path; nullopt with why set ("it is a folder, not
// a file", "it cannot be read: ...") when what is there is no plain file of
// the machine (a link, whatever it names, is not followed) or cannot be read.
std::optional<std::string> ReadStateFile(const std::string& path, std::string& why);

// Appends bytes to an open file of the machine's state in one piece: false
// with errno set when the disk refuses (a point of Fault::StateWrite too);
// the file is then cut back to its length before the call.
bool AppendStateFile(int fd, const std::string& bytes);

} // namespace w32::machine
