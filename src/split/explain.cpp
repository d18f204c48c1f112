/*
 * Words what a run has to say on standard error, as strings that start with "quillmar: " and carry
 * no final newline; nothing here prints or changes the run. The explanation of a failure is built
 * from left to right, from the bound file and line to the failing file or stream and then the
 * error, and skips each part that is not known. The hints come from the account instead, so a run
 * that succeeded can have them too.
 */
#include "split/explain.h"

#include "split/listing.h"

namespace split {

namespace {

// A failure of no file's step that meets a standard stream.
const char* streamOf(textio::Location where) {
  auto is = [&](textio::Location at) {
    return at.segment == where.segment && at.offset == where.offset;
  };
  if (is(textio::at::kConsoleWrite)) return "standard output";
  if (is(textio::at::kTypedLineEnd) || is(textio::at::kKeyRead)) return "standard input";
  return nullptr;
}

// Each word ends in a space because the quoted name follows it directly.
const char* wordFor(FileKind kind) {
  switch (kind) {
    case kOutputFolder: return "output folder ";
    case kPreface: return "preface file ";
    case kListFile: return "list file ";
    case kProcedureFile: return "procedure file ";
    default: return "";
  }
}

}  // namespace

std::string explanation(const FailurePlace& place, const textio::Failure& failure,
                        textio::NameRules rules) {
  // outcomeOf in driver.cpp cuts this prefix off by its length, so the two must change together.
  std::string line = "quillmar: ";
  if (!place.boundFile.empty()) {
    line += escapedName(place.boundFile, rules);
    if (place.line != 0) {
      line += ':';
      line += std::to_string(place.line);
    }
    line += ": ";
  }
  // A failing bound file is already named at the head, so it is not named again here. A stream is
  // named only when no file was being tried.
  if (place.kind != kNoFile && place.kind != kBoundFile) {
    line += wordFor(place.kind);
    line += '"';
    line += escapedName(place.file, rules);
    line += "\": ";
  } else if (const char* stream = streamOf(failure.where);
             stream != nullptr && place.kind == kNoFile) {
    line += stream;
    line += ": ";
  }
  line += "error ";
  line += std::to_string(failure.number);
  line += ", ";
  line += textio::errorMessage(failure.number);
  if (!place.met.words.empty()) {
    line += " (";
    line += place.met.words;
    if (!place.met.name.empty()) line.append(" ").append(escapedName(place.met.name, rules));
    line += ")";
  }
  return line;
}

std::vector<std::string> readingHints(const RunAccount& account, bool lfEnds,
                                      textio::NameRules rules) {
  std::vector<std::string> hints;
  // Without a name the bound file was never opened, so there is no reading to describe.
  if (account.boundFile.empty()) return hints;
  std::string head = "quillmar: " + escapedName(account.boundFile, rules) + ": ";
  const textio::ReadingFacts& read = account.reading;
  // A single CR LF in what was read is enough to drop this hint.
  bool lfLines = !lfEnds && read.loneLf && !read.crLf;
  if (lfLines)
    hints.push_back(head +
                    "its lines end in LF alone, with no CR LF in what was read; --lf reads them "
                    "as lines");
  // A file of LF lines is one line whatever it holds: the hint above says why.
  if (account.readToEnd && account.procedures == 0 && !lfLines)
    hints.push_back(head +
                    "no line starts with \"PROCEDURE \": everything is in PREFACE; is this a "
                    "bound file?");
  // 0 stands for no Ctrl-Z met. One at byte 100 of 100 cuts nothing off and is not mentioned; at
  // byte 100 of 101 it is.
  if (read.ctrlZ != 0 && read.ctrlZ < read.length)
    hints.push_back(head + "a Ctrl-Z (1Ah) at byte " + std::to_string(read.ctrlZ) +
                    (read.exact ? " of " : " of at least ") + std::to_string(read.length) +
                    " ended the reading; the bytes after it were not split");
  return hints;
}

std::string unblockedHint(const RunAccount& account, bool wholeSources, textio::NameRules rules) {
  if (wholeSources || account.unblocked == 0) return {};
  bool one = account.unblocked == 1;
  std::string line = "quillmar: ";
  line += escapedName(account.boundFile, rules);
  line += ": ";
  line += std::to_string(account.unblocked);
  line += one ? " PROCEDURE line has" : " PROCEDURE lines have";
  line += " no separator block ahead, the first on line ";
  line += std::to_string(account.firstUnblocked);
  line += one ? "; --whole-sources keeps it in its source"
              : "; --whole-sources keeps them in their sources";
  return line;
}

}  // namespace split
