// What the synthesizer sends while the run listens: the bytes read from the interface's data
// register (status bit 7 clear), kept in a small ring until the run takes them in, then
// handed to the receive file and framed into SysEx messages for the requests that wait.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/run_state.h"

namespace kelvane {

// How long an answer is waited for unless --timeout says otherwise (milliseconds), and the
// longest wait --timeout takes.
inline constexpr uint32_t kAnswerTimeoutMs = 1000;
inline constexpr uint32_t kAnswerTimeoutLimitMs = 60000;
// How often a wait for an answer looks at an input that does not tell when bytes come
// (milliseconds).
inline constexpr uint32_t kInputPollMs = 1;

class Receiver final : public RunInput {
 public:
  // Bytes the ring holds between two intakes: a bulk dump block and then some, at the
  // interface's 3,125 bytes a second more than a second's worth.
  static constexpr size_t kRingBytes = 4096;
  // The longest SysEx message kept for the requests (bytes); longer ones reach only the file.
  static constexpr size_t kMessageLimit = 64 * 1024;
  // The most bytes one poll reads: more than MIDI brings between two polls.
  static constexpr size_t kBytesPerPoll = 64;
  // SysEx messages kept for the requests until one takes them.
  static constexpr size_t kMessagesKept = 256;

  // `on_byte` gets every byte received, in order, as it is taken in (the receive file);
  // active sensing (FE) and clock (F8) only when `keep_all`.
  Receiver(std::function<void(uint8_t)> on_byte, bool keep_all)
      : on_byte_(std::move(on_byte)), keep_all_(keep_all) {}

  // Reads every byte waiting at the interface into the ring; a byte the ring has no room for
  // is lost and counted. Does nothing else, so that it can run between bytes and in pauses.
  void Poll(RunState& run);

  // Takes the ring's bytes in: to `on_byte`, and into the messages. Lost bytes are warned of
  // once per intake: "Input overflow: N bytes received were lost".
  void TakeIn(RunState& run) override;

  // The oldest whole SysEx message taken in that `matches`, removed from those kept; the
  // messages before it are dropped.
  std::optional<std::vector<uint8_t>> TakeMessage(
      const std::function<bool(std::span<const uint8_t>)>& matches) override;

  // Forgets the messages taken in so far.
  void DropMessages() override { messages_.clear(); }

  // When the last byte but active sensing and clock was taken in (the run's clock,
  // milliseconds), with or without `keep_all`; none yet: nullopt.
  std::optional<uint64_t> last_byte_ms() const override { return last_byte_ms_; }

 private:
  void Frame(uint8_t byte);

  std::function<void(uint8_t)> on_byte_;
  bool keep_all_;
  std::array<uint8_t, kRingBytes> ring_{};
  size_t ring_start_ = 0;
  size_t ring_size_ = 0;
  uint64_t lost_ = 0;
  std::optional<uint64_t> last_byte_ms_;
  std::vector<uint8_t> message_;  // the SysEx message in progress
  bool in_sysex_ = false;
  bool too_long_ = false;  // the message in progress passed kMessageLimit
  std::deque<std::vector<uint8_t>> messages_;
};

// Reads the input into the run's receiver and takes it in, if the run has one: between
// bytes, and in the pauses where the clock polls.
void TakeInput(RunState& run);

// Sends `request` (announced as "Sending " + description + "...") and waits up to the run's
// answer timeout for a SysEx message that `matches`, taking in everything else that comes.
// A break ends the wait (RunStop). The run must have a receiver.
std::optional<std::vector<uint8_t>> RequestAnswer(
    RunState& run, std::span<const uint8_t> request, std::string_view description,
    const std::function<bool(std::span<const uint8_t>)>& matches);

// Takes in what still comes after the items, until nothing has come for the answer timeout.
void ReceiveUntilQuiet(RunState& run);

// Takes in what comes until a break, which ends the wait as every wait (RunStop, status 255).
[[noreturn]] void ReceiveUntilBreak(RunState& run);

}  // namespace kelvane
