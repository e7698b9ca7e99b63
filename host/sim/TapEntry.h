#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "multitap/TapLayout.h"
#include "multitap/TapPlan.h"

namespace dialdeck::sim {

// How long the virtual phone waits for another press of a key before it takes the letter as
// done: a fixed time, as a real phone's is, below the pause dialdeckctl waits by default.
inline constexpr std::uint32_t kPhoneTapTimeoutMs = 1000;

// A phone's multi-tap text entry, key press by key press: a key of the layout pressed again
// before the pause has passed moves its pending letter on to the key's next character (round
// to the first after the last); pressed after the pause, or after another key, it begins a new
// letter. Right and every other key end the pending letter; the case key ends it and switches
// between lower and upper case (a letter keeps the case it began in); Red clears the text and
// goes back to lower case. Times are the clock's milliseconds.
//
// The time-out after which a letter ends is the phone's own, whatever the pause of the one who
// types: a pause shorter than it runs two letters on one key together, as on a real phone.
class TapEntry {
  public:
    TapEntry() : layout_(multitap::shippedLayout()) {}

    void setLayout(multitap::TapLayout layout);
    void setTimeoutMs(std::uint32_t ms) { timeoutMs_ = ms; }
    std::uint32_t timeoutMs() const { return timeoutMs_; }

    // A key press at `now`; true when the text or its pending letter changed.
    bool press(phonekeys::KeyIndex key, std::uint32_t now);
    // Ends the pending letter when its pause has passed by `now`; true when it did.
    bool settle(std::uint32_t now);
    // When the pending letter ends by itself; none when no letter is pending.
    std::optional<std::uint32_t> pendingEndsAt() const;

    // The text as the phone shows it, its pending letter included, and that letter alone.
    std::string text() const;
    std::string pendingLetter() const;
    bool upperCase() const { return upper_; }

    // Characters taken, and forgetting the oldest of them (a phone that runs for days).
    std::size_t doneCount() const { return doneCount_; }
    void forgetOldest(std::size_t count);

  private:
    struct Pending {
        std::size_t key = 0;  // in layout_.keys
        std::size_t place = 0;
        bool upper = false;
        std::uint32_t lastPress = 0;
    };

    void endLetter();

    multitap::TapLayout layout_;
    std::uint32_t timeoutMs_ = kPhoneTapTimeoutMs;
    std::string done_;  // the letters taken, one after another
    std::size_t doneCount_ = 0;
    std::optional<Pending> pending_;
    bool upper_ = false;
};

}  // namespace dialdeck::sim
