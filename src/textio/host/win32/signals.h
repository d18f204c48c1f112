// The console's control events in place of signals, as the Windows files
// of the host share them: what the control handler recorded, and the marks
// that the key reads leave for the run.
#pragma once

namespace textio::win32 {

// Ctrl-Break was pressed since the last call (and is taken), or waits.
bool takeBreak();
bool breakWaiting();
void forgetBreak();
// The console's window changed its size: the run draws its screen again.
void noteResized();

}  // namespace textio::win32
