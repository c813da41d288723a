// Waiting for an output that is not there yet, or busy (--wait, KELVANE_WAIT): a module still
// being enumerated at boot, a device another program holds for a moment.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "outputs/output.h"
#include "outputs/output_spec.h"

namespace kelvane {

// The longest wait --wait takes (seconds).
inline constexpr uint32_t kMostOutputWaitS = 3600;
// How often the output is looked for again while it is waited for (nanoseconds).
inline constexpr int64_t kOutputLookNs = 100'000'000;

// Whether an output of `kind` can appear later: a device file, hw:, seq:, midi:. The I/O
// ports and the captures have nothing to wait for.
bool OutputCanAppear(OutputKind kind);

// Opens the output through `open`. Where it fails as an output that cannot be opened (the
// stop's output_failed(): not there, busy, not allowed yet) and `wait_s` is not 0, says
// `say("Waiting up to N s for NAME...")` once and tries again every kOutputLookNs in the one
// wait until it opens or `wait_s` seconds have passed; then the last failure ends the run
// with " within N s" after its text. A break ends the wait (status 255); any other stop (an
// ambiguous name, status 2) ends the run at once.
Output OpenWhenThere(const OutputSpec& chosen, const std::string& shown, uint32_t wait_s,
                     const std::function<Output()>& open,
                     const std::function<void(const std::string&)>& say);

}  // namespace kelvane
