// The page's core: the command line's split and list over the in-memory host,
// with the bound file's bytes read from the page as the core asks for them
// and each output's bytes handed to the page as the core writes them. No
// rule is written again here: the split, --list and the options are the
// program's.
//
// Names cross between the page and the core here alone, as UTF-8 both ways:
// the page gives the chosen file's name as the browser has it, in UTF-8, and
// takes every name back in UTF-8, as --utf8-names writes them (bytes of 80h
// and above as the screen's glyphs), the table and the lines standard error
// would get included. So the page converts nothing itself.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fake_host/memory_host.h"
#include "split/listing.h"
#include "split/placement.h"
#include "textio/run/failure_report.h"
#include "textio/run/forwarding_files.h"

namespace {

struct Result {
  int status = 0;
  std::string table;        // the list's rows and totals, as -l prints them, but its folder lines
  std::string explanation;  // the lines standard error would get
  std::string folder;       // the ZIP's folder: the chosen file's name without its extension
};

// What the last run left for the page to take.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the page reads it
Result result;

// The folder the outputs are written to, away from the bound file, as
// `quillmar -d OUT NAME` writes them: so a bound file named as an output
// (quillmar.lst) is split, not refused as the file being written.
constexpr std::string_view kOutputs = "OUT/";

// The bodies are JavaScript, which clang-format would break. The worker
// gives the functions they call (worker.js).
// clang-format off
EM_JS(void, reportProgress, (double done), {
  if (typeof quillmarProgress === "function") quillmarProgress(done);
});
// The bound file's bytes from `at`, at most `size` of them, into `into`;
// how many there were.
EM_JS(int, readBound, (double at, char* into, int size), {
  const bytes = quillmarRead(at, size);
  HEAPU8.set(bytes, into);
  return bytes.length;
});
// An output opened for writing by the split, and the ZIP's folder for the
// bound file's outputs.
EM_JS(void, openOutput, (const char* path, const char* folder), {
  quillmarOpen(UTF8ToString(path), UTF8ToString(folder));
});
// The bytes written to an output, after those written to it before.
EM_JS(void, writeOutput, (const char* path, const char* bytes, int size), {
  quillmarWrite(UTF8ToString(path), HEAPU8.subarray(bytes, bytes + size));
});
// An output emptied, or taken away: its bytes so far are dropped.
EM_JS(void, dropOutput, (const char* path, int gone), {
  quillmarDrop(UTF8ToString(path), gone !== 0);
});
// clang-format on

// The in-memory host with two streams in it: the bound file is read from
// the page as the core reads it, and the outputs' bytes go to the page as
// they are written, so that neither is ever whole in the core's memory.
// The files are in the in-memory host all the same, empty, for their names,
// identities and folders; everything but the bytes is its.
class PageFiles final : public textio::ForwardingFiles {
 public:
  PageFiles(std::string bound, std::uint64_t size)
      : ForwardingFiles(memory), bound(std::move(bound)), size(size) {
    memory.files[this->bound];
  }
  int pass = 0;        // the list reads the bound file once, then the split
  std::string folder;  // the ZIP's for the outputs

  textio::HostAnswer openFile(textio::HostFile& file, const std::string& name,
                              textio::Direction direction, textio::Reach reach,
                              textio::Creation creation, textio::HostFileInfo& info) override {
    textio::HostAnswer answer = memory.openFile(file, name, direction, reach, creation, info);
    if (answer != textio::kDone || info.directory) return answer;
    std::string path = memory.pathOf(name);
    if (path == bound) {
      info.size = size;
      info.empty = size == 0;
    }
    open[file.handle] = {path, 0};
    if (direction == textio::Direction::kWriting && isOutput(path) && pass == 1)
      openOutput(path.c_str(), folder.c_str());
    return answer;
  }
  textio::HostAnswer probeForWriting(const std::string& name, textio::Reach reach,
                                     textio::HostFileInfo& info) override {
    textio::HostAnswer answer = memory.probeForWriting(name, reach, info);
    if (answer == textio::kDone && memory.pathOf(name) == bound) info.empty = size == 0;
    return answer;
  }
  textio::HostAnswer removeFile(const std::string& name) override {
    std::string path = memory.pathOf(name);
    textio::HostAnswer answer = memory.removeFile(name);
    if (answer == textio::kDone && isOutput(path)) dropOutput(path.c_str(), 1);
    return answer;
  }
  textio::HostAnswer emptyFile(textio::HostFile& file) override {
    const std::string& path = open[file.handle].path;
    if (isOutput(path)) dropOutput(path.c_str(), 0);
    return memory.emptyFile(file);
  }
  // An output's bytes always go after those written before: the core seeks
  // to the end only to append.
  textio::HostAnswer seekToEnd(textio::HostFile& file) override { return memory.seekToEnd(file); }
  textio::HostAnswer readFile(textio::HostFile& file, char* into, std::size_t asked,
                              std::size_t& got) override {
    Stream& reading = open[file.handle];
    if (reading.path != bound) return memory.readFile(file, into, asked, got);
    // The page is asked for a window at a time: each call to it costs as
    // much as a few MiB copied.
    if (reading.at < window.from || reading.at >= window.from + window.bytes.size()) {
      window.bytes.resize(kWindow);
      window.from = reading.at;
      window.bytes.resize(static_cast<std::size_t>(readBound(
          static_cast<double>(reading.at), window.bytes.data(), static_cast<int>(kWindow))));
    }
    std::size_t skip = static_cast<std::size_t>(reading.at - window.from);
    got = std::min(asked, window.bytes.size() - skip);
    std::copy_n(window.bytes.data() + skip, got, into);
    reading.at += got;
    showProgress(reading.at);
    return textio::kDone;
  }
  textio::HostAnswer writeFile(textio::HostFile& file, const char* bytes, std::size_t asked,
                               std::size_t& done) override {
    const std::string& path = open[file.handle].path;
    if (!isOutput(path)) return memory.writeFile(file, bytes, asked, done);
    writeOutput(path.c_str(), bytes + done, static_cast<int>(asked - done));
    done = asked;
    return textio::kDone;
  }
  textio::HostAnswer closeFile(textio::HostFile& file) override {
    open.erase(file.handle);
    return memory.closeFile(file);
  }
  void releaseHandle(std::intptr_t handle) noexcept override {
    open.erase(handle);
    memory.releaseHandle(handle);
  }

 private:
  struct Stream {
    std::string path;
    std::uint64_t at = 0;  // how far the bound file was read
  };
  static bool isOutput(const std::string& path) { return path.starts_with(kOutputs); }
  // How far the bound file was read, for the progress bar, in hundredths.
  void showProgress(std::uint64_t at) {
    if (size == 0) return;
    int percent =
        static_cast<int>((static_cast<double>(at) / static_cast<double>(size) + pass) * 50);
    if (percent == shown) return;
    shown = percent;
    reportProgress(percent / 100.0);
  }
  static constexpr std::size_t kWindow = std::size_t{1} << 20;
  struct Window {
    std::uint64_t from = 0;
    std::string bytes;
  };
  fake::MemoryFiles memory;
  Window window;  // of the bound file, as the page gave it last
  std::string bound;
  std::uint64_t size;
  std::map<std::intptr_t, Stream> open;
  int shown = -1;
};

// The name the core opens the chosen file by: one that the rules for a
// typed name leave as it is, so that the file chosen is the file split.
// Outer blanks would be trimmed, and a name with no dot would get ".PRG":
// "NAME." is how DOS writes a name without an extension, and a name of
// dots alone would be a folder. The list file's "Unbinding" line gives this
// name.
std::string untouchedName(std::string_view chosen) {
  std::string name = split::withoutOuterBlanks(chosen);
  if (name.find_first_not_of('.') == std::string::npos) name.insert(0, "BOUND");
  if (name.find('.') == std::string::npos) name += '.';
  return name;
}

// The ZIP's folder for the chosen file: its name without the extension,
// blanks and all; the whole name when nothing would be left.
std::string folderOf(std::string_view chosen) {
  std::size_t dot = chosen.rfind('.');
  if (dot == std::string_view::npos ||
      chosen.substr(0, dot).find_first_not_of(". ") == std::string_view::npos)
    return std::string(chosen);
  return std::string(chosen.substr(0, dot));
}

// The table without its lines naming the folder: the page's folder is the
// ZIP's, which it names itself.
std::string withoutFolderLines(std::string_view table) {
  std::string kept;
  while (!table.empty()) {
    std::size_t end = table.find('\n');
    std::string_view line = table.substr(0, end == std::string_view::npos ? end : end + 1);
    if (!line.starts_with("Folder: ")) kept += line;
    table.remove_prefix(line.size());
  }
  return kept;
}

}  // namespace

extern "C" {

// Lists and splits the chosen file `name` (UTF-8) of `size` bytes as
// `quillmar -l -d OUT --utf8-names NAME` and `quillmar -d OUT --utf8-names
// NAME` would, NAME the untouched name; 1 for --whole-sources, 2 for
// --original-names, 4 for --lf in `options`. The bytes are read through
// quillmarRead and the outputs written through quillmarWrite, as the core
// goes. The exit status the split gives.
EMSCRIPTEN_KEEPALIVE int quillmar_run(const char* name, double size, int options) {
  result = {};
  textio::holdMemoryReserve();
  split::SplitOptions asked;
  asked.wholeSources = (options & 1) != 0;
  asked.originalNames = (options & 2) != 0;
  asked.lfEnds = (options & 4) != 0;
  asked.utf8Names = true;
  asked.directory = std::string(kOutputs.substr(0, kOutputs.size() - 1));
  std::string bound = untouchedName(name);
  PageFiles files(bound, static_cast<std::uint64_t>(size));
  fake::ScriptedSignals signals;
  int signal = 0;
  std::vector<std::string> given = {bound};
  split::Listing listing = split::previewSplit(files, signals, {given, asked}, false, signal);
  result.table = withoutFolderLines(listing.table) + listing.totals;
  files.pass = 1;
  files.folder = folderOf(name);
  fake::ScriptedTerminal terminal;
  split::CommandEnd ended;
  split::SplitRequest request{given, asked, 0, &ended};
  result.status = split::splitEach(files, terminal, terminal.signals, request, signal);
  if (!ended.explanation.empty()) result.explanation += ended.explanation + "\n";
  for (const std::string& hint : ended.hints) result.explanation += hint + "\n";
  result.folder = folderOf(name);
  reportProgress(1);
  return result.status;
}

EMSCRIPTEN_KEEPALIVE const char* quillmar_table() { return result.table.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* quillmar_explanation() { return result.explanation.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* quillmar_folder() { return result.folder.c_str(); }

}  // extern "C"
