// The in-memory host: files in a map, keys from a script, the screen's
// operations kept as a terminal's bytes, and a failure or a signal at a
// chosen step. The console, stop and split rules run on it with no terminal
// and no preload.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "split/driver.h"
#include "split/split_run.h"
#include "textio/run/file_system.h"
#include "textio/run/session.h"
#include "textio/run/terminal.h"

namespace fake {

// The calls a step can be chosen among.
enum class Call { kOpen, kRead, kWrite, kClose, kShow };

// At the `nth` call of its kind (1 the first) on the file `name` (any file
// when empty; the terminal for kShow): raise `error`, or, when `error` is 0,
// run `then` before the call goes ahead (a signal arriving there).
struct Step {
  Call call;
  int nth;
  int error = 0;
  std::string name = {};
  std::function<void()> then = {};
};

// Files in a map by their path from the root, folders in a set; names are
// read from the current folder.
class MemoryFiles final : public textio::FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> folders;  // beside the root, which is always there
  std::string here;               // the current folder; the root when empty
  // Folders that may not be searched (mode 0600) or written (0500), for a
  // user who is not root: a name looked up in the one, or made or taken away
  // in the other, is error 75, as POSIX says EACCES.
  std::set<std::string> unsearchable, unwritable;
  textio::NameRules rules = textio::NameRules::kPosix;
  // Files that are devices: read and written in small blocks.
  std::vector<std::string> devices;
  // Files whose bytes are taken and dropped, as by /dev/null.
  std::vector<std::string> sinks;
  // How many bytes a read gives at most (a pipe's share).
  std::size_t readLimit = SIZE_MAX;
  std::vector<Step> steps;
  // Told of each read: the file, how far it was read, its size.
  std::function<void(const std::string&, std::size_t, std::size_t)> onRead;

  textio::NameRules nameRules() override { return rules; }
  textio::HostAnswer openFile(textio::HostFile& file, const std::string& name,
                              textio::Direction direction, textio::Reach reach,
                              textio::Creation creation, textio::HostFileInfo& info) override;
  textio::HostAnswer probeForWriting(const std::string& name, textio::Reach reach,
                                     textio::HostFileInfo& info) override;
  bool identityOf(const std::string& name, textio::FileId& id) override;
  // Standard output and error are the files at these paths from the root,
  // when set.
  std::string standardOutput, standardError;
  bool identityOfStream(int stream, textio::FileId& id) override;
  textio::Entry entryAt(const std::string& name) override;
  bool listFolder(const std::string& folder, std::vector<std::string>& names) override;
  bool fullPath(const std::string& name, std::string& full) override;
  // Under Windows' rules, Cyrillic letters (wide marks) whatever their case,
  // as an example of the system's own table.
  bool sameName(const std::string& a, const std::string& b) override;
  std::string inSystemCapitals(const std::string& name) override;
  textio::HostAnswer makeFolder(const std::string& name) override;
  textio::HostAnswer removeFile(const std::string& name) override;
  textio::HostAnswer removeFolder(const std::string& name) override;
  textio::HostAnswer changeFolder(const std::string& name) override;
  textio::HostAnswer holdWorkingFolder(textio::HostFile& folder) override;
  textio::HostAnswer returnToFolder(const textio::HostFile& folder) override;
  textio::HostAnswer emptyFile(textio::HostFile& file) override;
  textio::HostAnswer seekToEnd(textio::HostFile& file) override;
  textio::HostAnswer readFile(textio::HostFile& file, char* into, std::size_t size,
                              std::size_t& got) override;
  textio::HostAnswer writeFile(textio::HostFile& file, const char* bytes, std::size_t size,
                               std::size_t& done) override;
  textio::HostAnswer closeFile(textio::HostFile& file) override;
  void releaseHandle(std::intptr_t handle) noexcept override;

  int openHandles() const;
  // A file at `path`, with the folders on its way.
  void plant(const std::string& path, const std::string& bytes);
  // `gone` is deleted, and `made` created with its index, as a file system
  // that hands a freed index out again does; only its birth is new.
  void reuseIndex(const std::string& gone, const std::string& made, const std::string& bytes);
  // The path from the root that a name leads to: "." and empty components
  // count for nothing, ".." goes up (never above the root).
  std::string spellingOf(const std::string& path) const;
  std::string pathOf(const std::string& name) const;

 private:
  struct Open {
    std::string path;
    std::size_t position = 0;
    bool live = false;
  };
  // The answer a step chose for this call, or kDone.
  textio::HostAnswer take(Call call, const std::string& path);
  bool isFolder(const std::string& path) const { return path.empty() || folders.contains(path); }
  // POSIX walks a name one component at a time: each is looked up in a
  // folder that may be searched, and each one that another follows ("." and
  // ".." too) must be a folder that is there. kDone, or why not:
  // kPathFileAccessError for a folder that may not be searched (EACCES),
  // kPathNotFound for a file on the way (ENOTDIR), kFileNotFound for nothing
  // there (ENOENT). Windows' names are taken whole.
  textio::HostAnswer walk(const std::string& name) const;
  // A trailing slash names a folder: false where the name leads to
  // something else, or to nothing.
  bool slashHolds(const std::string& name, const std::string& path) const {
    return rules != textio::NameRules::kPosix || !name.ends_with('/') || isFolder(path);
  }
  bool isDevice(const std::string& path) const;
  // Whether a name may be made or taken away in the folder of `path`.
  bool mayChangeFolderOf(const std::string& path) const {
    std::size_t slash = path.rfind('/');
    return !unwritable.contains(slash == std::string::npos ? "" : path.substr(0, slash));
  }
  textio::HostAnswer folderNamed(const std::string& name, const std::string& path) const;
  Open& openOf(const textio::HostFile& file) {
    return handles[static_cast<std::size_t>(file.handle)];
  }
  std::vector<Open> handles;
  struct Identity {
    std::uint64_t index, birth;
  };
  std::map<std::string, Identity> ids;
  std::uint64_t clock = 0;  // the last index and birth handed out
  std::map<std::pair<Call, std::string>, int> counts;
};

// Signals set by the test, as a handler would record them.
class ScriptedSignals final : public textio::Signals {
 public:
  textio::PendingSignals pending;
  int stops = 0;                 // the times the process was stopped
  bool goneIsHangup = false;     // a terminal that goes away ends the run as a hangup
  std::function<void()> onStop;  // runs as the process stops

  bool attentionPending() override;
  textio::PendingSignals take() override;
  void stopProcess(int) override {
    ++stops;
    if (onStop) onStop();
  }
  bool takeGoneTerminalAsHangup(bool wasInForeground) override;
};

// The terminal's devices answer "interrupted" while its signals wait, as a
// real device's wait wakes on the process's handlers.
class ScriptedTerminal final : public textio::Terminal {
 public:
  textio::OutputTraits traits;  // a redirected stream unless set
  bool keyboard = false;        // standard input is the keyboard
  bool regularOutput = false;
  bool ownConsole = false;
  std::string input;  // the keys, or the redirected input's bytes
  std::string shown;  // everything shown, as a terminal's bytes (UTF-8 glyphs)
  int shows = 0;      // the calls of show
  ScriptedSignals signals;
  int releases = 0;  // the times the keyboard was given back
  int retakes = 0;   // the times the keyboard was taken again
  std::vector<Step> steps;
  // Before the key at this index (0 the first) is read, `beforeKey` runs.
  std::size_t keyIndex = 0;
  std::function<void(std::size_t)> beforeKey;
  // The clock: it moves on by `tick` at each reading, a frame and more by
  // default, so that every row is shown as it comes; 0 stops it.
  std::int64_t now = 0;
  std::int64_t tick = 1000;

  bool inputIsTerminal() override { return keyboard; }
  textio::OutputTraits outputTraits() override { return traits; }
  bool outputIsRegularFile() override { return regularOutput; }
  bool consoleOfItsOwn() override { return ownConsole; }
  textio::HostAnswer show(textio::Frame& frame) override;
  void showIfPossible(textio::Frame& frame) noexcept override;
  void writeBare(std::string_view bytes) noexcept override;
  bool wasInForeground() override { return false; }
  std::int64_t milliseconds() override { return now += tick; }
  textio::HostAnswer readInputByte(int waitMs, int& byte) override;
  textio::HostAnswer readKey(textio::Key& key) override;
  void discardTypeahead() override {}
  bool pauseBriefly() override { return !signals.attentionPending(); }
  void releaseKeyboard() override { ++releases; }
  void retakeKeyboard() override { ++retakes; }

  // The screen display of an 80x25 terminal with UTF-8.
  void beScreen(int rows = 25);

 private:
  textio::HostAnswer nextByte(int& byte);
};

// A whole run of the program on the host: its exit status and the signal
// that ended it, if any.
struct Outcome {
  int status = 0;
  int signal = 0;
  split::CommandEnd ended;  // of the runs of several bound files
};
Outcome runInMemory(MemoryFiles& files, ScriptedTerminal& terminal, const char* answer = nullptr,
                    const split::SplitOptions& options = {});
// The runs of several bound files given at once, as the command line makes them.
Outcome splitEachInMemory(MemoryFiles& files, ScriptedTerminal& terminal,
                          const std::vector<std::string>& boundFiles,
                          const split::SplitOptions& options = {});

}  // namespace fake
