// What makes two names the same file, however they are written.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace textio {

// The volume and the file's index on it (128 bits where the host has them),
// or, where the host gives no index, the file's final path in capitals.
// Where an index is handed out again once its file is deleted, the file's
// birth tells the new file from the old.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  std::uint64_t indexHigh = 0;
  std::string path;         // only when there is no index
  std::uint64_t birth = 0;  // nanoseconds since 1970; 0 where the host gives none
  bool operator==(const FileId&) const = default;
};

// A volume the host could not tell (wine gives none for an inherited
// standard stream): such an identity is the file of that index on any
// volume.
constexpr std::uint64_t kAnyVolume = UINT64_MAX;

inline bool sameFile(const FileId& known, const FileId& other) {
  if (known.volume != kAnyVolume) return known == other;
  return known.index != 0 && known.index == other.index && known.indexHigh == other.indexHigh;
}

}  // namespace textio
