#include "split/check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "split/bind_layout.h"
#include "split/boundary.h"
#include "split/driver.h"
#include "split/listing.h"
#include "textio/rules/dos_names.h"
#include "textio/run/forwarding_files.h"
#include "textio/run/name_set.h"
#include "textio/run/run_end.h"
#include "textio/run/session.h"
#include "textio/run/silent_terminal.h"
#include "textio/run/text_bytes.h"
#include "textio/run/textfile.h"

namespace split {

namespace {

// Bytes that wait to be compared, taken from the front.
class Pending {
 public:
  void add(std::string_view more) {
    if (from > bytes.size() / 2) {
      bytes.erase(0, from);
      from = 0;
    }
    bytes.append(more);
  }
  std::string_view view() const { return std::string_view(bytes).substr(from); }
  void drop(std::size_t n) { from += n; }

 private:
  std::string bytes;
  std::size_t from = 0;
};

// Where the bound file bound again first differs from the bound file: its
// offset, what the bytes bound again have there, and where they came from.
struct Difference {
  bool found = false;
  std::uint64_t at = 0;
  char again = 0;            // the byte bound again there; 0 where those bytes end
  bool inBlock = false;      // a block the bind writes
  int blockLine = 0;         // its line there: 0 the first, 6 the PROCEDURE line
  std::string named;         // the procedure file of that block, or of those bytes
  bool namedBefore = false;  // which the split had written before: it appends
};

// The file system of the check's split: the bound file is read from the
// real one; every output is made in memory, whatever the working folder
// allows, and what is written to it but the list file is compared, as it
// is made, with the bound file as it is read, with the block the bind would
// write ahead of each procedure file.
class CheckFiles final : public textio::ForwardingFiles, public SplitWatch {
 public:
  CheckFiles(textio::FileSystem& real, bool lfEnds)
      : ForwardingFiles(real), real(real), lfEnds(lfEnds) {}
  const Difference& difference() const { return found; }
  const std::string& boundFile() const { return boundName; }
  // At the split's end: bytes of one side with none on the other differ.
  void finish() {
    if (blockWaits) placeBlock(true);
    if (found.found) return;
    // Under --lf the split gives a last line with no end back so, and the
    // bind adds one: that line does not come back.
    bool endAdded = lfEnds && lastAgain != '\0' && lastAgain != '\r' && lastAgain != '\n';
    if (!bound.view().empty() || !again.view().empty() || endAdded) differAt(0);
  }

  void outputAsked(const std::string& name, FileKind kind, std::uint64_t) override {
    askedName = name;
    askedKind = kind;
  }
  void runEnded(int, const textio::Failure&, const RunAccount&) override {}

  textio::HostAnswer openFile(textio::HostFile& file, const std::string& name,
                              textio::Direction direction, textio::Reach reach,
                              textio::Creation creation, textio::HostFileInfo& info) override {
    if (direction == textio::Direction::kWriting) return openOutput(file, name, reach, info);
    textio::HostAnswer answer = real.openFile(file, name, direction, reach, creation, info);
    if (answer == textio::kDone && boundHandle == -1) {
      boundHandle = file.handle;
      boundName = name;
    }
    return answer;
  }
  textio::HostAnswer probeForWriting(const std::string& name, textio::Reach reach,
                                     textio::HostFileInfo& info) override {
    return real.probeForWriting(name, reach, info);
  }
  bool identityOf(const std::string& name, textio::FileId& id) override {
    std::size_t made = outputs.find(keyOf(name));
    if (made == textio::NameSet::kNone) return real.identityOf(name, id);
    id = idOf(made);
    return true;
  }
  textio::Entry entryAt(const std::string& name) override {
    return outputs.find(keyOf(name)) != textio::NameSet::kNone ? textio::Entry::kFile
                                                               : real.entryAt(name);
  }
  // Its outputs are in memory: no standard stream is in their way.
  bool identityOfStream(int, textio::FileId&) override { return false; }
  // The check makes, removes and enters nothing of the real file system.
  textio::HostAnswer makeFolder(const std::string&) override { return textio::kPermissionDenied; }
  textio::HostAnswer removeFile(const std::string&) override { return textio::kPermissionDenied; }
  textio::HostAnswer removeFolder(const std::string&) override { return textio::kPermissionDenied; }
  textio::HostAnswer emptyFile(textio::HostFile& file) override {
    return isOutput(file) ? textio::kDone : real.emptyFile(file);
  }
  textio::HostAnswer seekToEnd(textio::HostFile& file) override {
    return isOutput(file) ? textio::kDone : real.seekToEnd(file);
  }
  textio::HostAnswer readFile(textio::HostFile& file, char* into, std::size_t size,
                              std::size_t& got) override {
    textio::HostAnswer answer = real.readFile(file, into, size, got);
    if (answer == textio::kDone && file.handle == boundHandle && !found.found) {
      bound.add({into, got});
      compare();
    }
    return answer;
  }
  textio::HostAnswer writeFile(textio::HostFile& file, const char* bytes, std::size_t size,
                               std::size_t& done) override {
    if (!isOutput(file)) return real.writeFile(file, bytes, size, done);
    if (file.handle == outputHandle && !found.found && done < size) {
      if (blockWaits) {
        held.append(bytes + done, size - done);
        placeBlock(false);
      } else {
        takeAgain({bytes + done, size - done});
      }
    }
    done = size;
    return textio::kDone;
  }
  textio::HostAnswer closeFile(textio::HostFile& file) override {
    if (file.handle == boundHandle) boundHandle = -2;  // read: no other file is the bound file
    if (!isOutput(file)) return real.closeFile(file);
    if (file.handle == outputHandle) {
      if (blockWaits) placeBlock(true);
      outputHandle = -1;
    }
    file.handle = -1;
    return textio::kDone;
  }
  void releaseHandle(std::intptr_t handle) noexcept override {
    if (handle > kFirstOutput) real.releaseHandle(handle);
  }

 private:
  // The handles of outputs count down from here: every system's handles of
  // open files are 0 and above (-1 is none), on 32 bits as well as on 64.
  static constexpr std::intptr_t kFirstOutput = -1000;
  static constexpr std::uint64_t kOutputVolume = ~std::uint64_t{0};
  bool isOutput(const textio::HostFile& file) const { return file.handle <= kFirstOutput; }
  static textio::FileId idOf(std::size_t made) { return {kOutputVolume, made + 1, 0, {}, 0}; }
  std::string keyOf(const std::string& name) const {
    return real.nameRules() == textio::NameRules::kWindows ? textio::inCapitals(name) : name;
  }
  // An output made in memory: a new one, or the one of that name again,
  // which the split then appends to. A name with a folder on its way is
  // refused where the real system would refuse it.
  textio::HostAnswer openOutput(textio::HostFile& file, const std::string& name,
                                textio::Reach reach, textio::HostFileInfo& info) {
    if (name.find_first_of(textio::folderSeparators(real.nameRules())) != std::string::npos) {
      textio::HostFileInfo there;
      textio::HostAnswer answer = real.probeForWriting(name, reach, there);
      if (answer == textio::kPathNotFound || answer == textio::kBadFileName) return answer;
    }
    std::size_t count = outputs.size();
    std::size_t made = outputs.add(keyOf(name));
    bool isNew = outputs.size() > count;
    info = {};
    info.id = idOf(made);
    info.regular = true;
    info.empty = isNew;
    file.handle = nextOutput--;
    file.owner = this;
    if (askedKind != kListFile) {
      outputHandle = file.handle;
      startOutput();
    }
    return textio::kDone;
  }
  // Whether the key was named first now, as a file of the bound file's lines.
  bool namedOnce(const std::string& key) {
    std::size_t made = outputs.find(key);
    if (made == textio::NameSet::kNone) return namedApart.insert(key).second;
    if (named.size() <= made) named.resize(made + 1);
    bool first = !named[made];
    named[made] = true;
    return first;
  }
  // An output's bytes bound again: the preface's alone, a procedure file's
  // behind its block.
  void startOutput() {
    std::string key =
        nameRules() == textio::NameRules::kWindows ? textio::inCapitals(askedName) : askedName;
    current = askedName;
    currentBefore = !namedOnce(key);
    if (askedKind != kProcedureFile) return;
    // A file of the list named again is bound once, with all the split
    // appended to it: nothing from its block on comes back.
    if (currentBefore) {
      blockFrom = blockTo = compared + again.view().size();
      return differAt(again.view().size());
    }
    held.clear();
    blockWaits = true;
    if (!lfEnds) placeBlock(true);
  }
  // Under --lf the block's lines end as the procedure file's first line
  // does, which its first bytes tell (CR LF when it has none).
  void placeBlock(bool closed) {
    std::string_view first = kCrLf;
    if (lfEnds) {
      // A CR ends the line alone unless an LF follows: the byte after it tells.
      std::size_t end = held.find_first_of("\r\n");
      bool told = end != std::string::npos && (held[end] == '\n' || end + 1 < held.size());
      if (!closed && !told) return;
      if (end != std::string::npos)
        first = held[end] == '\n'                                ? "\n"
                : end + 1 < held.size() && held[end + 1] == '\n' ? kCrLf
                                                                 : "\r";
    }
    blockWaits = false;
    block.clear();
    appendBlock(block, askedName, first, lastAgain);
    blockFrom = compared + again.view().size();
    blockTo = blockFrom + block.size();
    lastAgain = block.back();
    again.add(block);
    compare();
    if (!held.empty() && !found.found) takeAgain(held);
    held.clear();
  }
  static bool same(std::string_view a, std::string_view b, std::size_t n) {
    return n == 0 || std::memcmp(a.data(), b.data(), n) == 0;
  }
  void compare() {
    std::string_view a = bound.view(), b = again.view();
    std::size_t n = std::min(a.size(), b.size());
    if (!same(a, b, n)) {
      auto [x, y] = std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin());
      return differAt(static_cast<std::size_t>(x - a.begin()));
    }
    bound.drop(n);
    again.drop(n);
    compared += n;
  }
  // The bound file is read ahead of what is bound again: the bytes are
  // compared where they are, and only those it has not reached yet wait.
  void takeAgain(std::string_view bytes) {
    if (!bytes.empty()) lastAgain = bytes.back();
    std::string_view a = bound.view();
    std::size_t n = std::min(a.size(), bytes.size());
    if (again.view().empty() && same(a, bytes, n)) {
      bound.drop(n);
      compared += n;
      bytes.remove_prefix(n);
      if (!bytes.empty()) again.add(bytes);
      return;
    }
    again.add(bytes);
    compare();
  }
  void differAt(std::size_t offset) {
    std::string_view b = again.view();
    found.found = true;
    found.at = compared + offset;
    found.again = offset < b.size() ? b[offset] : '\0';
    found.inBlock = found.at >= blockFrom && found.at < blockTo && !currentBefore;
    if (found.inBlock) {
      std::string_view ahead = std::string_view(block).substr(0, found.at - blockFrom);
      for (std::size_t i = 0; i < ahead.size(); ++i)  // its line ends: CR LF, LF or CR
        if (ahead[i] == '\n' || (block[i] == '\r' && block[i + 1] != '\n')) ++found.blockLine;
    }
    found.named = current;
    found.namedBefore = currentBefore;
  }

  textio::FileSystem& real;
  bool lfEnds;
  bool blockWaits = false;  // for the procedure file's first line end
  std::string held;         // the procedure file's first bytes, while it waits
  char lastAgain = '\0';    // the last byte bound again, '\0' before the first
  textio::NameSet outputs;  // by name: the file's index is its number + 1
  std::intptr_t nextOutput = kFirstOutput;
  std::intptr_t boundHandle = -1, outputHandle = -1;
  std::string boundName;
  std::string askedName;
  FileKind askedKind = kNoFile;
  std::string current;
  bool currentBefore = false;
  // The outputs named as the bound file's lines' files, by number: the
  // name asked is the name opened, but a name asked that no output has is
  // kept apart.
  std::vector<bool> named;
  std::set<std::string> namedApart;
  Pending bound, again;
  std::uint64_t compared = 0;  // bytes of both that are the same
  std::string block;           // the last block bound again
  std::uint64_t blockFrom = 0, blockTo = 0;
  Difference found;
};

// The bound file around the difference, read again: the line it is in, as
// the split counts lines, that line's first bytes, and the bytes about it.
struct Around {
  std::uint64_t line = 1;
  std::string text;  // the line's first bytes
  std::uint64_t size = 0;
  int before = -1, at = -1, last = -1;  // bytes, -1 where there is none
};

Around readAround(textio::Session& session, const std::string& name, std::uint64_t offset,
                  bool lfEnds) {
  constexpr std::size_t kShown = 64;
  Around around;
  textio::TextFile& file = textio::openForReading(session, name);
  std::uint64_t lineAt = 1;
  std::string text;
  bool afterLineFeed = false, taken = false;
  bool ended = false;       // a CR ended the line: the next byte not its LF begins the next
  bool lineFeedOk = false;  // the byte after that CR, which may be its LF
  for (std::string_view bytes = textio::takeBytes(file); !bytes.empty();
       bytes = textio::takeBytes(file)) {
    for (char c : bytes) {
      std::uint64_t i = around.size++;
      auto byte = static_cast<int>(static_cast<unsigned char>(c));
      bool endsLine = lineFeedOk && c == '\n';
      lineFeedOk = false;
      if (ended && !endsLine) {
        ++lineAt;
        text.clear();
        ended = false;
      }
      if (i + 1 == offset) around.before = byte;
      if (i == offset) {
        around.at = byte;
        around.line = lineAt;
      }
      around.last = byte;
      if (endsLine) continue;
      if ((c == '\r' && !afterLineFeed) || (c == '\n' && lfEnds)) {
        ended = true;
        lineFeedOk = c == '\r';
        if (i >= offset && !taken) {
          around.text = text;
          taken = true;
        }
        continue;
      }
      if (text.size() < kShown) text += c;
      if (c != '\0') afterLineFeed = c == '\n';  // the split drops a NUL before it looks
    }
  }
  if (offset >= around.size) around.line = lineAt;
  if (!taken) around.text = text;
  textio::close(file);
  return around;
}

// Why the bytes bound again differ there, in a few words.
std::string whyNot(const Difference& difference, const Around& around, bool lfEnds) {
  constexpr int kCtrlZ = 0x1A;
  if (difference.namedBefore)
    return "a second procedure file named " + difference.named + ", to which the split appends";
  if (around.at == -1) {
    if (around.last == '\n') return "a lone LF ends the last line, to which the split adds CR LF";
    if (around.last == '\r') return "a CR with no LF after it, which the split gives back as CR LF";
    return lfEnds ? "no line end after the last line, which the bind adds"
                  : "no line end after the last line, which the split adds";
  }
  if (around.at == 0) return "a NUL, which the split drops";
  if (around.at == kCtrlZ) return "a Ctrl-Z ahead of the end, after which the split reads nothing";
  if (around.before == '\r' && around.at != '\n' && difference.again == '\n')
    return "a CR with no LF after it, which the split gives back as CR LF";
  if (difference.inBlock) {
    constexpr int kHeadingLine = 3, kProcedureLine = 6;
    std::string_view text = around.text;
    bool procedure = text.starts_with(kProcedureKeyword);
    if (procedure && difference.blockLine < kProcedureLine)
      return "a PROCEDURE line with no whole block ahead, which the split takes for one at the "
             "bound file's start";
    if (procedure)
      return "a heading whose name, " + difference.named + ", is not the procedure's, " +
             std::string(text.substr(kProcedureKeyword.size()));
    if (difference.blockLine == kHeadingLine && text.starts_with("*    "))
      return "a heading that does not name the procedure's file, " + difference.named;
    return "a block that is not the standard one";
  }
  return "a difference the bind does not name";
}

}  // namespace

int checkBoundFiles(textio::FileSystem& files, textio::Signals& signals,
                    const std::vector<std::string>& boundFiles, BindEnd& end, int startFailure,
                    int& signal, BindText text) {
  textio::NameRules rules = files.nameRules();
  int firstStatus = 0;
  for (const std::string& given : boundFiles) {
    CommandEnd ended;
    int status = 0;
    Difference difference;
    std::string boundName;
    {
      CheckFiles checking(files, text.lfEnds);
      textio::SilentTerminal terminal(false);
      SplitOptions options;
      options.wholeSources = true;
      options.originalNames = true;
      options.lfEnds = text.lfEnds;
      options.watch = &checking;
      std::vector<std::string> one{given};
      status = splitEach(checking, terminal, signals, {one, options, startFailure, &ended}, signal);
      if (signal != 0) return 0;
      checking.finish();
      difference = checking.difference();
      boundName = checking.boundFile();
    }
    if (status != 0) {
      if (!ended.explanation.empty()) end.said.push_back(ended.explanation);
    } else if (!difference.found) {
      end.show(escapedName(given, rules) + ": comes back byte for byte\n");
    } else {
      Around around;
      auto body = [&](textio::Session& session) {
        around = readAround(session, boundName, difference.at, text.lfEnds);
      };
      textio::SilentTerminal terminal(false);
      status = textio::runToEnd(files, terminal, signals, {body, 0, nullptr, {}}, signal);
      if (signal != 0) return 0;
      bool lastCtrlZ = around.at == 0x1A && difference.at + 1 == around.size;
      if (status != 0) {
        end.said.push_back("quillmar: " + escapedName(boundName, rules) +
                           ": could not be read again");
      } else if (lastCtrlZ) {
        end.show(escapedName(given, rules) +
                 ": comes back byte for byte but for its last byte, a Ctrl-Z, which the split "
                 "leaves out\n");
      } else {
        status = kDoesNotComeBack;
        // A CR with no LF after it ended its line: the difference is at the next.
        bool loneCr = around.before == '\r' && around.at != '\n' && difference.again == '\n';
        std::uint64_t line = loneCr && around.line > 1 ? around.line - 1 : around.line;
        end.show(escapedName(given, rules) + ":" + std::to_string(line) +
                 ": does not come back byte for byte: " + whyNot(difference, around, text.lfEnds) +
                 "\n");
      }
    }
    if (firstStatus == 0) firstStatus = status;
  }
  return firstStatus;
}

}  // namespace split
