#include "split/listing.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string_view>

#include "textio/rules/dos_names.h"
#include "textio/rules/errors.h"
#include "textio/rules/paths.h"
#include "textio/rules/windows_rules.h"
#include "textio/run/name_arena.h"
#include "textio/run/name_set.h"
#include "textio/run/preview_files.h"
#include "textio/run/run_end.h"
#include "textio/run/silent_terminal.h"

namespace split {

void FullNames::add(std::string_view folder, std::string_view name) {
  if (folders.empty() || folders.back().name != folder)
    folders.push_back({std::string(folder), names.size()});
  names.push_back({arena.add(name), static_cast<std::uint16_t>(name.size())});
}

std::string FullNames::operator[](std::size_t number) const {
  auto after =
      std::upper_bound(folders.begin(), folders.end(), number,
                       [](std::size_t n, const Folder& folder) { return n < folder.from; });
  const Name& name = names[number];
  return std::prev(after)->name + std::string(arena.at(name.at, name.size));
}

std::vector<std::string> FullNames::all() const {
  std::vector<std::string> each;
  for (std::size_t number = 0; number < size(); ++number) each.push_back((*this)[number]);
  return each;
}

std::string escapedName(std::string_view name, textio::NameRules rules) {
  bool posix = rules == textio::NameRules::kPosix;
  std::string shown = posix ? std::string(name) : textio::windows::shownName(name);
  // The length of the well-formed UTF-8 character of U+00A0 or above at
  // `at`, else 0: its bytes of 80h-9Fh are no C1 controls to a terminal.
  auto printableCharacter = [&shown](std::size_t at) -> std::size_t {
    auto byte = [&shown](std::size_t i) { return static_cast<unsigned char>(shown[i]); };
    unsigned char lead = byte(at);
    std::size_t size = lead >= 0xC2 && lead < 0xE0   ? 2
                       : lead >= 0xE0 && lead < 0xF0 ? 3
                       : lead >= 0xF0 && lead < 0xF5 ? 4
                                                     : 0;
    if (size == 0 || at + size > shown.size()) return 0;
    for (std::size_t i = at + 1; i < at + size; ++i)
      if ((byte(i) & 0xC0) != 0x80) return 0;
    unsigned char second = byte(at + 1);
    bool shortest = (lead != 0xE0 || second >= 0xA0) && (lead != 0xF0 || second >= 0x90);
    bool scalar = (lead != 0xED || second < 0xA0) && (lead != 0xF4 || second < 0x90);
    bool c1 = lead == 0xC2 && second < 0xA0;
    return shortest && scalar && !c1 ? size : 0;
  };
  std::string out;
  for (std::size_t at = 0; at < shown.size();) {
    auto c = static_cast<unsigned char>(shown[at]);
    // On Windows the high bytes are code page 437's letters, never controls.
    std::size_t character = posix && c >= 0x80 ? printableCharacter(at) : 0;
    if (character > 0) {
      out.append(shown, at, character);
      at += character;
      continue;
    }
    // A C1 control in UTF-8 (C2h 80h-9Fh) is escaped whole.
    bool c1 = posix && c == 0xC2 && at + 1 < shown.size() &&
              (static_cast<unsigned char>(shown[at + 1]) & 0xE0) == 0x80;
    bool escaped =
        c < 0x20 || c == 0x7F || (posix && c >= 0x80 && c <= 0x9F) || c1 || (c == '\\' && posix);
    if (escaped) {
      char text[5];
      std::snprintf(text, sizeof text, "\\x%02X", c);
      out += text;
    } else {
      out += static_cast<char>(c);
    }
    ++at;
  }
  return out;
}

namespace {

std::string row(std::string_view what, const std::string& lines, const std::string& bytes,
                std::string_view name) {
  char columns[64];
  std::snprintf(columns, sizeof columns, "%-9.*s%9s%13s  ", static_cast<int>(what.size()),
                what.data(), lines.c_str(), bytes.c_str());
  return std::string(columns).append(name).append("\n");
}

// The error an open for writing meets at a FIFO with no reader.
std::string noReaderError() {
  return std::to_string(textio::kDeviceUnavailable) + ": " +
         std::string(textio::errorMessage(textio::kDeviceUnavailable));
}

std::string_view fateWord(textio::Fate fate) {
  switch (fate) {
    case textio::Fate::kNew: return "new";
    case textio::Fate::kReplaces: return "replaces";
    case textio::Fate::kAppends: return "appends";
    case textio::Fate::kSends: return "sends";
  }
  return {};
}

// The lines of the bound files, across the command's runs.
struct Totals {
  std::uint64_t files = 0, lines = 0, bytes = 0;  // of the bound files' lines: not the list files
  std::uint64_t read = 0, leftOut = 0, unblocked = 0;
  std::string firstUnblocked;  // "NAME:LINE"
};

// The outputs asked for in a run, one after another in a few bytes each
// (name_set.h): a split of many procedures asks for as many. Each is the
// lines written before it, less those before the output before, with its
// sign and its kind in the low bits; and its name as the part that differs
// from the name before.
class AskedOutputs {
 public:
  struct Asked {
    std::string name;
    bool isList = false;
    std::uint64_t writtenBefore = 0;
  };
  // Reads them in order, from the first.
  class Reader {
   public:
    explicit Reader(const AskedOutputs& asked) : asked(&asked) {}
    bool next(Asked& out);

   private:
    const AskedOutputs* asked;
    std::size_t at = 0;
    Asked last;
  };

  void add(std::string_view name, bool isList, std::uint64_t written);
  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  void clear() { *this = {}; }

 private:
  std::deque<char> bytes;  // in blocks: no copy of them all as they grow
  std::string lastName;
  std::uint64_t lastWritten = 0;
  std::size_t count = 0;
};

void AskedOutputs::add(std::string_view name, bool isList, std::uint64_t written) {
  // The lines written go up from one output to the next; either way, the
  // difference is kept whole.
  std::uint64_t change =
      written >= lastWritten ? (written - lastWritten) << 1 : ((lastWritten - written) << 1) - 1;
  textio::putNumber(bytes, change << 1 | (isList ? 1 : 0));
  textio::putName(bytes, lastName, name);
  lastName = name;
  lastWritten = written;
  ++count;
}

bool AskedOutputs::Reader::next(Asked& out) {
  if (at >= asked->bytes.size()) return false;
  std::uint64_t first = textio::takeNumber(asked->bytes, at);
  last.isList = (first & 1) != 0;
  std::uint64_t change = first >> 1;
  last.writtenBefore = (change & 1) == 0 ? last.writtenBefore + (change >> 1)
                                         : last.writtenBefore - ((change + 1) >> 1);
  last.name = textio::takeName(asked->bytes, at, last.name);
  out = last;
  return true;
}

class Lister final : public SplitWatch {
 public:
  Lister(const textio::PreviewFiles& preview, Listing& listing, textio::NameRules rules,
         bool several, ListForm form)
      : preview(preview), listing(listing), rules(rules), several(several), form(form) {}
  // The names asked for are kept compactly, one after the other, with the
  // folders they were asked in: a split of many procedures asks for as many.
  void outputAsked(const std::string& name, FileKind kind, std::uint64_t written) override {
    if (folders.empty() || folders.back() != preview.workingFolder()) {
      folders.push_back(preview.workingFolder());
      folderFrom.push_back(asked.size());
    }
    asked.add(name, kind == kListFile, written);
  }
  void runEnded(int status, const textio::Failure& failure, const RunAccount& account) override;
  void addDone(const textio::PreviewedOutput& done, std::uint64_t lines, const std::string& folder,
               const std::string& name, bool isList);
  std::uint64_t linesOf(const AskedOutputs::Reader& after, const AskedOutputs::Asked& output,
                        const RunAccount& account) const;
  void addToTotals(const RunAccount& account);
  // The totals, under a table that was shown.
  void commandEnded();

 private:
  std::string inFolder(const std::string& folder, const std::string& name) const;
  void showFolder(const std::string& folder);
  // The heading comes with the first row: a command refused before any run
  // shows no table.
  void add(std::string_view text) {
    if (!headed)
      put(form == ListForm::kTable ? row("What", "Lines", "Bytes", "Name")
                                   : std::string("what\tlines\tbytes\tfolder\tname\terror\n"));
    headed = true;
    put(text);
  }
  // A row of an output, in the form asked for; the table's other lines
  // (folders, outcomes, totals) only in the table.
  // `aside`, for the table alone, says what the split may do instead.
  void addOutput(std::string_view what, const std::string& lines, const std::string& bytes,
                 const std::string& folder, const std::string& name, const std::string& error,
                 std::string_view aside = {}) {
    if (form == ListForm::kTable) {
      showFolder(folder);
      std::string shown = escapedName(name, rules);
      if (!error.empty()) shown += "  (error " + error + ")";
      if (!aside.empty()) shown.append("  (").append(aside).append(")");
      add(row(what, lines, bytes, shown));
      return;
    }
    std::string line(what);
    for (const std::string& field :
         {lines, bytes, escapedName(inFolder(folder, ""), rules), escapedName(name, rules), error})
      line.append("\t").append(field);
    add(line + "\n");
  }
  void addInTable(std::string_view text) {
    if (form == ListForm::kTable) add(text);
  }
  void put(std::string_view text) {
    if (listing.show)
      listing.show(text);
    else
      listing.table += text;
  }

  const textio::PreviewFiles& preview;
  Listing& listing;
  textio::NameRules rules;
  bool several;        // several bound files: each run's rows under its folder
  AskedOutputs asked;  // since the last run's end
  // Where the folder changes: the first name asked in each of `folders`.
  std::vector<std::size_t> folderFrom;
  std::vector<std::string> folders;
  std::size_t listed = 0;  // of the preview's outputs
  ListForm form;
  Totals totals;
  bool headed = false;
  std::string folderShown;
  bool anyFolderShown = false;
};

// The folder as the system writes it.
std::string Lister::inFolder(const std::string& folder, const std::string& name) const {
  std::string full = textio::joinedName(folder, name, rules);
  if (rules == textio::NameRules::kWindows) std::replace(full.begin(), full.end(), '/', '\\');
  return full;
}

void Lister::showFolder(const std::string& folder) {
  if (anyFolderShown && folder == folderShown) return;
  anyFolderShown = true;
  folderShown = folder;
  addInTable("Folder: " + escapedName(inFolder(folder, ""), rules) + "\n");
}

// An output the split opened and closed: its row, its part of the totals,
// and, when it was there, its name for --no-clobber.
void Lister::addDone(const textio::PreviewedOutput& done, std::uint64_t lines,
                     const std::string& folder, const std::string& name, bool isList) {
  // Whether a FIFO has a reader is known only when the split opens it.
  std::string unlessRead =
      done.needsReader != 0 ? noReaderError() + ", unless a reader is there then" : "";
  // Which short name a volume gives a file, if any, it says only as it makes it.
  std::string_view shortName =
      done.maybeShortName != 0
          ? "appended to instead, if Windows gives a file made before it this short name"
          : "";
  addOutput(fateWord(done.fate()), std::to_string(lines), std::to_string(done.bytes), folder, name,
            unlessRead, shortName);
  if (!isList) {
    totals.files += done.fate() == textio::Fate::kAppends ? 0 : 1;
    totals.lines += lines;
    totals.bytes += done.bytes;
  }
  // What was there, a FIFO too, is what --no-clobber names before it
  // writes anything: once, since a file opened again appends.
  if (done.fate() == textio::Fate::kReplaces || done.fate() == textio::Fate::kSends) {
    std::string within = inFolder(folder, "");
    listing.replaced.add(within, std::string_view(inFolder(folder, name)).substr(within.size()));
  }
}

// An output's lines are those the split wrote before the next output of
// the bound file's lines was asked, or the run ended: not the CR LF pairs
// written, which a line may hold and which an LF line end is not.
std::uint64_t Lister::linesOf(const AskedOutputs::Reader& after, const AskedOutputs::Asked& output,
                              const RunAccount& account) const {
  AskedOutputs::Reader ahead = after;
  AskedOutputs::Asked next;
  while (ahead.next(next))
    if (!next.isList) return next.writtenBefore - output.writtenBefore;
  return account.linesWritten - output.writtenBefore;
}

void Lister::addToTotals(const RunAccount& account) {
  totals.read += account.linesRead;
  totals.leftOut += account.linesLeftOut;
  if (account.unblocked != 0 && totals.unblocked == 0)
    totals.firstUnblocked =
        escapedName(account.boundFile, rules) + ":" + std::to_string(account.firstUnblocked);
  totals.unblocked += account.unblocked;
}

// The outputs asked for pair with the preview's, in order: each open of the
// split opened at most one file, and only the last, which it refused, may
// have none or one it never closed. The next run's are its own.
void Lister::runEnded(int status, const textio::Failure& failure, const RunAccount& account) {
  const textio::PreviewedOutputs& outputs = preview.outputs();
  if (!preview.readOnlyOnce().empty()) return;  // refused unread: no rows
  // A run that ended before it asked for any output says where it stood.
  if (several && asked.empty()) showFolder(preview.workingFolder());
  std::size_t in = 0;
  AskedOutputs::Reader reader(asked);
  AskedOutputs::Asked output;
  for (std::size_t i = 0; reader.next(output); ++i, ++listed) {
    while (in + 1 < folders.size() && folderFrom[in + 1] <= i) ++in;
    if (listed < outputs.size() && outputs[listed].closed) {
      textio::PreviewedOutput done = outputs[listed];
      std::uint64_t lines =
          output.isList ? static_cast<std::uint64_t>(done.lines) : linesOf(reader, output, account);
      addDone(done, lines, folders[in], output.name, output.isList);
    } else {
      addOutput("refused", "-", "-", folders[in], output.name,
                std::to_string(failure.number) + ": " +
                    std::string(textio::errorMessage(failure.number)));
    }
  }
  addInTable(status == 0 ? std::string("Program end\n") : textio::failureReport(failure) + "\n");
  addToTotals(account);
  listed = outputs.size();  // a refusal before its open made no output
  asked.clear();
  folderFrom.clear();
  folders.clear();
}

// "Total: 4 files, 100 lines, 2345 bytes, from 120 lines read; 20 left out
// (blocks and PROCEDURE lines)": of the bound files' lines alone, so that
// every line read is written or left out.
void Lister::commandEnded() {
  if (!headed || form != ListForm::kTable) return;
  std::string line = "Total: " + std::to_string(totals.files) +
                     (totals.files == 1 ? " file, " : " files, ") + std::to_string(totals.lines) +
                     " lines, " + std::to_string(totals.bytes) + " bytes, from " +
                     std::to_string(totals.read) + " lines read; " +
                     std::to_string(totals.leftOut) + " left out (blocks and PROCEDURE lines)";
  if (totals.unblocked != 0)
    line += "; " + std::to_string(totals.unblocked) +
            (totals.unblocked == 1 ? " PROCEDURE line" : " PROCEDURE lines") +
            " without a block, the first at " + totals.firstUnblocked;
  listing.totals = line + "\n";
  if (listing.show) listing.show(listing.totals);
}

}  // namespace

Listing previewSplit(textio::FileSystem& files, textio::Signals& signals,
                     const SplitRequest& request, bool ownConsole, int& signal,
                     std::function<void(std::string_view)> show, ListForm form) {
  Listing listing;
  listing.show = std::move(show);
  textio::PreviewFiles preview(files);
  textio::SilentTerminal terminal(ownConsole);
  Lister lister(preview, listing, files.nameRules(), request.boundFiles.size() > 1, form);
  SplitOptions options = request.options;
  options.watch = &lister;
  options.noClobber = false;  // every file in the way is named, not just the first
  listing.status =
      splitEach(preview, terminal, signals,
                {request.boundFiles, options, request.startFailure, &listing.ended}, signal);
  if (signal == 0) lister.commandEnded();
  listing.readOnlyOnce = preview.readOnlyOnce();
  return listing;
}

}  // namespace split
