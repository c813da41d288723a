// libFuzzer entry: every input is the bytes of a capture; an explanation that does not send
// them back exactly is a crash, so that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "fuzz/explain_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string failures =
      kelvane::fuzzing::ExplainAndCheck(std::span<const uint8_t>(data, size));
  if (!failures.empty()) {
    std::fputs(failures.c_str(), stderr);
    std::abort();
  }
  return 0;
}
