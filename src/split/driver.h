// The run from the banner to "Program end".
#pragma once

#include <string>
#include <string_view>

#include "split/split_run.h"
#include "textio/run/session.h"

namespace split {

// Opens the preface, the list file and the bound file the name finds (as
// typed, ".PRG" added where DOS adds it), and heads the list.
void openRunFiles(SplitRun& run, const std::string& asTyped);
// Every line of the bound file through the window, then the drain.
void copyBoundFile(SplitRun& run);

// The whole run. `answer`, when given, answers the prompt in place of the
// keyboard: taken whole, shown where the typing would be.
void splitBoundFile(textio::Session& session, const char* answer, const SplitOptions& options = {});

}  // namespace split
