// Naming what arrives by the command that would have sent it.
#include "explain/answer_names.h"

#include <string_view>

#include "common/hex.h"
#include "system/realtime_priority.h"

namespace kelvane {

std::string AnswerNames::Name(const RunState& run, std::span<const uint8_t> message) {
  if (!decoder_ || decoder_->device_number() != run.device_number) {
    // Building the table is long work for the processor: never at real-time priority.
    const NormalPriorityScope normal_priority;
    decoder_.emplace(run.device_number);
  }
  const std::string_view bytes(reinterpret_cast<const char*>(message.data()), message.size());
  std::string name = decoder_->Announcement(bytes);
  // What no command sends is shown as it came.
  return name == DescribeMessage(bytes, run.device_number) ? FormatHexBytes(message) : name;
}

}  // namespace kelvane
