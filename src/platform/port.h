// The MPU-401's two registers as the program reaches them: real I/O ports, a virtual
// interface in front of a capture or device, or a test double.
#pragma once

#include <cstdint>

namespace kelvane {

class Port {
 public:
  virtual ~Port() = default;
  virtual uint8_t Read(uint16_t address) = 0;
  virtual void Write(uint16_t address, uint8_t value) = 0;
};

// MPU-401 register layout and protocol values.
namespace mpu401 {
inline constexpr uint16_t kDataOffset = 0;
inline constexpr uint16_t kStatusOffset = 1;  // read: status, write: command
inline constexpr uint8_t kOutputBusy = 0x40;  // status bit 6: cannot take a byte now
inline constexpr uint8_t kInputEmpty = 0x80;  // status bit 7: no byte waiting
inline constexpr uint8_t kResetCommand = 0xFF;
inline constexpr uint8_t kUartModeCommand = 0x3F;
inline constexpr uint8_t kAcknowledge = 0xFE;
}  // namespace mpu401

}  // namespace kelvane
