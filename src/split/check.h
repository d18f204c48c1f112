// The check: a bound file split in memory as --whole-sources -o would split
// it, with nothing written, and its outputs bound again in the list file's
// order; whether that gives the bound file back byte for byte, and where
// not, its first line that does not come back, and why.
#pragma once

#include <string>
#include <vector>

#include "split/bind.h"
#include "textio/run/file_system.h"
#include "textio/run/signals.h"

namespace split {

// The exit status of a bound file that does not come back.
constexpr int kDoesNotComeBack = 1;

// Each bound file in turn, split as --whole-sources -o (with --lf under
// text.lfEnds) would split it: the verdicts go to `end.show`, the explanation
// of a failed split to `end.said`. The status of the first that does not
// come back or fails (255, as for the split), else 0.
int checkBoundFiles(textio::FileSystem& files, textio::Signals& signals,
                    const std::vector<std::string>& boundFiles, BindEnd& end, int startFailure,
                    int& signal, BindText text = {});

}  // namespace split
