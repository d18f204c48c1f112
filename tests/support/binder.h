// A binder for tests: joins procedures into one bound file the way the
// binding tool does, each behind the standard separator block.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct Procedure {
  std::string name;
  std::vector<std::string> lines;
};

std::string separatorBlock(const std::string& heading);
std::string joinLines(const std::vector<std::string>& lines);  // each with CR LF
// The procedure NAME behind the standard block, with the one line "NAME body".
std::string procedureWithBody(const std::string& name);
std::string bindProcedures(const std::vector<std::string>& preface,
                           const std::vector<Procedure>& procedures);
// A bound file of sources that declare procedures of their own, as Clipper 5
// ones do: line 1 the preface, 2-8 MAIN's block and line, 10 and 13 MAIN's
// own PROCEDURE lines, with no block ahead; 15-21 B's block and line; 22 lines.
std::string boundWithOwnProcedures();

}  // namespace testing_support
