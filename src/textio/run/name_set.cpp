/*
 * Stores a set of names in little memory and numbers them from 0 in the order added. Each name is
 * written to `bytes` as its difference from the one before, and every kGroup names a fresh start
 * is noted in groupAt, so that at reads no more than one group. A hash table of 32-bit slots leads
 * from a name to its number; a slot holds the number plus one in its low bits and a piece of the
 * hash above them.
 */
#include "textio/run/name_set.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <new>

namespace textio {

void putNumber(std::deque<char>& bytes, std::uint64_t n) {
  for (;; n >>= 7) {
    bytes.push_back(static_cast<char>((n & 0x7F) | (n >= 0x80 ? 0x80 : 0)));
    if (n < 0x80) return;
  }
}

std::uint64_t takeNumber(const std::deque<char>& bytes, std::size_t& at) {
  std::uint64_t n = 0;
  for (unsigned shift = 0;; shift += 7) {
    auto byte = static_cast<unsigned char>(bytes[at++]);
    n |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return n;
  }
}

namespace {

// The start and the end shared and the length between are one byte where
// they are small, as for most names of a bound file: the start in the top
// 4 bits, the end in the next 3, and a low bit set where one byte lies
// between. A field at its most says its number follows, less that most.
constexpr unsigned kStartMost = 15, kEndMost = 7;

}  // namespace

void putName(std::deque<char>& bytes, std::string_view before, std::string_view name) {
  std::size_t most = std::min(before.size(), name.size());
  std::size_t start = 0, end = 0;
  while (start < most && before[start] == name[start]) ++start;
  // The end may not reach into the start already shared: from "AA" to "AAA" the start takes 2 and
  // the end 0, leaving one byte between.
  while (end < most - start && before[before.size() - 1 - end] == name[name.size() - 1 - end])
    ++end;
  std::size_t between = name.size() - start - end;
  std::size_t startField = std::min<std::size_t>(start, kStartMost);
  std::size_t endField = std::min<std::size_t>(end, kEndMost);
  // From "MAIN1.BAS" to "MAIN2.BAS" the start is 4, the end 4 and one byte lies between: 0x49,
  // then '2', two bytes for nine.
  bytes.push_back(static_cast<char>(startField << 4 | endField << 1 | (between == 1 ? 1 : 0)));
  if (startField == kStartMost) putNumber(bytes, start - kStartMost);
  if (endField == kEndMost) putNumber(bytes, end - kEndMost);
  if (between != 1) putNumber(bytes, between);
  bytes.insert(bytes.end(), name.begin() + static_cast<std::ptrdiff_t>(start),
               name.end() - static_cast<std::ptrdiff_t>(end));
}

// Must read in the order putName writes, with the same `before`; `at` is left at the next name's
// first byte.
std::string takeName(const std::deque<char>& bytes, std::size_t& at, std::string_view before) {
  auto shape = static_cast<unsigned char>(bytes[at++]);
  std::size_t start = shape >> 4, end = shape >> 1 & kEndMost, between = 1;
  if (start == kStartMost) start += static_cast<std::size_t>(takeNumber(bytes, at));
  if (end == kEndMost) end += static_cast<std::size_t>(takeNumber(bytes, at));
  if ((shape & 1) == 0) between = static_cast<std::size_t>(takeNumber(bytes, at));
  std::string name(before.substr(0, start));
  auto from = bytes.begin() + static_cast<std::ptrdiff_t>(at);
  name.append(from, from + static_cast<std::ptrdiff_t>(between));
  at += between;
  return name.append(before.substr(before.size() - end));
}

std::string NameSet::at(std::size_t number) const {
  // A name can be rebuilt only from the one before it, so the reading begins at the group's first
  // name, which was written against an empty one.
  std::size_t at = groupAt[number / kGroup];
  std::string name;
  for (std::size_t i = 0; i <= number % kGroup; ++i) name = takeName(bytes, at, name);
  return name;
}

unsigned NameSet::numberBits() const { return static_cast<unsigned>(std::bit_width(slots.size())); }

std::uint32_t NameSet::tagOf(std::size_t hash) const {
  unsigned bits = numberBits();
  // With 32 bits taken by the number no room is left for a tag, and the shift below would be by
  // 64, which is undefined.
  if (bits >= 32) return 0;
  std::uint64_t mixed = std::uint64_t{hash} * 0x9E3779B97F4A7C15ULL;
  // With 1024 slots the number takes 11 bits, and the top 21 bits of the product become the tag
  // above them.
  return static_cast<std::uint32_t>(mixed >> (32 + bits)) << bits;
}

std::size_t NameSet::slotOf(std::string_view name, std::size_t hash) const {
  std::uint32_t tag = tagOf(hash);
  std::uint32_t numberMask = numberBits() >= 32 ? UINT32_MAX : (1U << numberBits()) - 1;
  // Needs a table that is not empty, and a free slot in it to end the search for an absent name;
  // add sees to both.
  for (std::size_t slot = hash % slots.size();; slot = slot + 1 == slots.size() ? 0 : slot + 1) {
    std::uint32_t held = slots[slot];
    if (held == 0) return slot;
    // The tag is compared first because at has to decode part of a group; equal tags still need
    // the names compared.
    if ((held & ~numberMask) == tag && at((held & numberMask) - 1) == name) return slot;
  }
}

std::size_t NameSet::find(std::string_view name) const {
  if (slots.empty()) return kNone;
  std::uint32_t held = slots[slotOf(name, std::hash<std::string_view>{}(name))];
  std::uint32_t numberMask = numberBits() >= 32 ? UINT32_MAX : (1U << numberBits()) - 1;
  return held == 0 ? kNone : (held & numberMask) - 1;
}

// The old table is let go first: the names give every slot again, read
// one after another.
void NameSet::grow() {
  std::size_t size = slots.empty() ? 1024 : slots.size() + slots.size() / 4;
  // Refused before the old table goes, so the set is left as it was.
  if (size >= UINT32_MAX) throw std::bad_alloc();
  std::vector<std::uint32_t>().swap(slots);
  slots.assign(size, 0);
  std::uint32_t numberMask = numberBits() >= 32 ? UINT32_MAX : (1U << numberBits()) - 1;
  std::string name;
  for (std::size_t number = 0, at = 0; number < count; ++number) {
    name = takeName(bytes, at, number % kGroup == 0 ? std::string() : name);
    std::size_t hash = std::hash<std::string_view>{}(name);
    // Slots are computed anew, since both the place and the width of the tag depend on the table's
    // size.
    slots[slotOf(name, hash)] = tagOf(hash) | (static_cast<std::uint32_t>(number + 1) & numberMask);
  }
}

std::size_t NameSet::add(std::string_view name) {
  if (std::size_t number = find(name); number != kNone) return number;
  // At most 7/8 of the slots are filled: 1024 take 896 names, and the next one makes the table
  // 1280. An empty table grows here too.
  if ((count + 1) * 8 > slots.size() * 7) grow();
  if (count % kGroup == 0) {
    groupAt.push_back(bytes.size());
    last.clear();
  }
  putName(bytes, last, name);
  last = name;
  std::size_t hash = std::hash<std::string_view>{}(name);
  // The count after the increment is the number plus one, so a used slot is never 0, the mark of a
  // free one.
  slots[slotOf(name, hash)] = tagOf(hash) | static_cast<std::uint32_t>(++count);
  return count - 1;
}

}  // namespace textio
