// What a split would do, found out by running it over a preview of the file
// system (preview_files.h) and a silent terminal: the same split, with
// nothing written. --list shows it; --no-clobber asks it first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "split/driver.h"
#include "textio/run/file_system.h"
#include "textio/run/name_arena.h"
#include "textio/run/signals.h"

namespace split {

// Full names in the order met, kept as the preview keeps names: each folder
// once, and the names in blocks that never move, since a split over its own
// earlier outputs meets every one of them there.
class FullNames {
 public:
  // `folder` ends with its separator; `name` is from there.
  void add(std::string_view folder, std::string_view name);
  bool empty() const { return names.empty(); }
  std::size_t size() const { return names.size(); }
  std::string operator[](std::size_t number) const;
  std::vector<std::string> all() const;

 private:
  struct Folder {
    std::string name;
    std::size_t from;  // its first name's number
  };
  struct Name {
    textio::NameArena::Position at;
    std::uint16_t size;
  };
  textio::NameArena arena;
  std::deque<Name> names;
  std::vector<Folder> folders;
};

struct Listing {
  // A row for each output in the order the split opens it (what would
  // happen to it, its lines and bytes, its name), a line naming the folder
  // where that changes, and a last row for each bound file: "Program end"
  // or the failure's report.
  std::string table;
  // The line under it: the files and lines of the bound files' outputs, the
  // lines read and those left out (listing.cpp: commandEnded).
  std::string totals;
  // When set, the table's text goes here as it is made instead.
  std::function<void(std::string_view)> show;
  // The full names of the outputs that are there: files the split would
  // empty and write again, and FIFOs it would write to.
  FullNames replaced;
  int status = 0;  // the split's
  // A bound file that could be read only once (preview_files.h): the preview
  // stopped at it, unread.
  std::string readOnlyOnce;
  CommandEnd ended;  // the command's own refusals
};

// A name as it is shown outside the 80x25 screen: the control bytes, DEL
// and under POSIX rules the C1 controls (80h-9Fh, but inside a character of
// UTF-8 past U+009F) as \xHH, so that none reaches the user's terminal, and
// so is a '\' where it is no folder separator, so that the name reads one way
// only; under Windows' rules, whose high bytes are code page 437's letters,
// a wide mark is '?'.
std::string escapedName(std::string_view name, textio::NameRules rules);

// The table for people, aligned, with the folders, each run's outcome and
// the totals; or tab-separated values for scripts: a heading row, then one
// row per output (what, lines, bytes, folder, name, error), names escaped.
enum class ListForm { kTable, kTsv };

// `ownConsole`: whether the program has its console to itself, which
// decides where the outputs go. `signal` is set when one ended the preview.
Listing previewSplit(textio::FileSystem& files, textio::Signals& signals,
                     const SplitRequest& request, bool ownConsole, int& signal,
                     std::function<void(std::string_view)> show = {},
                     ListForm form = ListForm::kTable);

}  // namespace split
