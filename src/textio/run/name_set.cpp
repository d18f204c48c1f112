#include "textio/run/name_set.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <new>

namespace textio {

namespace {

// Seven bits a byte, the last byte under 80h.
std::size_t numberAt(const std::deque<char>& bytes, std::size_t& at) {
  std::size_t n = 0;
  for (unsigned shift = 0;; shift += 7) {
    auto byte = static_cast<unsigned char>(bytes[at++]);
    n |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return n;
  }
}

}  // namespace

void NameSet::putNumber(std::size_t n) {
  for (;; n >>= 7) {
    bytes.push_back(static_cast<char>((n & 0x7F) | (n >= 0x80 ? 0x80 : 0)));
    if (n < 0x80) return;
  }
}

// Each name is the length of the start and of the end it shares with the
// name before in its group, and the bytes between.
std::string NameSet::at(std::size_t number) const {
  std::size_t at = groupAt[number / kGroup];
  std::string name;
  for (std::size_t i = 0; i <= number % kGroup; ++i) {
    std::size_t start = numberAt(bytes, at), end = numberAt(bytes, at);
    std::size_t between = numberAt(bytes, at);
    std::string next = name.substr(0, start);
    for (std::size_t b = 0; b < between; ++b) next += bytes[at++];
    next.append(name, name.size() - end, end);
    name = std::move(next);
  }
  return name;
}

unsigned NameSet::numberBits() const { return static_cast<unsigned>(std::bit_width(slots.size())); }

std::uint32_t NameSet::tagOf(std::size_t hash) const {
  unsigned bits = numberBits();
  if (bits >= 32) return 0;
  std::uint64_t mixed = std::uint64_t{hash} * 0x9E3779B97F4A7C15ULL;
  return static_cast<std::uint32_t>(mixed >> (32 + bits)) << bits;
}

std::size_t NameSet::slotOf(std::string_view name, std::size_t hash) const {
  std::uint32_t tag = tagOf(hash);
  std::uint32_t numberMask = numberBits() >= 32 ? UINT32_MAX : (1U << numberBits()) - 1;
  for (std::size_t slot = hash % slots.size();; slot = slot + 1 == slots.size() ? 0 : slot + 1) {
    std::uint32_t held = slots[slot];
    if (held == 0) return slot;
    if ((held & ~numberMask) == tag && at((held & numberMask) - 1) == name) return slot;
  }
}

std::size_t NameSet::find(std::string_view name) const {
  if (slots.empty()) return kNone;
  std::uint32_t held = slots[slotOf(name, std::hash<std::string_view>{}(name))];
  std::uint32_t numberMask = numberBits() >= 32 ? UINT32_MAX : (1U << numberBits()) - 1;
  return held == 0 ? kNone : (held & numberMask) - 1;
}

void NameSet::grow() {
  std::size_t size = slots.empty() ? 1024 : slots.size() + slots.size() / 2;
  if (size >= UINT32_MAX) throw std::bad_alloc();
  slots.assign(size, 0);
  std::uint32_t numberMask = numberBits() >= 32 ? UINT32_MAX : (1U << numberBits()) - 1;
  for (std::size_t number = 0; number < count; ++number) {
    std::string name = at(number);
    std::size_t hash = std::hash<std::string_view>{}(name);
    slots[slotOf(name, hash)] = tagOf(hash) | (static_cast<std::uint32_t>(number + 1) & numberMask);
  }
}

std::size_t NameSet::add(std::string_view name) {
  if (std::size_t number = find(name); number != kNone) return number;
  if ((count + 1) * 8 > slots.size() * 7) grow();
  if (count % kGroup == 0) {
    groupAt.push_back(bytes.size());
    last.clear();
  }
  std::size_t most = std::min(last.size(), name.size());
  std::size_t start = 0, end = 0;
  while (start < most && last[start] == name[start]) ++start;
  while (end < most - start && last[last.size() - 1 - end] == name[name.size() - 1 - end]) ++end;
  putNumber(start);
  putNumber(end);
  putNumber(name.size() - start - end);
  bytes.insert(bytes.end(), name.begin() + static_cast<std::ptrdiff_t>(start),
               name.end() - static_cast<std::ptrdiff_t>(end));
  last = name;
  std::size_t hash = std::hash<std::string_view>{}(name);
  slots[slotOf(name, hash)] = tagOf(hash) | static_cast<std::uint32_t>(++count);
  return count - 1;
}

}  // namespace textio
