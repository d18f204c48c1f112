#include "split/driver.h"

#include <algorithm>
#include <string>
#include <vector>

#include "split/boundary.h"
#include "split/explain.h"
#include "split/placement.h"
#include "split/split_run.h"
#include "textio/rules/dos_names.h"
#include "textio/rules/new_names.h"
#include "textio/rules/paths.h"
#include "textio/rules/windows_rules.h"
#include "textio/run/console_io.h"
#include "textio/run/lookup.h"
#include "textio/run/run_end.h"
#include "textio/run/textfile.h"

namespace split {

namespace {

constexpr std::string_view kPrefaceName = "PREFACE";
constexpr std::string_view kListName = "QUILLMAR.LST";

void showBanner(textio::Session& session) {
  textio::clearScreen(session);
  textio::moveToColumn(session, 25);
  textio::printLine(session, {"********   QUILLMAR   ********"});
  textio::moveToColumn(session, 25);
  textio::printLine(session, {"Splits ORNAVEL bound PRG files"});
  textio::printLine(session, {""});
  textio::moveToColumn(session, 14);
  textio::printLine(session, {"Extracts individual procedures from multi-procedure"});
  textio::moveToColumn(session, 14);
  textio::printLine(session, {"file (created by ORNAVEL) to separate program files"});
  textio::printLine(session, {""});
  textio::printLine(session, {""});
}

}  // namespace

namespace {

// Whether DOS would take the name found for one of the outputs, which the
// run writes in capitals in the working folder: its last component is one in
// capitals, in the working folder by its letters, or by what it leads to
// where the output is there already.
bool namesAnOutput(const SplitRun& run, const std::string& found) {
  textio::FileSystem& files = run.session.fileSystem;
  textio::NameRules rules = files.nameRules();
  std::size_t slash = found.find_last_of(textio::folderSeparators(rules));
  std::string folder = slash == std::string::npos ? "" : found.substr(0, slash + 1);
  std::string last = textio::inCapitals(found.substr(folder.size()));
  auto fullKey = [&](const std::string& name) {
    std::string full;
    std::string key = files.fullPath(name, full) ? textio::normalFullName(full, rules) : name;
    return rules == textio::NameRules::kWindows ? textio::inCapitals(key) : key;
  };
  for (const std::string& output : {run.outputName, run.listName}) {
    if (last != output) continue;
    if (fullKey(folder.empty() ? "." : folder) == fullKey(".")) return true;
    textio::FileId named, written;
    if (files.identityOf(folder + output, named) && files.identityOf(output, written) &&
        named == written)
      return true;
  }
  return false;
}

}  // namespace

textio::TextFile& openOutput(SplitRun& run, const std::string& name, const textio::OpenAs& as) {
  if (run.options.watch != nullptr)
    run.options.watch->outputAsked(name, static_cast<FileKind>(as.tag),
                                   run.linesPassed + run.window.written);
  textio::TextFile& file = textio::openForWriting(run.session, name, as);
  file.utf8Text = run.options.utf8Text && as.tag != kListFile;  // the list is no source's text
  return file;
}

void openRunFiles(SplitRun& run, const RunPlace& place) {
  run.boundName = textio::inCapitals(textio::windows::shownName(place.shown));
  run.outputName = kPrefaceName;
  run.listName = kListName;
  textio::Session& session = run.session;
  textio::FileSystem& files = session.fileSystem;
  // The bound file first, found and opened where the user stands: a name
  // that finds no file, or that DOS takes for an output, ends the run before
  // any folder or output is made or emptied.
  std::string bound = textio::findTypedName(files, place.bound);
  bool here = place.folder.empty();
  auto refuseAnOutput = [&](const std::string& name) {
    if (namesAnOutput(run, name)) textio::fail(textio::kFileAlreadyOpen, textio::at::kOpenSameFile);
  };
  if (here) refuseAnOutput(bound);
  std::string full = here ? bound : textio::fullNameIfAny(files, bound);
  run.boundFile = &textio::openForReading(session, bound, kOpenBoundFile);
  run.boundFile->lfEnds = run.options.lfEnds;
  if (!here) {
    try {
      textio::enterOutputFolder(files, place.folder, session.files.command);
    } catch (const textio::Failure&) {
      session.files.tried = textio::FileTable::Tried{place.folder, kOutputFolder};
      throw;
    }
    refuseAnOutput(full);
  }
  // Neither output may be the bound file, which is open: that is found out
  // before either is emptied.
  textio::keepFromWriting(session, run.boundFile->id,
                          {{run.outputName, kPreface}, {run.listName, kListFile}});
  run.outputFile = &openOutput(run, run.outputName, kOpenPreface);
  run.listFile = &openOutput(run, run.listName, kOpenListFile);
  textio::writeLine(*run.listFile, {"********  QUILLMAR FILE LIST  ********"});
  textio::writeLine(*run.listFile, {"Unbinding Ornavel file: ", run.boundName});
  textio::writeLine(*run.listFile, {""});
  textio::writeLine(*run.listFile, {"Preface file: ", run.outputName});
}

namespace {

// A run of lines that need no change, and that the window need not see (all
// but the last seven before whatever comes next), goes to a regular output
// as one block of bytes; the window's lines, which are older, go first.
void copyPlainLines(SplitRun& run) {
  if (!textio::writesLargeBlocks(*run.outputFile)) return;
  std::uint64_t count = 0;
  std::string_view lines =
      textio::takePlainLines(*run.boundFile, kProcedureKeyword, kSlots - 1, count);
  if (lines.empty()) return;
  run.linesRead = kSlots;  // more than the block: the start is behind
  drain(run.window, *run.outputFile);
  textio::writeLines(*run.outputFile, lines);
  run.linesPassed += count;
}

}  // namespace

void copyBoundFile(SplitRun& run) {
  while (!textio::atEnd(*run.boundFile)) {
    copyPlainLines(run);
    textio::readLine(*run.boundFile, vacantSlot(run.window));
    vacantEnd(run.window) = run.boundFile->ended;
    if (run.linesRead < kSlots) ++run.linesRead;
    pushVacant(run.window, *run.outputFile);
    afterPush(run, line(run.window, newest(run.window)));
  }
  drain(run.window, *run.outputFile);
  run.account.readToEnd = true;
}

namespace {

// Every line the run says of the bound file itself, in standard error's
// order: the names -o could not give, what the reading met, the PROCEDURE
// lines with no block.
std::vector<std::string> hintsOf(const RunAccount& account, const SplitOptions& options,
                                 textio::NameRules rules) {
  std::vector<std::string> hints = account.fallbacks;
  for (std::string& said : readingHints(account, options.lfEnds, rules))
    hints.push_back(std::move(said));
  if (std::string said = unblockedHint(account, options.wholeSources, rules); !said.empty())
    hints.push_back(std::move(said));
  return hints;
}

// Where the run's files are. A program alone in its console was started
// from Explorer: a file given was dropped on it, and it and a name typed
// there are split beside the bound file, unless a directory is asked for.
RunPlace placeTheRun(SplitRun& run, const std::string& typed, bool given) {
  textio::FileSystem& files = run.session.fileSystem;
  bool alone = run.session.terminal.consoleOfItsOwn();
  const std::string& directory = run.options.directory;
  bool dropped = given && alone;
  if (!run.options.ownFolders && !(alone && directory.empty())) {
    std::string asTyped = dropped ? givenBoundFile(files, typed) : boundNameAsTyped(typed);
    return {asTyped, asTyped, directory};
  }
  std::string found = findBoundFile(files, typed, dropped);
  run.session.files.tried = textio::FileTable::Tried{found, kBoundFile};  // until it is opened
  OwnFolder own = ownFolderOf(files, found, directory);
  if (dropped && directory.empty()) own = intoAFreeFolder(files, own);
  return {own.found, own.boundFile, own.folder};
}

// Alone in its console the window closes with the key: it says first where
// the files are.
void showWhereTheFilesWent(textio::Session& session) {
  std::string here;
  if (session.terminal.consoleOfItsOwn() && session.fileSystem.fullPath(".", here))
    textio::printLine(session, {"Files written to ", textio::windows::shownName(here)});
}

// The bound file's part of the account, taken while it is open: after a
// failure it still is, and a run that ends takes it before it closes it.
RunAccount accountOf(const SplitRun& run) {
  RunAccount account = run.account;
  account.linesWritten = run.linesPassed + run.window.written;
  if (run.boundFile != nullptr) {
    account.boundFile = run.boundFile->name;
    account.linesRead = run.boundFile->lines;
    account.reading = run.boundFile->facts;
  }
  return account;
}

// What the failure's explanation names: the file of the failing step, as
// the run knows it.
FailurePlace placeOfFailure(const SplitRun& run, const RunPlace& place) {
  FailurePlace at;
  RunAccount account = accountOf(run);
  at.boundFile = account.boundFile.empty() ? place.bound : account.boundFile;
  at.line = account.linesRead;
  const auto& tried = run.session.files.tried;
  if (!tried) return at;
  at.file = tried->name;
  at.kind = static_cast<FileKind>(tried->tag);
  at.met = run.session.files.met;
  if (at.kind == kBoundFile) at.boundFile = at.file;
  return at;
}

void splitInto(SplitRun& run, RunPlace& place, const std::string* answer) {
  textio::Session& session = run.session;
  showBanner(session);
  textio::printText(session, {"Ornavel file name: "});
  std::string typed =
      answer != nullptr ? textio::showAnswer(session, *answer) : textio::readTypedLine(session);
  place = placeTheRun(run, typed, answer != nullptr);
  openRunFiles(run, place);
  textio::printLine(session, {""});
  textio::printLine(session, {"Writing file ", run.outputName});
  copyBoundFile(run);
  run.account = accountOf(run);
  run.boundFile = nullptr;  // closed with the others
  textio::closeAll(session);
  textio::printLine(session, {""});
  textio::printLine(session, {"Program end"});
  showWhereTheFilesWent(session);
  // Alone in its console, the hints are shown where standard error would be.
  if (session.terminal.consoleOfItsOwn())
    for (const std::string& hint :
         hintsOf(accountOf(run), run.options, session.fileSystem.nameRules()))
      textio::printLine(session, {hint});
  textio::endNormally(session);
}

}  // namespace

void splitBoundFile(textio::Session& session, const std::string* answer,
                    const SplitOptions& options) {
  SplitRun run{session, options};
  RunPlace place;
  try {
    splitInto(run, place, answer);
  } catch (...) {
    if (options.failedAt != nullptr) *options.failedAt = placeOfFailure(run, place);
    if (options.account != nullptr) *options.account = accountOf(run);
    throw;
  }
  if (options.account != nullptr) *options.account = accountOf(run);
}

namespace {

// Newest first, so that a folder is empty when its turn comes; only what is
// still the file made is taken, and a folder only when empty.
void takeBack(textio::FileSystem& files, const textio::CommandFiles& made) {
  for (std::size_t number = made.madeCount(); number-- > 0;) {
    std::string name = made.madeFile(number);
    textio::FileId now;
    if (files.identityOf(name, now) && textio::wasWritten(made.madeIds, now))
      files.removeFile(name);
  }
  for (auto folder = made.madeFolders.rbegin(); folder != made.madeFolders.rend(); ++folder)
    files.removeFolder(*folder);
}

// The bound files given, each once, in the order given; false, with the
// two files and their folder in `ended.sameFolder`, when two would share a
// folder. A second name of a file given earlier is left out, and said in
// `ended.sameFile`. A file that cannot be found is kept, for its run to
// report.
bool eachOnceInItsFolder(textio::FileSystem& files, const std::vector<std::string>& given,
                         const std::string& within, bool dropped,
                         std::vector<const std::string*>& answers, CommandEnd& ended) {
  textio::NameRules rules = files.nameRules();
  struct Place {
    OwnFolder own;
    std::string key;
    textio::FileId id;
  };
  std::vector<Place> places;
  for (const std::string& name : given) {
    Place place;
    try {
      place.own = ownFolderOf(files, findBoundFile(files, name, dropped), within);
    } catch (const textio::Failure&) {
      answers.push_back(&name);
      continue;
    }
    place.key = textio::findingSpelling(textio::normalFullName(place.own.fullFolder, rules), rules);
    bool found = files.identityOf(place.own.boundFile, place.id);
    const Place* twice = nullptr;
    for (const Place& earlier : places) {
      if (found && earlier.id == place.id) {
        twice = &earlier;
        break;
      }
      if (files.sameName(earlier.key, place.key)) {
        ended.sameFolder = {earlier.own.boundFile, place.own.boundFile, place.own.fullFolder};
        return false;
      }
    }
    if (twice != nullptr) {
      ended.sameFile.push_back({place.own.found, twice->own.found});
      continue;
    }
    places.push_back(place);
    answers.push_back(&name);
  }
  return true;
}

// What no run of the command may write: each bound file given, found by the
// rule its run finds it by, and the files standard output and error are.
void keepTheCommandsFiles(textio::FileSystem& files, const std::vector<const std::string*>& answers,
                          bool dropped, textio::CommandFiles& made) {
  for (const std::string* answer : answers) {
    textio::FileId id;
    if (answer == nullptr) continue;
    std::string found = findBoundFile(files, *answer, dropped);
    if (!files.identityOf(found, id)) continue;
    made.kept.push_back({id, {"the bound file", found}});
    ++made.boundFilesKept;
  }
  for (int stream : {1, 2}) {
    textio::FileId id;
    if (files.identityOfStream(stream, id))
      made.kept.push_back({id, {stream == 1 ? "standard output" : "standard error", {}}});
  }
}

// The bound files to split, in order: none given is one run that asks.
std::vector<const std::string*> answersOf(textio::FileSystem& files, const SplitRequest& request,
                                          const SplitOptions& options, bool dropped,
                                          CommandEnd& ended) {
  std::vector<const std::string*> answers;
  if (!options.ownFolders) {
    for (const std::string& name : request.boundFiles) answers.push_back(&name);
  } else if (!eachOnceInItsFolder(files, request.boundFiles, options.directory, dropped, answers,
                                  ended)) {
    return {};
  }
  if (request.boundFiles.empty()) answers.push_back(nullptr);
  return answers;
}

// What the runs of one command share as they go.
struct Command {
  textio::FileSystem& files;
  textio::Terminal& terminal;
  textio::Signals& signals;
  const SplitRequest& request;
  SplitOptions options;
  CommandEnd& ended;
  std::vector<const std::string*> answers = {};
  textio::CommandFiles made = {};
  textio::HostFile start = {};  // where the program started
  // Alone in its console with several bound files: a line for each run's
  // outcome, which the last run shows before its key wait, the only one.
  std::vector<std::string> outcomes = {};
};

// The line of a run's outcome on the screen: the bound file, and "Program
// end" or what its explanation says.
std::string outcomeOf(const std::string* answer, const FailurePlace& failedAt,
                      const textio::Failure& failure, textio::NameRules rules) {
  if (failure.number != 0)
    return explanation(failedAt, failure, rules).substr(std::string_view("quillmar: ").size());
  return textio::windows::shownName(*answer) + ": Program end";
}

// One bound file's split, to its end; the run's status.
int splitOne(Command& command, const std::string* answer, int& signal) {
  textio::CommandFiles& made = command.made;
  const std::vector<const std::string*>& answers = command.answers;
  bool several = answers.size() > 1;
  textio::Failure failure{0, {}};
  FailurePlace failedAt;
  RunAccount account;
  SplitOptions& options = command.options;
  options.failedAt = &failedAt;
  options.account = &account;
  textio::NameRules rules = command.files.nameRules();
  bool showsOutcomes = several && command.terminal.consoleOfItsOwn();
  auto body = [&](textio::Session& session) {
    session.files.command = &made;
    session.waitsForKey = !showsOutcomes || answer == answers.back();
    if (showsOutcomes)
      session.beforeKeyWait = [&](textio::Session& last) {
        textio::printLine(last, {""});
        for (const std::string& line : command.outcomes) textio::printLine(last, {line});
        textio::printLine(last, {outcomeOf(answer, failedAt, failure, rules)});
      };
    // What a run wrote is no later run's, whichever way it ends.
    auto keepWritten = [&] {
      if (several) made.earlier.push_back({*answer, std::move(session.files.written)});
    };
    try {
      if (answer != answers.front())
        textio::failUnlessDone(command.files.returnToFolder(command.start),
                               textio::at::kOutputFolder);
      splitBoundFile(session, answer, options);
    } catch (...) {
      keepWritten();
      throw;
    }
    keepWritten();
  };
  // The explanation, and (alone in its console, where it is shown before the
  // key wait) the hints after it.
  auto explain = [&](const textio::Failure& failed) {
    std::string line = explanation(failedAt, failed, rules);
    command.ended.explanation += (command.ended.explanation.empty() ? "" : "\n") + line;
    for (const std::string& hint : hintsOf(account, options, rules)) line.append("\n").append(hint);
    return line;
  };
  int ran = textio::runToEnd(command.files, command.terminal, command.signals,
                             {body, command.request.startFailure, &failure, explain}, signal);
  for (std::string& hint : hintsOf(account, options, rules))
    command.ended.hints.push_back(std::move(hint));
  if (options.watch != nullptr && signal == 0) options.watch->runEnded(ran, failure, account);
  if (showsOutcomes) command.outcomes.push_back(outcomeOf(answer, failedAt, failure, rules));
  return ran;
}

}  // namespace

int splitEach(textio::FileSystem& files, textio::Terminal& terminal, textio::Signals& signals,
              const SplitRequest& request, int& signal) {
  CommandEnd unasked;
  Command command{files,   terminal,        signals,
                  request, request.options, request.ended != nullptr ? *request.ended : unasked};
  SplitOptions& options = command.options;
  options.ownFolders = options.ownFolders || request.boundFiles.size() > 1;
  bool dropped = terminal.consoleOfItsOwn();
  command.answers = answersOf(files, request, options, dropped, command.ended);
  if (command.answers.empty()) return kRefusedStatus;
  textio::CommandFiles& made = command.made;
  made.onlyNew = options.noClobber;
  keepTheCommandsFiles(files, command.answers, dropped, made);
  // The runs go back to where the program started, by the folder held, not
  // by its name: each after the first, and the undoing of a clash.
  if (options.ownFolders || options.noClobber) files.holdWorkingFolder(command.start);
  int status = 0;
  for (const std::string* answer : command.answers) {
    int ran = splitOne(command, answer, signal);
    if (status == 0) status = ran;
    // A failure ends its own bound file's split; a signal, a clash that
    // takes everything back, or a failure of the process's start (no bound
    // file's), ends the command.
    if (signal != 0 || !made.clash.empty() || request.startFailure != 0) break;
  }
  CommandEnd& ended = command.ended;
  ended.readBack = made.readBack;
  ended.writer = made.writer;
  ended.rewritten = made.rewritten;
  ended.rewriter = made.rewriter;
  if (!made.clash.empty()) {
    if (command.start.isOpen()) files.returnToFolder(command.start);
    takeBack(files, made);
    ended.clash = made.clash;
    status = kWouldReplaceStatus;
  }
  return status;
}

}  // namespace split
