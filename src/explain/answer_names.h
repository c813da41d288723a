// The names of what arrives while the run listens: the command table read backwards.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/run_state.h"
#include "explain/decoder.h"

namespace kelvane {

// Names what arrives as the program would have sent it ("REVERB TYPE=HALL2"), where the
// command table knows the message; otherwise its bytes in hex. The table is read backwards
// once, at the first answer (it takes a good part of a second), for the run's device number,
// at normal priority (NormalPriorityScope).
class AnswerNames final : public AnswerNamer {
 public:
  std::string Name(const RunState& run, std::span<const uint8_t> message) override;

 private:
  std::optional<CommandDecoder> decoder_;
};

}  // namespace kelvane
