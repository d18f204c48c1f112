// The run's table of text files: the open policy (where a name may lead,
// whether a file is appended to or emptied, what no output may reach), the
// command's record of what it made, and closing.
#include "textio/run/textfile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "textio/rules/confinement.h"
#include "textio/rules/paths.h"
#include "textio/run/interrupts.h"
#include "textio/run/session.h"
#include "textio/run/text_blocks.h"

namespace textio {

namespace {

// Reading may not reach a file open for writing; writing may reach no open
// file, not the bound file, and none that the command keeps.
bool conflicts(FileTable& files, const FileId& id, Direction direction) {
  bool writing = direction == Direction::kWriting;
  if (writing && std::find(files.kept.begin(), files.kept.end(), id) != files.kept.end())
    return true;
  if (writing && files.command != nullptr)
    for (const CommandFiles::Kept& kept : files.command->kept)
      if (sameFile(kept.id, id)) {
        files.met = kept.met;
        return true;
      }
  return std::any_of(files.opened.begin(), files.opened.end(), [&](const auto& f) {
    return f->id == id && (writing || f->direction == Direction::kWriting);
  });
}

void failIfNamedFileConflicts(Session& session, const std::string& name, Direction direction) {
  FileId id;
  if (session.fileSystem.identityOf(name, id) && conflicts(session.files, id, direction))
    fail(kFileAlreadyOpen, at::kOpenSameFile);
}

std::unique_ptr<TextFile> newTextFile(FileTable& files) {
  try {
    files.opened.reserve(files.opened.size() + 1);
    return std::make_unique<TextFile>();
  } catch (const std::bad_alloc&) {
    fail(kOutOfMemory, at::kOpenBuffer);
  }
}

void giveBuffer(TextFile& file, std::size_t capacity) {
  file.buffer.reset(new (std::nothrow) char[capacity]);
  if (!file.buffer) fail(kOutOfMemory, at::kOpenBuffer);
  file.capacity = capacity;
}

bool onlyNew(const FileTable& files) { return files.command != nullptr && files.command->onlyNew; }

// Under --no-clobber an output is made new, unless the name leads to a file
// this run wrote already (openOnHost asks that when the make meets a file).
Creation creationFor(const Session& session, Direction direction) {
  bool made = direction == Direction::kWriting && onlyNew(session.files);
  return made ? Creation::kOnlyNew : Creation::kMayOpenExisting;
}

// A bound file that an earlier run of the command wrote is its output, as
// the bound file may be none of this run's.
void failIfWrittenBefore(FileTable& files, const std::string& name, const FileId& id) {
  if (files.command == nullptr) return;
  for (const CommandFiles::EarlierRun& run : files.command->earlier) {
    if (!wasWritten(run.written, id)) continue;
    files.command->readBack = name;
    files.command->writer = run.boundFile;
    files.met = {"written by the split of", run.boundFile};
    fail(kFileAlreadyOpen, at::kOpenSameFile);
  }
}

[[noreturn]] void failOnClash(Session& session, const std::string& name) {
  session.files.command->clash = fullNameIfAny(session.fileSystem, name);
  fail(kFileAlreadyExists, at::kOpenForWriting);
}

// A file an earlier run of the command wrote is never a later run's output:
// neither emptied nor appended to, it is error 58, a clash under onlyNew.
void failIfAnEarlierRunsOutput(Session& session, const std::string& name, const FileId& id) {
  CommandFiles* command = session.files.command;
  if (command == nullptr) return;
  for (const CommandFiles::EarlierRun& run : command->earlier) {
    if (!wasWritten(run.written, id)) continue;
    session.files.met = {"written by the split of", run.boundFile};
    if (command->rewritten.empty()) {
      command->rewritten = fullNameIfAny(session.fileSystem, name);
      command->rewriter = run.boundFile;
    }
    if (command->onlyNew) failOnClash(session, name);
    fail(kFileAlreadyExists, at::kOpenForWriting);
  }
}

// Whether an output's name is looked up before it is opened: where the
// command has other bound files, or earlier runs wrote files, so that none
// of them is ever opened for writing. A run alone meets its own bound file,
// and the standard streams, by the open's own answer, which empties nothing:
// one status call a file.
bool looksFirst(const FileTable& files) {
  const CommandFiles* command = files.command;
  return command != nullptr && (!command->earlier.empty() || command->boundFilesKept > 1);
}

// The host's answer to an open; every refusal of a name out of the bound
// file has one location, whichever wall caught it. `name` becomes the name
// the file was opened by: made only new, a link to nothing yet is followed by
// the run, as the open that may replace follows it by itself.
HostFileInfo openOnHost(Session& session, TextFile& file, std::string& name, Direction direction,
                        Reach reach, Creation& creation) {
  const std::string asked = name;
  FileSystem& files = session.fileSystem;
  HostAnswer answer = kDone;
  for (int links = 0;; ++links) {
    HostFileInfo info;
    answer = files.openFile(file.host, name, direction, reach, creation, info);
    if (answer == kDone) return info;
    if (answer != kFileAlreadyExists || creation != Creation::kOnlyNew) break;
    // A file this run wrote already is opened again, to append: asked only
    // once the new file could not be made, so that a make is one call.
    FileId there;
    if (files.identityOf(name, there) && wasWritten(session.files.written, there)) {
      creation = Creation::kMayOpenExisting;
      continue;
    }
    // What is there may be no file the split could open: it is refused as
    // the split refuses it (a link out, a folder), and only a file is named.
    HostFileInfo met;
    answer = files.probeForWriting(name, reach, met);
    if (answer == kLeadsOn && links < kMostLinksFollowed) {
      bool absolute = isAbsoluteName(met.leadsTo, files.nameRules());
      answer = absolute && reach == Reach::kBeneathWorkingFolder ? kBadFileName : kDone;
      name = linkFollowed(name, met.leadsTo, files.nameRules());
      if (answer == kDone) continue;
    }
    // A folder there is refused as the split's open refuses it, where that
    // open succeeds (Windows).
    if (answer == kDone && met.directory) fail(kPathFileAccessError, at::kOpenDirectory);
    if (answer == kDone || answer == kFileNotFound || answer == kLeadsOn) {
      failIfNamedFileConflicts(session, asked, direction);  // the bound file, or one open: 55
      failOnClash(session, asked);
    }
    break;
  }
  failIfNamedFileConflicts(session, asked, direction);  // refused, but open in this run anyway
  if (answer == kBadFileName && reach == Reach::kBeneathWorkingFolder)
    fail(answer, at::kProcedureName);
  fail(answer, direction == Direction::kWriting ? at::kOpenForWriting : at::kOpenForReading);
}

TextFile& openTextFile(Session& session, const std::string& name, Direction direction,
                       const OpenAs& as) {
  FileTable& files = session.files;
  files.tried = FileTable::Tried{name, as.tag};  // until it is open
  if (name.empty()) fail(kBadFileNameOrNumber, at::kOpenName);
  bool writing = direction == Direction::kWriting;
  std::unique_ptr<TextFile> file = newTextFile(files);
  Reach reach = as.reach;
  if (reach == Reach::kBeneathWorkingFolder &&
      leavesFolderByName(name, session.fileSystem.nameRules()))
    fail(kBadFileName, at::kProcedureName);
  // The user's names are checked before anything is opened, since the bound
  // file is not open yet when the preface and the list file are; so is every
  // output where the command keeps more than this run's bound file.
  FileId there;
  if (writing && (as.checkFirst || looksFirst(files)) &&
      session.fileSystem.identityOf(name, there)) {
    if (conflicts(files, there, direction)) fail(kFileAlreadyOpen, at::kOpenSameFile);
    failIfAnEarlierRunsOutput(session, name, there);
  }
  Creation creation = creationFor(session, direction);
  std::string opened = name;
  HostFileInfo info = openOnHost(session, *file, opened, direction, reach, creation);
  if (creation == Creation::kOnlyNew) files.command->noteMade(session.fileSystem, opened, info.id);
  // Nothing has been emptied yet: a file of this run keeps its bytes.
  if (conflicts(files, info.id, direction)) fail(kFileAlreadyOpen, at::kOpenSameFile);
  if (writing) failIfAnEarlierRunsOutput(session, name, info.id);
  if (!writing) failIfWrittenBefore(files, name, info.id);
  if (info.directory) fail(kPathFileAccessError, at::kOpenDirectory);
  // The file this run wrote was swapped for another since it was looked at.
  if (onlyNew(files) && writing && creation == Creation::kMayOpenExisting &&
      !wasWritten(files.written, info.id))
    failOnClash(session, name);
  giveBuffer(*file, info.regular && !as.smallBlocks ? kLargeBlock : kSmallBlock);
  if (writing && wasWritten(files.written, info.id)) {
    // A FIFO or a device has no end to seek to: its next bytes follow the last.
    if (info.regular) failUnlessDone(session.fileSystem.seekToEnd(file->host), at::kOpenForWriting);
  } else if (writing) {
    if (!info.empty) failUnlessDone(session.fileSystem.emptyFile(file->host), at::kOpenForWriting);
    noteWritten(files.written, info.id);
  }
  file->session = &session;
  file->name = name;
  file->direction = direction;
  file->tag = as.tag;
  file->id = info.id;
  file->facts.length = info.size;
  file->facts.exact = info.regular;
  files.opened.push_back(std::move(file));
  files.tried.reset();
  return *files.opened.back();
}

}  // namespace

void CommandFiles::noteMade(FileSystem& files, const std::string& name, const FileId& id) {
  std::string here;
  if (!files.fullPath(".", here)) here.clear();
  madeUnder = files.nameRules();
  if (madeIn.empty() || madeIn.back() != here) madeIn.push_back(here);
  madeNames += name;
  madeEnds.push_back(static_cast<std::uint32_t>(madeNames.size()));
  madeWhere.push_back(static_cast<std::uint32_t>(madeIn.size() - 1));
  noteWritten(madeIds, id);
}

std::string CommandFiles::madeFile(std::size_t number) const {
  std::size_t start = number == 0 ? 0 : madeEnds[number - 1];
  std::string name = madeNames.substr(start, madeEnds[number] - start);
  const std::string& folder = madeIn[madeWhere[number]];
  return joinedName(folder, name, madeUnder);
}

std::string fullNameIfAny(FileSystem& files, const std::string& name) {
  std::string full;
  return files.fullPath(name, full) ? full : name;
}

void failUnlessDone(HostAnswer answer, Location where) {
  if (answer != kDone) fail(answer, where);
}

TextFile& openForReading(Session& session, const std::string& name, const OpenAs& as) {
  return openTextFile(session, name, Direction::kReading, as);
}

TextFile& openForWriting(Session& session, const std::string& name, const OpenAs& as) {
  return openTextFile(session, name, Direction::kWriting, as);
}

void keepFromWriting(Session& session, const FileId& id,
                     std::initializer_list<NamedOutput> outputs) {
  session.files.kept.push_back(id);
  for (const NamedOutput& output : outputs) {
    FileId outputId;
    if (!session.fileSystem.identityOf(std::string(output.name), outputId)) continue;
    session.files.tried = FileTable::Tried{std::string(output.name), output.tag};
    if (conflicts(session.files, outputId, Direction::kWriting))
      fail(kFileAlreadyOpen, at::kOpenSameFile);
  }
  session.files.tried.reset();
}

void close(TextFile& file) {
  if (file.direction == Direction::kWriting) writeBuffer(file);
  FileSystem& fileSystem = file.session->fileSystem;
  HostFile host;
  host.owner = &fileSystem;
  std::swap(host.handle, file.host.handle);
  FileTable::Tried tried{std::move(file.name), file.tag};
  FileTable& files = file.session->files;
  dropOpenFile(file);
  HostAnswer closed = fileSystem.closeFile(host);
  if (closed != kDone) files.tried = std::move(tried);
  failUnlessDone(closed, at::kCloseFile);
}

void closeAll(Session& session) {
  while (!session.files.opened.empty()) close(*session.files.opened.front());
}

void closeAllReporting(Session& session, void (*onFailure)(Session&, const Failure&)) {
  auto& opened = session.files.opened;
  while (!opened.empty()) {
    TextFile* file = opened.front().get();
    auto dropIfStillOpen = [&] {
      if (!opened.empty() && opened.front().get() == file) dropOpenFile(*file);
    };
    try {
      close(*file);
    } catch (const Failure& failure) {
      dropIfStillOpen();
      onFailure(session, failure);
    } catch (const Interrupted&) {
      dropIfStillOpen();  // a device that would keep the end waiting; the others still go out
    }
  }
}

}  // namespace textio
