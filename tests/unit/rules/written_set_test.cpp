// The set of files a run wrote: indexes in ranges, each with its birth, so a
// file that got a deleted file's index is not taken for it.
#include "textio/rules/written_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

using namespace textio;

namespace {

FileId file(std::uint64_t index, std::uint64_t birth, std::uint64_t volume = 7) {
  return {volume, index, 0, {}, birth};
}

constexpr std::uint64_t kSecond = 1'000'000'000;
constexpr std::uint64_t kStart = 1'800'000'000 * kSecond;  // a birth in 2027

TEST(WrittenSet, KnowsEachFileByIndexAndBirth) {
  WrittenSet set;
  for (std::uint64_t i = 0; i < 10; ++i) noteWritten(set, file(100 + i, kStart + i * 1000));
  EXPECT_TRUE(wasWritten(set, file(100, kStart)));
  EXPECT_TRUE(wasWritten(set, file(109, kStart + 9000)));
  EXPECT_FALSE(wasWritten(set, file(105, kStart + 5001)));  // a new file at a deleted file's index
  EXPECT_FALSE(wasWritten(set, file(110, kStart + 10000)));
  EXPECT_FALSE(wasWritten(set, file(99, kStart)));
  EXPECT_FALSE(wasWritten(set, file(100, kStart, 8)));  // another volume
  EXPECT_EQ(set.volumes.size(), 1u);
  EXPECT_EQ(set.volumes[0].ranges.size(), 1u);  // consecutive indexes share one range
}

TEST(WrittenSet, AFileAtADeletedFilesIndexTakesItsPlace) {
  const struct {
    const char* what;
    std::uint64_t birth;  // of the file that gets index 105
  } cases[] = {
      {"born within the range's span", kStart + 20000},
      {"born long after: the range is cut around it", kStart + 60 * kSecond},
  };
  for (const auto& c : cases) {
    WrittenSet set;
    for (std::uint64_t i = 0; i < 10; ++i) noteWritten(set, file(100 + i, kStart + i * 1000));
    noteWritten(set, file(105, c.birth));
    EXPECT_TRUE(wasWritten(set, file(105, c.birth))) << c.what;
    EXPECT_FALSE(wasWritten(set, file(105, kStart + 5000))) << c.what;
    for (std::uint64_t i : {0, 1, 4, 6, 9})
      EXPECT_TRUE(wasWritten(set, file(100 + i, kStart + i * 1000))) << c.what << " " << i;
    noteWritten(set, file(110, c.birth + 1));
    EXPECT_TRUE(wasWritten(set, file(110, c.birth + 1))) << c.what;
  }
}

TEST(WrittenSet, RangesStayApartAndShort) {
  WrittenSet set;
  // Births too far apart for one range, indexes out of order, a long run.
  noteWritten(set, file(10, kStart));
  noteWritten(set, file(11, kStart + 10 * kSecond));
  noteWritten(set, file(5, kStart + 11 * kSecond));
  for (std::uint64_t i = 0; i < 5000; ++i) noteWritten(set, file(1000 + i, kStart + 12 * kSecond));
  EXPECT_TRUE(wasWritten(set, file(10, kStart)));
  EXPECT_TRUE(wasWritten(set, file(11, kStart + 10 * kSecond)));
  EXPECT_TRUE(wasWritten(set, file(5, kStart + 11 * kSecond)));
  EXPECT_TRUE(wasWritten(set, file(5999, kStart + 12 * kSecond)));
  const auto& ranges = set.volumes[0].ranges;
  for (std::size_t r = 0; r < ranges.size(); ++r) {
    EXPECT_LE(ranges[r].first, ranges[r].last);
    EXPECT_LE(ranges[r].last - ranges[r].first + 1, 4096u);
    if (r > 0) {
      EXPECT_LT(ranges[r - 1].last, ranges[r].first);
    }
  }
}

// Indexes handed out in any order (a folder's freed inodes, reused) end in
// as few ranges as consecutive ones would.
TEST(WrittenSet, RangesJoinWhateverTheOrder) {
  const struct {
    const char* what;
    std::uint64_t births;  // 0: a host with no births
  } cases[] = {{"with births", kStart}, {"without births", 0}};
  for (const auto& c : cases) {
    WrittenSet set;
    std::uint64_t tick = 0;
    auto note = [&](std::uint64_t index) {
      noteWritten(set, file(index, c.births == 0 ? 0 : c.births + ++tick));
    };
    for (std::uint64_t i = 0; i < 100; i += 2) note(1000 + i);  // even, then odd
    for (std::uint64_t i = 1; i < 100; i += 2) note(1000 + i);
    for (std::uint64_t i = 100; i-- > 0;) note(2000 + i);  // downwards
    EXPECT_EQ(set.volumes[0].ranges.size(), 2u) << c.what;
    EXPECT_TRUE(wasWritten(set, file(1001, c.births == 0 ? 0 : c.births + 51))) << c.what;
    EXPECT_TRUE(wasWritten(set, file(2000, c.births == 0 ? 0 : c.births + 200))) << c.what;
  }
}

TEST(WrittenSet, WithoutBirthsTheIndexAlone) {
  WrittenSet set;
  for (std::uint64_t i = 0; i < 3; ++i) noteWritten(set, file(i, 0));
  EXPECT_TRUE(wasWritten(set, file(1, 0)));
  EXPECT_FALSE(wasWritten(set, file(1, kStart)));
  FileId byPath{0, 0, 0, "C:\\WORK\\A", 0};
  EXPECT_FALSE(wasWritten(set, byPath));
  noteWritten(set, byPath);
  EXPECT_TRUE(wasWritten(set, byPath));
}

// A file without a birth (a host that gave none for it) next to files with
// one: each range keeps one birth per index or none, and each file is known.
TEST(WrittenSet, FilesWithAndWithoutBirthsShareNoRange) {
  const struct {
    const char* what;
    std::vector<std::uint64_t> births;  // of indexes 50, 51, ... in order; 0: none
  } cases[] = {
      {"with, then without", {kStart, kStart + 1, 0, 0}},
      {"without, then with", {0, 0, kStart, kStart + 1}},
      {"one without between two with", {kStart, 0, kStart + 2}},
      {"one with between two without", {0, kStart + 1, 0}},
      // Births near the clock's start (a host that counts them) lie within
      // one span of none at all.
      {"early births, then without", {5, 6, 0, 0}},
      {"without, then early births", {0, 0, 5, 6}},
      {"one without between early births", {5, 0, 7}},
  };
  for (const auto& c : cases) {
    WrittenSet set;
    for (std::size_t i = 0; i < c.births.size(); ++i) noteWritten(set, file(50 + i, c.births[i]));
    for (const IndexRange& range : set.volumes[0].ranges)
      EXPECT_TRUE(range.births.empty() || range.births.size() == range.last - range.first + 1)
          << c.what << ": the range from " << range.first;
    for (std::size_t i = 0; i < c.births.size(); ++i) {
      EXPECT_TRUE(wasWritten(set, file(50 + i, c.births[i]))) << c.what << " " << i;
      EXPECT_FALSE(wasWritten(set, file(50 + i, c.births[i] + 7))) << c.what << " " << i;
    }
  }
}

}  // namespace

namespace {

// A file whose volume the host could not tell is the file of its index on
// any volume; every other identity is itself alone.
TEST(FileIdentity, AnUnknownVolumeMatchesTheIndexOnAnyVolume) {
  const struct {
    textio::FileId known, other;
    bool same;
  } cases[] = {
      {{7, 42, 0, {}, 0}, {7, 42, 0, {}, 0}, true},
      {{7, 42, 0, {}, 0}, {8, 42, 0, {}, 0}, false},
      {{textio::kAnyVolume, 42, 0, {}, 0}, {8, 42, 0, {}, 0}, true},
      {{textio::kAnyVolume, 42, 0, {}, 0}, {8, 43, 0, {}, 0}, false},
      {{textio::kAnyVolume, 42, 1, {}, 0}, {8, 42, 0, {}, 0}, false},
      // No index to match: the path alone says nothing of another volume.
      {{textio::kAnyVolume, 0, 0, "C:\\X", 0}, {8, 0, 0, "C:\\X", 0}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(textio::sameFile(c.known, c.other), c.same) << c.known.index << " " << c.other.volume;
}

}  // namespace
