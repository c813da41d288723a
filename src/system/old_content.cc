// The process's list of old contents.
#include "system/old_content.h"

#include <algorithm>

namespace kelvane {
namespace {

// The files the process writes in place and has the old content of: at most the capture and
// the receive file, each kept from its open to its close. The one list of its kind, since a
// file is named by items in scripts at any depth, read wherever they are read.
std::vector<const OldContent*>& Kept() {
  static std::vector<const OldContent*> kept;
  return kept;
}

}  // namespace

OldContent::OldContent(uint64_t device, uint64_t inode, uint64_t size,
                       std::optional<std::vector<uint8_t>> bytes)
    : device_(device), inode_(inode), size_(size), bytes_(std::move(bytes)) {
  Kept().push_back(this);
}

OldContent::~OldContent() { std::erase(Kept(), this); }

const OldContent* OldContent::Find(uint64_t device, uint64_t inode) {
  const std::vector<const OldContent*>& kept = Kept();
  const auto found = std::find_if(kept.begin(), kept.end(), [&](const OldContent* old) {
    return old->device_ == device && old->inode_ == inode;
  });
  return found == kept.end() ? nullptr : *found;
}

}  // namespace kelvane
