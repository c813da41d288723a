// A test double for the MPU-401: scripted status bits and input, a record of every write
// stamped with the virtual time.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "common/clock.h"
#include "common/port.h"
#include "system/virtual_clock.h"

namespace kelvane::testing {

// A virtual clock that also keeps every pause asked of it.
class RecordingClock : public VirtualClock {
 public:
  void DelayMs(uint32_t ms) override {
    delays.push_back(ms);
    VirtualClock::DelayMs(ms);
  }
  std::vector<uint32_t> delays;
};

class SimulatedMpu : public Port {
 public:
  SimulatedMpu(uint16_t base, const Clock& clock) : base_(base), clock_(clock) {}

  struct Write {
    uint64_t time_ms;
    uint16_t address;
    uint8_t value;
    bool operator==(const Write&) const = default;
  };

  uint8_t Read(uint16_t address) override;
  void Write(uint16_t address, uint8_t value) override;

  // Bytes written to the data register, in order.
  std::vector<uint8_t> DataBytes() const;
  // Bytes written to the command register, in order.
  std::vector<uint8_t> Commands() const;

  // Behaviour, set by the test.
  uint64_t busy_until_ms = 0;              // status bit 6 reads set before this time
  bool busy_forever = false;               // ... or always
  std::deque<uint8_t> input;               // bytes waiting; bit 7 reads clear while any
  std::vector<uint8_t> reset_reply{0xFE};  // queued on input by a reset command

  // Input that arrives later: `bytes` join `input` once the status register has been read
  // `after_polls` more times than when the arrival was scripted.
  void ArriveAfterPolls(int after_polls, std::vector<uint8_t> bytes) {
    arrivals_.push_back({status_reads + after_polls, std::move(bytes)});
  }
  // A synthesizer that answers: once the data bytes written end with `request`, `answer`
  // arrives after `after_polls` status reads.
  struct Responder {
    std::vector<uint8_t> request;
    std::vector<uint8_t> answer;
    int after_polls = 3;
  };
  std::vector<Responder> responders;

  // Record.
  std::vector<struct Write> writes;
  int status_reads = 0;

 private:
  struct Arrival {
    int at_status_reads;
    std::vector<uint8_t> bytes;
  };
  void Answer(const Responder& responder);

  uint16_t base_;
  const Clock& clock_;
  std::vector<Arrival> arrivals_;
};

}  // namespace kelvane::testing
