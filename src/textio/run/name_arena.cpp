/*
 * Appends the bytes of names to the last block and starts a new block when they do not fit,
 * leaving the old one's tail unused. Lengths are not stored: the caller gives at() the size it
 * added.
 */
#include "textio/run/name_arena.h"

#include <cstring>
#include <new>

namespace textio {

namespace {

constexpr unsigned kOffsetBits = 16;
static_assert(NameArena::kBlock == std::size_t{1} << kOffsetBits);

}  // namespace

NameArena::Position NameArena::add(std::string_view first, std::string_view second) {
  std::size_t size = first.size() + second.size();
  if (size > kBlock || blocks.size() >= (std::size_t{1} << (32 - kOffsetBits)) - 1)
    throw std::bad_alloc();
  if (blocks.empty() || kBlock - used < size) {
    blocks.push_back(std::make_unique<char[]>(kBlock));
    used = 0;
  }
  char* into = blocks.back().get() + used;
  if (!first.empty()) std::memcpy(into, first.data(), first.size());
  if (!second.empty()) std::memcpy(into + first.size(), second.data(), second.size());
  // Block index in the high bits, offset in the low: offset 10 in the second block gives 65536 +
  // 10 = 65546.
  auto position = static_cast<Position>((blocks.size() - 1) << kOffsetBits | used);
  used += size;
  return position;
}

std::string_view NameArena::at(Position position, std::size_t size) const {
  if (size == 0) return {};
  return {blocks[position >> kOffsetBits].get() + (position & (kBlock - 1)), size};
}

void NameArena::clear() {
  blocks.clear();
  used = kBlock;
}

}  // namespace textio
