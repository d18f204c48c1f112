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
#include "textio/run/forwarding_files.h"
#include "textio/run/run_end.h"

using textio::HostAnswer;

namespace {

// The in-memory files, but for the names L and M: each a link to nothing
// yet that leads to the other, found out only by asking (as a system's
// exclusive create and its look at a name find them).
class LoopingFiles final : public textio::ForwardingFiles {
 public:
  LoopingFiles() : ForwardingFiles(memory) {}
  fake::MemoryFiles memory;
  int leadsAsked = 0;

  static bool looping(const std::string& name) { return name == "L" || name == "M"; }
  HostAnswer openFile(textio::HostFile& file, const std::string& name, textio::Direction direction,
                      textio::Reach reach, textio::Creation creation,
                      textio::HostFileInfo& info) override {
    if (looping(name))
      return creation == textio::Creation::kOnlyNew ? textio::kFileAlreadyExists
                                                    : textio::kBadFileName;
    return memory.openFile(file, name, direction, reach, creation, info);
  }
  HostAnswer probeForWriting(const std::string& name, textio::Reach reach,
                             textio::HostFileInfo& info) override {
    if (!looping(name)) return memory.probeForWriting(name, reach, info);
    ++leadsAsked;
    info.leadsTo = name == "L" ? "M" : "L";
    return textio::kLeadsOn;
  }
  bool identityOf(const std::string& name, textio::FileId& id) override {
    return !looping(name) && memory.identityOf(name, id);
  }
  textio::Entry entryAt(const std::string& name) override {
    return looping(name) ? textio::Entry::kOther : memory.entryAt(name);
  }
  HostAnswer holdWorkingFolder(textio::HostFile& folder) override {
    HostAnswer answer = memory.holdWorkingFolder(folder);
    folder.owner = this;
    return answer;
  }
};

TEST(LinkLoop, TheSplitUnderNoClobberEndsIt) {
  LoopingFiles files;
  files.memory.plant("TEST.PRG", "pre\r\nPROCEDURE L\r\nl\r\n");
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
  EXPECT_FALSE(files.memory.files.contains("L") || files.memory.files.contains("M"));
  EXPECT_LE(files.leadsAsked, textio::kMostLinksFollowed + 1);
}

TEST(LinkLoop, TheListEndsIt) {
  LoopingFiles files;
  files.memory.plant("TEST.PRG", "pre\r\nPROCEDURE L\r\nl\r\n");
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
