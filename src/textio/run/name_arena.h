// Names kept one after another in blocks that never move: a store of many
// names (a split of many procedures makes as many files) grows without a
// copy of them all, and without the spare room of a string that doubles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace textio {

class NameArena {
 public:
  // Where a name is: its block and its place in it.
  using Position = std::uint32_t;
  // The most bytes added at once: two names of a line's length fit.
  static constexpr std::size_t kBlock = std::size_t{64} * 1024;

  // The names lie one after another in one block; more than kBlock bytes
  // cannot be held (bad_alloc).
  Position add(std::string_view first, std::string_view second = {});
  std::string_view at(Position position, std::size_t size) const;
  void clear();

 private:
  std::vector<std::unique_ptr<char[]>> blocks;
  std::size_t used = kBlock;  // of the last block
};

}  // namespace textio
