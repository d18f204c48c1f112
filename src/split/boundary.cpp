#include "split/boundary.h"

namespace split {

void afterPush(SplitRun&, const std::string&) {}

void handleBoundary(SplitRun&) {}

bool fitsSeparator(int, const std::string&) { return false; }

}  // namespace split
