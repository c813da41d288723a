// The values a parameter holds after XG System On (XG addresses) or GS reset (GS addresses),
// only where two sources of the fact sheet agree: --changes leaves out what equals them.
#pragma once

#include <cstdint>
#include <optional>

namespace kelvane {

// The address spaces of the settings: XG parameter changes and GS data sets.
enum class AddressSpace { kXg, kGs };

// The confirmed default of the byte at `address` (ah am al), or nothing where no two sources
// agree or the address holds no parameter that is stored.
std::optional<uint8_t> ConfirmedDefault(AddressSpace space, uint32_t address);

}  // namespace kelvane
