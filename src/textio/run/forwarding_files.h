// A file system that answers every call by another's: a wrapper that
// changes a few answers (the check's outputs in memory, the page's streams,
// a test's loop of links) derives from it and overrides those alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "textio/run/file_system.h"

namespace textio {

// Passes each call with its arguments unchanged to `inner` and returns its answer as it came, so
// the rules of FileSystem hold as `inner` keeps them. An override changes only calls made through
// the wrapper: one of entryAt does not alter what openFile finds, since `inner` does not call back
// here. A call added to FileSystem as a pure virtual needs its forward here too, or the wrappers
// stay abstract.
class ForwardingFiles : public FileSystem {
 public:
  // Only a reference is kept: `inner` must outlive the wrapper, and any handle still to be closed
  // through it.
  explicit ForwardingFiles(FileSystem& inner) : inner(inner) {}

  NameRules nameRules() override { return inner.nameRules(); }
  // The handle itself is passed on, and its owner is not set here. HostFile's destructor calls
  // that owner, so an override of releaseHandle is reached from there only when the owner is the
  // wrapper.
  HostAnswer openFile(HostFile& file, const std::string& name, Direction direction, Reach reach,
                      Creation creation, HostFileInfo& info) override {
    return inner.openFile(file, name, direction, reach, creation, info);
  }
  HostAnswer probeForWriting(const std::string& name, Reach reach, HostFileInfo& info) override {
    return inner.probeForWriting(name, reach, info);
  }
  bool identityOf(const std::string& name, FileId& id) override {
    return inner.identityOf(name, id);
  }
  bool identityOfStream(int stream, FileId& id) override {
    return inner.identityOfStream(stream, id);
  }
  Entry entryAt(const std::string& name) override { return inner.entryAt(name); }
  bool listFolder(const std::string& folder, std::vector<std::string>& names) override {
    return inner.listFolder(folder, names);
  }
  bool fullPath(const std::string& name, std::string& full) override {
    return inner.fullPath(name, full);
  }
  bool sameName(const std::string& a, const std::string& b) override {
    return inner.sameName(a, b);
  }
  std::string inSystemCapitals(const std::string& name) override {
    return inner.inSystemCapitals(name);
  }
  HostAnswer makeFolder(const std::string& name) override { return inner.makeFolder(name); }
  HostAnswer removeFile(const std::string& name) override { return inner.removeFile(name); }
  HostAnswer removeFolder(const std::string& name) override { return inner.removeFolder(name); }
  HostAnswer changeFolder(const std::string& name) override { return inner.changeFolder(name); }
  HostAnswer holdWorkingFolder(HostFile& folder) override {
    return inner.holdWorkingFolder(folder);
  }
  HostAnswer returnToFolder(const HostFile& folder) override {
    return inner.returnToFolder(folder);
  }
  HostAnswer emptyFile(HostFile& file) override { return inner.emptyFile(file); }
  HostAnswer seekToEnd(HostFile& file) override { return inner.seekToEnd(file); }
  HostAnswer readFile(HostFile& file, char* into, std::size_t size, std::size_t& got) override {
    return inner.readFile(file, into, size, got);
  }
  // `done` goes through by reference, so after a call cut short the caller's count still says
  // where the next one goes on.
  HostAnswer writeFile(HostFile& file, const char* bytes, std::size_t size,
                       std::size_t& done) override {
    return inner.writeFile(file, bytes, size, done);
  }
  HostAnswer closeFile(HostFile& file) override { return inner.closeFile(file); }
  void releaseHandle(std::intptr_t handle) noexcept override { inner.releaseHandle(handle); }

 protected:
  FileSystem& inner;
};

}  // namespace textio
