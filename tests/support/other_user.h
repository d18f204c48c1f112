// Runs as a user whom permissions stop: tests that run as root, whom no
// permission stops, run the program as nobody, and give it what it needs.
#pragma once

#include <filesystem>
#include <string>

#include "support/run_binary.h"
#include "support/scratch.h"

namespace testing_support {

// Whether nobody (user and group 65534) may do `mode` (access(2)'s R_OK,
// W_OK, X_OK) to `path`: asked by a child that has become nobody, so that
// every folder above it counts as the system counts it.
bool nobodyMay(const std::filesystem::path& path, int mode);

// The program under test as nobody runs it, when the tests run as root: a
// copy in `dir`, which every user may search, so that where the build lies
// does not matter. Sets `options`' wrapper and program; empty when this is
// so, else why nobody cannot run it here (the scratch folders lie under a
// folder closed to other users), for the test to skip with.
std::string runAsNobody(const ScratchDir& dir, RunOptions& options);

}  // namespace testing_support
