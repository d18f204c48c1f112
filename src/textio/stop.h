// The two ways a run ends.
#pragma once

#include "textio/errors.h"

namespace textio {

// Reports the failure on standard output, writes out and closes every open
// file, and waits for a key when both standard streams are the console. The
// caller then ends the process with exit status 255.
void stopWithError(const Failure& failure);

// Writes out and closes every open file; the caller then exits with status 0.
void endNormally();

constexpr int kFailureStatus = 255;

}  // namespace textio
