// A set of names, each with its number in the order added, held compactly:
// a split of many procedures asks for as many names, and a set of strings
// costs some hundred bytes a name. Here the names lie one after another in
// groups of 32, each kept as the part that differs from the name before it
// ("P1234.PRG", "P1235.PRG" share all but a byte), and a table of numbers
// finds them: a few bytes a name more than the parts that differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace textio {

// Numbers of 7 bits a byte, the last byte under 80h, and names as the part
// that differs from the name before: the lengths of the start and of the
// end they share, then the bytes between. One after another,
// each read back from where it starts.
void putNumber(std::deque<char>& bytes, std::uint64_t n);
std::uint64_t takeNumber(const std::deque<char>& bytes, std::size_t& at);
void putName(std::deque<char>& bytes, std::string_view before, std::string_view name);
std::string takeName(const std::deque<char>& bytes, std::size_t& at, std::string_view before);

class NameSet {
 public:
  static constexpr std::size_t kNone = SIZE_MAX;

  // The name's number, or kNone.
  std::size_t find(std::string_view name) const;
  // The name's number, added (numbered size() before) when it was not there.
  std::size_t add(std::string_view name);
  std::string at(std::size_t number) const;
  std::size_t size() const { return count; }

 private:
  static constexpr std::size_t kGroup = 32;
  // The slot that holds the name, or the empty slot where it would go.
  std::size_t slotOf(std::string_view name, std::size_t hash) const;
  unsigned numberBits() const;
  std::uint32_t tagOf(std::size_t hash) const;
  void grow();

  std::deque<char> bytes;             // in blocks: no copy of them all as they grow
  std::deque<std::uint64_t> groupAt;  // where each group's first name starts in `bytes`
  std::string last;                   // the name added last
  std::size_t count = 0;
  // Open addressing: in the low bits a number + 1 (0 for none), in the
  // high ones some bits of the name's hash, so that a name is read back
  // only where those agree. Grown by a quarter at seven in eight used.
  std::vector<std::uint32_t> slots;
};

}  // namespace textio
