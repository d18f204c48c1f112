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

}  // namespace testing_support
