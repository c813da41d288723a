// Child processes set up as a setuid or file-capability install leaves the program when user
// 1000 starts it, for the tests of what the program does with that privilege (as root only).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace kelvane::testing {

inline constexpr uid_t kUser = 1000;
inline constexpr gid_t kGroup = 1000;

// Runs `body` in a forked child; returns the failures it reported, one a line, plus a line
// when the child did not end well. A RunStop thrown by `body` is a failure.
std::string InChild(const std::function<void(std::string& failures)>& body);

// Adds `what` as a line to `failures` unless `ok`.
void Check(std::string& failures, bool ok, const std::string& what);

// Set-ups, each true when it worked: user 1000 starting a setuid and setgid root install, a
// setgid root install, and an install with file capabilities (CAP_SYS_RAWIO, the
// CAP_DAC_READ_SEARCH that shows in a file read, and CAP_SYS_NICE that would lend real-time
// priority).
bool SetuidAndSetgidRoot();
bool SetgidRoot();
bool FileCapabilities();

// Becomes user 1000 with no privilege at all.
bool PlainUser();

}  // namespace kelvane::testing
