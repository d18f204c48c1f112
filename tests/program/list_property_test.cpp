// The list is the split, on the real file system: many generated bound
// files, each listed, split and split under --no-clobber in three copies of
// one hostile folder (links in, out and to nowhere, a link to a file the
// split makes, folders in the way, names at the limits, a FIFO with a
// reader, a read-only file and folder), alone or with a second bound file;
// as nobody when the tests run as root, whom no permission stops (a copy of
// the program that nobody may reach; skipped where the scratch folders are
// out of its reach). The real system's answers are the point, so the real
// program runs. A FIFO with no reader, where the
// split stops at the error the list says it may meet, has a test of its own
// (Trust.AListOfAFifoSaysItNeedsAReader).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "split/boundary.h"
#include "support/binder.h"
#include "support/listing_check.h"
#include "support/other_user.h"
#include "support/run_binary.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

using State = std::map<std::string, std::string>;

// The same hostile folder in each copy.
void layOut(const fs::path& work) {
  fs::create_directories(work / "sub");
  fs::create_directories(work / "DIR");
  fs::create_directories(work / "ROD");
  writeFile((work / "ROD" / "IN").string(), "old IN\r\n");
  writeFile((work / "RO").string(), "old RO\r\n");
  for (const char* folder : {"", "sub", "DIR"}) fs::permissions(work / folder, fs::perms::all);
  fs::permissions(work / "ROD", fs::perms::all & ~fs::perms::owner_write & ~fs::perms::group_write &
                                    ~fs::perms::others_write);
  fs::permissions(work / "RO",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  writeFile((work / "B").string(), "old B\r\n");
  writeFile((work / "sub" / "X").string(), "old X\r\n");
  fs::create_symlink("A", work / "L");               // to a file the split may make
  fs::create_symlink("nowhere/x", work / "D");       // to nowhere, in a folder missing
  fs::create_symlink("LATER", work / "E");           // to nowhere, in this folder
  fs::create_symlink("/tmp", work / "OUT");          // out of the folder
  fs::create_symlink("sub/X", work / "TOX");         // to a file that is there
  fs::create_symlink("../escape", work / "UPLINK");  // up and out
  ::mkfifo((work / "P").c_str(), 0666);              // its reader is the test's
  fs::permissions(work / "P", fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::group_write |
                                  fs::perms::others_read | fs::perms::others_write);
  // A second bound file, and one whose folder would be the first one's.
  writeFile((work / "sub" / "TWO.PRG").string(), bindProcedures({"two"}, {{"A", {"a2"}}}));
  writeFile((work / "TEST.TXT").string(), bindProcedures({}, {{"A", {"t"}}}));
}

// Every entry beneath the folder, links not followed: its kind, its bytes or
// where it leads, and (with `times`) its time. The folder's own full name,
// which a list file of several bound files holds in capitals (as wine names
// it too, on its drive Z:), reads "WORK", so that copies compare.
State stateOf(const fs::path& folder, bool times) {
  std::string own = folder.string();
  std::transform(own.begin(), own.end(), own.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  std::string onWine = "Z:" + own;
  std::replace(onWine.begin(), onWine.end(), '/', '\\');
  State state;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string name = fs::relative(entry.path(), folder).generic_string();
    struct stat st;
    ::lstat(entry.path().c_str(), &st);
    std::string what = S_ISLNK(st.st_mode)    ? "link " + fs::read_symlink(entry.path()).string()
                       : S_ISDIR(st.st_mode)  ? "folder"
                       : S_ISFIFO(st.st_mode) ? "fifo"
                                              : "file " + readFile(entry.path().string());
    for (const std::string& full : {onWine, own})
      for (std::size_t at; (at = what.find(full)) != std::string::npos;)
        what.replace(at, full.size(), "WORK");
    if (times)
      what += " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    state[name] = what;
  }
  return state;
}

const std::vector<std::string>& names() {
  static const std::vector<std::string> kNames = {"A",
                                                  "B",
                                                  "C",
                                                  "MAIN",
                                                  "PREFACE",
                                                  "QUILLMAR.LST",
                                                  "quillmar.lst",
                                                  "sub/X",
                                                  "sub/NEW",
                                                  "sub/",
                                                  "x/.",
                                                  "DIR/.",
                                                  "NEWDIR/x",
                                                  "../UP",
                                                  "/tmp/ABS",
                                                  "L",
                                                  "D",
                                                  "E",
                                                  "LATER",
                                                  "OUT",
                                                  "OUT/x",
                                                  "TOX",
                                                  "UPLINK",
                                                  "DIR",
                                                  "DIR/y",
                                                  "",
                                                  "a b",
                                                  "esc\x1b[2J",
                                                  "del\x7f",
                                                  "B.bak",
                                                  std::string(255, 'M'),
                                                  std::string(256, 'N'),
                                                  "sub/../A",
                                                  "PREFACE/.",
                                                  "PREFACE/",
                                                  "A/",
                                                  "A/x",
                                                  "TEST.PRG",
                                                  "P",
                                                  "sub/../P",
                                                  "RO",
                                                  "ROD",
                                                  "ROD/IN",
                                                  "ROD/NEW"};
  return kNames;
}

std::string generated(std::mt19937& random, const std::vector<std::string>& vocabulary) {
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  std::string bytes;
  for (std::size_t i = pick(3); i > 0; --i) bytes += "pre " + std::to_string(i) + "\r\n";
  for (std::size_t p = 1 + pick(6); p > 0; --p) {
    const std::string& name = vocabulary[pick(vocabulary.size())];
    bytes += pick(4) == 0 ? "" : separatorBlock(name + ".PRG");
    bytes += "PROCEDURE " + name + "\r\n";
    for (std::size_t i = pick(4); i > 0; --i) bytes += "line " + std::to_string(i) + "\r\n";
  }
  return bytes;
}

struct Row {
  std::string what, name;
  std::uint64_t lines = 0, bytes = 0;
};

// The file a name leads to in a folder, links followed: its device and
// inode, "fifo" before them for a FIFO, or empty when there is none.
std::string identity(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))) return {};
  return std::string(S_ISFIFO(st.st_mode) ? "fifo " : "") + std::to_string(st.st_dev) + ":" +
         std::to_string(st.st_ino);
}

// What the FIFO's reader has been sent: all of it, without waiting.
std::string drained(int reader) {
  std::string bytes;
  char block[4096];
  for (ssize_t n; (n = ::read(reader, block, sizeof block)) > 0;)
    bytes.append(block, static_cast<std::size_t>(n));
  return bytes;
}

// The test's end of a copy's FIFO: both ends at once, so that it is read
// and never waited on.
struct FifoReader {
  int fd;
  explicit FifoReader(const fs::path& work)
      : fd(::open((work / "P").c_str(), O_RDWR | O_NONBLOCK)) {}
  ~FifoReader() {
    if (fd >= 0) ::close(fd);
  }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;
};

// A UTF-8 name as Windows compares names: ASCII letters and Latin-1's
// accented capitals (all of code page 437's) in small letters.
std::string folded(const std::string& name) {
  std::string out = name;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
    auto lead = static_cast<unsigned char>(out[i]);
    if (lead == 0xC3 && i + 1 < out.size()) {
      auto next = static_cast<unsigned char>(out[i + 1]);
      if (next >= 0x80 && next <= 0x9E && next != 0x97) out[i + 1] = static_cast<char>(next + 0x20);
      ++i;
    }
  }
  return out;
}

// The Unix file a name in code page 437 leads to under wine, as Windows
// finds it: '\\' or '/' between components, each without its trailing dots
// and blanks, found whatever its case. Empty when there is none.
fs::path foundAsWindowsFinds(const fs::path& folder, const std::string& name) {
  fs::path at = folder;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = name.find_first_of("\\/", start);
    std::string part = name.substr(start, end == std::string::npos ? end : end - start);
    while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
    if (part == ".") part.clear();
    if (!part.empty()) {
      std::string wanted = folded(split::inUtf8(part));
      fs::path next;
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(at, error))
        if (folded(entry.path().filename().string()) == wanted) next = entry.path();
      if (next.empty()) return {};
      at = next;
    }
    if (end == std::string::npos) return at;
    start = end + 1;
  }
}

// Empty when the list agrees with the split and --no-clobber keeps its
// promise; else what differs.
std::string disagreement(const std::string& bound, const std::vector<std::string>& options,
                         void (*layOutFolder)(const fs::path&) = layOut,
                         const RunOptions& asUser = {}) {
  bool windows = testingWindowsProgram();
  ScratchDir listed, split, kept;
  for (const ScratchDir* dir : {&listed, &split, &kept}) {
    fs::create_directories(dir->path / "work");
    fs::permissions(dir->path, fs::perms::all);
    layOutFolder(dir->path / "work");
    writeFile((dir->path / "work" / "TEST.PRG").string(), bound);
  }
  fs::path listedWork = listed.path / "work", splitWork = split.path / "work";
  bool fifos = fs::is_fifo(listedWork / "P");
  FifoReader listedFifo(listedWork), splitFifo(splitWork), keptFifo(kept.path / "work");
  State before = stateOf(listedWork, true);
  RunOptions run = asUser;
  run.arguments = options;
  run.arguments.insert(run.arguments.begin(), "--list");
  run.arguments.push_back("TEST.PRG");
  RunResult list = runBinary(listed, "", {}, run);
  if (windows) std::erase(list.out, '\r');  // the console's line ends
  if (stateOf(listedWork, true) != before) return "the list changed the folder";
  if (fifos && !drained(listedFifo.fd).empty()) return "the list wrote to the FIFO";
  run.arguments.erase(run.arguments.begin());
  RunResult done = runBinary(split, "", {}, run);
  if (list.status != done.status)
    return "status " + std::to_string(list.status) + ", the split's " + std::to_string(done.status);

  std::istringstream table(list.out);
  std::string line, outcome, folder;
  std::getline(table, line);
  std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> expected;  // by identity
  std::vector<std::string> rowsSeen;
  bool replaces = false;
  while (std::getline(table, line)) {
    if (line.starts_with("Total: "))
      break;  // the totals, and the check's verdicts, under the table
    if (line.starts_with("Folder: ")) {
      folder = unescapedName(line.substr(8));
      if (windows && folder.starts_with("Z:")) {  // wine's drive for the Unix root
        folder = folder.substr(2);
        std::replace(folder.begin(), folder.end(), '\\', '/');
      }
      continue;
    }
    std::istringstream columns(line.substr(0, std::min<std::size_t>(line.size(), 33)));
    Row row;
    std::string lines, bytes;
    if (line.size() < 33 || !(columns >> row.what >> lines >> bytes) ||
        (row.what != "new" && row.what != "replaces" && row.what != "appends" &&
         row.what != "sends" && row.what != "refused")) {
      outcome = line;
      continue;
    }
    if (row.what == "refused") continue;
    row.name = unescapedName(line.substr(33));
    if (std::size_t aside = row.name.find("  ("); aside != std::string::npos)
      row.name.resize(aside);  // what the split may do instead, for a FIFO
    fs::path relative = fs::path(folder).lexically_relative(listedWork);
    auto leadsTo = [&](const fs::path& work) {
      if (!windows) return identity(work / relative / row.name);
      fs::path found = foundAsWindowsFinds(work, relative.generic_string() + "/" + row.name);
      return found.empty() ? std::string() : identity(found);
    };
    std::string id = leadsTo(splitWork);
    if (id.empty()) return row.name + ": listed " + row.what + ", not written";
    bool again = std::find(rowsSeen.begin(), rowsSeen.end(), id) != rowsSeen.end();
    bool there = !leadsTo(listedWork).empty();
    std::string fate = again                    ? "appends"
                       : !there                 ? "new"
                       : id.starts_with("fifo") ? "sends"
                                                : "replaces";
    if (fate != row.what) return row.name + ": listed " + row.what + ", the split " + fate;
    replaces = replaces || fate == "replaces" || fate == "sends";
    rowsSeen.push_back(id);
    auto& [l, b] = expected[id];
    if (fate != "appends") l = b = 0;
    l += std::stoull(lines);
    b += std::stoull(bytes);
  }
  std::string shown = done.out;

  while (shown.ends_with("\r\n")) shown.resize(shown.size() - 2);
  std::string last =
      shown.substr(shown.rfind("\r\n") == std::string::npos ? 0 : shown.rfind("\r\n") + 2);
  if (last != outcome) return "the outcome \"" + outcome + "\", the split's \"" + last + "\"";
  if (fifos) {
    std::string sent = drained(splitFifo.fd);
    std::string id = identity(splitWork / "P");
    auto [l, b] = expected.contains(id) ? expected[id] : std::pair<std::uint64_t, std::uint64_t>{};
    if (sent.size() != b || linesAsRead(sent, false) != l) return "P: its lines or bytes differ";
  }
  State after = stateOf(splitWork, false), untouched = stateOf(listedWork, false);
  for (const auto& [name, what] : after) {
    std::string id = identity(splitWork / name);
    if (id.empty() || untouched[name] == what) continue;
    if (!expected.contains(id)) return name + " was written with no row";
    auto [l, b] = expected[id];
    std::string bytes = readFile((splitWork / name).string());
    if (bytes.size() != b || listedLines(name, bytes, false) != l)
      return name + ": its lines or bytes differ";
  }

  run.arguments.insert(run.arguments.begin(), "-n");
  fs::path keptWork = kept.path / "work";
  State keptBefore = stateOf(keptWork, true);
  RunResult keeping = runBinary(kept, "", {}, run);
  if (fifos && !drained(keptFifo.fd).empty()) return "-n wrote to the FIFO";
  if (replaces) {
    if (keeping.status != 3) return "-n replaced, with status " + std::to_string(keeping.status);
    if (stateOf(keptWork, true) != keptBefore) return "-n changed the folder";
  } else {
    if (keeping.status != done.status) return "-n: status " + std::to_string(keeping.status);
    if (stateOf(keptWork, false) != after) return "-n wrote other files than the split";
  }
  return {};
}

TEST(ListProperty, TheListIsTheSplitOnTheRealFileSystem) {
  if (testingWindowsProgram()) GTEST_SKIP() << "the folder's links need privileges on Windows";
  ScratchDir tools;
  RunOptions asUser;
  if (::geteuid() == 0)
    if (std::string why = runAsNobody(tools, asUser); !why.empty()) GTEST_SKIP() << why;
  std::mt19937 random(20261226);
  const std::vector<std::vector<std::string>> optionSets = {
      {}, {"--whole-sources"}, {"-d", "made/new"}, {"sub/TWO.PRG"}, {"TEST.TXT"}};
  // Made by hand: a link to a file the split makes, before and after it.
  const std::vector<std::string> byHand = {
      bindProcedures({"p"}, {{"A", {"a"}}, {"L", {"l"}}}),
      bindProcedures({"p"}, {{"L", {"l"}}, {"A", {"a"}}}),
      bindProcedures({}, {{"E", {"e"}}, {"LATER", {"later"}}, {"E", {"e2"}}}),
      bindProcedures({}, {{"A", {"a"}}, {"A/", {"x"}}}),
      bindProcedures({}, {{"PREFACE/", {"x"}}}),
  };
  int cases = 0;
  for (std::size_t i = 0; i < byHand.size() + 120; ++i) {
    std::string bound = i < byHand.size() ? byHand[i] : generated(random, names());
    for (const auto& options : optionSets) {
      std::string why = disagreement(bound, options, layOut, asUser);
      EXPECT_EQ(why, "") << "case " << i << " with " << (options.empty() ? "no option" : options[0])
                         << ":\n"
                         << bound;
      ++cases;
    }
  }
  RecordProperty("cases", cases);
}

// The same, for the Windows program under wine: no links, but the names
// Windows takes for one file (trailing dots and blanks, case, code page 437's
// capitals), the characters it refuses, devices and streams, in the folder
// and in one the split makes, alone or with a second bound file. Wine's file
// system is the point.
void layOutForWindows(const fs::path& work) {
  fs::create_directories(work / "SUB");
  fs::create_directories(work / "DIR");
  writeFile((work / "B").string(), "old B\r\n");
  writeFile((work / "SUB" / "X").string(), "old X\r\n");
  writeFile((work / "SUB" / "TWO.PRG").string(), bindProcedures({"two"}, {{"A", {"a2"}}}));
}

TEST(ListProperty, TheListIsTheSplitOnWindows) {
  if (!testingWindowsProgram()) GTEST_SKIP() << "the Windows program under wine";
  const std::vector<std::string> vocabulary = {"A",
                                               "a",
                                               "MAIN",
                                               "main",
                                               "MAIN.",
                                               "MAIN ",
                                               "MAIN. .",
                                               "PREFACE.",
                                               "QUILLMAR.LST.",
                                               "quillmar.lst ",
                                               "CAF\x82",
                                               "CAF\x90",
                                               "\x84x",
                                               "\x8Ex",
                                               "SUB\\X",
                                               "SUB.\\X",
                                               "sub\\y",
                                               "*",
                                               "a|b",
                                               "a<b",
                                               "ctl\x01",
                                               "x\\",
                                               "x/",
                                               std::string(255, 'M'),
                                               std::string(256, 'N'),
                                               "CON",
                                               "LPT1.txt",
                                               "x:y",
                                               "..\\UP",
                                               "C:\\ABS",
                                               "",
                                               "a b",
                                               "NEWDIR\\x",
                                               "DIR",
                                               "B",
                                               "TEST.PRG"};
  std::mt19937 random(20261227);
  const std::vector<std::vector<std::string>> optionSets = {
      {}, {"-d", "made\\new"}, {"SUB\\TWO.PRG"}};
  int cases = 0;
  for (int i = 0; i < 40; ++i) {
    std::string bound = generated(random, vocabulary);
    for (const auto& options : optionSets) {
      std::string why = disagreement(bound, options, layOutForWindows);
      EXPECT_EQ(why, "") << "case " << i << " with " << (options.empty() ? "no option" : options[0])
                         << ":\n"
                         << bound;
      ++cases;
    }
  }
  RecordProperty("cases", cases);
}

}  // namespace
