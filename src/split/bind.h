// The bind: sources joined into one bound file in the layout the split
// reads, so that the split gives each back under its own name, byte for
// byte. Every file is read and written through the file port.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "split/listing.h"
#include "textio/run/file_system.h"
#include "textio/run/signals.h"

namespace split {

// How the sources' text is read: under --lf as the split under --lf gives
// it back (each line with its own end); under --utf8-text as UTF-8, turned
// back into code page 437's bytes.
struct BindText {
  bool lfEnds = false;
  bool utf8Text = false;
};

struct BindRequest {
  std::string out;                   // the bound file to write
  std::vector<std::string> sources;  // as given; a list file gives its names instead
  bool noClobber = false;            // OUT is made new, or nothing is written
  bool list = false;                 // the sources shown, nothing written
  ListForm form = ListForm::kTable;
  BindText text;
};

// What a bind says besides its status: the lines for standard error (its
// hints, and the refusal or the failure that ended it), and under --list its
// table (`show`, as it is made).
struct BindEnd {
  std::vector<std::string> said;
  std::function<void(std::string_view)> show;
};

// The exit status of a bind that refused a source before anything was
// written; kWouldReplaceStatus (driver.h) when --no-clobber found OUT there;
// 255 for a failure, as the split's.
int bindSources(textio::FileSystem& files, textio::Signals& signals, const BindRequest& request,
                BindEnd& end, int startFailure, int& signal);

}  // namespace split
