#include "fake_host/memory_host.h"

#include <algorithm>

#include "split/driver.h"
#include "textio/rules/dos_names.h"
#include "textio/run/stop.h"
#include "textio/rules/vt_render.h"

namespace fake {

using namespace textio;

void MemoryFiles::take(Call call, const std::string& name, Location where) {
  int all = ++counts[{call, ""}];
  int mine = ++counts[{call, name}];
  for (Step& step : steps) {
    if (step.call != call || step.nth != (step.name.empty() ? all : mine)) continue;
    if (!step.name.empty() && step.name != name) continue;
    if (step.error != 0) fail(step.error, where);
    if (step.then) step.then();
  }
}

HostFileInfo MemoryFiles::openFile(HostFile& file, const std::string& name, Direction direction,
                                   Reach, Location where) {
  take(Call::kOpen, name, where);  // no link to lead out: the name's own check is enough
  bool writing = direction == Direction::kWriting;
  if (!files.contains(name)) {
    if (!writing) fail(kFileNotFound, where);
    files[name];
  }
  HostFileInfo info;
  identityOf(name, info.id);
  info.regular = std::find(devices.begin(), devices.end(), name) == devices.end();
  info.empty = files[name].empty();
  handles.push_back({name, 0, true});
  file.handle = static_cast<std::intptr_t>(handles.size() - 1);
  file.owner = this;
  file.waits = !info.regular;
  return info;
}

bool MemoryFiles::identityOf(const std::string& name, FileId& id) {
  if (!files.contains(name)) return false;
  auto at = ids.find(name);
  if (at == ids.end()) at = ids.emplace(name, Identity{clock + 1, clock + 1}).first, ++clock;
  id = {1, at->second.index, 0, {}, at->second.birth};
  return true;
}

void MemoryFiles::reuseIndex(const std::string& gone, const std::string& made,
                             const std::string& bytes) {
  FileId old;
  identityOf(gone, old);
  files.erase(gone);
  ids.erase(gone);
  files[made] = bytes;
  ids[made] = {old.index, ++clock};
}

// The rule of a typed name, over the one folder there is.
std::string MemoryFiles::findTypedName(const std::string& typed) {
  std::vector<std::string> like;
  for (const auto& [name, bytes] : files)
    if (sameButForCase(name, typed)) like.push_back(name);
  return pickEntry(typed, like).value_or(inCapitals(typed));
}

void MemoryFiles::emptyFile(HostFile& file, Location) { files[openOf(file).name].clear(); }

void MemoryFiles::seekToEnd(HostFile& file, Location where) {
  if (std::find(devices.begin(), devices.end(), openOf(file).name) != devices.end())
    fail(kDeviceIoError, where);  // as a FIFO refuses a seek
  openOf(file).position = files[openOf(file).name].size();
}

bool MemoryFiles::readFile(HostFile& file, char* into, std::size_t size, std::size_t& got,
                           Location where) {
  Open& reading = openOf(file);
  take(Call::kRead, reading.name, where);
  const std::string& bytes = files[reading.name];
  got = std::min({size, readLimit, bytes.size() - std::min(reading.position, bytes.size())});
  std::copy_n(bytes.data() + reading.position, got, into);
  reading.position += got;
  return true;
}

bool MemoryFiles::writeFile(HostFile& file, const char* bytes, std::size_t size, std::size_t& done,
                            Location where) {
  Open& writing = openOf(file);
  take(Call::kWrite, writing.name, where);
  if (std::find(sinks.begin(), sinks.end(), writing.name) != sinks.end()) {
    done = size;
    return true;
  }
  std::string& into = files[writing.name];
  // A device is a stream: what is written follows what was written before.
  if (std::find(devices.begin(), devices.end(), writing.name) != devices.end())
    writing.position = into.size();
  into.replace(std::min(writing.position, into.size()), size - done, bytes + done, size - done);
  writing.position += size - done;
  done = size;
  return true;
}

void MemoryFiles::closeFile(HostFile& file, Location where) {
  std::string name = openOf(file).name;
  releaseHandle(file.handle);
  file.handle = -1;
  take(Call::kClose, name, where);
}

void MemoryFiles::releaseHandle(std::intptr_t handle) noexcept {
  handles[static_cast<std::size_t>(handle)].live = false;
}

int MemoryFiles::openHandles() const {
  return static_cast<int>(
      std::count_if(handles.begin(), handles.end(), [](const Open& o) { return o.live; }));
}

void ScriptedTerminal::beScreen(int rows) { traits = {true, true, true, true, rows, 80}; }

bool ScriptedTerminal::show(Frame& frame, Location where) {
  ++shows;
  for (Step& step : steps)
    if (step.call == Call::kShow && step.nth == shows && step.error != 0) {
      frame.clear();
      fail(step.error, where);
    }
  renderVt(frame, traits.utf8, shown);
  frame.clear();
  return true;
}

void ScriptedTerminal::showIfPossible(Frame& frame) noexcept {
  try {
    renderVt(frame, traits.utf8, shown);
  } catch (...) {
  }
  frame.clear();
}

int ScriptedTerminal::nextByte(Location where) {
  if (beforeKey) beforeKey(keyIndex);
  if (attentionPending()) return kInterruptedByte;
  if (keyIndex == input.size()) fail(kInputPastEnd, where);
  return static_cast<unsigned char>(input[keyIndex++]);
}

int ScriptedTerminal::readInputByte(int, Location where) { return nextByte(where); }

bool ScriptedTerminal::readKey(Key& key) {
  int byte = nextByte(at::kKeyRead);
  if (byte == kInterruptedByte) return false;
  key = keyFromTerminalByte(static_cast<unsigned char>(byte));
  return true;
}

bool ScriptedTerminal::attentionPending() {
  return pending.ending != 0 || pending.stopping != 0 || pending.resumed || pending.resized;
}

PendingSignals ScriptedTerminal::takeSignals() {
  PendingSignals taken = pending;
  pending = {};
  pending.ending = taken.ending;  // stays, as a real handler's does
  return taken;
}

Outcome runInMemory(MemoryFiles& files, ScriptedTerminal& terminal, const char* answer) {
  static const bool reserved = holdMemoryReserve();
  Outcome outcome;
  outcome.status = reserved ? 0 : kFailureStatus;
  outcome.status = runToEnd(files, terminal, split::run, answer, outcome.signal);
  return outcome;
}

}  // namespace fake
