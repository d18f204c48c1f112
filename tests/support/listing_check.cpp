#include "support/listing_check.h"

#include <map>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "split/listing.h"
#include "textio/run/run_end.h"

namespace testing_support {

namespace {

// The row's columns: what, lines and bytes in 9, 9 and 13, then two blanks.
constexpr std::size_t kNameColumn = 33;

}  // namespace

bool readRow(const std::string& line, Row& row) {
  // Only the first 33 characters are parsed, so blanks in a name cannot upset the columns.
  std::istringstream in(line.substr(0, kNameColumn));
  std::string lines, bytes;
  if (line.size() < kNameColumn || !(in >> row.what >> lines >> bytes)) return false;
  if (row.what != "new" && row.what != "replaces" && row.what != "appends" && row.what != "refused")
    return false;
  // stoull throws on text that is no number, so a refused row's two columns must be there but are
  // not converted.
  row.lines = row.what == "refused" ? 0 : std::stoull(lines);
  row.bytes = row.what == "refused" ? 0 : std::stoull(bytes);
  row.name = unescapedName(line.substr(kNameColumn));
  return true;
}

namespace {

// What the files of the split must hold, by the rows: since a file's last
// "new" or "replaces", the lines and bytes of each row, one after the other.
// Each row's bytes are counted apart: under --lf a line that ends in CR, and
// an empty one in LF that an appending open wrote after it, read back as one.
struct Expected {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> rows;  // lines, bytes
  std::uint64_t bytes = 0;
};

}  // namespace

std::string unescapedName(const std::string& shown) {
  std::string name;
  for (std::size_t at = 0; at < shown.size(); ++at) {
    // "\x41" becomes "A": four characters are used up, three here and one by the loop. An escape
    // cut short is kept as it stands.
    if (shown.compare(at, 2, "\\x") == 0 && at + 4 <= shown.size()) {
      name += static_cast<char>(std::stoi(shown.substr(at + 2, 2), nullptr, 16));
      at += 3;
    } else {
      name += shown[at];
    }
  }
  return name;
}

std::uint64_t linesAsRead(const std::string& bytes, bool lfEnds) {
  std::uint64_t lines = 0;
  for (std::size_t at = 0; at < bytes.size(); ++lines) {
    bool afterLineFeed = false;  // by default a CR right after an LF is the line's
    while (at < bytes.size()) {
      char c = bytes[at++];
      if (c == '\r' && (lfEnds || !afterLineFeed)) {
        if (at < bytes.size() && bytes[at] == '\n') ++at;
        break;
      }
      if (c == '\n' && lfEnds) break;
      afterLineFeed = c == '\n';
    }
  }
  return lines;
}

std::uint64_t listedLines(const std::string& name, const std::string& bytes, bool lfEnds) {
  if (name != "QUILLMAR.LST" && !name.ends_with("/QUILLMAR.LST")) return linesAsRead(bytes, lfEnds);
  std::uint64_t pairs = 0;
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
       at = bytes.find("\r\n", at + 2))
    ++pairs;
  return pairs;
}

std::string listingDisagreement(const fake::MemoryFiles& files,
                                const std::vector<std::string>& boundFiles,
                                const split::SplitOptions& options) {
  static const bool reserved = textio::holdMemoryReserve();
  if (!reserved) return "no memory for a report";
  fake::MemoryFiles previewed = files;
  fake::ScriptedSignals signals;
  int signal = 0;
  split::Listing listing =
      split::previewSplit(previewed, signals, {boundFiles, options}, false, signal);
  if (previewed.files != files.files || previewed.folders != files.folders)
    return "the list changed the files";
  fake::MemoryFiles split = files;
  fake::ScriptedTerminal terminal;
  fake::Outcome outcome = fake::splitEachInMemory(split, terminal, boundFiles, options);
  if (listing.status != outcome.status) return "the status differs";

  std::istringstream table(listing.table);
  std::string line;
  std::getline(table, line);  // the heading
  std::string folder;
  std::map<std::string, Expected> expected;
  std::set<std::string> writtenBefore;  // by an earlier run
  std::set<std::string> seenThisRun;
  bool refused = false;
  std::string refusal;  // "(error N: message)"
  bool anyFailed = false;
  while (std::getline(table, line)) {
    Row row;
    if (line.starts_with("Folder: ")) {
      folder = unescapedName(line.substr(8));
    } else if (readRow(line, row)) {
      if (refused) return "a row after a refused one";
      if (row.what == "refused") {
        refused = true;
        refusal = row.name.substr(row.name.find("  (error ") + 2);
        continue;
      }
      std::string path = split.pathOf(folder + row.name);
      if (writtenBefore.contains(path)) return row.name + ": an earlier run's output written again";
      bool there = files.files.contains(path);
      std::string fate = seenThisRun.contains(path) ? "appends" : there ? "replaces" : "new";
      if (row.what != fate) return row.name + ": " + row.what + ", but the split " + fate;
      seenThisRun.insert(path);
      Expected& e = expected[path];
      if (fate != "appends") e = {};
      e.rows.emplace_back(row.lines, row.bytes);
      e.bytes += row.bytes;
    } else {
      // A run's outcome: "Program end", or its failure's report, which a
      // refused row's error is; the next run starts after it.
      if (terminal.shown.find(line) == std::string::npos) return "the split never showed " + line;
      bool failed = line != "Program end";
      if (refused && (!failed || refusal.find(": " + line.substr(0, line.find(" in module"))) ==
                                     std::string::npos))
        return "a refusal the split did not meet";
      anyFailed = anyFailed || failed;
      writtenBefore.insert(seenThisRun.begin(), seenThisRun.end());
      seenThisRun.clear();
      refused = false;
    }
  }
  if (refused) return "a refused row with no outcome";
  bool refusedFirst = outcome.status == split::kRefusedStatus && listing.table.empty();
  if (!refusedFirst && (outcome.status == 0) == anyFailed) return "the outcome differs";
  for (const auto& [path, e] : expected) {
    auto made = split.files.find(path);
    if (made == split.files.end()) return path + " was not written";
    if (made->second.size() != e.bytes) return path + ": its bytes differ";
    std::size_t at = 0;
    for (const auto& [lines, bytes] : e.rows) {
      if (listedLines(path, made->second.substr(at, bytes), options.lfEnds) != lines)
        return path + ": its lines differ";
      at += bytes;
    }
  }
  for (const auto& [path, bytes] : split.files) {
    auto before = files.files.find(path);
    if ((before == files.files.end() || before->second != bytes) && !expected.contains(path))
      return path + " was written with no row";
  }
  return {};
}

}  // namespace testing_support
