#include "textio/rules/written_set.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace textio {

namespace {

// A range holds this many indexes at most, so that no change to one moves
// more than a small block.
constexpr std::uint64_t kLongestRange = 4096;
constexpr std::uint64_t kWidestSpan = std::numeric_limits<std::uint32_t>::max();

using Ranges = std::vector<IndexRange>;

template <typename Volumes>
auto* rangesOn(Volumes& volumes, const FileId& id) {
  for (auto& on : volumes)
    if (on.volume == id.volume && on.indexHigh == id.indexHigh) return &on.ranges;
  return static_cast<decltype(&volumes.front().ranges)>(nullptr);
}

// The first range that ends at or after the index.
template <typename Sorted>
auto rangeFrom(Sorted& ranges, std::uint64_t index) {
  return std::lower_bound(ranges.begin(), ranges.end(), index,
                          [](const IndexRange& r, std::uint64_t i) { return r.last < i; });
}

bool holds(const IndexRange& range, std::uint64_t index) {
  return range.first <= index && index <= range.last;
}

std::uint64_t birthAt(const IndexRange& range, std::uint64_t index) {
  return range.births.empty() ? 0 : range.birthBase + range.births[index - range.first];
}

std::uint64_t length(const IndexRange& range) { return range.last - range.first + 1; }

IndexRange singleRange(std::uint64_t index, std::uint64_t birth) {
  IndexRange range{index, index, birth, birth, {}};
  if (birth != 0) range.births.push_back(0);
  return range;
}

// Every birth of the range counted from `base`, which is no later than its own.
void rebase(IndexRange& range, std::uint64_t base) {
  auto by = static_cast<std::uint32_t>(range.birthBase - base);
  if (by != 0)
    for (std::uint32_t& birth : range.births) birth += by;
  range.birthBase = base;
}

// Takes `next`, which starts just after `range` ends, into it, when the two
// fit in one range: no longer than the longest, both with births or both
// without, and every birth within one span of the earliest.
bool absorb(IndexRange& range, IndexRange& next) {
  if (range.last + 1 != next.first || length(range) + length(next) > kLongestRange ||
      range.births.empty() != next.births.empty())
    return false;
  std::uint64_t base = std::min(range.birthBase, next.birthBase);
  std::uint64_t top = std::max(range.birthTop, next.birthTop);
  if (top - base > kWidestSpan) return false;
  rebase(range, base);
  rebase(next, base);
  range.births.insert(range.births.end(), next.births.begin(), next.births.end());
  range.last = next.last;
  range.birthTop = top;
  return true;
}

// The part of `whole` from `from` to `to`, its births as they were.
IndexRange partOf(const IndexRange& whole, std::uint64_t from, std::uint64_t to) {
  IndexRange part{from, to, whole.birthBase, whole.birthBase, {}};
  if (whole.births.empty()) return part;
  auto begin = whole.births.begin() + static_cast<std::ptrdiff_t>(from - whole.first);
  part.births.assign(begin, begin + static_cast<std::ptrdiff_t>(to - from + 1));
  part.birthTop = whole.birthBase + *std::max_element(part.births.begin(), part.births.end());
  return part;
}

// A file that got the index of one written earlier (deleted since) takes its
// place: the range is cut around it, and the pieces joined again where they fit.
void replaceBirth(Ranges& ranges, Ranges::iterator range, std::uint64_t index,
                  std::uint64_t birth) {
  IndexRange whole = std::move(*range);
  Ranges parts;
  if (index > whole.first) parts.push_back(partOf(whole, whole.first, index - 1));
  parts.push_back(singleRange(index, birth));
  if (index < whole.last) parts.push_back(partOf(whole, index + 1, whole.last));
  for (std::size_t i = parts.size() - 1; i > 0; --i)
    if (absorb(parts[i - 1], parts[i])) parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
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
  // Joins the range that ends just before it or the one that starts just
  // after it, and so joins those two when it is all that lay between them.
  IndexRange single = singleRange(id.index, id.birth);
  if (next != ranges->begin() && absorb(*std::prev(next), single)) {
    if (next != ranges->end() && absorb(*std::prev(next), *next)) ranges->erase(next);
    return;
  }
  if (next != ranges->end() && absorb(single, *next)) {
    *next = std::move(single);
    return;
  }
  ranges->insert(next, std::move(single));
}

}  // namespace textio
