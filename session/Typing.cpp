#include "session/Typing.h"

namespace dialdeck::session {

Typing::Step Typing::step() {
    if (state_ == State::Typing && next_ >= plan_.steps.size()) state_ = State::Done;
    if (state_ != State::Typing) return {state_, 0};
    const multitap::TapStep& tap = plan_.steps[next_];
    const bool pause = tap.kind == multitap::TapStep::Kind::Pause;
    if (!pause && !session_.press(tap.key)) {
        state_ = State::Failed;  // next_ stays on the step that failed
        return {state_, 0};
    }
    ++next_;
    if (next_ == plan_.steps.size()) state_ = State::Done;
    return {state_, pause ? tap.pauseMs : 0};
}

void Typing::cancel() {
    if (state_ == State::Typing) state_ = State::Cancelled;
}

Typing::State Typing::runToEnd(usb::Clock& clock) {
    while (state_ == State::Typing) {
        const Step taken = step();
        if (taken.pauseMs != 0) clock.sleep(taken.pauseMs);
    }
    return state_;
}

std::size_t Typing::charactersDone() const {
    // A character is whole once the step that ends it (its pause, its Right, or the next
    // character's first press) is taken; every character is whole when the plan is.
    if (next_ >= plan_.steps.size()) return plan_.characters.size();
    return plan_.steps[next_].character;
}

}  // namespace dialdeck::session
