// The seams through which the run state reaches what the higher layers build: the watcher of
// the messages sent (checks that watch a run), what the run hears (mpu/receiver.h) and the
// names given to it (explain/answer_names.h). Declared here, filled above.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

struct RunState;

// Told of every message that SendMessage, SendBytes or SendBytesInPieces sends (pending raw
// data included), for checks that watch a run.
class MessageObserver {
 public:
  virtual ~MessageObserver() = default;
  // Called first, while run.pending_data still holds what goes out ahead; `text` is the
  // message's hex text (empty for one given as bytes).
  virtual void MessageBegins(const RunState& run, std::string_view text) = 0;
  // The message's own bytes, as they are handed to the sender (before they go out).
  virtual void MessageBytes(std::span<const uint8_t> bytes) = 0;
  // Called last; `completed` is false when a stop ended the message early.
  virtual void MessageEnds(const RunState& run, bool completed) = 0;
};

// What the run hears from the output's input, framed into SysEx messages for the requests
// that wait (the receiver).
class RunInput {
 public:
  virtual ~RunInput() = default;
  // Takes in what has been read from the input since the last intake.
  virtual void TakeIn(RunState& run) = 0;
  // The oldest whole SysEx message taken in that `matches`, removed from those kept; the
  // messages before it are dropped.
  virtual std::optional<std::vector<uint8_t>> TakeMessage(
      const std::function<bool(std::span<const uint8_t>)>& matches) = 0;
  // Forgets the messages taken in so far.
  virtual void DropMessages() = 0;
  // When the last byte was taken in (the run's clock, milliseconds); none yet: nullopt.
  virtual std::optional<uint64_t> last_byte_ms() const = 0;
};

// Names a message that arrives as the program would have sent it ("REVERB TYPE=HALL2").
class AnswerNamer {
 public:
  virtual ~AnswerNamer() = default;
  virtual std::string Name(const RunState& run, std::span<const uint8_t> message) = 0;
};

}  // namespace kelvane
