// The bulk-dump blocks of basic XG: where each starts and how many data bytes it holds. A
// dump's data byte k is the value at the block's address + k (same high and mid byte). The
// settings model reads dumps by them, --explain names them, and XG_DUMP=ALL asks for each.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "commands/answers.h"

namespace kelvane {

// A kind of block: its name, its address (the mid byte is the part or note where `mids` says
// so), and its byte count. The system block's printed count (06) and its listed addresses
// (00-06, seven bytes) differ: both counts are taken.
struct XgBlockKind {
  std::string_view name;
  uint8_t high_first;  // high byte: from high_first to high_last
  uint8_t high_last;
  uint8_t mid_first;  // mid byte: from mid_first to mid_last
  uint8_t mid_last;
  uint8_t low;
  uint8_t count;
  uint8_t other_count = 0;  // a second count taken for the same block; 0: none
};

inline constexpr std::array kXgBlockKinds{
    XgBlockKind{"system", 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x06},
    XgBlockKind{"reverb", 0x02, 0x02, 0x01, 0x01, 0x00, 0x0E},
    XgBlockKind{"reverb parameters 11 to 16", 0x02, 0x02, 0x01, 0x01, 0x10, 0x06},
    XgBlockKind{"chorus", 0x02, 0x02, 0x01, 0x01, 0x20, 0x0F},
    XgBlockKind{"chorus parameters 11 to 16", 0x02, 0x02, 0x01, 0x01, 0x30, 0x06},
    XgBlockKind{"variation", 0x02, 0x02, 0x01, 0x01, 0x40, 0x21},
    XgBlockKind{"variation parameters 11 to 16", 0x02, 0x02, 0x01, 0x01, 0x70, 0x06},
    XgBlockKind{"multi part, block 1", 0x08, 0x08, 0x00, 0x0F, 0x00, 0x29},
    XgBlockKind{"multi part, block 2", 0x08, 0x08, 0x00, 0x0F, 0x30, 0x3F},
    XgBlockKind{"drum setup", 0x30, 0x31, 0x0D, 0x5B, 0x00, 0x10},
};

// The kind of the block that starts at `address`, or null.
inline const XgBlockKind* FindXgBlock(const XgAddress& address) {
  for (const XgBlockKind& kind : kXgBlockKinds) {
    if (address[0] >= kind.high_first && address[0] <= kind.high_last &&
        address[1] >= kind.mid_first && address[1] <= kind.mid_last && address[2] == kind.low) {
      return &kind;
    }
  }
  return nullptr;
}

inline bool TakesCount(const XgBlockKind& kind, size_t count) {
  return count == kind.count || (kind.other_count != 0 && count == kind.other_count);
}

// Every block of basic XG, in the order XG_DUMP=ALL asks for them: the system block, the six
// effect blocks, both halves of each multi part block (parts 0 to F), then drum setups 1 and
// 2 note by note: 197 blocks.
inline std::vector<XgAddress> AllXgBlocks() {
  std::vector<XgAddress> blocks;
  auto add_kind = [&blocks](const XgBlockKind& kind, uint8_t mid) {
    for (unsigned high = kind.high_first; high <= kind.high_last; ++high) {
      blocks.push_back({static_cast<uint8_t>(high), mid, kind.low});
    }
  };
  for (const XgBlockKind& kind : kXgBlockKinds) {
    if (kind.high_first == 0x08 || kind.high_first == 0x30) continue;
    add_kind(kind, kind.mid_first);
  }
  for (uint8_t part = 0; part <= 0x0F; ++part) {
    blocks.push_back({0x08, part, 0x00});
    blocks.push_back({0x08, part, 0x30});
  }
  for (uint8_t setup = 0x30; setup <= 0x31; ++setup) {
    for (uint8_t note = 0x0D; note <= 0x5B; ++note) blocks.push_back({setup, note, 0x00});
  }
  return blocks;
}

}  // namespace kelvane
