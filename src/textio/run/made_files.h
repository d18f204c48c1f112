// The files a preview made, found by their keys, held compactly: a split of
// many procedures makes as many files, and the preview's memory should stay
// near the split's. Each file has a number, in the order made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "textio/run/name_set.h"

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
  bool empty(std::size_t number) const { return isEmpty[number]; }
  void setEmpty(std::size_t number, bool empty) { isEmpty[number] = empty; }
  std::size_t count() const { return names.size(); }
  bool removed(std::size_t number) const { return isRemoved[number]; }

 private:
  struct Folder {
    std::string key, full;
  };
  // A name in `names`: its folder's number, 7 bits a byte, then its last component's key.
  std::string nameOf(std::uint32_t folder, std::string_view part) const;
  // The folder's number, and where its last component starts in the name.
  static std::uint32_t folderOf(const std::string& name, std::size_t& partAt);

  std::vector<Folder> folders;
  std::unordered_map<std::string, std::uint32_t> folderByKey;
  NameSet names;  // a file's number is its name's
  // The last components spelled otherwise than their keys, by number.
  std::unordered_map<std::size_t, std::string> spellings;
  std::vector<bool> isEmpty, isRemoved;  // by number
};

// A key's parent folder key and its last component, as the preview splits
// them: "/" and "C:/" keep their separator.
std::string_view parentOfKey(std::string_view key);
std::string_view lastOfKey(std::string_view key);

}  // namespace textio
