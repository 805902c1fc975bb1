// The simulated machine's core: its folder on the host and the families of
// the stand-in that keep state in it. Each family registers one MachinePart
// from a static initialiser; StartMachine resets every part and, for a
// persistent machine, loads what the parts saved.
#pragma once

#include <w32/testing.h>

#include <string>

namespace w32::machine {

struct MachinePart {
    const char* name;
    void (*reset)();                      // forget all state (fresh machine)
    void (*save)(const std::string& dir); // write state into files under dir (may be null)
    void (*load)(const std::string& dir); // read what save wrote; missing files mean empty state
};

// Registers a part; returns true so it can initialise a static flag.
bool RegisterPart(const MachinePart& part);

// The state of one family that every fresh machine starts anew: made at first
// use, put back to State{} by each StartMachine. Define one at namespace scope
// (its constructor registers the part from the static initialiser) and call it
// for the state:
//     const PartState<Timers> S{"user-timers"};  ...  S().timers.push_back(t);
// State is the family's own type: two PartStates of one type share the state.
template <class State> class PartState {
  public:
    explicit PartState(const char* name) { RegisterPart({name, &Reset, nullptr, nullptr}); }
    State& operator()() const { return Value(); }

  private:
    static State& Value() {
        static State state;
        return state;
    }
    static void Reset() { Value() = State{}; }
};

// The machine's folder on the host ("" before StartMachine).
const std::string& Root();

// Called by a part's load when a file of its saved state cannot be read
// (why: what is wrong with it). The part then starts empty; the machine puts
// the file aside under another name, so that the next save does not
// overwrite it, and keeps a note for w32test::MachineStartNotes.
void ReportDamagedState(const std::string& file, const std::string& why);

// True when a fault set with w32test::FailNth is due for this operation
// (counts the operation either way).
bool InjectFault(w32test::Fault kind);

} // namespace w32::machine
