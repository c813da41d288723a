// The start-up of --explain and of the first answer named while listening: the reverse index
// of the command table built, and one message of each kind of row looked up in it.
//   explain_bench ROUNDS
// Prints the median and the slowest round (milliseconds) of each step.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "explain/decoder.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%-44s median %7.3f ms, slowest %7.3f ms\n", what, ms[ms.size() / 2], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  // A part parameter, a drum setup parameter, a GS part parameter, an effect type.
  const std::vector<std::string> messages = {
      "\xF0\x43\x10\x4C\x08\x00\x0B\x40\xF7",
      "\xF0\x43\x10\x4C\x30\x24\x02\x7F\xF7",
      std::string("\xF0\x41\x10\x42\x12\x40\x1A\x19\x64", 9) + "\x09\xF7",
      std::string("\xF0\x43\x10\x4C\x02\x01\x00\x01\x00\xF7", 10),
  };
  std::vector<double> build_ms, first_ms, again_ms;
  size_t found = 0;
  for (int round = 0; round < rounds; ++round) {
    Clock::time_point start = Clock::now();
    const kelvane::CommandDecoder decoder;
    build_ms.push_back(MsSince(start));
    start = Clock::now();
    for (const std::string& message : messages) found += decoder.Announcement(message).size();
    first_ms.push_back(MsSince(start));
    start = Clock::now();
    for (const std::string& message : messages) found += decoder.CommandFor(message) != nullptr;
    again_ms.push_back(MsSince(start));
  }
  std::printf("%d rounds (%zu)\n", rounds, found);
  Report("reverse index built", build_ms);
  Report("first announcement of 4 messages", first_ms);
  Report("the same 4 looked up again", again_ms);
  return 0;
}
