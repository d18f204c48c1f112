// Console events on Windows: a control handler in place of signals, the one
// wait of the program, the signals port and the process's end.
#include "textio/host/win32/signals.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "textio/host/process.h"
#include "textio/host/wait.h"
#include "textio/rules/host_errors.h"

namespace textio {

namespace {

constexpr int kConsoleClosed = 1;              // the ending "signal" of a closed console
constexpr DWORD kEndedByConsole = 0xC000013A;  // STATUS_CONTROL_C_EXIT

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): what the
// control handler's thread reaches.
// Set by the control handler's thread, taken by the run. The flags are set
// before the event, and the run resets the event before it reads them, so
// no event is lost between the two.
std::atomic<int> endingEvent{0};
std::atomic<bool> breakPressed{false};
std::atomic<bool> resized{false};
HANDLE attention = nullptr;  // set when the run has something to attend to
HANDLE runEnded = nullptr;   // set when the run has written out its files
HANDLE runThread = nullptr;  // whose blocking call a closed console cancels
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// Ctrl-C and Ctrl-Break never stop the run; a closed console, a logoff or a
// shutdown ends it as a hangup does, once its files are written out.
BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: return TRUE;
    case CTRL_BREAK_EVENT:
      breakPressed = true;
      ::SetEvent(attention);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      endingEvent = kConsoleClosed;
      ::SetEvent(attention);
      if (runThread != nullptr) ::CancelSynchronousIo(runThread);  // a read of a pipe
      ::WaitForSingleObject(runEnded, 4000);  // the system ends the process after this
      return TRUE;
    default: return FALSE;
  }
}

class Win32Signals final : public Signals {
 public:
  bool attentionPending() override { return textio::attentionPending(); }
  PendingSignals take() override;
  void stopProcess(int) override {}                               // no job control on Windows
  bool takeGoneTerminalAsHangup(bool) override { return false; }  // a closed console is an event
};

PendingSignals Win32Signals::take() {
  if (attention != nullptr) ::ResetEvent(attention);  // first: a later event sets it again
  PendingSignals pending;
  pending.ending = endingEvent;  // stays set: every later wait answers at once
  pending.resized = resized.exchange(false);
  if (pending.ending != 0 && attention != nullptr) ::SetEvent(attention);
  return pending;
}

}  // namespace

namespace win32 {

bool takeBreak() { return breakPressed.exchange(false); }
bool breakWaiting() { return breakPressed; }
void forgetBreak() { breakPressed = false; }
void noteResized() { resized = true; }

}  // namespace win32

std::unique_ptr<Signals> systemSignals() { return std::make_unique<Win32Signals>(); }

// Without its events the handler can still keep Ctrl-C from ending the
// run; a closed console then ends it without the files written out.
ProcessGuard::ProcessGuard() {
  attention = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  runEnded = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (attention == nullptr || runEnded == nullptr) failed = windowsErrorNumber(::GetLastError());
  if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                         &runThread, 0, FALSE, DUPLICATE_SAME_ACCESS))
    runThread = nullptr;
  ::SetConsoleCtrlHandler(onControl, TRUE);
}

// Removing a handler that was never set fails and changes nothing.
ProcessGuard::~ProcessGuard() {
  ::SetConsoleCtrlHandler(onControl, FALSE);
  if (runEnded != nullptr) ::SetEvent(runEnded);
}

Waited waitFor(std::intptr_t handle, bool writing, int waitMs, bool wakeOnSignal) {
  DWORD limit = waitMs < 0 ? INFINITE : static_cast<DWORD>(waitMs);
  if (wakeOnSignal && attentionPending()) return Waited::kInterrupted;
  // Writes are not waited for: they block in the call, which the handler cancels.
  if (writing) return Waited::kReady;
  if (handle == kNoDevice) {
    bool signalled = wakeOnSignal && attention != nullptr;
    if (!signalled) ::Sleep(limit);
    return signalled && ::WaitForSingleObject(attention, limit) == WAIT_OBJECT_0
               ? Waited::kInterrupted
               : Waited::kTimedOut;
  }
  // The port holds a handle as the integer the system gave out.
  HANDLE handles[] = {reinterpret_cast<HANDLE>(handle),  // NOLINT(performance-no-int-to-ptr)
                      attention};
  DWORD count = wakeOnSignal && attention != nullptr ? 2 : 1;
  DWORD woke = ::WaitForMultipleObjects(count, handles, FALSE, limit);
  if (woke == WAIT_OBJECT_0 + 1) return Waited::kInterrupted;
  if (woke == WAIT_TIMEOUT) return Waited::kTimedOut;
  return Waited::kReady;  // also WAIT_FAILED: the call that follows tells what is wrong
}

// Ctrl-Break matters only at the prompt, where the key read takes it.
bool attentionPending() { return endingEvent != 0 || resized; }

// The C library keeps the system's code of the failed write: a pipe whose
// reader is going, went away, or is not there (as wine answers).
int standardOutputError(int) {
  auto code = static_cast<DWORD>(_doserrno);
  if (code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE || code == ERROR_PIPE_NOT_CONNECTED)
    return kOutputClosed;
  return windowsErrorNumber(code);
}

// No signal on Windows: the status a shell gives a program SIGPIPE ended.
void endForClosedOutput() { ::ExitProcess(128 + 13); }

void endBySignal(int) {
  ::SetEvent(runEnded);
  ::ExitProcess(kEndedByConsole);
}

}  // namespace textio
