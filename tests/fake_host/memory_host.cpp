/*
 * Holds a file system, a terminal and signals in memory, so that a whole run, or one split after
 * another, can be driven without touching the real system. The host calls that are given a name
 * turn it by pathOf into a key, the path from the root without its leading slash, so the root is
 * the empty string. Files, folders, identities and handles are all looked up by such keys, and a
 * handle holds a path and a position while the bytes stay in the file map. Opening, probing,
 * reading, writing and closing first ask take, where a scripted step may fail the call. The two
 * functions at the end run the split on these objects.
 */
#include "fake_host/memory_host.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "split/driver.h"
#include "textio/rules/dos_names.h"
#include "textio/rules/new_names.h"
#include "textio/rules/vt_render.h"
#include "textio/rules/windows_rules.h"
#include "textio/run/run_end.h"

namespace fake {

using namespace textio;

// Counts the call twice, once among all calls of its kind and once among those on this path, and a
// step compares its nth, from 1, with the count that suits it. A step without a name and with nth
// 3 thus meets the third open of any file; with a name, the third open of that file. A step with
// an error ends the call there, before its action or any later step; a step with only an action
// runs it and the call goes on.
HostAnswer MemoryFiles::take(Call call, const std::string& path) {
  int all = ++counts[{call, ""}];
  int mine = ++counts[{call, path}];
  for (Step& step : steps) {
    if (step.call != call || step.nth != (step.name.empty() ? all : mine)) continue;
    if (!step.name.empty() && step.name != path) continue;
    if (step.error != 0) return step.error;
    if (step.then) step.then();
  }
  return kDone;
}

// Resolves by text alone: with here as "work", the name "../a/./b" becomes "a/b", and ".." at the
// root stays at the root. Whether the folders passed through exist is not asked here; walk does
// that. An empty name gives the working folder itself.
std::string MemoryFiles::pathOf(const std::string& given) const {
  std::string name = given;
  if (rules == NameRules::kWindows) std::replace(name.begin(), name.end(), '\\', '/');
  std::vector<std::string> parts;
  for (const std::string& from : {name.starts_with('/') ? std::string() : here, name})
    for (std::string_view part : componentsOf(from)) {
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.emplace_back(part);
      }
    }
  std::string path;
  for (const std::string& part : parts) {
    path += (path.empty() ? "" : "/") + part;
    // The spelling is looked up after each part, since spellingOf matches whole paths only. With a
    // folder "dir" there, "DIR/new" becomes "dir/new" although no such file exists yet.
    if (rules == NameRules::kWindows) path = spellingOf(path);
  }
  return path;
}

namespace {

// Windows' capitals as the in-memory host holds them: ASCII's and code page
// 437's letters that have their capitals there (σ's Σ among them), and
// Cyrillic's, which the host keeps as wide marks.
std::string windowsCapitals(const std::string& name) {
  static constexpr unsigned char kPairs[][2] = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F}, {0x87, 0x80},
      {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}, {0xE5, 0xE4}, {0xED, 0xE8}};
  std::string out;
  for (std::size_t at = 0; at < name.size();) {
    // A wide mark is looked for before a single byte is taken, as its bytes stand for one letter
    // together and must not be capitalized one by one.
    std::optional<std::uint16_t> unit = windows::wideMarkAt(std::string_view(name).substr(at));
    if (!unit) {
      char c = inCapitals(std::string_view(name).substr(at++, 1))[0];
      for (const auto& pair : kPairs)
        if (static_cast<unsigned char>(c) == pair[0]) c = static_cast<char>(pair[1]);
      out += c;
      continue;
    }
    // The small letters in this range lie 20h above their capitals, so 430h goes out as 410h; a
    // unit outside it is written back unchanged.
    bool small = *unit >= 0x430 && *unit <= 0x44F;
    out += windows::wideMarkOf(small ? static_cast<std::uint16_t>(*unit - 0x20) : *unit);
    at += windows::kWideMarkSize;
  }
  return out;
}

}  // namespace

// Goes through the name part by part, as POSIX does, where pathOf would cancel parts out:
// "missing/../a" is refused here with kFileNotFound though its key is just "a". The last part is
// not looked up, so callers must check it themselves. Under Windows rules nothing is refused, and
// a missing folder is left for the callers to find.
HostAnswer MemoryFiles::walk(const std::string& name) const {
  if (rules != NameRules::kPosix) return kDone;
  std::vector<std::string_view> parts = componentsOf(name);
  std::erase(parts, std::string_view());
  std::string at = name.starts_with('/') ? std::string() : here;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Asked of the folder before the next part is looked up in it, so an unsearchable folder hides
    // what it holds, the last part included, but may itself be named.
    if (unsearchable.contains(at)) return kPathFileAccessError;
    at = pathOf((at.empty() ? "/" : "/" + at + "/") + std::string(parts[i]));
    if (i + 1 == parts.size()) break;
    if (files.contains(at)) return kPathNotFound;
    if (!isFolder(at)) return kFileNotFound;
  }
  return kDone;
}

// Windows keeps one spelling of each name and finds it whatever the capitals.
std::string MemoryFiles::spellingOf(const std::string& path) const {
  std::string capitals = windowsCapitals(path);
  for (const std::string& folder : folders)
    if (windowsCapitals(folder) == capitals) return folder;
  for (const auto& [file, bytes] : files)
    if (windowsCapitals(file) == capitals) return file;
  return path;
}

bool MemoryFiles::sameName(const std::string& a, const std::string& b) {
  if (rules == NameRules::kPosix) return a == b;
  return windowsCapitals(a) == windowsCapitals(b);
}

std::string MemoryFiles::inSystemCapitals(const std::string& name) {
  return rules == NameRules::kPosix ? name : windowsCapitals(name);
}

// Takes a key as it is, without pathOf, and adds each folder on the way: "a/b/c.txt" adds "a" and
// "a/b". Planting over a file replaces its bytes and keeps its identity.
void MemoryFiles::plant(const std::string& path, const std::string& bytes) {
  for (std::size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1))
    folders.insert(path.substr(0, slash));
  files[path] = bytes;
}

// As POSIX opens a name with a trailing slash for writing: as a folder,
// refused, where the folder it would be in is there (EISDIR).
HostAnswer MemoryFiles::folderNamed(const std::string& name, const std::string& path) const {
  if (rules != NameRules::kPosix || !name.ends_with('/')) return kDone;
  std::string_view bare = name;
  while (bare.ends_with('/')) bare.remove_suffix(1);
  // "." or ".." last is the folder itself, not a new name with a slash.
  if (bare == "." || bare == ".." || bare.ends_with("/.") || bare.ends_with("/..")) return kDone;
  std::size_t slash = path.rfind('/');
  return isFolder(slash == std::string::npos ? "" : path.substr(0, slash)) || isFolder(path)
             ? kPathFileAccessError
             : kPathNotFound;
}

bool MemoryFiles::isDevice(const std::string& path) const {
  return std::find(devices.begin(), devices.end(), path) != devices.end();
}

// No link to lead out: the run's own check of the name is the only wall.
HostAnswer MemoryFiles::openFile(HostFile& file, const std::string& name, Direction direction,
                                 Reach, Creation creation, HostFileInfo& info) {
  std::string path = pathOf(name);
  // A scripted failure comes before any look at the files, so a failed open makes nothing and
  // leaves no handle.
  if (HostAnswer chosen = take(Call::kOpen, path)) return chosen;
  // No folder there, for reading or for writing.
  if (HostAnswer walked = walk(name))
    return walked == kPathFileAccessError ? walked : kPathNotFound;
  bool writing = direction == Direction::kWriting;
  bool folder = isFolder(path);
  if (!writing && !slashHolds(name, path)) return kPathNotFound;
  if (writing) {
    if (HostAnswer named = folderNamed(name, path)) return named;
  }
  if (writing && creation == Creation::kOnlyNew && (folder || files.contains(path)))
    return kFileAlreadyExists;
  // A folder may still be opened for reading: it gets a handle and info.directory, and
  // openTextFile refuses it from that.
  if (folder && writing) return kPathFileAccessError;
  // The order decides the error: a missing parent folder is kPathNotFound for both directions, and
  // only then is a missing file kFileNotFound for reading. For writing, the right to change the
  // folder and the rules for new names come before the file is made.
  if (!folder && !files.contains(path)) {
    std::size_t slash = path.rfind('/');
    if (!isFolder(slash == std::string::npos ? "" : path.substr(0, slash))) return kPathNotFound;
    if (!writing) return kFileNotFound;
    if (!mayChangeFolderOf(path)) return kPathFileAccessError;
    // A new name meets the system's rules as a real one would.
    if (int refused = refusalOfNewName(name, rules)) return refused;
    if (int refused = refusalOfNewFullName("/" + path, rules)) return refused;
    // The lookup itself makes the file, empty. A file that was there keeps its bytes until
    // emptyFile, so openTextFile can still refuse a conflict without loss.
    files[path];
  }
  // Must follow the making of the file, as identityOf only answers for what exists.
  if (!folder) identityOf(name, info.id);
  info.directory = folder;
  info.regular = !folder && !isDevice(path);
  info.empty = !folder && files[path].empty();  // a folder's size is its entries'
  info.size = folder ? 0 : files[path].size();
  // The handle is the index of this entry, and writing starts at byte 0 unless seekToEnd is called
  // first.
  handles.push_back({path, 0, true});
  file.handle = static_cast<std::intptr_t>(handles.size() - 1);
  file.owner = this;
  file.waits = !info.regular;
  return kDone;
}

// Gives the answer an open for writing would meet, but makes no file and no handle. It counts as
// Call::kOpen, so when openOnHost probes after a refused make, one name has used up two counts of
// a scripted step. There are no links here, so kLeadsOn is never the answer.
HostAnswer MemoryFiles::probeForWriting(const std::string& name, Reach, HostFileInfo& info) {
  std::string path = pathOf(name);
  if (HostAnswer chosen = take(Call::kOpen, path)) return chosen;
  if (HostAnswer walked = walk(name))
    return walked == kPathFileAccessError ? walked : kPathNotFound;
  if (files.contains(path) && !slashHolds(name, path)) return kPathNotFound;
  if (HostAnswer named = folderNamed(name, path)) return named;
  if (isFolder(path)) return kPathFileAccessError;
  std::size_t slash = path.rfind('/');
  if (!isFolder(slash == std::string::npos ? "" : path.substr(0, slash))) return kPathNotFound;
  if (!files.contains(path)) return mayChangeFolderOf(path) ? kFileNotFound : kPathFileAccessError;
  identityOf(name, info.id);
  info.regular = !isDevice(path);
  info.empty = files[path].empty();
  return kDone;
}

bool MemoryFiles::identityOf(const std::string& name, FileId& id) {
  std::string path = pathOf(name);
  if (walk(name) || !slashHolds(name, path) || (!files.contains(path) && !isFolder(path)))
    return false;
  auto at = ids.find(path);
  // An identity is given when first asked for and kept until the path's entry is erased. With
  // clock at 4, a new path gets index 5 and birth 5, and clock becomes 5, so no two paths get the
  // same one this way.
  if (at == ids.end()) at = ids.emplace(path, Identity{clock + 1, clock + 1}).first, ++clock;
  id = {1, at->second.index, 0, {}, at->second.birth};
  return true;
}

// The stream names are keys, so the slash put before them keeps the working folder out of it. An
// empty name means the stream is no file; any number but 2 is taken as standard output.
bool MemoryFiles::identityOfStream(int stream, FileId& id) {
  const std::string& name = stream == 2 ? standardError : standardOutput;
  return !name.empty() && identityOf("/" + name, id);
}

Entry MemoryFiles::entryAt(const std::string& name) {
  // Without this test an empty name would resolve to the working folder and be reported as a
  // folder.
  if (name.empty()) return Entry::kNone;
  std::string path = pathOf(name);
  if (walk(name) || !slashHolds(name, path)) return Entry::kNone;
  if (isFolder(path)) return Entry::kFolder;
  if (!files.contains(path)) return Entry::kNone;
  return isDevice(path) ? Entry::kOther : Entry::kFile;
}

bool MemoryFiles::listFolder(const std::string& folder, std::vector<std::string>& names) {
  std::string path = pathOf(folder);
  if (walk(folder) || !isFolder(path)) return false;
  // Only direct children match: for "a" the prefix is "a/", so "a/b" is listed as "b", while
  // "a/b/c" is passed over for its further slash. The names are added to what the caller's list
  // already holds.
  std::string prefix = path.empty() ? "" : path + "/";
  auto addChild = [&](const std::string& entry) {
    if (entry.starts_with(prefix) && entry.size() > prefix.size() &&
        entry.find('/', prefix.size()) == std::string::npos)
      names.push_back(entry.substr(prefix.size()));
  };
  // A folder lists itself and its parent, as POSIX's and Windows' folders
  // but a drive's root do.
  if (rules == NameRules::kPosix || !path.empty()) names.insert(names.end(), {".", ".."});
  for (const auto& [entry, bytes] : files) addChild(entry);
  for (const std::string& entry : folders) addChild(entry);
  return true;
}

// Cannot fail here. The result has forward slashes under Windows rules too, as pathOf has replaced
// the others.
bool MemoryFiles::fullPath(const std::string& name, std::string& full) {
  full = "/" + pathOf(name);
  return true;
}

HostAnswer MemoryFiles::makeFolder(const std::string& name) {
  std::string path = pathOf(name);
  if (HostAnswer walked = walk(name)) return walked;
  if (isFolder(path) || files.contains(path)) return kFileAlreadyExists;
  if (!mayChangeFolderOf(path)) return kPathFileAccessError;
  std::size_t slash = path.rfind('/');
  // This is what finds a missing parent under Windows rules, where walk refuses nothing; under
  // POSIX rules walk has mostly answered before, with kFileNotFound.
  if (!isFolder(slash == std::string::npos ? "" : path.substr(0, slash))) return kPathNotFound;
  if (int refused = refusalOfNewName(name, rules)) return refused;
  if (int refused = refusalOfNewFullName("/" + path, rules)) return refused;
  folders.insert(path);
  return kDone;
}

HostAnswer MemoryFiles::removeFile(const std::string& name) {
  std::string path = pathOf(name);
  if (HostAnswer walked = walk(name)) return walked;
  if (files.contains(path) && !slashHolds(name, path)) return kPathNotFound;
  if (!files.contains(path)) return isFolder(path) ? kPathFileAccessError : kFileNotFound;
  if (!mayChangeFolderOf(path)) return kPathFileAccessError;
  files.erase(path);
  // With the identity gone too, a file made later under this name gets a new one and is not taken
  // for the file that was removed.
  ids.erase(path);
  return kDone;
}

HostAnswer MemoryFiles::removeFolder(const std::string& name) {
  std::string path = pathOf(name);
  if (HostAnswer walked = walk(name)) return walked;
  std::string_view last = name;
  while (last.ends_with('/')) last.remove_suffix(1);
  // The last part as it was written, so "a/b/" gives "b". The key cannot tell this, since pathOf
  // has already resolved "." and "..".
  last = last.substr(last.rfind('/') == std::string_view::npos ? 0 : last.rfind('/') + 1);
  bool posix = rules == NameRules::kPosix;
  bool file = files.contains(path);
  if (!file && (path.empty() || !folders.contains(path)))
    return path.empty() ? kPathNotFound : kFileNotFound;
  if (posix && last == ".") return kBadFileName;  // EINVAL
  // The folder it is in is asked first, then what it is (ENOTDIR).
  if (!mayChangeFolderOf(path)) return kPathFileAccessError;
  if (file) return kPathNotFound;
  std::vector<std::string> inside;
  listFolder(name, inside);
  // Listing adds the folder itself and its parent, which would otherwise make every folder look
  // full.
  std::erase_if(inside, [](const std::string& entry) { return entry == "." || entry == ".."; });
  // ENOTEMPTY, as ".." always is.
  if (!inside.empty() || (posix && last == "..")) return kDeviceIoError;
  folders.erase(path);
  return kDone;
}

// A folder held is a handle whose path is the folder's.
HostAnswer MemoryFiles::holdWorkingFolder(HostFile& folder) {
  // Since the key is stored, the way back does not depend on later changes of here. The handle
  // counts in openHandles until it is released.
  handles.push_back({here, 0, true});
  folder.handle = static_cast<std::intptr_t>(handles.size() - 1);
  folder.owner = this;
  return kDone;
}

HostAnswer MemoryFiles::returnToFolder(const HostFile& folder) {
  const std::string& path = handles.at(static_cast<std::size_t>(folder.handle)).path;
  if (!isFolder(path)) return kPathNotFound;
  here = path;
  return kDone;
}

HostAnswer MemoryFiles::changeFolder(const std::string& name) {
  std::string path = pathOf(name);
  if (HostAnswer walked = walk(name)) return walked;
  if (!isFolder(path)) return files.contains(path) ? kPathNotFound : kFileNotFound;
  // Asked here because walk checks only the folders it looks into, not the one the name ends at.
  if (unsearchable.contains(path)) return kPathFileAccessError;
  here = path;
  return kDone;
}

// Makes a new file that has the index of a removed one but a later birth, as when a file system
// gives an index out again. If the old file had index 3 and clock is 7, the new one gets index 3
// and birth 8. The old identity must be read before the erasing.
void MemoryFiles::reuseIndex(const std::string& gone, const std::string& made,
                             const std::string& bytes) {
  FileId old;
  identityOf(gone, old);
  files.erase(pathOf(gone));
  ids.erase(pathOf(gone));
  files[pathOf(made)] = bytes;
  ids[pathOf(made)] = {old.index, ++clock};
}

HostAnswer MemoryFiles::emptyFile(HostFile& file) {
  files[openOf(file).path].clear();
  return kDone;
}

HostAnswer MemoryFiles::seekToEnd(HostFile& file) {
  if (isDevice(openOf(file).path)) return kDeviceIoError;  // as a FIFO refuses a seek
  openOf(file).position = files[openOf(file).path].size();
  return kDone;
}

HostAnswer MemoryFiles::readFile(HostFile& file, char* into, std::size_t size, std::size_t& got) {
  Open& reading = openOf(file);
  if (HostAnswer chosen = take(Call::kRead, reading.path)) return chosen;
  const std::string& bytes = files[reading.path];
  // What is left is counted from a position held to the size, so it cannot wrap below zero. With
  // 10 bytes, a readLimit of 7 and a large enough buffer, the reads give 7, 3 and then 0; the 0
  // comes with kDone and means the end.
  got = std::min({size, readLimit, bytes.size() - std::min(reading.position, bytes.size())});
  std::copy_n(bytes.data() + reading.position, got, into);
  reading.position += got;
  if (onRead) onRead(reading.path, reading.position, bytes.size());
  return kDone;
}

// On entry, done is how many of the bytes have gone out already, and only the rest is written; on
// success it equals size. A scripted failure leaves it as it was. A sink takes everything and
// keeps nothing.
HostAnswer MemoryFiles::writeFile(HostFile& file, const char* bytes, std::size_t size,
                                  std::size_t& done) {
  Open& writing = openOf(file);
  if (HostAnswer chosen = take(Call::kWrite, writing.path)) return chosen;
  if (std::find(sinks.begin(), sinks.end(), writing.path) != sinks.end()) {
    done = size;
    return kDone;
  }
  std::string& into = files[writing.path];
  // A device is a stream: what is written follows what was written before.
  if (isDevice(writing.path)) writing.position = into.size();
  // Overwrites from the position and grows the file past its end: "XY" at position 2 of "abcdef"
  // gives "abXYef", and at position 5 "abcdeXY".
  into.replace(std::min(writing.position, into.size()), size - done, bytes + done, size - done);
  writing.position += size - done;
  done = size;
  return kDone;
}

HostAnswer MemoryFiles::closeFile(HostFile& file) {
  std::string path = openOf(file).path;
  // The handle is let go before the scripted answer is asked for, so a close that fails has still
  // closed the file and openHandles no longer counts it. The path is copied first because the step
  // is matched by it.
  releaseHandle(file.handle);
  file.handle = -1;
  return take(Call::kClose, path);
}

void MemoryFiles::releaseHandle(std::intptr_t handle) noexcept {
  // The entry is only marked, not erased: handles are indexes, and erasing one would shift those
  // after it.
  handles[static_cast<std::size_t>(handle)].live = false;
}

int MemoryFiles::openHandles() const {
  return static_cast<int>(
      std::count_if(handles.begin(), handles.end(), [](const Open& o) { return o.live; }));
}

void ScriptedTerminal::beScreen(int rows) { traits = {true, true, true, true, rows, 80}; }

// The nth show fails when a step says so, and nothing of that frame reaches shown. The frame is
// emptied on both ways out, so its contents are never shown a second time.
HostAnswer ScriptedTerminal::show(Frame& frame) {
  ++shows;
  for (Step& step : steps)
    if (step.call == Call::kShow && step.nth == shows && step.error != 0) {
      frame.clear();
      return step.error;
    }
  renderVt(frame, traits.utf8, shown);
  frame.clear();
  return kDone;
}

// Appending may run out of memory, and an exception leaving a noexcept function would end the
// process, so it is dropped.
void ScriptedTerminal::writeBare(std::string_view bytes) noexcept {
  try {
    shown += bytes;
  } catch (...) {
  }
}

// Neither counted in shows nor met by a step, so it does not shift the numbering of scripted
// failures.
void ScriptedTerminal::showIfPossible(Frame& frame) noexcept {
  try {
    renderVt(frame, traits.utf8, shown);
  } catch (...) {
  }
  frame.clear();
}

// The keys end as a terminal that went away does, or a redirected input.
HostAnswer ScriptedTerminal::nextByte(int& byte) {
  // The hook runs before the signals are looked at, so a signal it sets cuts short the wait for
  // this very key. The key is not used up then: the next call meets the same keyIndex and runs the
  // hook again.
  if (beforeKey) beforeKey(keyIndex);
  if (signals.attentionPending()) return kCutShort;
  if (keyIndex == input.size()) return kInputEnded;
  byte = static_cast<unsigned char>(input[keyIndex++]);
  return kDone;
}

HostAnswer ScriptedTerminal::readInputByte(int, int& byte) { return nextByte(byte); }

HostAnswer ScriptedTerminal::readKey(Key& key) {
  int byte = 0;
  if (HostAnswer answer = nextByte(byte)) return answer;
  key = keyFromTerminalByte(static_cast<unsigned char>(byte));
  return kDone;
}

bool ScriptedSignals::attentionPending() {
  return pending.ending != 0 || pending.stopping != 0 || pending.resumed || pending.resized;
}

bool ScriptedSignals::takeGoneTerminalAsHangup(bool) {
  if (goneIsHangup) pending.ending = 1;  // SIGHUP
  return goneIsHangup;
}

// Hands the pending signals over once, except the ending one. While that stays, attentionPending
// holds and each further read of a key is cut short.
PendingSignals ScriptedSignals::take() {
  PendingSignals taken = pending;
  pending = {};
  pending.ending = taken.ending;  // stays, as a real handler's does
  return taken;
}

Outcome runInMemory(MemoryFiles& files, ScriptedTerminal& terminal, const char* answer,
                    const split::SplitOptions& options) {
  // Taken at the first call only; later calls in the same process use the answer kept.
  static const bool reserved = holdMemoryReserve();
  Outcome outcome;
  outcome.status = reserved ? 0 : kFailureStatus;
  // The string gives the answer a place to live while the body runs. A null answer is passed on as
  // null, which keeps it apart from an empty one.
  std::string given = answer != nullptr ? answer : "";
  auto body = [&](Session& session) {
    split::splitBoundFile(session, answer != nullptr ? &given : nullptr, options);
  };
  outcome.status =
      runToEnd(files, terminal, terminal.signals, {body, 0, nullptr, {}}, outcome.signal);
  return outcome;
}

Outcome splitEachInMemory(MemoryFiles& files, ScriptedTerminal& terminal,
                          const std::vector<std::string>& boundFiles,
                          const split::SplitOptions& options) {
  static const bool reserved = holdMemoryReserve();
  Outcome outcome;
  split::SplitRequest request{boundFiles, options, 0, &outcome.ended};
  // Without the memory reserve nothing is split, and the outcome is the failure status alone.
  outcome.status =
      reserved ? split::splitEach(files, terminal, terminal.signals, request, outcome.signal)
               : kFailureStatus;
  return outcome;
}

}  // namespace fake
