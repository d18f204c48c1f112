#include "support/run_binary.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <stdexcept>

namespace testing_support {

RunResult runProgram(const ScratchDir& dir, const std::string& typed,
                     const std::map<std::string, std::string>& inputs) {
  std::filesystem::path work = dir.path / "work";
  std::filesystem::create_directories(work);
  for (const auto& [name, bytes] : inputs) writeFile((work / name).string(), bytes);
  writeFile(dir / "stdin", typed);

  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int in = ::open((dir / "stdin").c_str(), O_RDONLY);
    int out = ::open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || ::chdir(work.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::execl(QUILLMAR_BINARY, "quillmar", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);

  RunResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = readFile(dir / "stdout");
  for (const auto& entry : std::filesystem::directory_iterator(work)) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && !inputs.contains(name))
      result.files[name] = readFile(entry.path().string());
  }
  return result;
}

std::string screenHead(const std::string& typedEcho) {
  return std::string(24, ' ') + "********   QUILLMAR   ********\r\n" + std::string(24, ' ') +
         "Splits ORNAVEL bound PRG files\r\n\r\n" + std::string(13, ' ') +
         "Extracts individual procedures from multi-procedure\r\n" + std::string(13, ' ') +
         "file (created by ORNAVEL) to separate program files\r\n\r\n\r\n" +
         "Ornavel file name: " + typedEcho + "\r\n";
}

bool endsWithReport(const std::string& out, const std::string& message) {
  std::regex report("\r\n" + message + " in module QUILLMAR at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$");
  return std::regex_search(out, report);
}

}  // namespace testing_support
