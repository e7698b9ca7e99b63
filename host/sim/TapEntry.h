#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "multitap/TapLayout.h"
#include "multitap/TapPlan.h"

namespace dialdeck::sim {

// A phone's multi-tap text entry, key press by key press: a key of the layout pressed again
// before the pause has passed moves its pending letter on to the key's next character (round
// to the first after the last); pressed after the pause, or after another key, it begins a new
// letter. Right and every other key end the pending letter; the case key ends it and switches
// between lower and upper case (a letter keeps the case it began in); Red clears the text and
// goes back to lower case. Times are the clock's milliseconds.
class TapEntry {
  public:
    TapEntry() : layout_(multitap::shippedLayout()) {}

    void setLayout(multitap::TapLayout layout);
    void setPauseMs(std::uint32_t ms) { pauseMs_ = ms; }
    std::uint32_t pauseMs() const { return pauseMs_; }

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
    std::size_t doneCount() const { return done_.size(); }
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
    std::uint32_t pauseMs_ = multitap::kDefaultPauseMs;
    std::vector<std::string> done_;
    std::optional<Pending> pending_;
    bool upper_ = false;
};

}  // namespace dialdeck::sim
