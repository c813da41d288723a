// The simulated MPU-401.
#include "testing/simulated_mpu.h"

#include <algorithm>

#include "mpu/registers.h"

namespace kelvane::testing {

// Plays the interface's two registers from what the test scripted. Status reads drive the script:
// each one is counted, lets due arrivals into `input`, and then reports the busy and empty bits.
// Writes are recorded and may queue a reset reply or, through Answer, a later arrival.
uint8_t SimulatedMpu::Read(uint16_t address) {
  if (address == mpu401::StatusAddress(base_)) {
    ++status_reads;
    // Done before the status is worked out, so the read that makes bytes due already shows them:
    // scripted after 5 reads with `after_polls` 3, they join on the 8th.
    std::erase_if(arrivals_, [&](Arrival& arrival) {
      if (arrival.at_status_reads > status_reads) return false;
      input.insert(input.end(), arrival.bytes.begin(), arrival.bytes.end());
      return true;
    });
    uint8_t status = 0;
    if (busy_forever || clock_.NowMs() < busy_until_ms) status |= mpu401::kOutputBusy;
    if (input.empty()) status |= mpu401::kInputEmpty;
    return status;
  }
  if (address == base_ && !input.empty()) {
    uint8_t byte = input.front();
    input.pop_front();
    return byte;
  }
  return 0xFF;
}

void SimulatedMpu::Write(uint16_t address, uint8_t value) {
  // Recorded first, because Answer looks for its request in the record, this byte included.
  writes.push_back({clock_.NowMs(), address, value});
  if (address == mpu401::StatusAddress(base_) && value == mpu401::kResetCommand) {
    input.insert(input.end(), reset_reply.begin(), reset_reply.end());
  }
  if (address == base_) {
    for (const Responder& responder : responders) Answer(responder);
  }
}

void SimulatedMpu::Answer(const Responder& responder) {
  const std::vector<uint8_t> sent = DataBytes();
  // Compares backwards from the newest byte, so whatever was sent before the request does not
  // matter. The size check keeps the comparison from running past the start of `sent`.
  if (sent.size() >= responder.request.size() &&
      std::equal(responder.request.rbegin(), responder.request.rend(), sent.rbegin())) {
    ArriveAfterPolls(responder.after_polls, responder.answer);
  }
}

std::vector<uint8_t> SimulatedMpu::DataBytes() const {
  std::vector<uint8_t> bytes;
  for (const auto& write : writes) {
    if (write.address == base_) bytes.push_back(write.value);
  }
  return bytes;
}

std::vector<uint8_t> SimulatedMpu::Commands() const {
  std::vector<uint8_t> bytes;
  for (const auto& write : writes) {
    if (write.address == mpu401::StatusAddress(base_)) bytes.push_back(write.value);
  }
  return bytes;
}

}  // namespace kelvane::testing
