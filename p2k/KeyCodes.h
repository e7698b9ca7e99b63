#pragma once

#include <cstdint>
#include <optional>

namespace dialdeck::p2k {

// The P2K key press command; its one data byte is the key code.
inline constexpr std::uint16_t kKeyPressCommand = 0x0013;
inline constexpr std::uint8_t kHighestKeyIndex = 25;

// The P2K key code of a key index (0 to 25); nothing for a larger index.
std::optional<std::uint8_t> P2KKeyCode(std::uint8_t AKey);

}  // namespace dialdeck::p2k
