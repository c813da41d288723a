// The MPU-401's two registers as the program reaches them: real I/O ports, a virtual
// interface in front of a capture or device, or a test double. The register map is the
// interface's own (mpu/registers.h).
#pragma once

#include <cstdint>

namespace kelvane {

class Port {
 public:
  virtual ~Port() = default;
  virtual uint8_t Read(uint16_t address) = 0;
  virtual void Write(uint16_t address, uint8_t value) = 0;
};

}  // namespace kelvane
