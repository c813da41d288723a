// An MPU-401 in UART mode that exists only in the program: always ready to take a byte,
// it answers a reset command with one acknowledge byte, and hands each data byte to a sink.
// What the sink's device receives waits in the data register, one byte at a time, as on
// the interface (status bit 7 clear).
#pragma once

#include <cstdint>
#include <optional>

#include "common/byte_sink.h"
#include "common/port.h"

namespace kelvane {

class VirtualMpu : public Port {
 public:
  VirtualMpu(uint16_t base, ByteSink& sink) : base_(base), sink_(sink) {}

  uint8_t Read(uint16_t address) override;
  void Write(uint16_t address, uint8_t value) override;

 private:
  uint16_t base_;
  ByteSink& sink_;
  bool acknowledge_waiting_ = false;
  std::optional<uint8_t> received_;  // a byte from the sink's input, not read yet
};

}  // namespace kelvane
