// A pseudo-terminal for the tests of terminal outputs, and reading what reaches it.
#pragma once

#include <cstddef>
#include <string>

namespace kelvane::testing {

// A pseudo-terminal pair: the test reads the master side; the terminal (the slave side) is
// held open by the test, so that it and its settings outlive a run that writes to it.
class PseudoTerminal {
 public:
  PseudoTerminal();  // check Made(): a chroot without /dev/pts has none
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool Made() const { return slave_ >= 0; }
  // Why none could be made, for the skip.
  const std::string& failure() const { return failure_; }
  int master() const { return master_; }
  int slave() const { return slave_; }
  const std::string& path() const { return path_; }

  // Reads the master side until `count` bytes came or `timeout_ms` passed without all of
  // them; returns what came. A terminal hands on bytes in pieces of its own choosing.
  std::string Read(size_t count, int timeout_ms = 10'000) const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::string failure_;
};

}  // namespace kelvane::testing
