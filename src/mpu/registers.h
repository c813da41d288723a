// The MPU-401's register map and protocol values.
#pragma once

#include <cstdint>

namespace kelvane::mpu401 {

// The data register is at the base address; the status register (read) and the command
// register (write) one above it, computed in 16 bits.
constexpr uint16_t StatusAddress(uint16_t base) { return static_cast<uint16_t>(base + 1); }

inline constexpr uint8_t kOutputBusy = 0x40;  // status bit 6: cannot take a byte now
inline constexpr uint8_t kInputEmpty = 0x80;  // status bit 7: no byte waiting
inline constexpr uint8_t kResetCommand = 0xFF;
inline constexpr uint8_t kUartModeCommand = 0x3F;
inline constexpr uint8_t kAcknowledge = 0xFE;

}  // namespace kelvane::mpu401
