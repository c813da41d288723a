// Waiting for an output that is not there yet, or busy.
#include "outputs/output_wait.h"

#include <algorithm>

#include "common/stop.h"
#include "system/wait.h"

namespace kelvane {

// Keeps retrying a failed opening until it succeeds or the deadline passes. The kind decides first
// whether waiting makes sense; after that, only stops marked as output failures lead to another
// try.
bool OutputCanAppear(OutputKind kind) {
  return kind == OutputKind::kDevicePath || kind == OutputKind::kAlsaRawMidi ||
         kind == OutputKind::kAlsaSequencer || kind == OutputKind::kMidiOut;
}

Output OpenWhenThere(const OutputSpec& chosen, const std::string& shown, uint32_t wait_s,
                     const std::function<Output()>& open,
                     const std::function<void(const std::string&)>& say) {
  if (wait_s == 0 || !OutputCanAppear(chosen.kind)) return open();
  // Widened before multiplying: 3600 s is 3.6e12 ns, far beyond 32 bits.
  const int64_t deadline_ns = MonotonicNs() + static_cast<int64_t>(wait_s) * 1'000'000'000;
  const std::string within = " within " + std::to_string(wait_s) + " s";
  bool said = false;
  for (;;) {
    try {
      return open();
    } catch (const RunStop& stop) {
      if (!stop.output_failed()) throw;
      if (MonotonicNs() >= deadline_ns) throw OutputFailure(stop.report() + within);
    }
    if (!said) {
      say("Waiting up to " + std::to_string(wait_s) + " s for " + shown + "...");
      said = true;
    }
    // The pause never runs past the deadline: with 30 ms left it lasts 30 ms, not 100, and one
    // last try follows.
    const int64_t look_ns = std::min(deadline_ns, MonotonicNs() + kOutputLookNs);
    if (WaitFor(-1, 0, look_ns) == WaitResult::kStopped) CheckUserBreak();
  }
}

}  // namespace kelvane
