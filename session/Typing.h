#pragma once

#include <cstddef>
#include <cstdint>

#include "multitap/TapPlan.h"
#include "session/PhoneSession.h"

namespace dialdeck::session {

// Types a planned text on the phone in use, one step at a time, so that a front end can run it
// from its own loop: a command line sleeps through the pauses (runToEnd), a window waits them
// out on a timer and may cancel between two steps. The plan is borrowed.
class Typing {
  public:
    enum class State {
        Typing,     // steps remain
        Done,       // every step was taken
        Failed,     // the phone did not take a key: failedStep()
        Cancelled,  // cancel() came first
    };

    // What one step asks of the caller: the state after it, and for a pause, how long to wait
    // before the next step (after the last, before the phone has taken the last letter).
    struct Step {
        State state = State::Typing;
        std::uint32_t pauseMs = 0;
    };

    Typing(PhoneSession& session, const multitap::TapPlan& plan) : session_(session), plan_(plan) {}

    // Takes the next step: a key press on the phone in use, or a pause that the caller waits
    // out. Once the state is not Typing, does nothing.
    Step step();
    // No further step is taken.
    void cancel();
    // Takes every step, sleeping through the pauses on the clock; the state it ended in.
    State runToEnd(usb::Clock& clock);

    State state() const { return state_; }
    // Progress: the steps taken of all, and the characters the phone has whole.
    std::size_t stepsDone() const { return next_; }
    std::size_t stepCount() const { return plan_.steps.size(); }
    std::size_t charactersDone() const;
    // The step whose key the phone did not take (state Failed).
    const multitap::TapStep& failedStep() const { return plan_.steps.at(next_); }

  private:
    PhoneSession& session_;
    const multitap::TapPlan& plan_;
    std::size_t next_ = 0;
    State state_ = State::Typing;
};

}  // namespace dialdeck::session
