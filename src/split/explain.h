// The line on standard error that explains a failure, besides the report on
// the screen: where in the bound file, what file, which error.
#pragma once

#include <string>

#include "split/split_run.h"
#include "textio/rules/dos_names.h"
#include "textio/rules/errors.h"

namespace split {

// "quillmar: BOUND:LINE: procedure file "NAME": error 76, Path not found",
// with each name escaped as the list shows names; what is not known is left
// out.
std::string explanation(const FailurePlace& place, const textio::Failure& failure,
                        textio::NameRules rules);

}  // namespace split
