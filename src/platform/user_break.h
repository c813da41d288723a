// A user break (SIGINT, SIGTERM, SIGHUP) ends the run at once with exit status 255.
#pragma once

namespace kelvane {

// Installs the handlers (without SA_RESTART, so a pause is cut short) and ignores SIGPIPE.
void InstallBreakHandlers();

// Throws the user-break stop when a break has arrived.
void CheckUserBreak();

}  // namespace kelvane
