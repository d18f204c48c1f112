#include "textio/run/preview_files.h"

#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "textio/rules/dos_names.h"
#include "textio/rules/errors.h"
#include "textio/rules/new_names.h"
#include "textio/rules/paths.h"
#include "textio/rules/windows_rules.h"

namespace textio {

namespace {

// A file this preview made has an identity that no real file has.
constexpr std::uint64_t kMadeVolume = ~std::uint64_t{0};

}  // namespace

namespace {

constexpr unsigned kFlagBits = 5, kLineBits = 10, kByteBits = 16;
constexpr std::uint32_t kLarge = std::uint32_t{1} << 31;
static_assert(kFlagBits + kLineBits + kByteBits == 31);

std::uint32_t flagsOf(const PreviewedOutput& output) {
  return static_cast<std::uint32_t>(output.fateBits | output.needsReader << 2 |
                                    output.maybeShortName << 3 | output.closed << 4);
}

}  // namespace

PreviewedOutput PreviewedOutputs::operator[](std::size_t number) const {
  std::uint32_t held = small[number];
  if ((held & kLarge) != 0) return large[held & ~kLarge];
  PreviewedOutput output;
  output.fateBits = held & 3;
  output.needsReader = held >> 2 & 1;
  output.maybeShortName = held >> 3 & 1;
  output.closed = held >> 4 & 1;
  output.lines = held >> kFlagBits & ((1U << kLineBits) - 1);
  output.bytes = held >> (kFlagBits + kLineBits) & ((1U << kByteBits) - 1);
  return output;
}

void PreviewedOutputs::push_back(const PreviewedOutput& output) {
  small.push_back(0);
  set(small.size() - 1, output);
}

void PreviewedOutputs::set(std::size_t number, const PreviewedOutput& output) {
  std::uint32_t& held = small[number];
  if ((held & kLarge) != 0) {
    large[held & ~kLarge] = output;
    return;
  }
  if (output.lines < (1U << kLineBits) && output.bytes < (1U << kByteBits)) {
    held = flagsOf(output) | static_cast<std::uint32_t>(output.lines) << kFlagBits |
           static_cast<std::uint32_t>(output.bytes) << (kFlagBits + kLineBits);
    return;
  }
  if (large.size() >= kLarge) throw std::bad_alloc();
  held = kLarge | static_cast<std::uint32_t>(large.size());
  large.push_back(output);
}

void PreviewFiles::describe(std::size_t made, HostFileInfo& info) const {
  info.id = {kMadeVolume, made + 1, 0, {}, 0};
  info.regular = true;
  info.empty = madeFiles.empty(made);
}

PreviewFiles::PreviewFiles(FileSystem& real) : real(real) {
  std::string full;
  if (real.fullPath(".", full)) here = normalized(full);
  real.holdWorkingFolder(start);
}

PreviewFiles::~PreviewFiles() {
  if (start.isOpen()) real.returnToFolder(start);
}

std::string PreviewFiles::normalized(std::string_view full) const {
  return normalFullName(full, real.nameRules());
}

// Windows finds a name by its own case rule, of which code page 437's
// letters (findingSpelling) are only a part.
std::string PreviewFiles::keyOf(const std::string& full) const {
  std::string spelling = findingSpelling(full, real.nameRules());
  return real.nameRules() == NameRules::kWindows ? real.inSystemCapitals(spelling) : spelling;
}

std::string PreviewFiles::parentKeyOf(const std::string& key) const {
  return std::string(parentOfKey(key));
}

bool PreviewFiles::inMadeFolder(const std::string& key) const {
  for (std::string up = parentKeyOf(key); !up.empty(); up = parentKeyOf(up))
    if (madeFolders.contains(up)) return true;
  return false;
}

PreviewFiles::Place PreviewFiles::placeOf(const std::string& name) const {
  Place place;
  // Joined with one separator: two at the start would be a share's root.
  bool rooted = !here.empty() && isFolderSeparator(here.back(), real.nameRules());
  std::string joined =
      isAbsoluteName(name, real.nameRules()) ? name : here + (rooted ? "" : "/") + name;
  place.full = normalized(joined);
  place.key = keyOf(place.full);
  place.made = madeFiles.find(place.key) != MadeFiles::kNone || madeFolders.contains(place.key) ||
               inMadeFolder(place.key);
  place.throughMade = !place.made && passesThroughMade(joined);
  return place;
}

// Only a name with ".." in it can pass through a folder it does not end in.
bool PreviewFiles::passesThroughMade(const std::string& joined) const {
  if (madeFolders.empty() || joined.find("..") == std::string::npos) return false;
  NameRules rules = real.nameRules();
  for (std::size_t at = 0; at < joined.size(); ++at)
    if (isFolderSeparator(joined[at], rules) && at > 0) {
      std::string key = keyOf(normalized(std::string_view(joined).substr(0, at)));
      if (madeFolders.contains(key) || inMadeFolder(key)) return true;
    }
  return false;
}

std::string PreviewFiles::realName(const std::string& name, const Place& place) const {
  return hereMade || place.throughMade ? place.full : name;
}

std::intptr_t PreviewFiles::hold(Open open) {
  std::intptr_t handle = nextHandle++;
  opens.emplace(handle, std::move(open));
  return handle;
}

// A file the preview made reads as empty: what the run wrote to it is not kept.
HostAnswer PreviewFiles::openMade(HostFile& file, const Place& place, HostFileInfo& info) {
  std::size_t made = madeFiles.find(place.key);
  if (made == MadeFiles::kNone)
    return madeFolders.contains(place.key) ? kPathFileAccessError : kFileNotFound;
  describe(made, info);
  Open open;
  open.made = made;
  file.handle = hold(std::move(open));
  file.owner = this;
  return kDone;
}

HostAnswer PreviewFiles::openFile(HostFile& file, const std::string& name, Direction direction,
                                  Reach reach, Creation creation, HostFileInfo& info) {
  Place place = placeOf(name);
  if (direction == Direction::kWriting)
    return openToWrite(file, name, place, reach, creation, info);
  if (place.made) return openMade(file, place, info);
  FileId id;
  if (real.entryAt(realName(name, place)) == Entry::kOther &&
      real.identityOf(realName(name, place), id)) {
    onlyOnce = name;
    return kDeviceUnavailable;
  }
  auto held = std::make_unique<HostFile>();
  if (HostAnswer answer =
          real.openFile(*held, realName(name, place), direction, reach, creation, info))
    return answer;
  file.waits = held->waits;
  Open open;
  open.real = std::move(held);
  file.handle = hold(std::move(open));
  file.owner = this;
  return kDone;
}

// What an open for writing would meet at the name: the real system's walls
// for a name it holds, the system's rules on the letters for one in a folder
// or through a file that the preview made.
HostAnswer PreviewFiles::meetForWriting(const std::string& name, const Place& place, Reach reach,
                                        HostFileInfo& info) {
  NameRules rules = real.nameRules();
  if (!place.made) {
    // A name that leads to nothing yet meets the system's rules for new
    // names too, which a look at it need not (a trailing separator, a
    // component too long for Windows).
    HostAnswer answer = real.probeForWriting(realName(name, place), reach, info);
    if (answer != kFileNotFound) return answer;
    int refused = refusalOfNewName(name, rules);
    if (refused == 0) refused = refusalOfNewFullName(place.full, rules);
    return refused != 0 ? refused : answer;
  }
  if (int refused = refusalOfNewName(name, rules)) return refused;
  if (int refused = refusalOfNewFullName(place.full, rules)) return refused;
  std::size_t made = madeFiles.find(place.key);
  if (rules == NameRules::kPosix) {
    // "x/", "x/." and "x/..": a folder is named, which no open for writing makes.
    std::string_view last = std::string_view(name).substr(name.rfind('/') + 1);
    bool endsInSlash = name.ends_with('/');
    // A trailing slash is refused as a folder wherever its own folder is
    // there; "." and ".." lead to a folder, or through a file to nothing.
    // Its folder is asked of the real system by the route the split takes,
    // from the working folder: a folder above it may not be searched.
    if (endsInSlash) {
      std::string parent = parentKeyOf(place.key);
      std::string_view named = std::string_view(name).substr(0, name.find_last_not_of('/') + 1);
      std::size_t cut = named.rfind('/');
      std::string folder = cut == std::string_view::npos ? "."
                           : cut == 0                    ? "/"
                                                         : std::string(named.substr(0, cut));
      bool there = madeFolders.contains(parent) ||
                   (!inMadeFolder(place.key) &&
                    real.entryAt(realName(folder, placeOf(folder))) == Entry::kFolder);
      return there ? kPathFileAccessError : kPathNotFound;
    }
    if (last == "." || last == "..")
      return madeFolders.contains(place.key) ? kPathFileAccessError : kPathNotFound;
  }
  if (made != MadeFiles::kNone) {
    describe(made, info);
    return kDone;
  }
  if (madeFolders.contains(place.key)) return kPathFileAccessError;
  return madeFolders.contains(parentKeyOf(place.key)) ? kFileNotFound : kPathNotFound;
}

// A file that is there is found out by the real system's walls, nothing
// opened for writing; a missing one is made in memory, in a folder that is
// there (or that the preview made). A link to nothing yet is followed as the
// open follows it, to a file the preview made as well.
HostAnswer PreviewFiles::openToWrite(HostFile& file, const std::string& name, const Place& asked,
                                     Reach reach, Creation creation, HostFileInfo& info) {
  NameRules rules = real.nameRules();
  Place place = asked;
  std::string at = name;
  HostAnswer answer = kDone;
  for (int links = 0; (answer = meetForWriting(at, place, reach, info)) == kLeadsOn; ++links) {
    bool absolute = isAbsoluteName(info.leadsTo, rules);
    if (links == kMostLinksFollowed || (absolute && reach == Reach::kBeneathWorkingFolder))
      return kBadFileName;
    at = linkFollowed(at, info.leadsTo, rules);
    place = placeOf(at);
    if (reach == Reach::kBeneathWorkingFolder && !place.full.starts_with(here + "/"))
      return kBadFileName;
  }
  if (answer != kDone && answer != kFileNotFound) return answer;
  if (creation == Creation::kOnlyNew && answer == kDone) return kFileAlreadyExists;
  bool made = madeFiles.find(place.key) != MadeFiles::kNone;
  Fate fate = Fate::kReplaces;
  PreviewedOutput output;
  if (answer == kFileNotFound) {
    fate = Fate::kNew;
    made = true;
    // A DOS name that is neither, as most procedures' are, is looked at once.
    std::string_view last = lastOfKey(place.full);
    bool looksShort = rules == NameRules::kWindows && windows::looksLikeShortName(last);
    bool needsShort = rules == NameRules::kWindows && !looksShort && windows::needsShortName(last);
    if (looksShort || needsShort) {
      std::string family =
          std::string(parentOfKey(place.key)) + "/" + windows::shortNameFamily(last);
      output.maybeShortName = looksShort && longNamesIn.contains(family);
      if (needsShort) longNamesIn.insert(family);
    }
    madeFiles.add(place.key, place.full);
  } else if (!made) {
    // A file with no end to seek to (a FIFO) is written again, after its last bytes.
    if (wasWritten(realOpened, info.id))
      fate = Fate::kAppends;
    else if (!info.regular)
      fate = Fate::kSends;
    if (fate != Fate::kAppends) noteWritten(realOpened, info.id);
  }
  if (made) {
    if (HostAnswer opened = openMade(file, place, info)) return opened;
  } else {
    file.handle = hold({});
    file.owner = this;
    file.waits = false;
  }
  output.fateBits = static_cast<std::uint64_t>(fate);
  output.needsReader = fate == Fate::kSends && info.needsReader ? 1 : 0;
  written.push_back(output);
  openOf(file).output = written.size();
  return kDone;
}

HostAnswer PreviewFiles::probeForWriting(const std::string& name, Reach reach, HostFileInfo& info) {
  return meetForWriting(name, placeOf(name), reach, info);
}

bool PreviewFiles::identityOf(const std::string& name, FileId& id) {
  Place place = placeOf(name);
  std::size_t made = madeFiles.find(place.key);
  if (made != MadeFiles::kNone) {
    HostFileInfo info;
    describe(made, info);
    id = info.id;
  }
  if (place.made) return made != MadeFiles::kNone;
  return real.identityOf(realName(name, place), id);
}

Entry PreviewFiles::entryAt(const std::string& name) {
  Place place = placeOf(name);
  if (madeFiles.find(place.key) != MadeFiles::kNone) return Entry::kFile;
  if (madeFolders.contains(place.key)) return Entry::kFolder;
  if (place.made) return Entry::kNone;
  return real.entryAt(realName(name, place));
}

bool PreviewFiles::listFolder(const std::string& folder, std::vector<std::string>& names) {
  Place place = placeOf(folder);
  if (place.made && !madeFolders.contains(place.key)) return false;
  if (!place.made && !real.listFolder(realName(folder, place), names)) return false;
  for (std::size_t made = 0; made < madeFiles.count(); ++made)
    if (!madeFiles.removed(made) && madeFiles.parentKey(made) == place.key)
      names.emplace_back(lastOfKey(madeFiles.full(made)));
  for (const auto& [key, entry] : madeFolders)
    if (entry.parentKey == place.key) names.push_back(entry.full.substr(entry.full.rfind('/') + 1));
  return true;
}

bool PreviewFiles::fullPath(const std::string& name, std::string& full) {
  Place place = placeOf(name);
  if (!place.made && !hereMade) return real.fullPath(name, full);
  full = place.full;
  return true;
}

// Whether it could be made is asked of the real system as for a file.
HostAnswer PreviewFiles::makeFolder(const std::string& name) {
  Place place = placeOf(name);
  HostFileInfo info;
  HostAnswer answer = probeForWriting(name, Reach::kAnywhere, info);
  if (answer == kDone || madeFolders.contains(place.key)) return kPathFileAccessError;
  if (answer != kFileNotFound) return answer;
  madeFolders[place.key] = {place.full, parentKeyOf(place.key)};
  return kDone;
}

// Only what the preview made is taken away: the real files stay as they are.
HostAnswer PreviewFiles::removeFile(const std::string& name) {
  std::size_t made = madeFiles.find(placeOf(name).key);
  if (made == MadeFiles::kNone) return kFileNotFound;
  madeFiles.remove(made);
  return kDone;
}

HostAnswer PreviewFiles::removeFolder(const std::string& name) {
  return madeFolders.erase(placeOf(name).key) != 0 ? kDone : kPathNotFound;
}

HostAnswer PreviewFiles::changeFolder(const std::string& name) {
  Place place = placeOf(name);
  if (madeFolders.contains(place.key)) {
    here = place.full;
    hereMade = true;
    return kDone;
  }
  if (place.made) return kPathNotFound;
  if (HostAnswer answer = real.changeFolder(realName(name, place))) return answer;
  hereMade = false;
  std::string full;
  here = real.fullPath(".", full) ? normalized(full) : "";
  return kDone;
}

// The real working folder is held too, when it is the real one.
HostAnswer PreviewFiles::holdWorkingFolder(HostFile& folder) {
  Open open;
  open.heldHere = here;
  open.heldMade = hereMade;
  if (!hereMade) {
    open.real = std::make_unique<HostFile>();
    if (HostAnswer answer = real.holdWorkingFolder(*open.real)) return answer;
  }
  folder.handle = hold(std::move(open));
  folder.owner = this;
  return kDone;
}

HostAnswer PreviewFiles::returnToFolder(const HostFile& folder) {
  const Open& open = opens.at(folder.handle);
  if (open.real)
    if (HostAnswer answer = real.returnToFolder(*open.real)) return answer;
  here = open.heldHere;
  hereMade = open.heldMade;
  return kDone;
}

HostAnswer PreviewFiles::emptyFile(HostFile& file) {
  Open& open = openOf(file);
  if (open.made != MadeFiles::kNone) madeFiles.setEmpty(open.made, true);
  return kDone;
}

HostAnswer PreviewFiles::seekToEnd(HostFile& file) {
  Open& open = openOf(file);
  if (open.output != 0) {
    PreviewedOutput output = written[open.output - 1];
    output.fateBits = static_cast<std::uint64_t>(Fate::kAppends);
    written.set(open.output - 1, output);
  }
  return kDone;
}

HostAnswer PreviewFiles::readFile(HostFile& file, char* into, std::size_t size, std::size_t& got) {
  Open& open = openOf(file);
  if (open.real) return real.readFile(*open.real, into, size, got);
  got = 0;
  return kDone;
}

// Taken whole, and counted: the line ends are the CR LF pairs, across the
// writes too.
HostAnswer PreviewFiles::writeFile(HostFile& file, const char* bytes, std::size_t size,
                                   std::size_t& done) {
  Open& open = openOf(file);
  if (done >= size) return kDone;
  std::string_view taken(bytes + done, size - done);
  done = size;
  if (open.made != MadeFiles::kNone) madeFiles.setEmpty(open.made, false);
  if (open.output == 0) return kDone;
  PreviewedOutput output = written[open.output - 1];
  output.bytes += taken.size();
  for (std::size_t lf = taken.find('\n'); lf != std::string_view::npos;
       lf = taken.find('\n', lf + 1))
    if (lf > 0 ? taken[lf - 1] == '\r' : open.afterCr) ++output.lines;
  open.afterCr = taken.back() == '\r';
  written.set(open.output - 1, output);
  return kDone;
}

HostAnswer PreviewFiles::closeFile(HostFile& file) {
  auto open = opens.find(file.handle);
  file.handle = -1;
  if (open == opens.end()) return kDone;
  HostAnswer answer = open->second.real ? real.closeFile(*open->second.real) : kDone;
  if (std::size_t number = open->second.output; number != 0) {
    PreviewedOutput output = written[number - 1];
    output.closed = 1;
    written.set(number - 1, output);
  }
  opens.erase(open);
  return answer;
}

void PreviewFiles::releaseHandle(std::intptr_t handle) noexcept { opens.erase(handle); }

}  // namespace textio
