// I/O port access on Linux x86: ioperm on the interface's two ports, then inb/outb.
#include "outputs/io_ports.h"

#include <sys/io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stop.h"
#include "mpu/registers.h"

namespace kelvane {
namespace {

class IoPorts : public Port {
 public:
  uint8_t Read(uint16_t address) override { return inb(address); }
  void Write(uint16_t address, uint8_t value) override { outb(value, address); }
};

int RequestPortAccess(uint16_t base, unsigned count) {
  return ioperm(base, count, 1) == 0 ? 0 : errno;
}

}  // namespace

bool IoPortsBuiltIn() { return true; }

std::unique_ptr<Port> OpenIoPorts(uint16_t base) { return OpenIoPorts(base, RequestPortAccess); }

std::unique_ptr<Port> OpenIoPorts(uint16_t base, PortAccessRequest request) {
  // The data register and the status and command register: these two, no more.
  if (const int error = request(base, 2); error != 0) {
    char ports[64];
    std::snprintf(ports, sizeof ports, "0x%X and 0x%X", base,
                  static_cast<unsigned>(mpu401::StatusAddress(base)));
    throw OutputFailure(std::string("ERROR: cannot access I/O ports ") + ports + ": " +
                        std::strerror(error));
  }
  return std::make_unique<IoPorts>();
}

std::string IoPortsUnreachableReason(uint16_t base) {
  // Permission for the two ports is asked for and given back at once; no port is touched.
  if (ioperm(base, 2, 1) == 0) {
    ioperm(base, 2, 0);
    return "";
  }
  if (errno == EPERM || errno == EACCES) return "needs root or CAP_SYS_RAWIO";
  return std::string("unreachable: ") + std::strerror(errno);
}

}  // namespace kelvane
