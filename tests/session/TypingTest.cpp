// Typing one step at a time on the virtual phone, as a window's loop drives it.

#include <gtest/gtest.h>

#include <variant>

#include "host/sim/Clocks.h"
#include "host/sim/VirtualBus.h"
#include "host/sim/VirtualPhone.h"
#include "multitap/TapLayout.h"
#include "session/Typing.h"

namespace dialdeck::session {
namespace {

using State = Typing::State;

class TypingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto layout = multitap::parseTapLayout(multitap::shippedLayoutTable());
        layout_ = std::get<multitap::TapLayout>(layout);
        phone.setTapLayout(layout_);
        session.servePresent();
    }

    multitap::TapPlan plan(std::string_view text) {
        return std::get<multitap::TapPlan>(multitap::planTyping(text, layout_, {}));
    }

    sim::ManualClock clock{1000};
    sim::VirtualBus bus{clock};
    sim::VirtualPhone& phone = bus.plugPhone(sim::PhoneMode::P2K);
    PhoneSession session{bus};
    multitap::TapLayout layout_;
};

// The caller waits out each pause itself; progress counts steps and whole characters.
TEST_F(TypingTest, StepsPressKeysAndHandPausesToTheCaller) {
    const multitap::TapPlan aa = plan("aa");
    Typing typing(session, aa);
    ASSERT_EQ(typing.stepCount(), 4u);  // a, pause, a, pause
    EXPECT_EQ(typing.step().pauseMs, 0u);
    EXPECT_EQ(typing.charactersDone(), 0u);
    const Typing::Step pause = typing.step();
    EXPECT_EQ(pause.state, State::Typing);
    EXPECT_EQ(pause.pauseMs, multitap::kDefaultPauseMs);
    clock.advance(pause.pauseMs);
    EXPECT_EQ(typing.charactersDone(), 1u);
    typing.step();
    const Typing::Step last = typing.step();
    EXPECT_EQ(last.state, State::Done);
    EXPECT_EQ(last.pauseMs, multitap::kDefaultPauseMs);
    clock.advance(last.pauseMs);
    EXPECT_EQ(typing.stepsDone(), 4u);
    EXPECT_EQ(typing.charactersDone(), 2u);
    EXPECT_EQ(phone.typedText(), "aa");
    EXPECT_EQ(typing.step().pauseMs, 0u);  // nothing is left to take
}

// Cancel stops before the next step; a key the phone does not take ends it on that step.
TEST_F(TypingTest, CancelAndFailureEndTheTyping) {
    const multitap::TapPlan text = plan("ad");
    Typing cancelled(session, text);
    cancelled.step();
    cancelled.cancel();
    EXPECT_EQ(cancelled.step().state, State::Cancelled);
    EXPECT_EQ(phone.keys().size(), 1u);

    session.phoneInUse()->Close();
    Typing failed(session, text);
    EXPECT_EQ(failed.runToEnd(clock), State::Failed);
    EXPECT_EQ(&failed.failedStep(), &text.steps[0]);
    EXPECT_EQ(phone.keys().size(), 1u);
}

}  // namespace
}  // namespace dialdeck::session
