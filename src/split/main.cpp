// quillmar: splits a bound file of procedures back into one file each.
#include <cstdio>
#include <cstring>

#include "split/driver.h"
#include "textio/host/terminal.h"
#include "textio/rules/stop.h"

namespace {

constexpr char kUsage[] =
    "Usage: quillmar [FILE]\n"
    "Splits a bound file of procedures, made by ORNAVEL, back into one file per\n"
    "procedure. FILE is the bound file; without it, quillmar asks for its name.\n"
    "A name without a dot gets .PRG, and it finds its file without regard to\n"
    "case, as on DOS. From a script: quillmar sales.prg\n"
    "In the current directory it writes PREFACE (the lines ahead of the first\n"
    "procedure), one file named after each procedure, and the list QUILLMAR.LST.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "  --         end of the options: a FILE that starts with - follows it\n"
    "\n"
    "The manual: man quillmar\n";

// What the command line asks for.
struct Request {
  enum Kind { kRun, kHelp, kVersion, kMistake } kind = kRun;
  const char* boundFile = nullptr;  // the answer to the prompt, when given
};

int mistake(const char* what, const char* argument) {
  std::fprintf(stderr, "quillmar: %s%s (try 'quillmar --help')\n", what, argument);
  return 2;
}

Request readArguments(int argc, char** argv, int& status) {
  Request request;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (options && std::strcmp(argument, "--") == 0) {
      options = false;
    } else if (options && std::strcmp(argument, "--help") == 0) {
      return {Request::kHelp};
    } else if (options && std::strcmp(argument, "--version") == 0) {
      return {Request::kVersion};
    } else if (options && argument[0] == '-' && argument[1] != '\0') {
      status = mistake("unknown option ", argument);
      return {Request::kMistake};
    } else if (request.boundFile != nullptr) {
      status = mistake("one bound file at a time", "");
      return {Request::kMistake};
    } else {
      request.boundFile = argument;
    }
  }
  return request;
}

// The questions about the program touch no file and leave the terminal
// alone; a standard output that cannot take the answer is status 1.
int answer(Request::Kind question) {
  std::fputs(question == Request::kHelp ? kUsage : "quillmar " QUILLMAR_VERSION "\n", stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  Request request = readArguments(argc, argv, status);
  if (request.kind == Request::kMistake) return status;
  if (request.kind != Request::kRun) return answer(request.kind);
  // Before anything else: the memory a report needs, then the handlers, so
  // that neither a memory limit nor a signal finds the run unprepared. Without
  // that memory, the terminal is not even touched.
  if (!textio::holdMemoryReserve()) return textio::endForWantOfMemory();
  int signal = 0;
  {
    textio::ProcessGuard guard;
    {
      textio::TerminalSession session;
      status = textio::runToEnd(split::run, request.boundFile, signal);
    }
    if (signal != 0) textio::endBySignal(signal);
  }
  return status;
}
