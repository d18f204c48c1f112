// The files a preview made, found by their keys, held compactly: a split of
// many procedures makes as many files, and the preview's memory should stay
// near the split's. Each file has a number, in the order made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "textio/run/name_arena.h"

namespace textio {

class MadeFiles {
 public:
  static constexpr std::size_t kNone = SIZE_MAX;

  // The number of the file made at the key (a full name in its finding
  // spelling, preview_files.h), or kNone.
  std::size_t find(std::string_view key) const;
  // `full` is the name as spelled when made; its folder and its last
  // component are those of `key`, in another spelling.
  std::size_t add(std::string_view key, std::string_view full);
  void remove(std::size_t number);

  std::string full(std::size_t number) const;
  std::string_view parentKey(std::size_t number) const;
  bool empty(std::size_t number) const { return entries[number].empty != 0; }
  void setEmpty(std::size_t number, bool empty) { entries[number].empty = empty ? 1 : 0; }
  std::size_t count() const { return entries.size(); }
  bool removed(std::size_t number) const { return entries[number].removed != 0; }

 private:
  struct Folder {
    std::string key, full;
  };
  struct Entry {
    std::uint32_t folder = 0;    // in `folders`
    NameArena::Position at = 0;  // the last component's key in `arena`, then its spelling
    // A made name's last component is one the system takes (new_names.h):
    // far shorter than 15 bits hold.
    std::uint16_t keyLength : 15 = 0;
    std::uint16_t empty : 1 = 1;
    std::uint16_t fullLength : 15 = 0;  // 0: spelled as its key
    std::uint16_t removed : 1 = 0;
  };
  static_assert(sizeof(Entry) == 12);
  std::string_view keyPart(const Entry& entry) const;
  std::string_view spelledPart(const Entry& entry) const;
  std::size_t slotOf(std::uint32_t folder, std::string_view part) const;
  void grow();

  std::vector<Folder> folders;
  std::unordered_map<std::string, std::uint32_t> folderByKey;
  std::deque<Entry> entries;  // in blocks: no copy of them all as they grow
  NameArena arena;
  std::vector<std::uint32_t> slots;  // open addressing: an entry's number + 1, 0 for none
};

// A key's parent folder key and its last component, as the preview splits
// them: "/" and "C:/" keep their separator.
std::string_view parentOfKey(std::string_view key);
std::string_view lastOfKey(std::string_view key);

}  // namespace textio
