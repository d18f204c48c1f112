// The POSIX build's platform file: POSIX.1-2008 calls alone.
#include "textio/host/posix/platform.h"

#include <fcntl.h>

#include "textio/host/posix/walk.h"

namespace textio::platform {

// No call confines a name here: the walk, which follows no link at all.
int openBeneathWorkingFolder(const std::string& name, int flags) {
  return posix::openByComponents(name, flags, O_RDONLY | O_CLOEXEC);
}

// POSIX keeps no birth: the index alone is the identity.
bool factsOf(int fd, const char* name, FileFacts& facts) {
  return posix::factsByStat(fd, name, facts);
}

int lookOnlyFlags() { return O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC; }

int ownErrorNumber(int) { return 0; }

std::span<const int> ownEndingSignals() { return {}; }

}  // namespace textio::platform
