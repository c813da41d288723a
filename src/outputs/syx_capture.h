// A capture file that receives exactly the bytes sent, in order.
#pragma once

#include <string>

#include "common/byte_sink.h"
#include "system/replacing_file.h"

namespace kelvane {

// The most of its old content that a capture written in place keeps, for an item that names
// it (bytes): as much as a .syx item may hold.
inline constexpr uint64_t kSyxOldContentBytes = 1 << 20;

class SyxCapture : public ByteSink {
 public:
  // Creates the file, or one to replace it with at the end (ReplacingFile); a failure ends the
  // run with an "ERROR: " line.
  explicit SyxCapture(const std::string& path, FileRole role = FileRole::kOutput);
  ~SyxCapture() override;

  void Put(uint8_t byte) override;
  void Finish() override;
  std::string InPlaceNote() const override;

 private:
  void Flush();

  std::string path_;
  FileRole role_;
  ReplacingFile file_;
  std::string held_;  // bytes not yet written, at most kHeldBytes
};

}  // namespace kelvane
