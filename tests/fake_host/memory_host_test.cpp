// The in-memory host answers as the real Linux host does: the same folder
// laid out in both, every call of the file port made on each with the same
// name, over generated shapes of names (a file named as a folder, "." and
// ".." after a file, a folder or nothing, empty components), and every
// answer compared, with what is left in the folder after it. A run in memory
// is only worth what its host's answers are. So too in folders that may not
// be searched or written. (The in-memory host has no links: the run's rules
// about them are tested on the real program.)
#include "fake_host/memory_host.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/other_user.h"
#include "support/scratch.h"
#include "textio/host/process.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// The folder, in both: a file, a folder with a file in it, an empty folder.
void layOutReal(const fs::path& work) {
  fs::create_directories(work / "DIR");
  fs::create_directories(work / "EMPTY");
  writeFile((work / "FILE").string(), "f");
  writeFile((work / "DIR" / "X").string(), "x");
}

void layOutInMemory(fake::MemoryFiles& files) {
  files.plant("work/FILE", "f");
  files.plant("work/DIR/X", "x");
  files.folders.insert("work/EMPTY");
  files.here = "work";
}

// What is in the folder: each entry, a folder's with a slash, a file's with
// its bytes.
std::string realState(const fs::path& work) {
  std::set<std::string> seen;
  for (const auto& entry : fs::recursive_directory_iterator(work)) {
    std::string name = fs::relative(entry.path(), work).generic_string();
    seen.insert(entry.is_directory() ? name + "/" : name + "=" + readFile(entry.path().string()));
  }
  std::string all;
  for (const std::string& entry : seen) all += entry + " ";
  return all;
}

std::string memoryState(const fake::MemoryFiles& files) {
  std::set<std::string> seen;
  for (const std::string& folder : files.folders)
    if (folder.starts_with("work/")) seen.insert(folder.substr(5) + "/");
  for (const auto& [file, bytes] : files.files)
    if (file.starts_with("work/")) seen.insert(file.substr(5) + "=" + bytes);
  std::string all;
  for (const std::string& entry : seen) all += entry + " ";
  return all;
}

// One call of the port, its answer written out in full.
using Call = std::string (*)(textio::FileSystem&, const std::string&);

std::string facts(const textio::HostFileInfo& info) {
  return std::string(info.directory ? " folder" : "") + (info.regular ? " regular" : "") +
         (info.empty ? " empty" : "");
}

std::string opened(textio::FileSystem& files, const std::string& name, textio::Direction direction,
                   textio::Reach reach, textio::Creation creation) {
  textio::HostFile file;
  textio::HostFileInfo info;
  textio::HostAnswer answer = files.openFile(file, name, direction, reach, creation, info);
  std::string out = std::to_string(answer);
  if (answer == textio::kDone) out += facts(info);
  if (file.isOpen()) {
    if (direction == textio::Direction::kWriting && !info.directory) {
      std::size_t done = 0;
      out += " write " + std::to_string(files.writeFile(file, "w", 1, done));
    } else if (!info.directory) {
      char bytes[8];
      std::size_t got = 0;
      out += " read " + std::to_string(files.readFile(file, bytes, sizeof bytes, got)) + " " +
             std::string(bytes, got);
    }
    out += " close " + std::to_string(files.closeFile(file));
  }
  return out;
}

struct NamedCall {
  const char* what;
  Call call;
};

const NamedCall kCalls[] = {
    {"open to read",
     [](textio::FileSystem& f, const std::string& n) {
       return opened(f, n, textio::Direction::kReading, textio::Reach::kAnywhere,
                     textio::Creation::kMayOpenExisting);
     }},
    {"open to read, beneath",
     [](textio::FileSystem& f, const std::string& n) {
       return opened(f, n, textio::Direction::kReading, textio::Reach::kBeneathWorkingFolder,
                     textio::Creation::kMayOpenExisting);
     }},
    {"open to write",
     [](textio::FileSystem& f, const std::string& n) {
       return opened(f, n, textio::Direction::kWriting, textio::Reach::kAnywhere,
                     textio::Creation::kMayOpenExisting);
     }},
    {"open to write, beneath",
     [](textio::FileSystem& f, const std::string& n) {
       return opened(f, n, textio::Direction::kWriting, textio::Reach::kBeneathWorkingFolder,
                     textio::Creation::kMayOpenExisting);
     }},
    {"open a new file only, beneath",
     [](textio::FileSystem& f, const std::string& n) {
       return opened(f, n, textio::Direction::kWriting, textio::Reach::kBeneathWorkingFolder,
                     textio::Creation::kOnlyNew);
     }},
    {"probe for writing",
     [](textio::FileSystem& f, const std::string& n) {
       textio::HostFileInfo info;
       textio::HostAnswer answer = f.probeForWriting(n, textio::Reach::kBeneathWorkingFolder, info);
       return std::to_string(answer) + (answer == textio::kDone ? facts(info) : "");
     }},
    {"identity",
     [](textio::FileSystem& f, const std::string& n) {
       textio::FileId id;
       return std::string(f.identityOf(n, id) ? "found" : "none");
     }},
    {"entry", [](textio::FileSystem& f,
                 const std::string& n) { return std::to_string(static_cast<int>(f.entryAt(n))); }},
    {"list",
     [](textio::FileSystem& f, const std::string& n) {
       std::vector<std::string> names;
       if (!f.listFolder(n, names)) return std::string("unreadable");
       std::sort(names.begin(), names.end());
       std::string all;
       for (const std::string& e : names) all += e + " ";
       return all;
     }},
    {"make a folder",
     [](textio::FileSystem& f, const std::string& n) { return std::to_string(f.makeFolder(n)); }},
    {"remove a file",
     [](textio::FileSystem& f, const std::string& n) { return std::to_string(f.removeFile(n)); }},
    {"remove a folder",
     [](textio::FileSystem& f, const std::string& n) { return std::to_string(f.removeFolder(n)); }},
    {"change folder",
     [](textio::FileSystem& f, const std::string& n) {
       std::string answer = std::to_string(f.changeFolder(n));
       std::vector<std::string> names;
       f.listFolder(".", names);  // where it stands now, by what is there
       std::sort(names.begin(), names.end());
       for (const std::string& e : names) answer += " " + e;
       return answer;
     }},
};

// Every shape of name the test asks about: each entry of the folder (and one
// that is not there), followed by what makes a name a folder's or walks on.
std::vector<std::string> shapes() {
  const char* bases[] = {"FILE", "DIR", "EMPTY", "MISSING", "DIR/X"};
  const char* tails[] = {"",   "/",   "/.",       "/..",       "//",  "//X",        "/./X",
                         "/X", "/X/", "/../FILE", "/../DIR/X", "/./", "/../MISSING"};
  std::vector<std::string> names;
  for (const char* base : bases)
    for (const char* tail : tails) {
      names.push_back(std::string(base) + tail);
      names.push_back("./" + std::string(base) + tail);
    }
  names.emplace_back("DIR//X");
  names.emplace_back("EMPTY/../DIR//X");
  return names;
}

// Stands in a folder for the real host's calls and comes back after.
class StandingIn {
 public:
  explicit StandingIn(const fs::path& folder) : back(::open(".", O_RDONLY | O_DIRECTORY)) {
    if (::chdir(folder.c_str()) != 0) ADD_FAILURE() << "cannot enter " << folder;
  }
  ~StandingIn() {
    if (back >= 0 && ::fchdir(back) != 0) ADD_FAILURE() << "cannot come back";
    if (back >= 0) ::close(back);
  }
  StandingIn(const StandingIn&) = delete;
  StandingIn& operator=(const StandingIn&) = delete;

 private:
  int back;
};

TEST(MemoryHost, AnswersAsLinuxDoesForEveryShapeOfName) {
  if (std::string_view(QUILLMAR_TESTED_PLATFORM) != "linux")
    GTEST_SKIP() << "the comparison is with the Linux host";
  int compared = 0;
  for (const std::string& name : shapes())
    for (const NamedCall& call : kCalls) {
      ScratchDir dir;
      fs::path work = dir.path / "work";
      layOutReal(work);
      std::unique_ptr<textio::FileSystem> real = textio::systemFiles();
      std::string realAnswer;
      {
        StandingIn standing(work);
        realAnswer = call.call(*real, name);
      }
      fake::MemoryFiles memory;
      layOutInMemory(memory);
      std::string memoryAnswer = call.call(memory, name);
      EXPECT_EQ(memoryAnswer, realAnswer) << call.what << " \"" << name << "\"";
      EXPECT_EQ(memoryState(memory), realState(work)) << call.what << " \"" << name << "\"";
      ++compared;
    }
  RecordProperty("compared", compared);
}

// The same in folders closed to the user: one that may not be searched
// (mode 0600) and one that may not be written (0500), each with a file in
// it. Permissions hold only for a user who is not root, so as root the
// system's host runs as nobody, in a child process of its own.
void layOutClosed(const fs::path& work) {
  layOutReal(work);
  for (const char* folder : {"U", "W"}) {
    fs::create_directories(work / folder);
    writeFile((work / folder / "X").string(), "x");
  }
}

void closeFolders(const fs::path& work, bool closed) {
  fs::permissions(work / "U",
                  closed ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::owner_all);
  fs::permissions(work / "W",
                  closed ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all);
}

// The real host's answer, in a child that is nobody when the test is root.
std::string answerAsUser(const fs::path& work, const NamedCall& call, const std::string& name) {
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(1);
    if (::chdir(work.c_str()) != 0) ::_exit(1);
    std::unique_ptr<textio::FileSystem> real = textio::systemFiles();
    std::string answer = call.call(*real, name);
    bool sent =
        ::write(ends[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(ends[1]);
  std::string answer;
  char block[512];
  for (ssize_t n; (n = ::read(ends[0], block, sizeof block)) > 0;)
    answer.append(block, static_cast<std::size_t>(n));
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? answer : "the child failed";
}

TEST(MemoryHost, AnswersAsLinuxDoesInFoldersClosedToTheUser) {
  if (std::string_view(QUILLMAR_TESTED_PLATFORM) != "linux")
    GTEST_SKIP() << "the comparison is with the Linux host";
  {
    ScratchDir probe;
    fs::permissions(probe.path, fs::perms::all);
    if (::geteuid() == 0 && !nobodyMay(probe.path, X_OK))
      GTEST_SKIP() << "nobody cannot reach " << probe.path
                   << ": a folder above it is closed to other users";
  }
  std::vector<std::string> names;
  for (const char* base : {"U", "U/X", "U/NEW", "W", "W/X", "W/NEW", "W/EMPTY"})
    for (const char* tail : {"", "/", "/.", "/..", "/X", "/../FILE"}) {
      names.push_back(std::string(base) + tail);
      names.push_back("./" + std::string(base) + tail);
    }
  int compared = 0;
  for (const std::string& name : names)
    for (const NamedCall& call : kCalls) {
      ScratchDir dir;
      fs::permissions(dir.path, fs::perms::all);
      fs::path work = dir.path / "work";
      layOutClosed(work);
      fs::create_directories(work / "W" / "EMPTY");
      if (::geteuid() == 0) {
        for (const auto& entry : fs::recursive_directory_iterator(dir.path))
          ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
      }
      closeFolders(work, true);
      std::string realAnswer = answerAsUser(work, call, name);
      closeFolders(work, false);
      fake::MemoryFiles memory;
      layOutInMemory(memory);
      memory.plant("work/U/X", "x");
      memory.plant("work/W/X", "x");
      memory.folders.insert("work/W/EMPTY");
      memory.unsearchable = {"work/U"};
      memory.unwritable = {"work/W"};
      std::string memoryAnswer = call.call(memory, name);
      EXPECT_EQ(memoryAnswer, realAnswer) << call.what << " \"" << name << "\"";
      EXPECT_EQ(memoryState(memory), realState(work)) << call.what << " \"" << name << "\"";
      ++compared;
    }
  RecordProperty("compared", compared);
}

}  // namespace
