// The compact stores that keep a preview's memory near the split's answer
// as the simple containers would, whatever is put in them.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "textio/run/name_set.h"
#include "textio/run/preview_files.h"

namespace {

using textio::PreviewedOutput;

bool same(const PreviewedOutput& a, const PreviewedOutput& b) {
  return a.bytes == b.bytes && a.lines == b.lines && a.fateBits == b.fateBits &&
         a.needsReader == b.needsReader && a.maybeShortName == b.maybeShortName &&
         a.closed == b.closed;
}

// Sizes about the edges of what 4 bytes hold, and far past them.
std::uint64_t anySize(std::mt19937_64& random) {
  constexpr std::uint64_t kEdges[] = {0, 1, 1023, 1024, 65535, 65536, std::uint64_t{1} << 40};
  std::uint64_t edge = kEdges[random() % std::size(kEdges)];
  return random() % 4 == 0 ? random() % (edge + 3) : edge + random() % 3;
}

TEST(PreviewedOutputs, EachComesBackAsItWasLastSet) {
  std::mt19937_64 random(4902);
  textio::PreviewedOutputs compact;
  std::deque<PreviewedOutput> simple;
  for (int step = 0; step < 200000; ++step) {
    PreviewedOutput output;
    output.bytes = anySize(random);
    output.lines = anySize(random);
    output.fateBits = random() % 4;
    output.needsReader = random() % 2;
    output.maybeShortName = random() % 2;
    output.closed = random() % 2;
    if (simple.empty() || random() % 3 == 0) {
      compact.push_back(output);
      simple.push_back(output);
    } else {
      std::size_t number = random() % simple.size();
      compact.set(number, output);
      simple[number] = output;
    }
    ASSERT_EQ(compact.size(), simple.size());
  }
  for (std::size_t number = 0; number < simple.size(); ++number)
    ASSERT_TRUE(same(compact[number], simple[number])) << number;
}

// Names of any bytes, many alike, a long start or end shared, and a prefix
// of another: each has the number it was first added with, and any other
// finds none.
TEST(NameSet, EveryNameHasTheNumberItWasFirstAddedWith) {
  std::mt19937_64 random(4903);
  textio::NameSet set;
  std::map<std::string, std::size_t> simple;
  std::vector<std::string> byNumber;
  auto anyName = [&random] {
    std::string name(random() % 6, 'P');
    for (char& c : name)
      c = static_cast<char>(random() % 4 == 0 ? random() % 256 : 'A' + random() % 3);
    std::string start = random() % 8 == 0 ? std::string(15 + random() % 300, 'y') : "";
    return start + (random() % 8 == 0 ? name + std::string(200, 'x') : name + ".PRG");
  };
  for (int step = 0; step < 60000; ++step) {
    std::string name = anyName();
    auto [at, added] = simple.try_emplace(name, byNumber.size());
    if (added) byNumber.push_back(name);
    ASSERT_EQ(set.find(name), added ? textio::NameSet::kNone : at->second) << step;
    ASSERT_EQ(set.add(name), at->second) << step;
    ASSERT_EQ(set.size(), byNumber.size());
  }
  for (std::size_t number = 0; number < byNumber.size(); ++number) {
    ASSERT_EQ(set.at(number), byNumber[number]);
    ASSERT_EQ(set.find(byNumber[number]), number);
    ASSERT_EQ(set.find(byNumber[number] + "!"), simple.contains(byNumber[number] + "!")
                                                    ? simple[byNumber[number] + "!"]
                                                    : textio::NameSet::kNone);
  }
}

}  // namespace
