/*
 * Starts the program under test in a forked child and gathers what it left behind. The command
 * comes from the environment or the build, the child's streams are files in the scratch folder
 * unless the options say otherwise, and the parent waits with a time limit before it reads the
 * files back into the result. The other functions build options or the texts that tests compare
 * with such a result.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace testing_support {

// QUILLMAR_PROGRAM and QUILLMAR_WRAPPER (words split at blanks) run another
// build of the program, such as quillmar.exe under wine.
const std::vector<std::string>& programCommand() {
  // Built at the first call and kept, so a later change of the environment has no effect. The
  // program is the last word: the .exe check and the swap for another program both rely on back().
  static const std::vector<std::string> command = [] {
    std::vector<std::string> words;
    if (const char* wrapper = std::getenv("QUILLMAR_WRAPPER")) {
      std::istringstream split(wrapper);
      for (std::string word; split >> word;) words.push_back(word);
    }
    const char* program = std::getenv("QUILLMAR_PROGRAM");
    words.push_back(program != nullptr ? program : QUILLMAR_BINARY);
    return words;
  }();
  return command;
}

bool testingWindowsProgram() { return programCommand().back().ends_with(".exe"); }

bool testingBirths() { return testingOpenat2(); }

bool testingOpenat2() {
  return !testingWindowsProgram() && std::string_view(QUILLMAR_TESTED_PLATFORM) == "linux";
}

// Waits for the child, blocking; after `seconds`, kills it and all it started.
bool waitWithin(pid_t child, int seconds, int& status) {
  // A pidfd turns readable when the process ends, so poll can wait for it with a limit. Where none
  // can be had, inTime is true at once and waitpid below waits without a limit.
  int exited = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  struct pollfd ready = {exited, POLLIN, 0};
  bool inTime = exited < 0 || ::poll(&ready, 1, seconds * 1000) == 1;
  if (exited >= 0) ::close(exited);
  // The negative number names the child's process group, which exists only once the child has
  // called setpgid; the second kill reaches a child that has not got that far.
  if (!inTime) {
    ::kill(-child, SIGKILL);
    ::kill(child, SIGKILL);
  }
  // Reaps the child after a kill too; a signal that interrupts the wait only repeats it.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return inTime;
}

// Only the streams the test gives reach the program: no descriptor of the
// test's own, which would change how many the program may still open.
void closeInheritedDescriptors() {
  // Closes everything from 3 up in one call; where the kernel refuses it, the loop below closes
  // them one by one.
  if (::syscall(SYS_close_range, 3U, ~0U, 0U) == 0) return;
  for (long fd = 3, last = ::sysconf(_SC_OPEN_MAX); fd < last; ++fd) ::close(static_cast<int>(fd));
}

RunResult runBinary(const ScratchDir& dir, const std::string& typed,
                    const std::map<std::string, std::string>& inputs, const RunOptions& options) {
  std::filesystem::path work = dir.path / "work";
  std::filesystem::create_directories(work);
  for (const auto& [name, bytes] : inputs) writeFile((work / name).string(), bytes);
  writeFile(dir / "stdin", typed);

  std::vector<std::string> command = options.wrapper;
  command.insert(command.end(), programCommand().begin(), programCommand().end());
  if (!options.program.empty()) command.back() = options.program;
  command.insert(command.end(), options.arguments.begin(), options.arguments.end());
  // These pointers lead into the strings of command, which must not change from here until the
  // exec.
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  int pipeEnds[2];
  if (options.closedPipe && ::pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  std::string outPath = options.output.empty() ? dir / "stdout" : options.output;
  // Made even when the output goes elsewhere, since it is read back below in every case.
  writeFile(dir / "stdout", "");

  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::setpgid(0, 0);  // a run that hangs is ended with everything it started
    int in = ::open((dir / "stdin").c_str(), O_RDONLY);
    int out = options.closedPipe ? pipeEnds[1]
                                 : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (options.closedPipe) ::close(pipeEnds[0]);
    if (in < 0 || out < 0 || ::chdir(work.c_str()) != 0) ::_exit(127);
    for (const auto& [name, value] : options.env) ::setenv(name.c_str(), value.c_str(), 1);
    ::dup2(in, 0);
    ::dup2(out, 1);
    if (options.errorsToo) {
      ::dup2(out, 2);
    } else {
      int err = ::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) ::dup2(err, 2), ::close(err);
    }
    ::close(in);
    ::close(out);
    // Closed after the last open: an open takes the lowest free number and would fill the gap.
    if (options.closedInput) ::close(0);
    if (options.closedOutput) ::close(1);
    closeInheritedDescriptors();
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  // The child closes its own copy of the read end, so with this one gone a write to the pipe finds
  // no reader.
  if (options.closedPipe) ::close(pipeEnds[0]), ::close(pipeEnds[1]);
  int status = 0;
  bool timedOut = !waitWithin(child, options.timeoutSeconds, status);

  RunResult result;
  // A death by signal is given as a shell reports it: SIGKILL, 9, becomes 137.
  result.status = WIFEXITED(status)     ? WEXITSTATUS(status)
                  : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                        : -1;
  result.out = readFile(dir / "stdout");
  if (!options.errorsToo && std::filesystem::exists(dir / "stderr"))
    result.err = readFile(dir / "stderr");
  if (timedOut)
    ADD_FAILURE() << "the run did not end within " << options.timeoutSeconds
                  << " s; standard output so far:\n"
                  << result.out;
  for (const auto& entry : std::filesystem::directory_iterator(work)) {
    std::string name = entry.path().filename().string();
    // A file the test's user may not read (a test's unreadable bound file) is no output.
    if (entry.is_regular_file() && !inputs.contains(name) &&
        ::access(entry.path().c_str(), R_OK) == 0)
      result.files[name] = readFile(entry.path().string());
  }
  return result;
}

RunOptions withFaults(const std::map<std::string, std::string>& settings) {
  RunOptions options;
  options.env = settings;
  options.env["LD_PRELOAD"] = QUILLMAR_FAULTS;
  return options;
}

bool faultsCanBePreloaded() { return QUILLMAR_SANITIZED == 0; }

std::string screenHead(const std::string& typedEcho) {
  return std::string(24, ' ') + "********   QUILLMAR   ********\r\n" + std::string(24, ' ') +
         "Splits ORNAVEL bound PRG files\r\n\r\n" + std::string(13, ' ') +
         "Extracts individual procedures from multi-procedure\r\n" + std::string(13, ' ') +
         "file (created by ORNAVEL) to separate program files\r\n\r\n\r\n" +
         "Ornavel file name: " + typedEcho + "\r\n";
}

std::string listFile(const std::vector<std::string>& procedures) {
  std::string list =
      "********  QUILLMAR FILE LIST  ********\r\nUnbinding Ornavel file: TEST.PRG\r\n\r\n"
      "Preface file: PREFACE\r\n";
  for (const std::string& name : procedures) list += "Procedure file: " + name + "\r\n";
  return list;
}

bool endsWithReport(const std::string& out, const std::string& message) {
  // The message becomes part of the pattern, so a dot or parenthesis in it has its regex meaning
  // unless the caller escapes it.
  std::regex report("\r\n" + message +
                    " in module QUILLMAR at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$");
  return std::regex_search(out, report);
}

}  // namespace testing_support
