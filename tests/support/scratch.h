// Test helpers: a scratch folder per test, and whole-file reads and writes.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

struct ScratchDir {
  std::filesystem::path path;
  ScratchDir();
  ~ScratchDir();
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace testing_support
