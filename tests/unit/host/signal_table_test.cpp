// The handler reads each signal's meaning from the platform's table: a row
// added to it is all a new signal needs. (Only meanings that the run takes
// back are recorded here: an ending one stays set for the process's life.)
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "textio/host/posix/posix_host.h"

using textio::PendingSignals;
using textio::posix::Meaning;
using textio::posix::SignalMeaning;

namespace {

TEST(SignalTable, TheHandlerRecordsWhatTheTableSays) {
  const struct {
    const char* what;
    int number;
    Meaning meaning;  // the row added to a copy of the table; kIgnore: none added
    int stopping;
    bool resumed, resized;
  } cases[] = {
      {"a stop signal of the table", SIGTSTP, Meaning::kIgnore, SIGTSTP, false, false},
      {"the resize of the table", SIGWINCH, Meaning::kIgnore, 0, false, true},
      {"the resume of the table", SIGCONT, Meaning::kIgnore, 0, true, false},
      {"a new row that stops", SIGURG, Meaning::kStop, SIGURG, false, false},
      {"a new row that redraws", SIGURG, Meaning::kResize, 0, false, true},
      {"a new row that resumes", SIGURG, Meaning::kResume, 0, true, false},
      {"a signal the table ignores", SIGPIPE, Meaning::kIgnore, 0, false, false},
  };
  for (const auto& c : cases) {
    auto fixed = textio::posix::fixedMeanings();
    std::vector<SignalMeaning> table(fixed.begin(), fixed.end());
    if (c.meaning != Meaning::kIgnore) table.push_back({c.number, c.meaning});
    textio::posix::noteAsIn(table, c.number);
    PendingSignals pending = textio::posix::takeSignals();
    EXPECT_EQ(pending.ending, 0) << c.what;
    EXPECT_EQ(pending.stopping, c.stopping) << c.what;
    EXPECT_EQ(pending.resumed, c.resumed) << c.what;
    EXPECT_EQ(pending.resized, c.resized) << c.what;
  }
}

}  // namespace
