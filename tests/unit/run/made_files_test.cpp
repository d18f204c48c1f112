// The preview's made files, held compactly: every name comes back as it was
// added, across the arena's blocks and the table's growth.
#include "textio/run/made_files.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "textio/run/name_arena.h"

namespace {

using textio::MadeFiles;
using textio::NameArena;

TEST(NameArena, EveryNameComesBackWholeAcrossBlocks) {
  NameArena arena;
  std::vector<std::pair<NameArena::Position, std::string>> kept;
  // Names of 1 to 1000 bytes: many blocks, and names that would cross a
  // block's end, which go whole into the next.
  for (std::size_t i = 0; i < 3000; ++i) {
    std::string name(1 + i * 7919 % 1000, static_cast<char>('A' + i % 26));
    name += std::to_string(i);
    kept.emplace_back(arena.add(name), name);
  }
  for (const auto& [at, name] : kept) ASSERT_EQ(arena.at(at, name.size()), name);
  NameArena::Position pair = arena.add("KEY", "Spelled");
  EXPECT_EQ(arena.at(pair, 10), "KEYSpelled") << "two names added as one lie together";
  EXPECT_THROW(arena.add(std::string(NameArena::kBlock, 'x'), "y"), std::bad_alloc);
  EXPECT_EQ(arena.at(arena.add(std::string(NameArena::kBlock, 'x')), 2), "xx");
}

TEST(MadeFiles, FindsEachFileByItsKeyAndGivesItsSpelling) {
  MadeFiles made;
  const std::size_t count = 20000;  // past several growths and arena blocks
  for (std::size_t i = 0; i < count; ++i) {
    std::string folder = i % 2 == 0 ? "/A" : "/A/SUB";
    std::string part = "FILE" + std::to_string(i);
    std::string spelled = i % 3 == 0 ? "file" + std::to_string(i) : part;
    ASSERT_EQ(made.add(folder + "/" + part, folder + "/" + spelled), i);
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::string folder = i % 2 == 0 ? "/A" : "/A/SUB";
    std::string part = "FILE" + std::to_string(i);
    ASSERT_EQ(made.find(folder + "/" + part), i) << part;
    EXPECT_EQ(made.full(i), folder + "/" + (i % 3 == 0 ? "file" + std::to_string(i) : part));
    EXPECT_EQ(made.parentKey(i), folder);
  }
  EXPECT_EQ(made.find("/A/SUB/FILE0"), MadeFiles::kNone) << "another folder's name";
  EXPECT_EQ(made.find("/B/FILE0"), MadeFiles::kNone);
  made.setEmpty(4, false);
  made.remove(4);
  EXPECT_EQ(made.find("/A/FILE4"), MadeFiles::kNone);
  EXPECT_EQ(made.add("/A/FILE4", "/A/FILE4"), 4u) << "made again: the same number";
  EXPECT_TRUE(made.empty(4)) << "made again: empty";
  EXPECT_EQ(made.count(), count);
}

}  // namespace
