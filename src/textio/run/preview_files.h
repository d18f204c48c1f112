// A file system that reads through to another and keeps every change in
// memory. A run over it does all that it would do, meets every refusal it
// would meet, and leaves the files as they were; what it did to each file
// it opened for writing is kept, in order.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "textio/rules/written_set.h"
#include "textio/run/file_system.h"
#include "textio/run/made_files.h"

namespace textio {

// What an open for writing does to its file; kSends for one that is no
// regular file (a FIFO, a device), whose bytes go to whatever reads it.
enum class Fate { kNew, kReplaces, kAppends, kSends };

// A file as the run opened it for writing, in 16 bytes: a split of many
// procedures opens as many.
struct PreviewedOutput {
  std::uint64_t bytes = 0;
  std::uint64_t lines : 59 = 0;  // CR LF line ends written
  std::uint64_t fateBits : 2 = 0;
  std::uint64_t needsReader : 1 = 0;  // a FIFO (HostFileInfo)
  // A new name that Windows may read as the short name of a file this
  // preview made in its folder, which the system names only as it makes it.
  std::uint64_t maybeShortName : 1 = 0;
  std::uint64_t closed : 1 = 0;  // 0: the run refused it after the open, or ended first
  Fate fate() const { return static_cast<Fate>(fateBits); }
};

// The outputs in the order opened, each in 4 bytes where its bytes and
// lines are few, as a split of many small procedures makes them; any other
// in 4 more than a PreviewedOutput.
class PreviewedOutputs {
 public:
  std::size_t size() const { return small.size(); }
  PreviewedOutput operator[](std::size_t number) const;
  void push_back(const PreviewedOutput& output);
  void set(std::size_t number, const PreviewedOutput& output);

 private:
  // The flags in the low bits; then the lines and the bytes, or, with the
  // top bit set, the output's index in `large`.
  std::deque<std::uint32_t> small;  // in blocks: no copy of them all as they grow
  std::deque<PreviewedOutput> large;
};

class PreviewFiles final : public FileSystem {
 public:
  explicit PreviewFiles(FileSystem& real);
  // Back in the folder it started in: folders are changed for real.
  ~PreviewFiles() override;
  PreviewFiles(const PreviewFiles&) = delete;
  PreviewFiles& operator=(const PreviewFiles&) = delete;

  const PreviewedOutputs& outputs() const { return written; }
  // The full name of the working folder, as the run sees it.
  const std::string& workingFolder() const { return here; }
  // The name of a file to read that is no regular file (a FIFO, a device):
  // it could be read only once, so the preview neither opened nor read it,
  // and refused it. Empty when there was none.
  const std::string& readOnlyOnce() const { return onlyOnce; }

  NameRules nameRules() override { return real.nameRules(); }
  HostAnswer openFile(HostFile& file, const std::string& name, Direction direction, Reach reach,
                      Creation creation, HostFileInfo& info) override;
  HostAnswer probeForWriting(const std::string& name, Reach reach, HostFileInfo& info) override;
  bool identityOf(const std::string& name, FileId& id) override;
  bool identityOfStream(int stream, FileId& id) override {
    return real.identityOfStream(stream, id);
  }
  Entry entryAt(const std::string& name) override;
  bool listFolder(const std::string& folder, std::vector<std::string>& names) override;
  bool fullPath(const std::string& name, std::string& full) override;
  bool sameName(const std::string& a, const std::string& b) override { return real.sameName(a, b); }
  std::string inSystemCapitals(const std::string& name) override {
    return real.inSystemCapitals(name);
  }
  HostAnswer makeFolder(const std::string& name) override;
  HostAnswer removeFile(const std::string& name) override;
  HostAnswer removeFolder(const std::string& name) override;
  HostAnswer changeFolder(const std::string& name) override;
  HostAnswer holdWorkingFolder(HostFile& folder) override;
  HostAnswer returnToFolder(const HostFile& folder) override;
  HostAnswer emptyFile(HostFile& file) override;
  HostAnswer seekToEnd(HostFile& file) override;
  HostAnswer readFile(HostFile& file, char* into, std::size_t size, std::size_t& got) override;
  HostAnswer writeFile(HostFile& file, const char* bytes, std::size_t size,
                       std::size_t& done) override;
  HostAnswer closeFile(HostFile& file) override;
  void releaseHandle(std::intptr_t handle) noexcept override;

 private:
  // A name as the preview knows it: its full name, and the key that finds
  // it (in capitals where the system reads no case).
  struct Place {
    std::string full;
    std::string key;
    bool made = false;  // in a folder this preview made, or a file it made
    // On its way through a folder this preview made ("made/../x"), which
    // the real system then reads as the name without it.
    bool throughMade = false;
  };
  bool passesThroughMade(const std::string& joined) const;
  struct MadeFolder {
    std::string full;
    std::string parentKey;
  };
  struct Open {
    std::unique_ptr<HostFile> real;       // a file read through
    std::size_t made = MadeFiles::kNone;  // a file this preview made
    std::size_t output = 0;               // written: its entry in `written`, plus one
    std::string heldHere;                 // a folder held: the working folder's full name then
    bool heldMade = false;                // and whether the preview made it
    bool afterCr = false;                 // the last byte written was a CR
  };

  void describe(std::size_t made, HostFileInfo& info) const;
  Place placeOf(const std::string& name) const;
  std::string normalized(std::string_view full) const;
  std::string keyOf(const std::string& full) const;
  // The name to give the real file system: as given, unless the working
  // folder is one the preview made.
  std::string realName(const std::string& name, const Place& place) const;
  bool inMadeFolder(const std::string& key) const;
  std::string parentKeyOf(const std::string& key) const;
  HostAnswer openMade(HostFile& file, const Place& place, HostFileInfo& info);
  HostAnswer meetForWriting(const std::string& name, const Place& place, Reach reach,
                            HostFileInfo& info);
  HostAnswer openToWrite(HostFile& file, const std::string& name, const Place& asked, Reach reach,
                         Creation creation, HostFileInfo& info);
  Open& openOf(const HostFile& file) { return opens.at(file.handle); }
  std::intptr_t hold(Open open);

  FileSystem& real;
  HostFile start;         // the real working folder at the start
  std::string here;       // the working folder's full name
  bool hereMade = false;  // the working folder is one the preview made
  MadeFiles madeFiles;
  std::map<std::string, MadeFolder> madeFolders;  // by key
  std::map<std::intptr_t, Open> opens;
  std::intptr_t nextHandle = 1;
  PreviewedOutputs written;
  WrittenSet realOpened;  // real files opened for writing
  // Where the preview made a long name: its folder's key, '/' and its
  // short names' family (windows::shortNameFamily).
  std::set<std::string> longNamesIn;
  std::string onlyOnce;
};

}  // namespace textio
