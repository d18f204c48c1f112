// The run from the banner to "Program end".
#pragma once

#include <string>
#include <string_view>

#include "textio/run/session.h"

namespace split {

// The typed name without its outer blanks, with ".PRG" when it has no dot
// anywhere, in the letters typed.
std::string boundNameAsTyped(std::string_view typed);
// The same in capitals: the name the list file shows.
std::string normaliseBoundName(std::string_view typed);

struct SplitRun;

// Opens the preface, the list file and the bound file the typed name finds,
// and heads the list.
void openRunFiles(SplitRun& run, std::string_view typed);
// Every line of the bound file through the window, then the drain.
void copyBoundFile(SplitRun& run);

// The whole run. `answer`, when given, answers the prompt in place of the
// keyboard: taken whole, shown where the typing would be.
void run(textio::Session& session, const char* answer);

}  // namespace split
