// The virtual MPU-401's register behaviour.
#include "mpu/virtual_mpu.h"

#include "mpu/registers.h"

namespace kelvane {

// Answers from two pieces of state: a waiting acknowledge, which is read before any received byte,
// and one byte that only a status read fetches from the sink, so status must be polled before
// data.
uint8_t VirtualMpu::Read(uint16_t address) {
  if (address == mpu401::StatusAddress(base_)) {
    // Fetching only into an empty slot keeps an unread byte from being overwritten.
    if (!acknowledge_waiting_ && !received_) received_ = sink_.Receive();
    return acknowledge_waiting_ || received_ ? 0x00 : mpu401::kInputEmpty;
  }
  if (address == base_ && acknowledge_waiting_) {
    acknowledge_waiting_ = false;
    return mpu401::kAcknowledge;
  }
  if (address == base_ && received_) {
    const uint8_t byte = *received_;
    received_.reset();
    return byte;
  }
  return 0xFF;  // what an empty bus reads
}

void VirtualMpu::Write(uint16_t address, uint8_t value) {
  if (address == base_) {
    sink_.Put(value);
  } else if (address == mpu401::StatusAddress(base_) && value == mpu401::kResetCommand) {
    acknowledge_waiting_ = true;
  }
}

}  // namespace kelvane
