// Text files: lines in and out with CR LF line ends (or, under --lf, each
// with the end it had), buffered blocks, and the table of files a run opened
// and wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textio/rules/errors.h"
#include "textio/rules/written_set.h"
#include "textio/run/file_system.h"

namespace textio {

// Blocks of a pipe, a terminal or a device can be seen, and so can the list
// file's on a full disk: they stay small. A regular file's cannot.
constexpr std::size_t kSmallBlock = 512;
constexpr std::size_t kLargeBlock = std::size_t{64} * 1024;
constexpr std::size_t kLongestLine = 32766;

// How a file is opened, by three properties of the name and its use: where
// the name may lead (only the user's own name out of the working folder),
// whether the file keeps small blocks even when it is a regular file (one
// the user watches grow), and whether the name is first checked against the
// files of the run (the user's names: the bound file is not open yet when
// they are). `tag` is the opener's own word for the file, kept to name it
// when a step of it fails.
struct OpenAs {
  Reach reach = Reach::kAnywhere;
  bool smallBlocks = false;
  bool checkFirst = true;
  int tag = 0;
};

struct Session;

// The end a line had, and is written back with under --lf. The default
// reading writes every line with CR LF.
enum class LineEnd : unsigned char { kCrLf, kLf, kCr, kNone };
std::string_view bytesOf(LineEnd end);

// What the reading of a file met that the run may hint at afterwards: seen
// while the lines are read, with no pass of its own.
struct ReadingFacts {
  bool crLf = false;        // a line ended in CR LF
  bool loneLf = false;      // the default reading took an LF into a line
  std::uint64_t ctrlZ = 0;  // the Ctrl-Z that ended the reading: its byte, from 1; 0 when none
  // The file's bytes: a regular file's size as it was opened (`exact`);
  // else, once a Ctrl-Z ended the reading, those read so far.
  std::uint64_t length = 0;
  bool exact = false;
};

struct TextFile {
  Session* session = nullptr;  // whose host reads and writes it
  std::string name;
  Direction direction = Direction::kReading;
  int tag = 0;  // OpenAs::tag
  HostFile host;
  FileId id;
  std::unique_ptr<char[]> buffer;
  std::size_t capacity = 0;
  std::size_t start = 0;    // reading: the next unread byte in the buffer
  std::size_t end = 0;      // reading: bytes in the buffer; writing: bytes waiting
  bool textEnded = false;   // reading: no byte remains, or the Ctrl-Z was reached
  std::uint64_t lines = 0;  // reading: the lines begun, so the number of the last
  // Reading: an LF alone ends a line too, and each line keeps its end
  // (`ended`); NUL and Ctrl-Z keep their meaning.
  bool lfEnds = false;
  LineEnd ended = LineEnd::kCrLf;  // reading: the end of the line read last
  std::uint64_t before = 0;        // reading: the bytes of the blocks ahead of the buffer's
  ReadingFacts facts;              // reading
  // Writing: each byte of 80h and above goes out as the UTF-8 of its
  // character in code page 437 (rules/unicode_text.h).
  bool utf8Text = false;
};

// What an open met that it may not open, in words and a name: "the bound
// file" X, "standard output", "written by the split of" X.
struct Met {
  std::string words;
  std::string name;
};

// What the runs of one command share: the files each earlier run wrote,
// which no later run may read as its bound file; and under --no-clobber what
// the command made, so that a clash can take it all back, and the clash.
struct CommandFiles {
  struct EarlierRun {
    std::string boundFile;  // as given
    WrittenSet written;
  };
  std::vector<EarlierRun> earlier;
  std::string readBack;  // set: a bound file that the run of `writer` wrote
  std::string writer;
  // What no run of the command opens for writing: every bound file given,
  // and the files standard output and error are; each as an explanation
  // names it (Met).
  struct Kept {
    FileId id;
    Met met;
  };
  std::vector<Kept> kept;
  std::size_t boundFilesKept = 0;  // of `kept`
  // The first output of an earlier run that a later one met (error 58), as
  // the later run named it, and the bound file whose split wrote it.
  std::string rewritten, rewriter;

  bool onlyNew = false;  // no file that was there is opened for writing
  // What it made under onlyNew, in the order made: the folders by their full
  // names, and the files compactly (a split of many procedures makes as
  // many) by their names in the folders they were made in, and their
  // identities, so that only what is still a file made is taken away.
  std::vector<std::string> madeFolders;
  std::vector<std::string> madeIn;  // the full names of the folders files were made in
  std::string madeNames;
  std::deque<std::uint32_t> madeEnds;   // where each file's name ends in madeNames
  std::deque<std::uint32_t> madeWhere;  // its folder in madeIn
  WrittenSet madeIds;
  NameRules madeUnder = NameRules::kPosix;  // the rules its names are joined by
  void noteMade(FileSystem& files, const std::string& name, const FileId& id);
  std::size_t madeCount() const { return madeEnds.size(); }
  std::string madeFile(std::size_t number) const;  // its full name

  std::string clash;  // the full name of the file that was there
};

struct FileTable {
  std::vector<std::unique_ptr<TextFile>> opened;  // open now, oldest first
  std::vector<FileId> kept;                       // the bound file, which no output may reach
  WrittenSet written;
  // Set by a command of several runs, or one that may replace nothing
  // (onlyNew: an output is made new, unless this run wrote it already, and a
  // file in the way is error 58).
  CommandFiles* command = nullptr;
  // The file of the step that failed, when it was one of a file (an empty
  // name too): what an explanation of the failure names.
  struct Tried {
    std::string name;
    int tag;  // OpenAs::tag
  };
  std::optional<Tried> tried;
  // What the failed open met, when the explanation says it: a file the
  // command keeps, or an earlier run's output.
  Met met;
};

// The full name of a name in the working folder, or the name itself when
// the system gives none.
std::string fullNameIfAny(FileSystem& files, const std::string& name);

// A host's failure as the run's, at the step that met it.
void failUnlessDone(HostAnswer answer, Location where);

// The returned file stays valid until it is closed.
TextFile& openForReading(Session& session, const std::string& name, const OpenAs& as = {});
// A file this run already wrote is appended to; any other is emptied.
TextFile& openForWriting(Session& session, const std::string& name, const OpenAs& as = {});
// The file (the bound file) may not be opened for writing in this run. When
// it, or a file the command keeps, is already one of `outputs` (each a name
// and its OpenAs::tag), that is error 55 now, before any of them is opened
// and emptied.
struct NamedOutput {
  std::string_view name;
  int tag;
};
void keepFromWriting(Session& session, const FileId& id,
                     std::initializer_list<NamedOutput> outputs);

bool atEnd(TextFile& file);
// Reuses the string's storage; the line's end is left in file.ended.
void readLine(TextFile& file, std::string& line);
void writeLine(TextFile& file, std::initializer_list<std::string_view> texts);
void writeLine(TextFile& file, std::string_view text, LineEnd end);

// Most lines are plain (textfile.cpp: plainLineEnd, the rule readLine's
// quick path follows too): whole in the buffer, ending in CR LF, with no
// NUL, Ctrl-Z, lone CR or other LF, no longer than the limit. The run of such
// lines at the start of the unread bytes, up to the first that starts with
// `stop` (not empty), but for its last `keep` lines (fewer than 8), is taken as it is:
// readLine goes on after it, and `count` is the lines taken. Empty when the
// run is no longer than `keep`. Under --lf a line that ends in LF alone is
// plain too: it is written back as it is as well.
std::string_view takePlainLines(TextFile& file, std::string_view stop, int keep,
                                std::uint64_t& count);
// Writes bytes that are already whole lines, as writeLine would have.
void writeLines(TextFile& file, std::string_view lines);
// Written in large blocks: a regular file other than the list file, whose
// blocks cannot be seen.
bool writesLargeBlocks(const TextFile& file);

void close(TextFile& file);
void closeAll(Session& session);

// For the ends of a run that failed: closes every open file, oldest first, and
// goes on past a file that cannot be written out, after handing its failure
// over.
void closeAllReporting(Session& session, void (*onFailure)(Session&, const Failure&));

}  // namespace textio
