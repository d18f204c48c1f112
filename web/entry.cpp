// The page's core: the command line's split and list over the in-memory host,
// with the bound file's bytes in and the outputs' bytes out. No rule is
// written again here: the split, --list and the options are the program's.
//
// Names cross between the page and the core here alone, as UTF-8 both ways:
// the page gives the chosen file's name as the browser has it, in UTF-8, and
// takes every name back in UTF-8, as --utf8-names writes them (bytes of 80h
// and above as the screen's glyphs), the table and the lines standard error
// would get included. So the page converts nothing itself.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fake_host/memory_host.h"
#include "split/listing.h"
#include "split/placement.h"
#include "textio/run/failure_report.h"

namespace {

struct Result {
  int status = 0;
  std::string table;        // the list's rows and totals, as -l prints them, but its folder lines
  std::string explanation;  // the lines standard error would get
  std::string folder;       // the ZIP's folder: the chosen file's name without its extension
  std::vector<std::pair<std::string, std::string>> files;  // UTF-8 name, bytes
};

// What the last run left for the page to take.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the page reads it
Result result;

// The folder the outputs are written to, away from the bound file, as
// `quillmar -d OUT NAME` writes them: so a bound file named as an output
// (quillmar.lst) is split, not refused as the file being written.
constexpr const char* kOutputs = "OUT";

// The body is JavaScript, which clang-format would break.
// clang-format off
EM_JS(void, reportProgress, (double done), {
  if (typeof quillmarProgress === "function") quillmarProgress(done);
});
// clang-format on

// How far the bound file was read, for the progress bar: the list reads it
// once, then the split.
void followReads(fake::MemoryFiles& files, const std::string& name, int pass) {
  int shown = -1;
  files.onRead = [=](const std::string& path, std::size_t at, std::size_t size) mutable {
    if (path != name || size == 0) return;
    int percent =
        static_cast<int>((static_cast<double>(at) / static_cast<double>(size) + pass) * 50);
    if (percent == shown) return;
    shown = percent;
    reportProgress(percent / 100.0);
  };
}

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

// Lists and splits the chosen file `name` (UTF-8) as `quillmar -l -d OUT
// --utf8-names NAME` and `quillmar -d OUT --utf8-names NAME` would, NAME
// the untouched name; 1 for --whole-sources, 2 for --original-names, 4 for
// --lf in `options`. The exit status the split gives.
EMSCRIPTEN_KEEPALIVE int quillmar_run(const char* name, const char* bytes, int size, int options) {
  result = {};
  textio::holdMemoryReserve();
  split::SplitOptions asked;
  asked.wholeSources = (options & 1) != 0;
  asked.originalNames = (options & 2) != 0;
  asked.lfEnds = (options & 4) != 0;
  asked.utf8Names = true;
  asked.directory = kOutputs;
  std::string bound = untouchedName(name);
  fake::MemoryFiles files;
  files.files[bound] = std::string(bytes, static_cast<std::size_t>(size));
  fake::ScriptedSignals signals;
  int signal = 0;
  std::vector<std::string> given = {bound};
  followReads(files, bound, 0);
  split::Listing listing = split::previewSplit(files, signals, {given, asked}, false, signal);
  result.table = withoutFolderLines(listing.table) + listing.totals;
  followReads(files, bound, 1);
  fake::ScriptedTerminal terminal;
  fake::Outcome outcome = fake::splitEachInMemory(files, terminal, given, asked);
  result.status = outcome.status;
  if (!outcome.ended.explanation.empty()) result.explanation += outcome.ended.explanation + "\n";
  for (const std::string& hint : outcome.ended.hints) result.explanation += hint + "\n";
  result.folder = folderOf(name);
  std::string inOutputs = std::string(kOutputs) + "/";
  for (auto& [path, data] : files.files)
    if (path.starts_with(inOutputs))
      result.files.emplace_back(path.substr(inOutputs.size()), std::move(data));
  reportProgress(1);
  return result.status;
}

EMSCRIPTEN_KEEPALIVE const char* quillmar_table() { return result.table.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* quillmar_explanation() { return result.explanation.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* quillmar_folder() { return result.folder.c_str(); }
EMSCRIPTEN_KEEPALIVE int quillmar_file_count() { return static_cast<int>(result.files.size()); }
EMSCRIPTEN_KEEPALIVE const char* quillmar_file_name(int i) {
  return result.files[static_cast<std::size_t>(i)].first.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* quillmar_file_data(int i) {
  return result.files[static_cast<std::size_t>(i)].second.data();
}
EMSCRIPTEN_KEEPALIVE int quillmar_file_size(int i) {
  return static_cast<int>(result.files[static_cast<std::size_t>(i)].second.size());
}

}  // extern "C"
