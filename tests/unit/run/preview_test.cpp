// The preview answers as the system it stands in for would, over the
// in-memory host: an exclusive create meets what is there, a file it made
// and wrote is no longer empty, and its table of made files finds or misses
// any name at every size it grows through.
#include <gtest/gtest.h>

#include <string>

#include "fake_host/memory_host.h"
#include "textio/run/made_files.h"
#include "textio/run/preview_files.h"

using textio::Creation;
using textio::Direction;
using textio::HostFile;
using textio::HostFileInfo;
using textio::Reach;

namespace {

textio::HostAnswer openToWrite(textio::FileSystem& files, const std::string& name,
                               Creation creation, HostFileInfo& info, bool write) {
  HostFile file;
  textio::HostAnswer answer =
      files.openFile(file, name, Direction::kWriting, Reach::kBeneathWorkingFolder, creation, info);
  if (answer != textio::kDone) return answer;
  std::size_t done = 0;
  if (write) {
    EXPECT_EQ(files.writeFile(file, "x\r\n", 3, done), textio::kDone);
  }
  EXPECT_EQ(files.closeFile(file), textio::kDone);
  return answer;
}

// Only a new name is made: a file that is there, or one the preview made,
// is already there, as the system's exclusive create says.
TEST(Preview, AnExclusiveCreateMeetsWhatIsThere) {
  fake::MemoryFiles real;
  real.plant("THERE", "old\r\n");
  textio::PreviewFiles preview(real);
  HostFileInfo info;
  EXPECT_EQ(openToWrite(preview, "THERE", Creation::kOnlyNew, info, true),
            textio::kFileAlreadyExists);
  EXPECT_EQ(openToWrite(preview, "NEW", Creation::kOnlyNew, info, true), textio::kDone);
  EXPECT_EQ(openToWrite(preview, "NEW", Creation::kOnlyNew, info, true),
            textio::kFileAlreadyExists);
  EXPECT_EQ(real.files["THERE"], "old\r\n");
  EXPECT_FALSE(real.files.contains("NEW"));
}

// A file the preview made is empty until something is written to it, as a
// real one would be, and not after.
TEST(Preview, AFileMadeAndWrittenIsNoLongerEmpty) {
  fake::MemoryFiles real;
  textio::PreviewFiles preview(real);
  HostFileInfo info;
  ASSERT_EQ(openToWrite(preview, "WRITTEN", Creation::kMayOpenExisting, info, true), textio::kDone);
  ASSERT_EQ(openToWrite(preview, "UNWRITTEN", Creation::kMayOpenExisting, info, false),
            textio::kDone);
  HostFileInfo again;
  ASSERT_EQ(openToWrite(preview, "WRITTEN", Creation::kMayOpenExisting, again, false),
            textio::kDone);
  EXPECT_FALSE(again.empty);
  ASSERT_EQ(openToWrite(preview, "UNWRITTEN", Creation::kMayOpenExisting, again, false),
            textio::kDone);
  EXPECT_TRUE(again.empty);
}

// At every count of files, through each growth of the table, a name that
// was made is found and one that was not is not: a lookup always ends.
TEST(Preview, TheTableOfMadeFilesFindsOrMissesAtEverySize) {
  textio::MadeFiles made;
  for (std::size_t i = 0; i < 5000; ++i) {
    std::string name = "/W/F" + std::to_string(i);
    ASSERT_EQ(made.add(name, name), i);
    ASSERT_EQ(made.find(name), i);
    ASSERT_EQ(made.find("/W/MISSING"), textio::MadeFiles::kNone) << "after " << i + 1;
  }
}

}  // namespace
