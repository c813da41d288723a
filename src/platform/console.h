// The console: standard output for the run's text, standard error for errors.
#pragma once

#include <string>
#include <string_view>

namespace kelvane {

class Console {
 public:
  virtual ~Console() = default;
  // Both write at once (no buffering in the program); a failed write ends the run.
  virtual void Out(std::string_view text) = 0;
  virtual void Err(std::string_view text) = 0;
};

// Writes straight to file descriptors 1 and 2.
class FdConsole : public Console {
 public:
  void Out(std::string_view text) override;
  void Err(std::string_view text) override;
};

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
