// Requests and their answers; what arrives is named through the run's AnswerNamer.
#include "commands/listening.h"

#include <string>

#include "commands/answers.h"
#include "commands/command_table.h"
#include "commands/interpreter.h"
#include "commands/xg_blocks.h"
#include "common/hex.h"
#include "common/stop.h"
#include "common/text.h"
#include "mpu/receiver.h"

namespace kelvane {
namespace {

// Six hex digits: the XG address ah am al; other characters are skipped, as in every value.
std::optional<XgAddress> ParseXgAddress(std::string_view text) {
  // Three complete pairs must be left once other characters are skipped: "02-01-00" gives 02 01
  // 00, while "08000G" leaves five digits, so one without a partner, and is refused.
  const HexPairs pairs = PairHexDigits(text);
  const std::vector<uint8_t>& bytes = pairs.bytes;
  if (pairs.lone_digit || bytes.size() != 3) return std::nullopt;
  // Bytes inside a SysEx keep the top bit clear, so "800000" is refused although its length is
  // right.
  if (bytes[0] > 0x7F || bytes[1] > 0x7F || bytes[2] > 0x7F) return std::nullopt;
  return XgAddress{bytes[0], bytes[1], bytes[2]};
}

std::string TimeoutText(const RunState& run) {
  return "within " + std::to_string(run.answer_timeout_ms) + " ms";
}

// The address of a request command, or none after the warning that says why nothing is sent.
std::optional<XgAddress> RequestAddress(RunState& run, const Command& command,
                                        const CommandCall& call) {
  // The value is judged before the receiver, so a malformed address gets the invalid-value warning
  // even on an output that cannot receive.
  const std::optional<XgAddress> address = ParseXgAddress(call.value1);
  if (!address) {
    WarnInvalidValue(run, command, call.value1);
    return std::nullopt;
  }
  // Checked before anything goes out: without a receiver the request would be sent and its answer
  // could not be heard.
  if (run.receiver == nullptr) {
    run.Warn(Printable(run.output_name) + " cannot receive: " + call.name + "=" + call.value1);
    return std::nullopt;
  }
  return address;
}

void AnnounceReceived(RunState& run, std::span<const uint8_t> message) {
  run.PrintLine("Received " + (run.answer_names ? run.answer_names->Name(run, message)
                                                : FormatHexBytes(message)));
}

// Asks for one block and waits for it as for an answer: true when it came. `value` is the
// address as announced, and `call.name` + "=" + `value` names the request in the warnings.
bool RequestXgBlock(RunState& run, const XgAddress& address, const CommandCall& call,
                    const std::string& value) {
  const uint8_t device = run.device_number;
  const std::string item = call.name + "=" + value;
  const std::optional<std::vector<uint8_t>> answer = RequestAnswer(
      run, XgDumpRequest(device, address), "XG DUMP REQUEST=" + value,
      [&](std::span<const uint8_t> message) { return IsXgBulkDump(message, device, address); });
  if (!answer) {
    run.Warn("No answer to " + item + " " + TimeoutText(run));
    return false;
  }
  AnnounceReceived(run, *answer);
  if (!XgBulkDumpIsWhole(*answer)) run.Warn("Bad checksum in the answer to " + item);
  return true;
}

// XG_DUMP=ALL: every block of basic XG in turn. A board that cannot answer costs three
// timeouts: after three blocks in a row that do not come, the rest are left with one warning.
constexpr int kMissesThatEndTheSave = 3;

void RequestEveryXgBlock(RunState& run, const CommandCall& call) {
  if (run.receiver == nullptr) {
    run.Warn(Printable(run.output_name) + " cannot receive: " + call.name + "=" + call.value1);
    return;
  }
  const std::vector<XgAddress> blocks = AllXgBlocks();
  size_t received = 0;
  int misses = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    std::string value;
    for (uint8_t byte : blocks[i]) value += FormatHex(byte);
    if (RequestXgBlock(run, blocks[i], call, value)) {
      ++received;
      misses = 0;
    } else if (++misses == kMissesThatEndTheSave && i + 1 < blocks.size()) {
      run.Warn("No answer to " + std::to_string(kMissesThatEndTheSave) +
               " blocks in a row: the other " + std::to_string(blocks.size() - i - 1) +
               " blocks of " + call.name + "=ALL are left out");
      break;
    }
  }
  run.PrintLine("Received " + std::to_string(received) + " of " + std::to_string(blocks.size()) +
                " blocks.");
}

}  // namespace

bool NeedsAnswer(std::string_view item) {
  const std::optional<CommandCall> call = ParseItem(item);
  const Command* command = call ? FindCommand(call->name) : nullptr;
  // Decided by the row's handler, not by its name or value: an item with a malformed address
  // counts too, although it will send nothing.
  return command && (command->run == RequestXgParameter || command->run == RequestXgDump);
}

void RequestXgParameter(RunState& run, const Command& command, const CommandCall& call) {
  const std::optional<XgAddress> address = RequestAddress(run, command, call);
  if (!address) return;
  const uint8_t device = run.device_number;
  const std::optional<std::vector<uint8_t>> answer =
      RequestAnswer(run, XgParameterRequest(device, *address),
                    "XG PARAMETER REQUEST=" + call.value1, [&](std::span<const uint8_t> message) {
                      // Only a parameter change from this device number and for this address ends
                      // the wait; other messages are not taken for the answer.
                      return XgParameterChangeData(message, device, *address).has_value();
                    });
  if (!answer) {
    run.Warn("No answer to " + call.name + "=" + call.value1 + " " + TimeoutText(run));
    return;
  }
  AnnounceReceived(run, *answer);
}

void RequestXgDump(RunState& run, const Command& command, const CommandCall& call) {
  if (call.value1 == "ALL") return RequestEveryXgBlock(run, call);
  const std::optional<XgAddress> address = RequestAddress(run, command, call);
  if (!address) return;
  RequestXgBlock(run, *address, call, call.value1);
}

// An answer that begins and ends as an identity reply (F0 7E nn 06 02 ... F7), whatever its
// length: the synthesizer answered, even where the reply is malformed.
bool IsIdentityAnswer(std::span<const uint8_t> m) {
  return m.size() >= 6 && m[0] == 0xF0 && m[1] == 0x7E && m[3] == 0x06 && m[4] == 0x02 &&
         m.back() == 0xF7;
}

// The bytes of a long answer in short: the first six, "...", the last, and how many.
std::string ShortBytes(std::span<const uint8_t> message) {
  constexpr size_t kShownFirst = 6;
  std::string shown =
      message.size() <= kShownFirst + 2
          ? FormatHexBytes(message)
          : FormatHexBytes(message.first(kShownFirst)) + " ... " + FormatHexBytes(message.last(1));
  return shown + " (" + std::to_string(message.size()) + " bytes)";
}

void Identify(RunState& run) {
  const std::optional<std::vector<uint8_t>> answer =
      RequestAnswer(run, kIdentityRequest, "IDENTITY REQUEST", IsIdentityAnswer);
  if (!answer) {
    throw RunStop(kExitInterfaceFailure,
                  "ERROR: no answer from " + Printable(run.output_name) + " " + TimeoutText(run));
  }
  const std::optional<std::string> identity = DescribeIdentityReply(*answer);
  if (!identity) {
    throw RunStop(kExitInterfaceFailure,
                  "ERROR: Received an answer that is no identity reply: " + ShortBytes(*answer));
  }
  run.PrintLine(*identity);
}

}  // namespace kelvane
