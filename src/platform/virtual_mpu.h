// An MPU-401 in UART mode that exists only in the program: always ready to take a byte,
// it answers a reset command with one acknowledge byte, and hands each data byte to a sink.
#pragma once

#include <cstdint>

#include "common/port.h"
#include "platform/byte_sink.h"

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
};

}  // namespace kelvane
