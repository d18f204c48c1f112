// How both floors cut a bound file: at each line that starts with
// "PROCEDURE ", the bytes up to it going to the file named so far (PREFACE
// first), the procedure line itself to none.
#pragma once

#include <string>
#include <string_view>

template <typename WriteFile>
void cutAtProcedures(std::string_view text, WriteFile writeFile) {
  constexpr std::string_view kKeyword = "\nPROCEDURE ";
  std::string name = "PREFACE";
  std::size_t from = 0;
  for (;;) {
    std::size_t cut = text.find(kKeyword, from);
    std::size_t end = cut == std::string_view::npos ? text.size() : cut + 1;
    writeFile(name, text.substr(from, end - from));
    if (cut == std::string_view::npos) return;
    std::size_t nameStart = cut + kKeyword.size();
    std::size_t lineEnd = text.find_first_of("\r\n", nameStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    name = std::string(text.substr(nameStart, lineEnd - nameStart));
    from = text.find('\n', lineEnd);
    from = from == std::string_view::npos ? text.size() : from + 1;
  }
}
