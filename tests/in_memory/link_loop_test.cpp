// A name that leads on and on: a host whose link to nothing yet always leads
// to another (a loop no system's own walk would end) still ends the run and
// the list, each after as many links as a system follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_host/memory_host.h"
#include "split/driver.h"
#include "split/listing.h"
#include "textio/rules/paths.h"
#include "textio/run/run_end.h"

using textio::HostAnswer;

namespace {

// The in-memory files, but for the names L and M: each a link to nothing
// yet that leads to the other, found out only by asking (as a system's
// exclusive create and its look at a name find them).
class LoopingFiles final : public textio::FileSystem {
 public:
  fake::MemoryFiles inner;
  int leadsAsked = 0;

  static bool looping(const std::string& name) { return name == "L" || name == "M"; }
  textio::NameRules nameRules() override { return inner.nameRules(); }
  HostAnswer openFile(textio::HostFile& file, const std::string& name, textio::Direction direction,
                      textio::Reach reach, textio::Creation creation,
                      textio::HostFileInfo& info) override {
    if (looping(name))
      return creation == textio::Creation::kOnlyNew ? textio::kFileAlreadyExists
                                                    : textio::kBadFileName;
    return inner.openFile(file, name, direction, reach, creation, info);
  }
  HostAnswer probeForWriting(const std::string& name, textio::Reach reach,
                             textio::HostFileInfo& info) override {
    if (!looping(name)) return inner.probeForWriting(name, reach, info);
    ++leadsAsked;
    info.leadsTo = name == "L" ? "M" : "L";
    return textio::kLeadsOn;
  }
  bool identityOf(const std::string& name, textio::FileId& id) override {
    return !looping(name) && inner.identityOf(name, id);
  }
  bool identityOfStream(int stream, textio::FileId& id) override {
    return inner.identityOfStream(stream, id);
  }
  textio::Entry entryAt(const std::string& name) override {
    return looping(name) ? textio::Entry::kOther : inner.entryAt(name);
  }
  bool listFolder(const std::string& folder, std::vector<std::string>& names) override {
    return inner.listFolder(folder, names);
  }
  bool fullPath(const std::string& name, std::string& full) override {
    return inner.fullPath(name, full);
  }
  bool sameName(const std::string& a, const std::string& b) override {
    return inner.sameName(a, b);
  }
  std::string inSystemCapitals(const std::string& name) override {
    return inner.inSystemCapitals(name);
  }
  HostAnswer makeFolder(const std::string& name) override { return inner.makeFolder(name); }
  HostAnswer removeFile(const std::string& name) override { return inner.removeFile(name); }
  HostAnswer removeFolder(const std::string& name) override { return inner.removeFolder(name); }
  HostAnswer changeFolder(const std::string& name) override { return inner.changeFolder(name); }
  HostAnswer holdWorkingFolder(textio::HostFile& folder) override {
    HostAnswer answer = inner.holdWorkingFolder(folder);
    folder.owner = this;
    return answer;
  }
  HostAnswer returnToFolder(const textio::HostFile& folder) override {
    return inner.returnToFolder(folder);
  }
  HostAnswer emptyFile(textio::HostFile& file) override { return inner.emptyFile(file); }
  HostAnswer seekToEnd(textio::HostFile& file) override { return inner.seekToEnd(file); }
  HostAnswer readFile(textio::HostFile& file, char* into, std::size_t size,
                      std::size_t& got) override {
    return inner.readFile(file, into, size, got);
  }
  HostAnswer writeFile(textio::HostFile& file, const char* bytes, std::size_t size,
                       std::size_t& done) override {
    return inner.writeFile(file, bytes, size, done);
  }
  HostAnswer closeFile(textio::HostFile& file) override { return inner.closeFile(file); }
  void releaseHandle(std::intptr_t handle) noexcept override { inner.releaseHandle(handle); }
};

TEST(LinkLoop, TheSplitUnderNoClobberEndsIt) {
  LoopingFiles files;
  files.inner.plant("TEST.PRG", "pre\r\nPROCEDURE L\r\nl\r\n");
  fake::ScriptedTerminal terminal;
  split::SplitOptions options;
  options.noClobber = true;
  split::CommandEnd ended;
  int signal = 0;
  const std::vector<std::string> bound = {"TEST.PRG"};
  static const bool reserved = textio::holdMemoryReserve();
  ASSERT_TRUE(reserved);
  int status =
      split::splitEach(files, terminal, terminal.signals, {bound, options, 0, &ended}, signal);
  // Refused, as a name whose end was never found: nothing is written for it.
  EXPECT_NE(status, 0);
  EXPECT_FALSE(files.inner.files.contains("L") || files.inner.files.contains("M"));
  EXPECT_LE(files.leadsAsked, textio::kMostLinksFollowed + 1);
}

TEST(LinkLoop, TheListEndsIt) {
  LoopingFiles files;
  files.inner.plant("TEST.PRG", "pre\r\nPROCEDURE L\r\nl\r\n");
  fake::ScriptedSignals signals;
  int signal = 0;
  const std::vector<std::string> bound = {"TEST.PRG"};
  static const bool reserved = textio::holdMemoryReserve();
  ASSERT_TRUE(reserved);
  split::Listing listing = split::previewSplit(files, signals, {bound, {}}, false, signal);
  EXPECT_EQ(listing.status, 255);
  EXPECT_NE(listing.table.find("refused          -            -  L  (error 64: Bad file name)"),
            std::string::npos)
      << listing.table;
  EXPECT_LE(files.leadsAsked, textio::kMostLinksFollowed + 1);
}

}  // namespace
