// The terminal on POSIX: termios, terminfo's cursor addressing, signals.
#include <fcntl.h>
#include <langinfo.h>
#include <limits.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "textio/host/posix/posix_host.h"
#include "textio/host/process.h"
#include "textio/host/wait.h"
#include "textio/rules/host_errors.h"
#include "textio/rules/vt_render.h"
#include "textio/run/file_system.h"

namespace textio {

namespace {

constexpr long kPauseMs = 300;
constexpr unsigned char kEsc = 0x1B;
constexpr int kEscapeWaitMs = 50;
constexpr int kEndWaitMs = 2000;  // for a terminal or pipe to take the last bytes

// What the crash handler must reach: the keyboard's modes, and whether the
// screen's modes were taken.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
struct termios savedModes;
volatile sig_atomic_t keyboardRaw = 0;
volatile sig_atomic_t screenTaken = 0;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

int readError(int err) { return posix::errorNumber(HostCall::kRead, err); }
int writeError(int err) { return posix::errorNumber(HostCall::kWrite, err); }

struct termios rawModesFrom(const struct termios& modes) {
  struct termios raw = modes;
  raw.c_lflag &= ~(ECHO | ICANON | ISIG | IEXTEN);
  raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | IXOFF);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// From the background, setting the modes stops the process (SIGTTOU): the
// run attends to that, and the keyboard is taken again once it continues.
// Whether the run holds the terminal's foreground, looked at first.
bool enterRawMode(bool inputTerminal, bool outputTerminal) {
  int looked = outputTerminal ? STDOUT_FILENO : STDIN_FILENO;
  bool inForeground = ::tcgetpgrp(looked) == ::getpgrp();
  if (!inputTerminal || keyboardRaw) return inForeground;
  if (posix::restartable([] { return ::tcgetattr(STDIN_FILENO, &savedModes); }) != 0)
    return inForeground;
  struct termios raw = rawModesFrom(savedModes);
  keyboardRaw = posix::restartable([&] { return ::tcsetattr(STDIN_FILENO, TCSANOW, &raw); }) == 0;
  return inForeground;
}

// Whether the terminal's modes are still the raw ones the run set.
bool stillRaw(const struct termios& now) {
  struct termios raw = rawModesFrom(savedModes);
  return now.c_lflag == raw.c_lflag && now.c_iflag == raw.c_iflag &&
         now.c_cc[VMIN] == raw.c_cc[VMIN] && now.c_cc[VTIME] == raw.c_cc[VTIME];
}

void leaveRawMode() {
  if (keyboardRaw)
    posix::restartable([] { return ::tcsetattr(STDIN_FILENO, TCSANOW, &savedModes); },
                       posix::GiveWay::kToStop);
  keyboardRaw = 0;
}

// Blocking standard streams may be shared with the parent: a write after the
// wait never blocks when it is no larger than what a pipe takes at once.
constexpr std::size_t kAtOnce = PIPE_BUF;

// What standard output is, found out once at the start.
struct OutputKind {
  bool regular = false;  // a regular file: its bytes may be gathered
  // A regular file, or the null device: a write there never waits, so none
  // is waited for.
  bool neverWaits = false;
  // A terminal: written whole without a wait first. A write that blocks
  // there is cut short by a signal's handler (no restart), and the flag is
  // asked just before, so a signal is heard either way; the descriptor is
  // the shell's too, so it keeps its mode (and is waited on only when the
  // shell left it non-blocking).
  bool terminal = false;
};

OutputKind outputKind() {
  OutputKind kind;
  struct stat out, null;
  if (::fstat(STDOUT_FILENO, &out) != 0) return kind;
  kind.regular = S_ISREG(out.st_mode);
  kind.neverWaits = kind.regular || (S_ISCHR(out.st_mode) && ::stat("/dev/null", &null) == 0 &&
                                     S_ISCHR(null.st_mode) && out.st_rdev == null.st_rdev);
  kind.terminal = !kind.neverWaits && ::isatty(STDOUT_FILENO);
  return kind;
}

// Writes some of the bytes.
HostAnswer writeSome(std::string_view bytes, std::size_t& done, const OutputKind& kind) {
  bool waitFirst = !kind.neverWaits && !kind.terminal;
  if (kind.terminal && attentionPending()) return kCutShort;
  if (waitFirst && waitFor(STDOUT_FILENO, true, -1) == Waited::kInterrupted) return kCutShort;
  std::size_t size = bytes.size() - done;
  if (waitFirst) size = std::min(size, kAtOnce);
  ssize_t n = posix::restartable([&] { return ::write(STDOUT_FILENO, bytes.data() + done, size); });
  if (n > 0) {
    done += static_cast<std::size_t>(n);
    return kDone;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {  // wait again
    if (kind.terminal && waitFor(STDOUT_FILENO, true, -1) == Waited::kInterrupted) return kCutShort;
    return kDone;
  }
  if (n < 0 && errno == EINTR) return kCutShort;
  if (n < 0 && errno == EIO && kind.terminal) return kTerminalGone;
  return n == 0 ? kDiskFull : writeError(errno);
}

// Whether the terminfo entry of the terminal has cursor addressing (`cup`).
bool entryAddresses(const std::string& path) {
  int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  unsigned char data[4096];
  ssize_t size = ::read(file, data, sizeof data);
  ::close(file);
  auto word = [&](ssize_t at) { return at + 1 < size ? data[at] | data[at + 1] << 8 : -1; };
  int magic = word(0);
  if (magic != 0432 && magic != 01036) return false;
  int numberSize = magic == 0432 ? 2 : 4;
  ssize_t at = 12 + word(2) + word(4);
  if (at % 2 != 0) ++at;
  at += static_cast<ssize_t>(word(6)) * numberSize;
  constexpr int kCursorAddress = 10;
  if (word(8) <= kCursorAddress) return false;
  int offset = word(at + ssize_t{2} * kCursorAddress);
  return offset >= 0 && offset < 0x8000;
}

bool terminalAddresses() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) return false;
  if (std::strchr(term, '/') != nullptr) return false;
  std::string dirs;
  if (const char* own = std::getenv("TERMINFO")) dirs += std::string(own) + ":";
  if (const char* home = std::getenv("HOME")) dirs += std::string(home) + "/.terminfo:";
  if (const char* more = std::getenv("TERMINFO_DIRS")) dirs += std::string(more) + ":";
  dirs += "/etc/terminfo:/lib/terminfo:/usr/share/terminfo:/usr/lib/terminfo";
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  for (std::size_t from = 0; from < dirs.size();) {
    std::size_t colon = dirs.find(':', from);
    std::string dir = dirs.substr(from, colon - from);
    from = colon == std::string::npos ? dirs.size() : colon + 1;
    if (dir.empty()) continue;
    for (const std::string& sub : {std::string(1, term[0]), std::string(hex)})
      if (entryAddresses(std::string(dir).append(1, '/').append(sub).append(1, '/').append(term)))
        return true;
  }
  return false;
}

void readSize(OutputTraits& traits) {
  struct winsize size {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return;
  traits.rows = size.ws_row;
  traits.columns = size.ws_col;
}

// A byte of a key's sequence: it follows within a few milliseconds, and a
// signal is attended to once the key is whole.
int sequenceByte() {
  if (waitFor(STDIN_FILENO, false, kEscapeWaitMs, false) != Waited::kReady) return kNoByte;
  unsigned char byte;
  ssize_t n = posix::restartable([&] { return ::read(STDIN_FILENO, &byte, 1); });
  return n == 1 ? byte : kNoByte;
}

// The ends of a run: an ending signal is what is being carried out, so only
// the device is waited on, and not for long; a stop gives up the rest.
void writeAtTheEnd(std::string_view bytes, bool neverWaits) noexcept {
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (!neverWaits && waitFor(STDOUT_FILENO, true, kEndWaitMs, false) != Waited::kReady) return;
    std::size_t size = bytes.size() - done;
    if (!neverWaits) size = std::min(size, kAtOnce);
    ssize_t n = posix::restartable(
        [&] { return ::write(STDOUT_FILENO, bytes.data() + done, size); }, posix::GiveWay::kToStop);
    if (n > 0) done += static_cast<std::size_t>(n);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return;
  }
}

class PosixTerminal final : public Terminal {
 public:
  PosixTerminal();
  ~PosixTerminal() override { leaveRawMode(); }
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  bool inputIsTerminal() override { return inputTerminal; }
  OutputTraits outputTraits() override {
    if (traits.terminal) readSize(traits);
    return traits;
  }
  bool outputIsRegularFile() override { return output.regular; }
  bool consoleOfItsOwn() override { return false; }
  HostAnswer show(Frame& frame) override;
  void showIfPossible(Frame& frame) noexcept override;
  void writeBare(std::string_view bytes) noexcept override { writeBareOutput(bytes); }
  HostAnswer readInputByte(int waitMs, int& byte) override;
  HostAnswer readKey(Key& key) override;
  void discardTypeahead() override;
  bool pauseBriefly() override;
  void releaseKeyboard() override { leaveRawMode(); }
  void retakeKeyboard() override;

  bool wasInForeground() override { return inForeground; }
  std::int64_t milliseconds() override {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
  }

 private:
  bool inForeground = false;  // the run held the terminal when it last looked
  void render(Frame& frame);

  bool inputTerminal = false;
  OutputKind output;
  OutputTraits traits;
  int pushedBack = -1;    // a byte read after a lone Esc, still to be handled
  std::string unwritten;  // the bytes of frames shown, not yet taken by standard output
};

}  // namespace

PosixTerminal::PosixTerminal() {
  inputTerminal = ::isatty(STDIN_FILENO);
  traits.terminal = ::isatty(STDOUT_FILENO);
  output = outputKind();
  if (traits.terminal) {
    if (std::setlocale(LC_CTYPE, "") != nullptr)
      traits.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    try {
      traits.addressable = terminalAddresses();
    } catch (...) {  // no memory for the lookup: plain lines
      traits.addressable = false;
    }
    const char* noColour = std::getenv("NO_COLOR");
    traits.colour = noColour == nullptr || *noColour == '\0';
    readSize(traits);
  }
  // A whole redraw's bytes: none is allocated while a failure is reported.
  unwritten.reserve(std::size_t{128} * 1024);
  screenTaken = traits.terminal && traits.addressable;
  inForeground = enterRawMode(inputTerminal, traits.terminal);
}

std::unique_ptr<Terminal> systemTerminal() { return std::make_unique<PosixTerminal>(); }

void PosixTerminal::render(Frame& frame) {
  renderVt(frame, traits.utf8, unwritten);
  frame.clear();
}

HostAnswer PosixTerminal::show(Frame& frame) {
  render(frame);
  std::size_t done = 0;
  while (done < unwritten.size()) {
    HostAnswer answer = writeSome(unwritten, done, output);
    if (answer == kCutShort) {
      unwritten.erase(0, done);
      return answer;
    }
    if (answer != kDone) {
      unwritten.clear();
      return answer;
    }
  }
  unwritten.clear();
  return kDone;
}

void writeBareOutput(std::string_view bytes) noexcept {
  writeAtTheEnd(bytes, outputKind().neverWaits);
}

void PosixTerminal::showIfPossible(Frame& frame) noexcept {
  try {
    render(frame);
  } catch (...) {
    frame.clear();
  }
  writeAtTheEnd(unwritten, output.neverWaits);
  unwritten.clear();
}

HostAnswer PosixTerminal::readInputByte(int waitMs, int& byte) {
  for (;;) {
    Waited waited = waitFor(STDIN_FILENO, false, waitMs);
    if (waited == Waited::kInterrupted) return kCutShort;
    if (waited == Waited::kTimedOut) {
      byte = kNoByte;
      return kDone;
    }
    unsigned char read;
    ssize_t n = posix::restartable([&] { return ::read(STDIN_FILENO, &read, 1); });
    if (n == 1) {
      byte = read;
      return kDone;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;  // wait again
    if (n < 0 && errno == EINTR) return kCutShort;
    if (n == 0) return kInputEnded;
    return inputTerminal && errno == EIO ? kTerminalGone : readError(errno);
  }
}

HostAnswer PosixTerminal::readKey(Key& key) {
  int byte = std::exchange(pushedBack, -1);
  if (byte < 0)
    if (HostAnswer answer = readInputByte(-1, byte)) return answer;
  if (byte != kEsc) {
    key = keyFromTerminalByte(static_cast<unsigned char>(byte));
    return kDone;
  }
  int next = sequenceByte();
  if (next == '[') {  // CSI: parameter and intermediate bytes up to a final byte
    int c;
    do c = sequenceByte();
    while (c >= 0 && (c < 0x40 || c > 0x7E));
    key = {KeyKind::kNoCharacter};
  } else if (next == 'O') {  // SS3: one more byte
    sequenceByte();
    key = {KeyKind::kNoCharacter};
  } else {
    pushedBack = next;  // a lone Esc is ignored; what followed it is a key of its own
    key = {KeyKind::kIgnored};
  }
  return kDone;
}

void PosixTerminal::discardTypeahead() {
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  pushedBack = -1;
}

bool PosixTerminal::pauseBriefly() {
  // A wait for the time alone, cut short by a signal: keys typed meanwhile
  // are discarded after the pause.
  struct timespec begun;
  ::clock_gettime(CLOCK_MONOTONIC, &begun);
  for (;;) {
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    long passedMs = (now.tv_sec - begun.tv_sec) * 1000 + (now.tv_nsec - begun.tv_nsec) / 1000000;
    if (passedMs >= kPauseMs) return true;
    if (waitFor(kNoDevice, false, static_cast<int>(kPauseMs - passedMs)) == Waited::kInterrupted)
      return false;
  }
}

void PosixTerminal::retakeKeyboard() {
  struct termios now;
  if (!inputTerminal || ::tcgetattr(STDIN_FILENO, &now) != 0) return;
  if (keyboardRaw && stillRaw(now)) return;
  keyboardRaw = 0;  // the modes now are the ones to give back
  inForeground = enterRawMode(inputTerminal, traits.terminal);
}

namespace posix {

void restoreTerminalAfterCrash() {
  if (keyboardRaw) ::tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
  keyboardRaw = 0;
  if (screenTaken) [[maybe_unused]]
    auto n = ::write(STDOUT_FILENO, kVtCrashLeave, std::strlen(kVtCrashLeave));
}

}  // namespace posix

}  // namespace textio
