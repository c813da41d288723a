// libFuzzer entry: every input is a run of items and script files; a broken invariant is a
// crash, so that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<kelvane::fuzzing::FuzzCase> fuzz_case =
      kelvane::fuzzing::Decode(std::span<const uint8_t>(data, size));
  if (!fuzz_case) return -1;  // leads out of the run's directory: not kept in the corpus
  const std::string failures = kelvane::fuzzing::RunAndCheck(*fuzz_case).failures;
  if (!failures.empty()) {
    std::fputs(failures.c_str(), stderr);
    std::abort();
  }
  return 0;
}
