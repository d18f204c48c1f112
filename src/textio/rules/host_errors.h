// The hosts' error codes as the program's error numbers. The tables are
// plain numbers (errno's names come with the C++ library), so every table
// is built and tested on every host.
#pragma once

#include <cstdint>

namespace textio {

enum class HostCall { kOpen, kRead, kWrite };

// A POSIX errno after the call, by the names of <cerrno>. The host turns
// codes that C++ does not name into these first: EDQUOT is ENOSPC, and
// codes only one system has are its platform file's.
int posixErrorNumber(HostCall call, int err);
// A Windows system error code (GetLastError), for any call.
int windowsErrorNumber(std::uint32_t code);

}  // namespace textio
