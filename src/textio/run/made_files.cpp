/*
 * Finds and numbers files by a compact name: the number of the parent folder, then the last
 * component of the key. add gives a folder its number on first sight and lets NameSet number the
 * file; the two flag vectors grow in step with it, so one number serves all three. full and
 * parentKey go back the other way, from the number to the folder.
 */
#include "textio/run/made_files.h"

#include <functional>

namespace textio {

std::string_view parentOfKey(std::string_view key) {
  std::size_t cut = key.rfind('/');
  if (cut == std::string_view::npos || cut + 1 == key.size()) return {};
  // The separator stays for a root: "/a" gives "/" and "C:/a" gives "C:/", while "/a/b" gives
  // "/a".
  if (cut == 0 || key[cut - 1] == ':') return key.substr(0, cut + 1);
  return key.substr(0, cut);
}

std::string_view lastOfKey(std::string_view key) {
  std::size_t cut = key.rfind('/');
  return cut == std::string_view::npos ? key : key.substr(cut + 1);
}

std::string MadeFiles::nameOf(std::uint32_t folder, std::string_view part) const {
  std::string name;
  for (;; folder >>= 7) {
    // The low 7 bits go first, and a set top bit says more follow: folder 300 becomes the bytes
    // 0xAC, 0x02.
    name += static_cast<char>((folder & 0x7F) | (folder >= 0x80 ? 0x80 : 0));
    if (folder < 0x80) break;
  }
  return name.append(part);
}

std::uint32_t MadeFiles::folderOf(const std::string& name, std::size_t& partAt) {
  std::uint32_t folder = 0;
  partAt = 0;
  for (unsigned shift = 0;; shift += 7) {
    auto byte = static_cast<unsigned char>(name[partAt++]);
    folder |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return folder;
  }
}

std::size_t MadeFiles::find(std::string_view key) const {
  auto folder = folderByKey.find(std::string(parentOfKey(key)));
  if (folder == folderByKey.end()) return kNone;
  // A removed file keeps its name and number in the set, so the flag must be asked as well.
  std::size_t number = names.find(nameOf(folder->second, lastOfKey(key)));
  return number == NameSet::kNone || isRemoved[number] ? kNone : number;
}

std::size_t MadeFiles::add(std::string_view key, std::string_view full) {
  std::string parent(parentOfKey(key));
  auto [folder, added] = folderByKey.emplace(parent, static_cast<std::uint32_t>(folders.size()));
  if (added) folders.push_back({parent, std::string(parentOfKey(full))});
  std::string_view part = lastOfKey(key), spelled = lastOfKey(full);
  std::size_t number = names.add(nameOf(folder->second, part));
  // NameSet answers a known name with its old number, which is below the size of the flags; a new
  // name's number equals it.
  if (number < isEmpty.size()) {  // made again after it was taken away
    isRemoved[number] = false;
    isEmpty[number] = true;
    return number;
  }
  isEmpty.push_back(true);
  isRemoved.push_back(false);
  if (spelled != part) spellings.emplace(number, spelled);
  return number;
}

void MadeFiles::remove(std::size_t number) { isRemoved[number] = true; }

std::string MadeFiles::full(std::size_t number) const {
  std::string name = names.at(number);
  std::size_t partAt = 0;
  std::string full = folders[folderOf(name, partAt)].full;
  if (!full.empty() && !full.ends_with('/')) full += '/';
  auto spelled = spellings.find(number);
  return spelled != spellings.end() ? full.append(spelled->second) : full.append(name, partAt);
}

// The view points into `folders`; a later add may move the strings there, so use it before then.
std::string_view MadeFiles::parentKey(std::size_t number) const {
  std::size_t partAt = 0;
  return folders[folderOf(names.at(number), partAt)].key;
}

}  // namespace textio
