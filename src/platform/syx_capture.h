// A capture file that receives exactly the bytes sent, in order.
#pragma once

#include <string>

#include "platform/byte_sink.h"
#include "platform/fd_io.h"

namespace kelvane {

class SyxCapture : public ByteSink {
 public:
  // Creates or replaces the file; a failure ends the run with an "ERROR: " line.
  explicit SyxCapture(const std::string& path);
  ~SyxCapture() override;

  void Put(uint8_t byte) override;
  void Finish() override;

 private:
  void Flush();

  std::string path_;
  UniqueFd fd_;
  std::string held_;  // bytes not yet written, at most kHeldBytes
};

}  // namespace kelvane
