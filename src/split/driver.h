// The run from the banner to "Program end".
#pragma once

#include <string>
#include <string_view>

namespace split {

// The typed name without its outer blanks, in capitals, with ".PRG" when it
// has no dot anywhere.
std::string normaliseBoundName(std::string_view typed);

void run();

}  // namespace split
