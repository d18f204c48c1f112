// The page's core: the command line's split and list over the in-memory host,
// with the bound file's bytes in and the outputs' bytes out. No rule is
// written again here: the split, --list and the options are the program's.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fake_host/memory_host.h"
#include "split/boundary.h"
#include "split/listing.h"
#include "textio/rules/dos_names.h"
#include "textio/run/failure_report.h"

namespace {

struct Result {
  int status = 0;
  std::string table;        // the list's rows and totals, as -l prints them
  std::string explanation;  // the lines standard error would get
  std::string folder;       // the ZIP's folder: the bound file's name without its extension
  std::vector<std::pair<std::string, std::string>> files;  // UTF-8 name, bytes
};

// What the last run left for the page to take.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the page reads it
Result result;

// The body is JavaScript, which clang-format would break.
// clang-format off
EM_JS(void, reportProgress, (double done), {
  if (typeof postMessage === "function" && typeof document === "undefined")
    postMessage({progress: done});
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

}  // namespace

extern "C" {

// Lists and splits the bound file `name` as `quillmar -l NAME` and
// `quillmar NAME` would in an empty folder; 1 for --whole-sources, 2 for
// --original-names, 4 for --lf in `options`. The exit status the split gives.
EMSCRIPTEN_KEEPALIVE int quillmar_run(const char* name, const char* bytes, int size, int options) {
  result = {};
  textio::holdMemoryReserve();
  split::SplitOptions asked;
  asked.wholeSources = (options & 1) != 0;
  asked.originalNames = (options & 2) != 0;
  asked.lfEnds = (options & 4) != 0;
  fake::MemoryFiles files;
  files.files[name] = std::string(bytes, static_cast<std::size_t>(size));
  fake::ScriptedSignals signals;
  int signal = 0;
  std::vector<std::string> given = {name};
  followReads(files, name, 0);
  split::Listing listing = split::previewSplit(files, signals, {given, asked}, false, signal);
  // Bytes of 80h and above as the screen's glyphs, as the ZIP's names are.
  result.table = split::inUtf8(listing.table + listing.totals);
  followReads(files, name, 1);
  fake::ScriptedTerminal terminal;
  fake::Outcome outcome = fake::splitEachInMemory(files, terminal, given, asked);
  result.status = outcome.status;
  if (!outcome.ended.explanation.empty()) result.explanation += outcome.ended.explanation + "\n";
  for (const std::string& hint : outcome.ended.hints) result.explanation += hint + "\n";
  result.explanation = split::inUtf8(result.explanation);
  std::string folder = textio::folderNamedAfter(name, textio::NameRules::kPosix);
  result.folder = split::inUtf8(folder);
  for (auto& [path, bytes] : files.files)
    if (path != name) result.files.emplace_back(split::inUtf8(path), std::move(bytes));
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
