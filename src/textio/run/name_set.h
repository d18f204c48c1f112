// A set of names, each with its number in the order added, held compactly:
// a split of many procedures asks for as many names, and a set of strings
// costs some hundred bytes a name where this costs the name's bytes and
// about ten more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "textio/run/name_arena.h"

namespace textio {

class NameSet {
 public:
  static constexpr std::size_t kNone = SIZE_MAX;

  // The name's number, or kNone.
  std::size_t find(std::string_view name) const;
  // The name's number, added (numbered size() before) when it was not there.
  std::size_t add(std::string_view name);
  std::string_view at(std::size_t number) const;
  std::size_t size() const { return where.size(); }

 private:
  // The slot that holds the name, or the empty slot where it would go.
  std::size_t slotOf(std::string_view name) const;
  void grow();

  NameArena arena;                        // each name after its length
  std::deque<NameArena::Position> where;  // each number's name in `arena`
  // Open addressing: a number + 1, 0 for none; grown by half at most
  // seven in eight used, so that no more than about twice the names' slots
  // are held.
  std::vector<std::uint32_t> slots;
};

}  // namespace textio
