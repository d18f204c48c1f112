/*
 * Builds the bytes of bound test files from small pieces: joinLines ends its lines with CR LF,
 * separatorBlock frames a heading in stars, and the other builders string these together in file
 * order.
 */
#include "support/binder.h"

namespace testing_support {

std::string separatorBlock(const std::string& heading) {
  const std::string stars(60, '*');
  return "\r\n\r\n" + stars + "\r\n*    " + heading + "\r\n" + stars + "\r\n\r\n";
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string procedureWithBody(const std::string& name) {
  return separatorBlock(name + ".PRG") + "PROCEDURE " + name + "\r\n" + name + " body\r\n";
}

std::string bindProcedures(const std::vector<std::string>& preface,
                           const std::vector<Procedure>& procedures) {
  std::string bytes = joinLines(preface);
  for (const Procedure& p : procedures)
    bytes += separatorBlock(p.name + ".PRG") + "PROCEDURE " + p.name + "\r\n" + joinLines(p.lines);
  return bytes;
}

std::string boundWithOwnProcedures() {
  return bindProcedures(
      {"pre"},
      {{"MAIN",
        {"* main", "PROCEDURE Helper( n )", "RETURN", "FUNCTION x", "PROCEDURE Other()", "RETURN"}},
       {"B", {"b"}}});
}

}  // namespace testing_support
