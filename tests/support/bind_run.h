// The program's own bind on the in-memory host, as --bind OUT SOURCE... runs
// it: its status, the signal that ended it, and what it said and showed.
#pragma once

#include <string>
#include <vector>

#include "fake_host/memory_host.h"
#include "split/bind.h"

namespace testing_support {

struct Bound {
  int status = 0;
  int signal = 0;
  std::vector<std::string> said;
  std::string shown;  // under --list
};

Bound bindInMemory(fake::MemoryFiles& files, const std::string& out,
                   const std::vector<std::string>& sources, bool noClobber = false,
                   bool list = false, split::ListForm form = split::ListForm::kTable,
                   split::BindText text = {});

}  // namespace testing_support
