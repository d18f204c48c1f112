#include "split/driver.h"

#include "split/boundary.h"
#include "split/split_run.h"
#include "textio/rules/console_io.h"
#include "textio/rules/dos_names.h"
#include "textio/rules/stop.h"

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

void openRunFiles(SplitRun& run, std::string_view typed) {
  run.boundName = normaliseBoundName(typed);
  run.outputName = kPrefaceName;
  run.listName = kListName;
  textio::Session& session = run.session;
  std::string found = session.fileSystem.findTypedName(boundNameAsTyped(typed));
  // Neither output may be the bound file: that is found out before either is emptied.
  textio::keepFromWriting(session, found, {run.outputName, run.listName});
  run.outputFile = &textio::openForWriting(session, run.outputName, textio::FileRole::kPreface);
  run.listFile = &textio::openForWriting(session, run.listName, textio::FileRole::kListing);
  run.boundFile = &textio::openForReading(session, found);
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
  std::string_view lines = textio::takePlainLines(*run.boundFile, kProcedureKeyword, kSlots - 1);
  if (lines.empty()) return;
  drain(run.window, *run.outputFile);
  textio::writeLines(*run.outputFile, lines);
}

}  // namespace

void copyBoundFile(SplitRun& run) {
  while (!textio::atEnd(*run.boundFile)) {
    copyPlainLines(run);
    textio::readLine(*run.boundFile, vacantSlot(run.window));
    pushVacant(run.window, *run.outputFile);
    afterPush(run, line(run.window, newest(run.window)));
  }
  drain(run.window, *run.outputFile);
}

std::string boundNameAsTyped(std::string_view typed) {
  auto first = typed.find_first_not_of(' ');
  std::string name;
  if (first != std::string_view::npos)
    name = typed.substr(first, typed.find_last_not_of(' ') - first + 1);
  if (name.find('.') == std::string::npos) name += ".PRG";
  return name;
}

std::string normaliseBoundName(std::string_view typed) {
  return textio::inCapitals(boundNameAsTyped(typed));
}

void run(textio::Session& session, const char* answer) {
  SplitRun run{session};
  showBanner(session);
  textio::printText(session, {"Ornavel file name: "});
  std::string typed =
      answer != nullptr ? textio::showAnswer(session, answer) : textio::readTypedLine(session);
  openRunFiles(run, answer != nullptr ? session.fileSystem.placeForGivenFile(typed) : typed);
  textio::printLine(session, {""});
  textio::printLine(session, {"Writing file ", run.outputName});
  copyBoundFile(run);
  textio::closeAll(session);
  textio::printLine(session, {""});
  textio::printLine(session, {"Program end"});
  textio::endNormally(session);
}

}  // namespace split
