#include "textio/run/name_set.h"

#include <functional>
#include <new>

namespace textio {

namespace {

// A name's length ahead of it, seven bits a byte, the last byte under 80h.
std::size_t lengthAt(const NameArena& arena, NameArena::Position position, std::size_t& bytes) {
  std::size_t length = 0;
  bytes = 0;
  for (unsigned shift = 0;; shift += 7) {
    auto byte = static_cast<unsigned char>(arena.at(position, bytes + 1)[bytes]);
    ++bytes;
    length |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return length;
  }
}

}  // namespace

std::string_view NameSet::at(std::size_t number) const {
  std::size_t bytes = 0;
  std::size_t length = lengthAt(arena, where[number], bytes);
  return arena.at(where[number], bytes + length).substr(bytes);
}

std::size_t NameSet::slotOf(std::string_view name) const {
  std::size_t slot = std::hash<std::string_view>{}(name) % slots.size();
  for (;; slot = slot + 1 == slots.size() ? 0 : slot + 1) {
    std::uint32_t held = slots[slot];
    if (held == 0 || at(held - 1) == name) return slot;
  }
}

std::size_t NameSet::find(std::string_view name) const {
  if (slots.empty()) return kNone;
  std::uint32_t held = slots[slotOf(name)];
  return held == 0 ? kNone : held - 1;
}

void NameSet::grow() {
  std::size_t size = slots.empty() ? 1024 : slots.size() + slots.size() / 2;
  slots.assign(size, 0);
  for (std::size_t number = 0; number < where.size(); ++number)
    slots[slotOf(at(number))] = static_cast<std::uint32_t>(number + 1);
}

std::size_t NameSet::add(std::string_view name) {
  if (std::size_t number = find(name); number != kNone) return number;
  if (where.size() + 1 >= UINT32_MAX) throw std::bad_alloc();
  if ((where.size() + 1) * 8 > slots.size() * 7) grow();
  char length[8];
  std::size_t bytes = 0;
  for (std::size_t rest = name.size();; rest >>= 7) {
    length[bytes++] = static_cast<char>((rest & 0x7F) | (rest >= 0x80 ? 0x80 : 0));
    if (rest < 0x80) break;
  }
  where.push_back(arena.add({length, bytes}, name));
  slots[slotOf(name)] = static_cast<std::uint32_t>(where.size());
  return where.size() - 1;
}

}  // namespace textio
