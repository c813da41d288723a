// Explains fuzz input as the bytes of a capture and runs the explanation: it must send
// exactly the input, and warn of nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kelvane::fuzzing {

// Every broken invariant, one per line; empty when all held.
std::string ExplainAndCheck(std::span<const uint8_t> capture);

}  // namespace kelvane::fuzzing
