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
  std::string line = "quillmar: ";
  if (!place.boundFile.empty()) {
    line += escapedName(place.boundFile, rules);
    if (place.line != 0) {
      line += ':';
      line += std::to_string(place.line);
    }
    line += ": ";
  }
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
