/*
 * Finds a made file's number by splitting its key into folder and last component, then probing a
 * hash table on the pair. Each folder's key and spelling are stored once and the last components
 * lie in the arena, so an entry holds just numbers, lengths and flags. Entries are never erased,
 * so a number stays valid through later adds and removals, and full() joins the spelled name again
 * from the two parts.
 */
#include "textio/run/made_files.h"

#include <functional>

namespace textio {

std::string_view parentOfKey(std::string_view key) {
  std::size_t cut = key.rfind('/');
  // A key that ends in its separator, as "/" does, has no parent; the empty answer ends a walk up
  // the folders.
  if (cut == std::string_view::npos || cut + 1 == key.size()) return {};
  if (cut == 0 || key[cut - 1] == ':') return key.substr(0, cut + 1);
  return key.substr(0, cut);
}

std::string_view lastOfKey(std::string_view key) {
  std::size_t cut = key.rfind('/');
  return cut == std::string_view::npos ? key : key.substr(cut + 1);
}

namespace {

std::size_t hashOf(std::uint32_t folder, std::string_view part) {
  return std::hash<std::string_view>{}(part)*31 + folder;
}

}  // namespace

std::string_view MadeFiles::keyPart(const Entry& entry) const {
  return arena.at(entry.at, entry.keyLength);
}

std::string_view MadeFiles::spelledPart(const Entry& entry) const {
  if (entry.fullLength == 0) return keyPart(entry);
  return arena.at(entry.at, entry.keyLength + entry.fullLength).substr(entry.keyLength);
}

// The slot that holds the entry, or the empty slot where it would go.
std::size_t MadeFiles::slotOf(std::uint32_t folder, std::string_view part) const {
  // The slot count is a power of two (1024, then doubled), so the mask wraps the probe, which ends
  // because add() keeps some slots empty.
  std::size_t mask = slots.size() - 1;
  for (std::size_t slot = hashOf(folder, part) & mask;; slot = (slot + 1) & mask) {
    std::uint32_t held = slots[slot];
    if (held == 0) return slot;
    const Entry& entry = entries[held - 1];
    if (entry.folder == folder && keyPart(entry) == part) return slot;
  }
}

std::size_t MadeFiles::find(std::string_view key) const {
  if (slots.empty()) return kNone;
  auto folder = folderByKey.find(std::string(parentOfKey(key)));
  if (folder == folderByKey.end()) return kNone;
  std::uint32_t held = slots[slotOf(folder->second, lastOfKey(key))];
  // A removed entry still fills its slot, so that a probe for one placed after it goes on past.
  if (held == 0 || entries[held - 1].removed != 0) return kNone;
  return held - 1;
}

void MadeFiles::grow() {
  std::vector<std::uint32_t> old = std::move(slots);
  slots.assign(old.empty() ? 1024 : old.size() * 2, 0);
  for (std::uint32_t held : old)
    if (held != 0) slots[slotOf(entries[held - 1].folder, keyPart(entries[held - 1]))] = held;
}

std::size_t MadeFiles::add(std::string_view key, std::string_view full) {
  std::string parent(parentOfKey(key));
  auto [folder, added] = folderByKey.emplace(parent, static_cast<std::uint32_t>(folders.size()));
  if (added) {
    std::string_view spelledParent = parentOfKey(full);
    folders.push_back({parent, std::string(spelledParent)});
  }
  // Grown before the slot is sought, since growth moves the slots and a first add has none yet:
  // with 1024 slots, the 897th entry doubles them.
  if ((entries.size() + 1) * 8 > slots.size() * 7) grow();  // at most seven in eight used
  std::string_view part = lastOfKey(key), spelled = lastOfKey(full);
  std::size_t slot = slotOf(folder->second, part);
  if (slots[slot] != 0) {  // made again after it was taken away
    // The old entry serves again, with its number and first spelling, and starts out empty.
    entries[slots[slot] - 1].removed = 0;
    entries[slots[slot] - 1].empty = 1;
    return slots[slot] - 1;
  }
  Entry entry;
  entry.folder = folder->second;
  entry.keyLength = static_cast<std::uint16_t>(part.size()) & 0x7FFF;
  if (spelled != part) entry.fullLength = static_cast<std::uint16_t>(spelled.size()) & 0x7FFF;
  entry.at = arena.add(part, spelled != part ? spelled : std::string_view());
  entries.push_back(entry);
  slots[slot] = static_cast<std::uint32_t>(entries.size());
  return entries.size() - 1;
}

void MadeFiles::remove(std::size_t number) { entries[number].removed = 1; }

std::string MadeFiles::full(std::size_t number) const {
  const Folder& folder = folders[entries[number].folder];
  std::string name = folder.full;
  if (!name.empty() && !name.ends_with('/')) name += '/';
  return name.append(spelledPart(entries[number]));
}

std::string_view MadeFiles::parentKey(std::size_t number) const {
  return folders[entries[number].folder].key;
}

}  // namespace textio
