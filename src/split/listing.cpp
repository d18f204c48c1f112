#include "split/listing.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "textio/rules/dos_names.h"
#include "textio/run/preview_files.h"
#include "textio/run/silent_terminal.h"
#include "textio/run/stop.h"

namespace split {

std::string escapedName(std::string_view name, textio::NameRules rules) {
  std::string out;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || (c == '\\' && rules == textio::NameRules::kPosix)) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

namespace {

std::string shown(std::string_view name, textio::NameRules rules) {
  return escapedName(name, rules);
}

std::string row(std::string_view what, const std::string& lines, const std::string& bytes,
                std::string_view name) {
  char columns[64];
  std::snprintf(columns, sizeof columns, "%-9.*s%9s%13s  ", static_cast<int>(what.size()),
                what.data(), lines.c_str(), bytes.c_str());
  return std::string(columns).append(name).append("\n");
}

std::string_view fateWord(textio::Fate fate) {
  switch (fate) {
    case textio::Fate::kNew: return "new";
    case textio::Fate::kReplaces: return "replaces";
    case textio::Fate::kAppends: return "appends";
  }
  return {};
}

class Lister final : public SplitWatch {
 public:
  Lister(const textio::PreviewFiles& preview, Listing& listing, textio::NameRules rules,
         bool several)
      : preview(preview), listing(listing), rules(rules), several(several) {}
  void outputAsked(const std::string& name) override {
    asked.push_back({name, preview.workingFolder()});
  }
  void runEnded(int status, const textio::Failure& failure) override;

 private:
  struct Asked {
    std::string name;
    std::string folder;
  };
  std::string inFolder(const std::string& folder, const std::string& name) const;
  void showFolder(const std::string& folder);

  const textio::PreviewFiles& preview;
  Listing& listing;
  textio::NameRules rules;
  bool several;  // several bound files: each run's rows under its folder
  std::vector<Asked> asked;
  std::size_t listed = 0;  // of `asked`, and of the preview's outputs
  std::string folderShown;
  bool anyFolderShown = false;
};

// The folder as the system writes it.
std::string Lister::inFolder(const std::string& folder, const std::string& name) const {
  std::string full = folder;
  if (!full.empty() && !full.ends_with('/')) full += '/';
  full += name;
  if (rules == textio::NameRules::kWindows) std::replace(full.begin(), full.end(), '/', '\\');
  return full;
}

void Lister::showFolder(const std::string& folder) {
  if (anyFolderShown && folder == folderShown) return;
  anyFolderShown = true;
  folderShown = folder;
  listing.table += "Folder: " + shown(inFolder(folder, ""), rules) + "\n";
}

// The outputs asked for pair with the preview's, in order: each open of the
// split opened at most one file, and only the last, which it refused, may
// have none or one it never closed.
void Lister::runEnded(int status, const textio::Failure& failure) {
  const std::vector<textio::PreviewedOutput>& outputs = preview.outputs();
  // A run that ended before it asked for any output says where it stood.
  if (several && listed == asked.size()) showFolder(preview.workingFolder());
  for (; listed < asked.size(); ++listed) {
    const Asked& output = asked[listed];
    showFolder(output.folder);
    if (listed < outputs.size() && outputs[listed].closed) {
      const textio::PreviewedOutput& done = outputs[listed];
      listing.table += row(fateWord(done.fate), std::to_string(done.lines),
                           std::to_string(done.bytes), shown(output.name, rules));
      std::string full = inFolder(output.folder, output.name);
      if (done.fate == textio::Fate::kReplaces &&
          std::find(listing.replaced.begin(), listing.replaced.end(), full) ==
              listing.replaced.end())
        listing.replaced.push_back(full);
    } else {
      std::string why = "  (error " + std::to_string(failure.number) + ": " +
                        std::string(textio::errorMessage(failure.number)) + ")";
      listing.table += row("refused", "-", "-", shown(output.name, rules) + why);
    }
  }
  listing.table +=
      status == 0 ? std::string("Program end\n") : textio::failureReport(failure) + "\n";
  listing.status = status;
}

}  // namespace

Listing previewSplit(textio::FileSystem& files, textio::Signals& signals,
                     const SplitRequest& request, bool ownConsole, int& signal) {
  Listing listing;
  textio::PreviewFiles preview(files);
  textio::SilentTerminal terminal(ownConsole);
  Lister lister(preview, listing, files.nameRules(), request.boundFiles.size() > 1);
  SplitOptions options = request.options;
  options.watch = &lister;
  options.noClobber = false;  // every file in the way is named, not just the first
  listing.table = row("What", "Lines", "Bytes", "Name");
  splitEach(preview, terminal, signals,
            {request.boundFiles, options, request.startFailure, &listing.ended}, signal);
  listing.readOnlyOnce = preview.readOnlyOnce();
  return listing;
}

}  // namespace split
