#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "usb/Host.h"

namespace dialdeck::p2k {

// Buffers of one command exchange.
inline constexpr std::size_t kRequestBufferSize = 4112;
inline constexpr std::size_t kStatusBufferSize = 12;
inline constexpr std::size_t kReplyBufferSize = 4101;
// The part of a status or fetch request that is handed to the driver.
inline constexpr std::size_t kReadRequestSize = 9;
// A command request: the setup header, the P2K header, the data, two zero bytes.
inline constexpr std::size_t kCommandHeaderSize = 16;
inline constexpr std::size_t kMaxCommandData = kRequestBufferSize - kCommandHeaderSize - 2;
// Where the data of a fetch answer starts, and how much of it the reply buffer holds.
inline constexpr std::size_t kReplyDataOffset = 18;
inline constexpr std::size_t kMaxReplyData = kReplyBufferSize - kReplyDataOffset;

// Longest wait for one request's completion, the polling time for a reply, and the pause
// between the ready status and the fetch.
inline constexpr std::uint32_t kRequestWaitMs = 5000;
inline constexpr std::uint32_t kReplyPollMs = 2000;
inline constexpr std::uint32_t kReplyReadyPauseMs = 1;

// The size of the output buffer a host-to-device request is handed with; never looked at.
inline constexpr std::size_t kWriteOutputSize = 5;

// One host-to-device request: all of ARequest goes to the driver. A request that does not
// complete within the wait still counts as written; only a failed wait gives false.
bool ControlWrite(usb::Host& AHost, usb::DeviceHandle AHandle,
                  std::span<const std::uint8_t> ARequest);

// One device-to-host request: the first 9 bytes of ARequest go to the driver, the answer
// lands in AReplyBuffer. A request that does not complete within the wait gives what the
// submitting call answered; a failed wait gives false.
bool ControlRead(usb::Host& AHost, usb::DeviceHandle AHandle,
                 std::span<const std::uint8_t, kStatusBufferSize> ARequest,
                 std::span<std::uint8_t, kReplyBufferSize> AReplyBuffer);

// One command exchange with sequence number `sequence`: writes the command with its data, polls
// for the reply and fetches it. replyLen gives on entry how many bytes reply may take (never
// more than its size) and receives on success the data length the phone stated. More data than
// a request holds is refused before anything is sent.
bool exchangeCommand(usb::Host& host, usb::DeviceHandle handle, std::uint16_t sequence,
                     std::uint16_t command, std::span<const std::uint8_t> data,
                     std::span<std::uint8_t> reply, std::uint16_t& replyLen);

}  // namespace dialdeck::p2k
