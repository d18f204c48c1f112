// quillmar: splits a bound file of procedures back into one file each.
#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "split/bind.h"
#include "split/check.h"
#include "split/driver.h"
#include "split/listing.h"
#include "split/split_run.h"
#include "textio/host/process.h"
#include "textio/run/progress_terminal.h"
#include "textio/run/run_end.h"

namespace {

constexpr char kUsage[] =
    "Usage: quillmar [OPTION]... [FILE]...\n"
    "Splits a bound file of procedures, made by ORNAVEL, back into one file per\n"
    "procedure. FILE is the bound file; without it, quillmar asks for its name.\n"
    "A name without a dot gets .PRG, and it finds its file without regard to\n"
    "case, as on DOS. From a script: quillmar sales.prg\n"
    "In the current directory it writes PREFACE (the lines ahead of the first\n"
    "procedure), one file named after each procedure, and the list QUILLMAR.LST.\n"
    "Several FILEs are split one after the other, each into a directory beside\n"
    "it named after it (SALES for SALES.PRG, NAME.OUT for NAME).\n"
    "\n"
    "  -d DIR, --directory=DIR\n"
    "                   write the outputs in DIR, made when missing; FILE is\n"
    "                   still found where you stand\n"
    "  -e, --each       each FILE into a directory of its own named after it,\n"
    "                   one FILE as well as several\n"
    "  -l, --list       show what the split would do, as a table, and write\n"
    "                   nothing: each output new, replaced, appended to or\n"
    "                   refused, with its lines and bytes, the outcome and the\n"
    "                   totals\n"
    "  --list=tsv       the same rows as tab-separated values, for scripts\n"
    "  -n, --no-clobber replace no file: when an output is there already, name\n"
    "                   it, touch nothing and end with status 3\n"
    "  --whole-sources  only a complete separator block starts a new file: a\n"
    "                   PROCEDURE line of a source's own stays in its file\n"
    "  -o, --original-names\n"
    "                   name each procedure file after its block's heading\n"
    "                   (*    About.prg), where that is one file name\n"
    "  -q, --quiet      show no screen on standard output: only the explanation\n"
    "                   of a failure and the hints, on standard error\n"
    "  --lf             an LF alone ends a line too, as in files from git or\n"
    "                   FTP; every line is written back with the end it had\n"
    "  --utf8-names     write the names from the bound file in UTF-8, as the\n"
    "                   screen shows them (code page 437); Windows does so\n"
    "                   always\n"
    "  --utf8-text      write the sources' text (the preface's too) in UTF-8,\n"
    "                   code page 437's letters and box drawing included; the\n"
    "                   list file and the names keep their bytes\n"
    "  --bind OUT       bind: write the bound file OUT from the FILEs, which are\n"
    "                   sources (a QUILLMAR.LST: the files it names), PREFACE\n"
    "                   first, each other behind its block; with -n, -l, --lf\n"
    "                   and --utf8-text (the text back into code page 437)\n"
    "  --check          say whether each bound FILE comes back byte for byte\n"
    "                   through the split (--whole-sources -o) and --bind, and\n"
    "                   where not, its first line and why; status 0 or 1;\n"
    "                   with --lf alone\n"
    "  --help, -h       show this text\n"
    "  --version        show the version\n"
    "  --               end of the options: a FILE that starts with - follows it\n"
    "\n";

// What the command line asks for.
struct Request {
  enum Kind { kRun, kHelp, kVersion, kMistake } kind = kRun;
  bool list = false;  // show what the split would do, and do nothing
  split::ListForm listForm = split::ListForm::kTable;
  bool quiet = false;  // no screen on standard output
  static Request only(Kind kind) {
    Request request;
    request.kind = kind;
    return request;
  }
  std::vector<std::string> boundFiles;  // the answer to the prompt, when given; or several
  split::SplitOptions split;
  bool bind = false;  // --bind: the FILEs are sources, bound into bindTo
  std::string bindTo;
  bool check = false;  // --check: each FILE split and bound again in memory
};

// The argument escaped, as names on standard error are: its control bytes
// (and a wide mark, as '?') reach no terminal. A '\' stays, since the words
// around it say what the argument is.
int mistake(const char* what, const std::string& argument) {
  std::fprintf(stderr, "quillmar: %s%s (try 'quillmar --help')\n", what,
               split::escapedName(argument, textio::NameRules::kWindows).c_str());
  textio::awaitKeyInOwnConsole();
  return 2;
}

constexpr char kShortOptions[] = ":hd:elnoq";
constexpr int kWholeSources = 256, kUtf8Names = 257, kVersion = 258, kBind = 259, kCheck = 260,
              kLfEnds = 261, kUtf8Text = 262;
constexpr option kLongOptions[] = {
    {"directory", required_argument, nullptr, 'd'},
    {"each", no_argument, nullptr, 'e'},
    {"list", optional_argument, nullptr, 'l'},
    {"no-clobber", no_argument, nullptr, 'n'},
    {"original-names", no_argument, nullptr, 'o'},
    {"quiet", no_argument, nullptr, 'q'},
    {"whole-sources", no_argument, nullptr, kWholeSources},
    {"utf8-names", no_argument, nullptr, kUtf8Names},
    {"lf", no_argument, nullptr, kLfEnds},
    {"utf8-text", no_argument, nullptr, kUtf8Text},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {"bind", required_argument, nullptr, kBind},
    {"check", no_argument, nullptr, kCheck},
    {nullptr, 0, nullptr, 0},
};

// The option getopt_long could not take or fill, as it was written: a long
// one whole, a short one alone out of its bundle.
std::string optionWritten(char* const* argv) {
  std::string written = argv[optind - 1];
  if (written.starts_with("--") || optopt == 0 || optopt > 255) return written;
  return std::string("-") + static_cast<char>(optopt);
}

// The words of the command line as getopt_long takes them, and each of them
// whole again: a name with a wide mark (windows_rules.h) holds a NUL, where
// getopt's C string would end it.
class Words {
 public:
  explicit Words(const std::vector<std::string>& arguments) : words(arguments) {
    words.insert(words.begin(), "quillmar");
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    for (const std::string& word : words) byStart.emplace(word.data(), &word);
  }
  Words(const Words&) = delete;
  Words& operator=(const Words&) = delete;
  int count() const { return static_cast<int>(words.size()); }
  char** argv() { return pointers.data(); }
  // The rest of the word that one of getopt's pointers is in, NULs and all;
  // found by where the words start, since a pattern may give thousands.
  std::string from(const char* at) const {
    auto after = byStart.upper_bound(at);
    if (after == byStart.begin()) return std::string(at);
    const std::string& word = *std::prev(after)->second;
    if (std::less<const char*>()(word.data() + word.size(), at)) return std::string(at);
    return std::string(at, word.data() + word.size());
  }

 private:
  std::vector<std::string> words;
  std::vector<char*> pointers;
  std::map<const char*, const std::string*> byStart;
};

// An option without the value it needs, or one getopt_long does not know.
int optionMistake(char** argv) {
  if (optopt == 'd') return mistake(optionWritten(argv).c_str(), " needs a directory");
  if (optopt == kBind) return mistake("--bind", " needs the bound file to write");
  return mistake("unknown option ", optionWritten(argv));
}

// The option getopt_long gave, taken into the request; the status of a
// mistake, or 0.
int takeOption(int got, int longIndex, Words& words, Request& request) {
  char** argv = words.argv();
  switch (got) {
    case 'h': request.kind = Request::kHelp; return 0;
    case kVersion: request.kind = Request::kVersion; return 0;
    case 'l':
      request.list = true;
      if (optarg != nullptr && std::strcmp(optarg, "tsv") == 0)
        request.listForm = split::ListForm::kTsv;
      else if (optarg != nullptr)
        return mistake("a list is a table or --list=tsv, not ", argv[optind - 1]);
      return 0;
    case 'n': request.split.noClobber = true; return 0;
    case 'e': request.split.ownFolders = true; return 0;
    case 'o': request.split.originalNames = true; return 0;
    case 'q': request.quiet = true; return 0;
    case kWholeSources: request.split.wholeSources = true; return 0;
    case kUtf8Names: request.split.utf8Names = true; return 0;
    case kBind:
      request.bind = true;
      request.bindTo = words.from(optarg);
      return 0;
    case kCheck: request.check = true; return 0;
    case kLfEnds: request.split.lfEnds = true; return 0;
    case kUtf8Text: request.split.utf8Text = true; return 0;
    case 'd':
      request.split.directory = words.from(optarg);
      if (request.split.directory.empty()) {
        std::string written = argv[optind - 1];  // --directory=, or the value after the option
        if (!written.starts_with("--")) written = longIndex >= 0 ? argv[optind - 2] : "-d";
        return mistake("an empty directory for ", written);
      }
      return 0;
    default: return optionMistake(argv);  // ':' is MinGW's answer for a value missing too
  }
}

// The command line as getopt users type it: bundled flags (-ln), attached
// values (-dDIR), --directory DIR or --directory=DIR, unambiguous prefixes
// of the long options (--whole), and the options anywhere among the files.
// Windows' own forms (/?, /h, /help) ask for help too.
Request readArguments(const std::vector<std::string>& arguments, int& status) {
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (textio::asksForHelp(argument)) return Request::only(Request::kHelp);
    if (textio::isSystemOption(argument)) {
      status = mistake("unknown option ", argument);
      return Request::only(Request::kMistake);
    }
  }
  Request request;
  Words words(arguments);
  opterr = 0;  // the program says it its own way
  optind = 1;
  for (;;) {
    int longIndex = -1;
    int got = getopt_long(words.count(), words.argv(), kShortOptions, kLongOptions, &longIndex);
    if (got == -1) break;
    status = takeOption(got, longIndex, words, request);
    if (status != 0) return Request::only(Request::kMistake);
    if (request.kind != Request::kRun) return Request::only(request.kind);
  }
  for (int at = optind; at < words.count(); ++at)
    request.boundFiles.push_back(words.from(words.argv()[at]));
  if ((request.list || request.split.noClobber) && request.boundFiles.empty()) {
    status = mistake(request.list ? "--list" : "--no-clobber", " needs a FILE");
    return Request::only(Request::kMistake);
  }
  return request;
}

// Standard output carrying the work itself (a list, an answer), checked
// after each write: a reader that went away ends the program at once, with
// no word, as SIGPIPE ends `ls | head`; any other failure is named, and
// ends it with status 255.
void endUnlessWritten() {
  if (!std::ferror(stdout)) return;
  int error = textio::standardOutputError(errno);
  if (error == textio::kOutputClosed) textio::endForClosedOutput();
  std::string_view message = textio::errorMessage(error);
  std::fprintf(stderr, "quillmar: standard output: error %d, %.*s\n", error,
               static_cast<int>(message.size()), message.data());
  std::exit(textio::kFailureStatus);
}

void writeWork(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  endUnlessWritten();
}

void flushWork() {
  std::fflush(stdout);
  endUnlessWritten();
}

// The questions about the program touch no file and leave the terminal
// alone (but for the key wait in a console of its own, which would vanish
// with the answer).
int answer(Request::Kind question) {
  if (question == Request::kHelp) {
    writeWork(kUsage);
    writeWork(textio::manualPointer());
  } else {
    writeWork("quillmar " QUILLMAR_VERSION "\n");
  }
  flushWork();
  textio::awaitKeyInOwnConsole();
  return 0;
}

// The bound files given twice, and the lines that explain each failed run.
void explainTheEnd(const split::CommandEnd& ended, textio::NameRules rules) {
  for (const split::CommandEnd::SameFile& same : ended.sameFile)
    std::fprintf(stderr, "quillmar: %s is the same file as %s: split once\n",
                 split::escapedName(same.again, rules).c_str(),
                 split::escapedName(same.first, rules).c_str());
  if (!ended.explanation.empty()) std::fprintf(stderr, "%s\n", ended.explanation.c_str());
  for (const std::string& hint : ended.hints) std::fprintf(stderr, "%s\n", hint.c_str());
}

// The list goes to standard output, as the questions' answers do.
// Under the list's table, one more line for each bound file: whether it
// comes back byte for byte (--check's verdict). The list's status stays.
void showVerdicts(textio::FileSystem& files, textio::Signals& signals, const Request& request,
                  int startFailure, int& signal) {
  if (request.listForm != split::ListForm::kTable) return;
  split::BindEnd end;
  end.show = writeWork;
  split::checkBoundFiles(files, signals, request.boundFiles, end, startFailure, signal);
}

int showListing(const split::Listing& listing, textio::NameRules rules) {
  flushWork();
  explainTheEnd(listing.ended, rules);
  textio::awaitKeyInOwnConsole();
  return listing.status;
}

// Names from a bound file may hold any byte: escaped, as the list shows them.
// An output of an earlier bound file's split that a later one would write
// again is named too.
int refuseToReplace(const split::FullNames& there, const split::CommandEnd& ended,
                    textio::NameRules rules) {
  for (std::size_t number = 0; number < there.size(); ++number)
    std::fprintf(stderr, "quillmar: %s is there already\n",
                 split::escapedName(there[number], rules).c_str());
  if (!ended.rewritten.empty())
    std::fprintf(stderr, "quillmar: %s is written by the split of %s\n",
                 split::escapedName(ended.rewritten, rules).c_str(),
                 split::escapedName(ended.rewriter, rules).c_str());
  std::fputs("quillmar: nothing written: --no-clobber replaces no file\n", stderr);
  textio::awaitKeyInOwnConsole();
  return split::kWouldReplaceStatus;
}

int refuseOneFolder(const std::vector<std::string>& same, textio::NameRules rules) {
  std::fprintf(stderr, "quillmar: %s and %s would both be split into %s: nothing written\n",
               split::escapedName(same[0], rules).c_str(),
               split::escapedName(same[1], rules).c_str(),
               split::escapedName(same[2], rules).c_str());
  textio::awaitKeyInOwnConsole();
  return split::kRefusedStatus;
}

int refuseToReadTwice(const std::string& name, textio::NameRules rules) {
  std::fprintf(stderr,
               "quillmar: %s is no regular file: it could be read only once, and --list reads "
               "nothing it would leave unread for the split\n",
               split::escapedName(name, rules).c_str());
  textio::awaitKeyInOwnConsole();
  return split::kRefusedStatus;
}

// The split as the request asks for it. A list, and a split that may
// replace nothing, first run the split over a preview that writes nothing,
// with no terminal made: the user's terminal is not touched. The preview
// only names the files in the way; the split itself keeps --no-clobber's
// promise, since it makes every output new.
int splitAsAsked(const Request& request, int startFailure, int& signal) {
  std::unique_ptr<textio::FileSystem> files = textio::systemFiles();
  std::unique_ptr<textio::Signals> signals = textio::systemSignals();
  split::CommandEnd ended;
  split::SplitRequest split{request.boundFiles, request.split, startFailure, &ended};
  textio::NameRules rules = files->nameRules();
  if (request.list || request.split.noClobber) {
    // The list's rows go out as they are made; the look ahead of
    // --no-clobber shows none.
    auto show = [&](std::string_view text) {
      if (request.list) writeWork(text);
    };
    split::Listing listing = split::previewSplit(*files, *signals, split, textio::consoleOfItsOwn(),
                                                 signal, show, request.listForm);
    if (signal != 0) return 0;
    if (!listing.ended.sameFolder.empty()) return refuseOneFolder(listing.ended.sameFolder, rules);
    if (request.list && !listing.readOnlyOnce.empty())
      return refuseToReadTwice(listing.readOnlyOnce, rules);
    if (request.list) {
      showVerdicts(*files, *signals, request, startFailure, signal);
      if (signal != 0) return 0;
      return showListing(listing, rules);
    }
    if (!listing.replaced.empty() || !listing.ended.rewritten.empty())
      return refuseToReplace(listing.replaced, listing.ended, rules);
    if (!listing.ended.readBack.empty()) {
      explainTheEnd(listing.ended, rules);
      std::fputs("quillmar: nothing written\n", stderr);
      textio::awaitKeyInOwnConsole();
      return split::kRefusedStatus;
    }
  }
  std::unique_ptr<textio::Terminal> terminal = textio::systemTerminal();
  textio::ProgressTerminal progress(*terminal, request.quiet);
  int status = split::splitEach(*files, progress, *signals, split, signal);
  terminal.reset();  // the screen given back before any line on standard error
  if (progress.lost() != textio::kDone) {
    std::string_view message = textio::errorMessage(progress.lost());
    std::fprintf(stderr,
                 "quillmar: standard output: error %d, %.*s: the split went on without showing "
                 "its progress\n",
                 progress.lost(), static_cast<int>(message.size()), message.data());
  }
  if (status == split::kWouldReplaceStatus) {
    split::FullNames clash;
    if (ended.rewritten.empty()) clash.add({}, ended.clash);
    return refuseToReplace(clash, ended, rules);
  }
  if (status == split::kRefusedStatus && !ended.sameFolder.empty())
    return refuseOneFolder(ended.sameFolder, rules);
  // Alone in its console, the run showed its explanation and hints before
  // the key wait.
  if (!textio::consoleOfItsOwn()) explainTheEnd(ended, rules);
  return status;
}

// Standard output's text as it is made, and the lines for standard error
// once it is all out.
int showBindEnd(const split::BindEnd& end, int status) {
  bool shown = std::fflush(stdout) == 0 && !std::ferror(stdout);
  for (const std::string& line : end.said) std::fprintf(stderr, "%s\n", line.c_str());
  textio::awaitKeyInOwnConsole();
  return shown ? status : 1;
}

// --bind and --check write no split: of the split's options they take only
// their own (-n and -l for --bind).
int bindOrCheckAsAsked(const Request& request) {
  const split::SplitOptions& options = request.split;
  const char* command = request.bind ? "--bind" : "--check";
  if (request.bind && request.check)
    return mistake("--bind and --check are two commands, not ", "both");
  if (!options.directory.empty() || options.ownFolders || options.originalNames ||
      options.wholeSources || options.utf8Names ||
      (request.check && (request.list || options.noClobber || options.utf8Text)))
    return mistake(
        command, request.bind ? " takes -n, -l, --lf and --utf8-text alone" : " takes --lf alone");
  if (request.boundFiles.empty()) return mistake(command, " needs a FILE");
  if (request.bind && request.bindTo.empty()) return mistake("an empty bound file for ", command);
  int signal = 0;
  int status = 0;
  split::BindEnd end;
  end.show = [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); };
  {
    textio::ProcessGuard guard;
    std::unique_ptr<textio::FileSystem> files = textio::systemFiles();
    std::unique_ptr<textio::Signals> signals = textio::systemSignals();
    split::BindText text{options.lfEnds, options.utf8Text};
    split::BindRequest bind{request.bindTo, request.boundFiles, options.noClobber,
                            request.list,   request.listForm,   text};
    status = request.bind ? split::bindSources(*files, *signals, bind, end, guard.failure(), signal)
                          : split::checkBoundFiles(*files, *signals, request.boundFiles, end,
                                                   guard.failure(), signal, text);
    if (signal != 0) textio::endBySignal(signal);
  }
  return showBindEnd(end, status);
}

// The run as the arguments ask for it.
int runAsAsked(const std::vector<std::string>& arguments) {
  int status = 0;
  Request request = readArguments(arguments, status);
  if (request.kind == Request::kMistake) return status;
  if (request.kind != Request::kRun) return answer(request.kind);
  std::string pattern;
  if (textio::patternMatchedNothing(pattern)) {
    std::fprintf(stderr, "quillmar: no file matches %s\n",
                 split::escapedName(pattern, textio::NameRules::kWindows).c_str());
    textio::awaitKeyInOwnConsole();
    return 2;
  }
  if (request.bind || request.check) return bindOrCheckAsAsked(request);
  int signal = 0;
  {
    textio::ProcessGuard guard;
    status = splitAsAsked(request, guard.failure(), signal);
    if (signal != 0) textio::endBySignal(signal);
  }
  return status;
}

// Not even a report's memory: error 7 goes out as bare bytes.
int endForWantOfMemory() {
  textio::BareReport bytes{};
  textio::writeBareOutput(textio::outOfMemoryReport(bytes));
  return textio::kFailureStatus;
}

}  // namespace

// Before anything else, even the arguments: the memory a report needs, so
// that no memory limit finds the program unprepared. Without it, the
// terminal is not even touched.
int main(int argc, char** argv) {
  if (!textio::holdMemoryReserve()) return endForWantOfMemory();
  try {
    return runAsAsked(textio::commandLineArguments(argc, argv));
  } catch (const std::bad_alloc&) {
    return endForWantOfMemory();
  }
}
