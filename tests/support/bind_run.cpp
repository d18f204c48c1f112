/*
 * Runs split::bindSources on the caller's in-memory files with scripted signals, and gathers its
 * status, ending signal, messages and shown text into one Bound.
 */
#include "support/bind_run.h"

#include <gtest/gtest.h>

#include "textio/run/failure_report.h"

namespace testing_support {

Bound bindInMemory(fake::MemoryFiles& files, const std::string& out,
                   const std::vector<std::string>& sources, bool noClobber, bool list,
                   split::ListForm form, split::BindText text) {
  // Being static, the reserve is taken once, at the first call; later calls only check that result
  // again.
  static const bool reserved = textio::holdMemoryReserve();
  EXPECT_TRUE(reserved);
  Bound bound;
  split::BindEnd end;
  end.show = [&](std::string_view shown) { bound.shown += shown; };
  fake::ScriptedSignals signals;
  split::BindRequest request{out, sources, noClobber, list, form, text};
  bound.status = split::bindSources(files, signals, request, end, 0, bound.signal);
  bound.said = end.said;
  return bound;
}

}  // namespace testing_support
