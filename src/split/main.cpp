// quillmar: splits a bound file of procedures back into one file each.
#include <cstdio>
#include <cstring>

#include "split/driver.h"
#include "textio/stop.h"
#include "textio/terminal.h"

namespace {

constexpr char kUsage[] =
    "Usage: quillmar\n"
    "Splits a bound file of procedures, made by ORNAVEL, back into one file per\n"
    "procedure. It asks for the bound file's name (a name without a dot gets\n"
    ".PRG); to answer from a script, pipe the name in:\n"
    "  printf 'sales.prg\\n' | quillmar\n"
    "In the current folder it writes PREFACE (the lines ahead of the first\n"
    "procedure), one file named after each procedure, and the list QUILLMAR.LST.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "The manual: man quillmar\n";

// The only arguments are questions about the program; they touch no file and
// leave the terminal alone.
int answerArguments(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
  } else if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("quillmar " QUILLMAR_VERSION "\n", stdout);
  } else {
    std::fputs("quillmar: takes no arguments (try 'quillmar --help')\n", stderr);
    return 2;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return answerArguments(argc, argv);
  // Before anything else: the memory a report needs, then the handlers, so
  // that neither a memory limit nor a signal finds the run unprepared.
  textio::holdMemoryReserve();
  int signal = 0;
  int status;
  {
    textio::ProcessGuard guard;
    {
      textio::TerminalSession session;
      status = textio::runToEnd(split::run, signal);
    }
    if (signal != 0) textio::endBySignal(signal);
  }
  return status;
}
