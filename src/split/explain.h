// The line on standard error that explains a failure, besides the report on
// the screen: where in the bound file, what file, which error.
#pragma once

#include <string>
#include <vector>

#include "split/split_run.h"
#include "textio/rules/dos_names.h"
#include "textio/rules/errors.h"

namespace split {

// "quillmar: BOUND:LINE: procedure file "NAME": error 76, Path not found",
// with each name escaped as the list shows names; what is not known is left
// out.
std::string explanation(const FailurePlace& place, const textio::Failure& failure,
                        textio::NameRules rules);

// What the reading of the bound file met that says it may be read wrongly,
// one line each: its lines end in LF alone with no CR LF among them (unless
// read with --lf); no PROCEDURE line in a file read to its end; a Ctrl-Z
// that ended the reading before the file's end.
std::vector<std::string> readingHints(const RunAccount& account, bool lfEnds,
                                      textio::NameRules rules);

// In a plain split, PROCEDURE lines with no separator block ahead of them
// (a source's own procedures, which the split cuts out as files of their
// own): their count and the first one's line, and the option that keeps
// them in place. Empty when there are none, or under --whole-sources.
std::string unblockedHint(const RunAccount& account, bool wholeSources, textio::NameRules rules);

}  // namespace split
