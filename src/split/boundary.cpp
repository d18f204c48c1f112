#include "split/boundary.h"

#include <string_view>

#include "textio/run/console_io.h"

namespace split {

namespace {

constexpr std::string_view kHeadingStart = "*    ";
constexpr int kBlockLines = 6;

bool isStarRow(const std::string& line) {
  return line.size() == 60 && line.find_first_not_of('*') == std::string::npos;
}

void switchOutput(SplitRun& run) {
  textio::close(*run.outputFile);
  run.outputFile = nullptr;
  run.outputFile =
      &textio::openForWriting(run.session, run.outputName, textio::FileRole::kNamedByBoundFile);
  textio::printLine(run.session, {"Writing file ", run.outputName});
  textio::writeLine(*run.listFile, {"Procedure file: ", run.outputName});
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

void afterPush(SplitRun& run, const std::string& line) {
  if (line.starts_with(kProcedureKeyword)) handleBoundary(run);
}

// Walks back from the procedure line over the block's lines, nearest first;
// a line that breaks the block stays in the current file with all before it.
void handleBoundary(SplitRun& run) {
  int cursor = newest(run.window);
  run.outputName = line(run.window, cursor).substr(kProcedureKeyword.size());
  for (int position = kBlockLines; position >= 1; --position) {
    if (isOldest(run.window, cursor)) break;
    cursor = before(cursor);
    if (!fitsSeparator(position, line(run.window, cursor))) {
      writeThrough(run.window, cursor, *run.outputFile);
      break;
    }
  }
  switchOutput(run);
}

}  // namespace split
