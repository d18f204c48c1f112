// The run from the banner to "Program end".
#pragma once

#include <string>
#include <string_view>

namespace split {

// The typed name without its outer blanks, in capitals, with ".PRG" when it
// has no dot anywhere.
std::string normaliseBoundName(std::string_view typed);

struct SplitRun;

// Opens the preface, the list file and the bound file, and heads the list.
void openRunFiles(SplitRun& run);
// Every line of the bound file through the window, then the drain.
void copyBoundFile(SplitRun& run);

void run();

}  // namespace split
