// A console that keeps what was written, for tests.
#pragma once

#include <string>
#include <string_view>

#include "common/console.h"

namespace kelvane {

// Keeps what was written, for tests: each stream, and both in the order written, as one
// terminal shows them.
class MemoryConsole : public Console {
 public:
  void Out(std::string_view text) override {
    out_ += text;
    text_ += text;
  }
  void Err(std::string_view text) override {
    err_ += text;
    text_ += text;
  }
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  const std::string& text() const { return text_; }
  void Clear() {
    out_.clear();
    err_.clear();
    text_.clear();
  }

 private:
  std::string out_;
  std::string err_;
  std::string text_;
};

}  // namespace kelvane
