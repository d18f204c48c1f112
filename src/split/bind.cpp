// The bind, in two passes over the sources: the first reads each as the
// split would and refuses, before anything is written, what the split could
// not give back; the second writes the bound file.
#include "split/bind.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "split/bind_layout.h"
#include "split/driver.h"
#include "textio/rules/dos_names.h"
#include "textio/rules/unicode_text.h"
#include "textio/run/run_end.h"
#include "textio/run/session.h"
#include "textio/run/silent_terminal.h"
#include "textio/run/text_bytes.h"
#include "textio/run/textfile.h"

namespace split {

namespace {

// What a failure names: each open's tag.
enum BindFile : int { kSourceFile = 1, kBoundOut, kSourceList };
constexpr textio::OpenAs kOpenSource{textio::Reach::kAnywhere, false, true, kSourceFile};
constexpr textio::OpenAs kOpenOut{textio::Reach::kAnywhere, false, true, kBoundOut};
constexpr textio::OpenAs kOpenList{textio::Reach::kAnywhere, false, true, kSourceList};

struct Source {
  std::string name;      // as opened
  std::string fileName;  // without its folder: the heading's
  bool preface = false;
  SourceScan scan;
};

// A source's bytes as the bind takes them: as they are, or under
// --utf8-text turned from UTF-8 into code page 437.
class Text {
 public:
  explicit Text(bool utf8) : utf8(utf8) {}
  bool turn(std::string_view read) {
    if (!utf8) {
      bytes = read;
      return true;
    }
    turned.clear();
    bool whole = reader.feed(read, turned);
    bytes = turned;
    return whole;
  }
  bool finish() { return !utf8 || reader.finish(); }
  const textio::Utf8ToCp437& faults() const { return reader; }
  std::string_view bytes;

 private:
  bool utf8;
  textio::Utf8ToCp437 reader;
  std::string turned;
};

// "CR LF added after its last line", or under --lf the end the source had.
std::string endAddedWords(const SourceScan& scan) {
  std::string_view end = scan.addedEnd();
  return std::string(end == "\n"   ? "LF"
                     : end == "\r" ? "CR"
                                   : "CR LF") +
         " added after its last line";
}

// A source refused before anything is written, with the line that says why.
struct Refusal {
  std::string line;
};

class Binding {
 public:
  Binding(textio::Session& session, const BindRequest& request, BindEnd& end)
      : session(session), request(request), end(end), rules(session.fileSystem.nameRules()) {}
  // The sources in their order, each read and found whole; then the bound
  // file written, unless only a list is asked for.
  void run();
  // A line for each source whose end the bind changed.
  void addHints();
  bool clashed = false;  // --no-clobber found the bound file there

 private:
  std::string shown(const std::string& name) const { return escapedName(name, rules); }
  void addGiven(const std::string& name);
  void addListed(const std::string& listName);
  void refuseNames();
  void scan(Source& source);
  // A character of a source under --utf8-text that code page 437 lacks, or
  // bytes that are no UTF-8: refused, naming its line and column.
  [[noreturn]] void refuseText(const Source& source, const Text& text);
  // OUT is none of the files it is bound from: error 55, before anything is written.
  void refuseOut(const textio::TextFile& file);
  void write();
  void listRow(std::string_view what, std::uint64_t lines, std::uint64_t bytes,
               const std::string& name, std::string_view note);
  void listTotals();

  textio::Session& session;
  const BindRequest& request;
  BindEnd& end;
  textio::NameRules rules;
  textio::CommandFiles made;  // under --no-clobber: the bound file made only new
  std::vector<Source> sources;
  bool headed = false;
  std::uint64_t totalLines = 0, totalBytes = 0;
};

void Binding::addGiven(const std::string& name) {
  std::string fileName(fileNameOf(name, rules));
  if (isListName(fileName)) return addListed(name);
  sources.push_back({name, fileName, isPrefaceName(fileName), SourceScan()});
}

// The list's names are those of the files of its folder, in its order.
void Binding::addListed(const std::string& listName) {
  std::string folder = listName.substr(0, listName.size() - fileNameOf(listName, rules).size());
  textio::TextFile& list = textio::openForReading(session, listName, kOpenList);
  refuseOut(list);
  std::string line;
  for (std::uint64_t number = 1; !textio::atEnd(list); ++number) {
    textio::readLine(list, line);
    std::string_view named;
    bool fits = false;
    switch (number) {
      case 1: fits = line == "********  QUILLMAR FILE LIST  ********"; break;
      case 2: fits = line.starts_with("Unbinding Ornavel file: "); break;
      case 3: fits = line.empty(); break;
      default: {
        std::string_view label = number == 4 ? "Preface file: " : "Procedure file: ";
        fits = line.starts_with(label) && line.size() > label.size();
        if (fits) named = std::string_view(line).substr(label.size());
      }
    }
    if (!fits)
      throw Refusal{"quillmar: " + shown(listName) + ":" + std::to_string(number) +
                    ": no line of the list a split writes: nothing written"};
    if (!named.empty())
      sources.push_back({folder + std::string(named), std::string(named),
                         number == 4 && isPrefaceName(named), SourceScan()});
  }
  textio::close(list);
}

// Every source comes back under its own name, once: a name the split would
// give back otherwise, or a second source of one name (which the split would
// append to the first), is refused.
void Binding::refuseNames() {
  std::set<std::string> seen;
  for (const Source& source : sources) {
    std::string key = source.preface ? "PREFACE" : source.fileName;
    if (rules == textio::NameRules::kWindows) key = textio::inCapitals(key);
    if (!seen.insert(key).second)
      throw Refusal{"quillmar: " + shown(source.name) + ": a second source named " +
                    shown(source.fileName) +
                    ", which the split would append to the first: nothing written"};
    if (source.preface) continue;
    std::string back = nameComingBack(source.fileName, rules);
    if (back == source.fileName) continue;
    throw Refusal{"quillmar: " + shown(source.name) +
                  (back.empty() ? std::string(": a name the split cannot give back")
                                : ": the split would give it back as " + shown(back)) +
                  ": nothing written"};
  }
}

void Binding::refuseOut(const textio::TextFile& file) {
  textio::FileId outId;
  if (!session.fileSystem.identityOf(request.out, outId) || file.id != outId) return;
  session.files.tried = textio::FileTable::Tried{request.out, kBoundOut};
  textio::fail(textio::kFileAlreadyOpen, textio::at::kOpenSameFile);
}

void Binding::scan(Source& source) {
  textio::TextFile& file = textio::openForReading(session, source.name, kOpenSource);
  refuseOut(file);
  // A FIFO or a device could be read only once: the bind reads twice.
  if (file.capacity != textio::kLargeBlock)
    throw Refusal{"quillmar: " + shown(source.name) +
                  ": no regular file, which the bind would read twice: nothing written"};
  source.scan = SourceScan(source.preface, request.text.lfEnds);
  Text text(request.text.utf8Text);
  for (std::string_view bytes = textio::takeBytes(file); !bytes.empty();
       bytes = textio::takeBytes(file)) {
    if (!text.turn(bytes)) refuseText(source, text);
    source.scan.feed(text.bytes);
    if (source.scan.flaw != Flaw::kNone) break;
  }
  if (source.scan.flaw == Flaw::kNone && !text.finish()) refuseText(source, text);
  source.scan.finish();
  textio::close(file);
  const SourceScan& scanned = source.scan;
  if (scanned.flaw == Flaw::kNone) return;
  // Under --utf8-text the file's bytes are not the text's: the line alone.
  std::string byte =
      request.text.utf8Text ? std::string() : ": byte " + std::to_string(scanned.flawByte + 1);
  std::string line = "quillmar: " + shown(source.name) + ":" + std::to_string(scanned.flawLine) +
                     byte + ": " + std::string(flawWords(scanned.flaw)) + ": nothing written";
  if (request.list) listRow("refused", 0, 0, source.name, flawWords(scanned.flaw));
  throw Refusal{line};
}

void Binding::refuseText(const Source& source, const Text& text) {
  const textio::Utf8ToCp437& reader = text.faults();
  char what[64];
  if (reader.fault == textio::Utf8ToCp437::Fault::kLacked)
    std::snprintf(what, sizeof what, "U+%04X, a character code page 437 lacks", reader.character);
  else
    std::snprintf(what, sizeof what, "byte %02Xh, which starts no UTF-8 character there",
                  reader.character);
  if (request.list) listRow("refused", 0, 0, source.name, what);
  throw Refusal{"quillmar: " + shown(source.name) + ":" + std::to_string(reader.line) + ":" +
                std::to_string(reader.column) + ": " + what + ": nothing written"};
}

void Binding::listRow(std::string_view what, std::uint64_t lines, std::uint64_t bytes,
                      const std::string& name, std::string_view note) {
  bool table = request.form == ListForm::kTable;
  std::string counted = what == "refused" ? "-" : std::to_string(lines);
  std::string sized = what == "refused" ? "-" : std::to_string(bytes);
  std::string text;
  if (!headed)
    text = table ? "What         Lines        Bytes  Name\n" : "what\tlines\tbytes\tname\tnote\n";
  headed = true;
  if (table) {
    char columns[64];
    std::snprintf(columns, sizeof columns, "%-9.*s%9s%13s  ", static_cast<int>(what.size()),
                  what.data(), counted.c_str(), sized.c_str());
    text.append(columns).append(shown(name));
    if (!note.empty()) text.append("  (").append(note).append(")");
  } else {
    text.append(what).append("\t").append(counted).append("\t").append(sized);
    text.append("\t").append(shown(name)).append("\t").append(note);
  }
  end.show(text + "\n");
}

void Binding::listTotals() {
  bool there = session.fileSystem.entryAt(request.out) != textio::Entry::kNone;
  listRow(there ? "replaces" : "new", totalLines, totalBytes, request.out, "");
  if (request.form != ListForm::kTable) return;
  std::size_t count = sources.size();
  end.show("Total: " + std::to_string(count) + (count == 1 ? " source, " : " sources, ") +
           std::to_string(totalLines) + " lines, " + std::to_string(totalBytes) + " bytes into " +
           shown(request.out) + "\n");
}

void Binding::write() {
  made.onlyNew = request.noClobber;
  session.files.command = &made;
  textio::TextFile& out = textio::openForWriting(session, request.out, kOpenOut);
  std::string block;
  char ahead = '\n';
  for (const Source& source : sources) {
    if (!source.preface) {
      block.clear();
      appendBlock(block, source.fileName, source.scan.blockEnd(), ahead);
      textio::writeLines(out, block);
      ahead = block.back();
    }
    textio::TextFile& file = textio::openForReading(session, source.name, kOpenSource);
    std::uint64_t left = source.scan.keptBytes();
    Text text(request.text.utf8Text);
    for (std::string_view bytes = textio::takeBytes(file); !bytes.empty() && left != 0;
         bytes = textio::takeBytes(file)) {
      // A source changed since it was read: what it now holds is not made up.
      if (!text.turn(bytes)) break;
      std::size_t taken = std::min<std::uint64_t>(text.bytes.size(), left);
      textio::writeLines(out, text.bytes.substr(0, taken));
      left -= taken;
    }
    // A source cut short since it was read: what is missing is not made up.
    if (left != 0) {
      session.files.tried = textio::FileTable::Tried{source.name, kSourceFile};
      textio::fail(textio::kInputPastEnd, textio::at::kReadPastEnd);
    }
    if (source.scan.lineEndAdded) textio::writeLines(out, source.scan.addedEnd());
    ahead = source.scan.lastByte(ahead);
    textio::close(file);
  }
  textio::close(out);
  session.files.command = nullptr;
}

void Binding::addHints() {
  for (const Source& source : sources) {
    if (source.scan.lineEndAdded)
      end.said.push_back("quillmar: " + shown(source.name) + ": " + endAddedWords(source.scan) +
                         ", which had no line end; the split gives the source back with it");
    if (source.scan.ctrlZLast)
      end.said.push_back("quillmar: " + shown(source.name) +
                         ": its last byte, a Ctrl-Z, left out; the split gives the source back "
                         "without it");
  }
}

void Binding::run() {
  for (const std::string& name : request.sources) addGiven(name);
  std::stable_partition(sources.begin(), sources.end(),
                        [](const Source& source) { return source.preface; });
  refuseNames();
  textio::FileSystem& files = session.fileSystem;
  if (request.noClobber && !request.list && files.entryAt(request.out) != textio::Entry::kNone) {
    clashed = true;
    return;
  }
  char ahead = '\n';
  for (Source& source : sources) {
    scan(source);
    std::uint64_t lines = source.scan.lines + (source.preface ? 0 : kBlockLines);
    std::string block;
    if (!source.preface) appendBlock(block, source.fileName, source.scan.blockEnd(), ahead);
    if (!block.empty()) ahead = block.back();
    ahead = source.scan.lastByte(ahead);
    std::uint64_t bytes = source.scan.keptBytes() +
                          (source.scan.lineEndAdded ? source.scan.addedEnd().size() : 0) +
                          block.size();
    totalLines += lines;
    totalBytes += bytes;
    if (request.list) {
      std::string note = source.scan.lineEndAdded ? endAddedWords(source.scan) : "";
      if (source.scan.ctrlZLast)
        note += std::string(note.empty() ? "" : "; ") + "its last byte, a Ctrl-Z, left out";
      listRow(source.preface ? "preface" : "source", lines, bytes, source.name, note);
    }
  }
  if (request.list) return listTotals();
  write();
}

std::string whatFailed(const textio::FileTable& files, textio::NameRules rules) {
  if (!files.tried) return "";
  switch (files.tried->tag) {
    case kSourceFile: return "source \"" + escapedName(files.tried->name, rules) + "\": ";
    case kSourceList: return "list file \"" + escapedName(files.tried->name, rules) + "\": ";
    case kBoundOut: return "bound file \"" + escapedName(files.tried->name, rules) + "\": ";
    default: return "";
  }
}

}  // namespace

int bindSources(textio::FileSystem& files, textio::Signals& signals, const BindRequest& request,
                BindEnd& end, int startFailure, int& signal) {
  textio::SilentTerminal terminal(false);
  textio::NameRules rules = files.nameRules();
  int status = 0;
  auto body = [&](textio::Session& session) {
    Binding binding(session, request, end);
    try {
      binding.run();
    } catch (const Refusal& refusal) {
      end.said.push_back(refusal.line);
      status = kRefusedStatus;
    } catch (const textio::Failure& failure) {
      // Made only new, the bound file met one there since it was looked at.
      bool clash = failure.number == textio::kFileAlreadyExists && request.noClobber;
      if (!clash) {
        std::string line = "quillmar: " + whatFailed(session.files, rules) + "error " +
                           std::to_string(failure.number) + ", " +
                           std::string(textio::errorMessage(failure.number));
        if (failure.number == textio::kFileAlreadyOpen && session.files.tried &&
            session.files.tried->tag == kBoundOut)
          line += ": it is one of its own sources";
        end.said.push_back(line);
        throw;
      }
      binding.clashed = true;
    }
    textio::closeAll(session);
    if (binding.clashed) {
      end.said.push_back("quillmar: " + escapedName(request.out, rules) + " is there already");
      end.said.push_back("quillmar: nothing written: --no-clobber replaces no file");
      status = kWouldReplaceStatus;
    }
    if (status == 0 && !request.list) binding.addHints();
  };
  int ended = textio::runToEnd(files, terminal, signals, {body, startFailure, nullptr, {}}, signal);
  return ended != 0 ? ended : status;
}

}  // namespace split
