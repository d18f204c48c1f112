#include "split/boundary.h"

#include <string_view>

#include "split/driver.h"
#include "split/listing.h"
#include "textio/rules/confinement.h"
#include "textio/rules/glyphs.h"
#include "textio/rules/new_names.h"
#include "textio/run/console_io.h"

namespace split {

namespace {

constexpr std::string_view kHeadingStart = "*    ";
constexpr int kBlockLines = 6;

bool isStarRow(const std::string& line) {
  return line.size() == 60 && line.find_first_not_of('*') == std::string::npos;
}

// The name opened is the name shown, but under --utf8-names on POSIX.
std::string nameOnDisk(const SplitRun& run, const std::string& name) {
  bool utf8 =
      run.options.utf8Names && run.session.fileSystem.nameRules() == textio::NameRules::kPosix;
  return utf8 ? inUtf8(name) : name;
}

void switchOutput(SplitRun& run) {
  textio::close(*run.outputFile);
  run.outputFile = nullptr;
  run.outputFile = &openOutput(run, nameOnDisk(run, run.outputName), kOpenProcedureFile);
  textio::printLine(run.session, {"Writing file ", run.outputName});
  textio::writeLine(*run.listFile, {"Procedure file: ", run.outputName});
  run.account.linesLeftOut += static_cast<std::uint64_t>(pendingLines(run.window));
  reset(run.window);
}

}  // namespace

bool fitsSeparator(int position, const std::string& line) {
  switch (position) {
    case 3:
    case 5: return isStarRow(line);
    case 4: return line.starts_with(kHeadingStart);
    default: return line.empty();
  }
}

std::string headingName(std::string_view heading, textio::NameRules rules) {
  if (!heading.starts_with(kHeadingStart)) return {};
  heading.remove_prefix(kHeadingStart.size());
  std::size_t first = heading.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  heading = heading.substr(first, heading.find_last_not_of(' ') - first + 1);
  std::size_t dot = heading.find('.');
  bool plain = heading.find(' ') == std::string_view::npos &&
               heading.find_first_of(textio::folderSeparators(rules)) == std::string_view::npos &&
               dot != std::string_view::npos && dot > 0;
  return plain ? std::string(heading) : std::string();
}

std::string inUtf8(std::string_view name) {
  std::string utf8;
  for (unsigned char c : name) utf8 += textio::utf8NameCharacter(c);
  return utf8;
}

void afterPush(SplitRun& run, const std::string& line) {
  if (line.starts_with(kProcedureKeyword)) handleBoundary(run);
}

namespace {

// How many of the block's lines, nearest first, stand ahead of the newest
// line in the window; `broken` is left on the line that breaks the block,
// or -1 when the block or the window ran out first.
int matchedBlockLines(const SplitRun& run, int& broken) {
  int cursor = newest(run.window);
  broken = -1;
  for (int matched = 0; matched < kBlockLines; ++matched) {
    if (isOldest(run.window, cursor)) return matched;
    cursor = before(cursor);
    if (!fitsSeparator(kBlockLines - matched, line(run.window, cursor))) {
      broken = cursor;
      return matched;
    }
  }
  return kBlockLines;
}

// A heading's name that the system refuses by its letters alone (on
// Windows a device, a ':' or a character it takes in no name; anywhere a
// name too long): the file keeps its procedure's name instead.
bool refusedBySystem(const SplitRun& run, const std::string& named) {
  if (named.empty()) return false;
  textio::NameRules rules = run.session.fileSystem.nameRules();
  std::string opened = nameOnDisk(run, named);
  return textio::leavesFolderByName(opened, rules) || textio::refusalOfNewName(opened, rules) != 0;
}

void noteFallback(SplitRun& run, const std::string& named) {
  textio::NameRules rules = run.session.fileSystem.nameRules();
  run.account.fallbacks.push_back(
      "quillmar: " + escapedName(run.boundFile->name, rules) + ":" +
      std::to_string(run.boundFile->lines) + ": the heading's name \"" + escapedName(named, rules) +
      "\" is no file name here; the file is named \"" +
      escapedName(nameOnDisk(run, run.outputName), rules) + "\" after its procedure");
}

// The whole block, or as much of it as follows the bound file's start.
bool wholeBlock(const SplitRun& run, int matched) {
  return matched == kBlockLines || (run.linesRead < kSlots && matched == run.linesRead - 1);
}

}  // namespace

// Walks back from the procedure line over the block's lines, nearest first;
// a line that breaks the block stays in the current file with all before it.
// For whole sources only a whole block makes a boundary: any other
// procedure line stays where it is, an ordinary line.
void handleBoundary(SplitRun& run) {
  ++run.account.procedures;
  int broken = -1;
  int matched = matchedBlockLines(run, broken);
  if (!wholeBlock(run, matched)) {
    if (run.account.unblocked++ == 0) run.account.firstUnblocked = run.boundFile->lines;
    if (run.options.wholeSources) return;
  }
  if (broken >= 0) writeThrough(run.window, broken, *run.outputFile);
  int procedure = newest(run.window);
  run.outputName = line(run.window, procedure).substr(kProcedureKeyword.size());
  // The heading is the block's fourth line, the third ahead of the procedure line.
  constexpr int kHeadingDepth = 3;
  if (run.options.originalNames && matched >= kHeadingDepth) {
    std::string named = headingName(line(run.window, before(before(before(procedure)))),
                                    run.session.fileSystem.nameRules());
    if (refusedBySystem(run, named))
      noteFallback(run, named);
    else if (!named.empty())
      run.outputName = named;
  }
  switchOutput(run);
}

}  // namespace split
