#include "textio/rules/written_set.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace textio {

namespace {

// A range holds this many indexes at most, so that none grows by more than
// a small block at a time.
constexpr std::uint64_t kLongestRange = 4096;

template <typename Volumes>
auto* rangesOn(Volumes& volumes, const FileId& id) {
  for (auto& on : volumes)
    if (on.volume == id.volume && on.indexHigh == id.indexHigh) return &on.ranges;
  return static_cast<decltype(&volumes.front().ranges)>(nullptr);
}

// The first range that ends at or after the index.
template <typename Ranges>
auto rangeFrom(Ranges& ranges, std::uint64_t index) {
  return std::lower_bound(ranges.begin(), ranges.end(), index,
                          [](const IndexRange& r, std::uint64_t i) { return r.last < i; });
}

bool holds(const IndexRange& range, std::uint64_t index) {
  return range.first <= index && index <= range.last;
}

std::uint64_t birthAt(const IndexRange& range, std::uint64_t index) {
  return range.births.empty() ? 0 : range.birthBase + range.births[index - range.first];
}

// Whether the file's birth can be kept in the range: as an offset from its
// base, and only in a range that keeps births when the file has one.
bool birthFits(const IndexRange& range, std::uint64_t birth) {
  if (range.births.empty() != (birth == 0)) return false;
  return birth == 0 || (birth >= range.birthBase &&
                        birth - range.birthBase <= std::numeric_limits<std::uint32_t>::max());
}

IndexRange singleRange(std::uint64_t index, std::uint64_t birth) {
  IndexRange range{index, index, birth, {}};
  if (birth != 0) range.births.push_back(0);
  return range;
}

// A file that got the index of one written earlier (deleted since) takes
// its place; where its birth cannot be kept in the range, the range is cut
// around it.
void replaceBirth(std::vector<IndexRange>& ranges, std::vector<IndexRange>::iterator range,
                  std::uint64_t index, std::uint64_t birth) {
  if (birthFits(*range, birth)) {
    if (birth != 0)
      range->births[index - range->first] = static_cast<std::uint32_t>(birth - range->birthBase);
    return;
  }
  IndexRange whole = std::move(*range);
  auto cut = [&](std::uint64_t from, std::uint64_t to) {
    IndexRange part{from, to, whole.birthBase, {}};
    auto begin = whole.births.begin();
    if (!whole.births.empty())
      part.births.assign(begin + static_cast<std::ptrdiff_t>(from - whole.first),
                         begin + static_cast<std::ptrdiff_t>(to - whole.first + 1));
    return part;
  };
  std::vector<IndexRange> parts;
  if (index > whole.first) parts.push_back(cut(whole.first, index - 1));
  parts.push_back(singleRange(index, birth));
  if (index < whole.last) parts.push_back(cut(index + 1, whole.last));
  auto at = ranges.erase(range);
  ranges.insert(at, std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
}

}  // namespace

bool wasWritten(const WrittenSet& set, const FileId& id) {
  if (!id.path.empty())
    return std::find(set.paths.begin(), set.paths.end(), id.path) != set.paths.end();
  const auto* ranges = rangesOn(set.volumes, id);
  if (!ranges) return false;
  auto range = rangeFrom(*ranges, id.index);
  return range != ranges->end() && holds(*range, id.index) && birthAt(*range, id.index) == id.birth;
}

void noteWritten(WrittenSet& set, const FileId& id) {
  if (!id.path.empty()) {
    set.paths.push_back(id.path);
    return;
  }
  auto* ranges = rangesOn(set.volumes, id);
  if (!ranges) ranges = &set.volumes.emplace_back(WrittenOn{id.volume, id.indexHigh, {}}).ranges;
  auto next = rangeFrom(*ranges, id.index);
  if (next != ranges->end() && holds(*next, id.index))
    return replaceBirth(*ranges, next, id.index, id.birth);
  // Joins the range that ends just before it, when its birth can be kept there.
  if (next != ranges->begin()) {
    IndexRange& previous = *std::prev(next);
    if (previous.last + 1 == id.index && previous.last - previous.first + 1 < kLongestRange &&
        birthFits(previous, id.birth)) {
      previous.last = id.index;
      if (id.birth != 0)
        previous.births.push_back(static_cast<std::uint32_t>(id.birth - previous.birthBase));
      return;
    }
  }
  ranges->insert(next, singleRange(id.index, id.birth));
}

}  // namespace textio
