// The terminal on POSIX: termios, terminfo's cursor addressing, signals.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "textio/hostfile.h"
#include "textio/interrupts.h"
#include "textio/terminal.h"

namespace textio {

namespace {

constexpr long kPauseNs = 300'000'000;
constexpr unsigned char kEsc = 0x1B;
constexpr int kEscapeWaitMs = 50;

// The TerminalSession constructor fills this state for the whole process; until it has run, the
// functions below see no terminal.
bool inputTerminal = false;
bool outputRegular = false;
OutputTraits traits;
bool keyboardRaw = false;
// Holds the modes to put back, and is to be used only while keyboardRaw is set.
struct termios savedModes;
int pushedBack = -1;  // a byte read after a lone Esc, still to be handled

// The signals the run attends to, and what each one means.
enum class Meaning { kIgnore, kEnd, kStop, kResume, kResize };
// `saved` is the disposition found at start; `installed` tells whether it was replaced and so has
// to be put back.
struct HandledSignal {
  int number;
  Meaning meaning;
  struct sigaction saved;
  bool installed;
};
std::array<HandledSignal, 11> handled = {{
    {SIGINT, Meaning::kIgnore, {}, false},
    {SIGQUIT, Meaning::kIgnore, {}, false},
    {SIGPIPE, Meaning::kIgnore, {}, false},
    {SIGXFSZ, Meaning::kIgnore, {}, false},  // an oversized write then fails: "Disk full"
    {SIGTERM, Meaning::kEnd, {}, false},
    {SIGHUP, Meaning::kEnd, {}, false},
    {SIGTSTP, Meaning::kStop, {}, false},
    {SIGTTIN, Meaning::kStop, {}, false},
    {SIGTTOU, Meaning::kStop, {}, false},
    {SIGCONT, Meaning::kResume, {}, false},
    {SIGWINCH, Meaning::kResize, {}, false},
}};

// The handler writes these between any two steps of the run, hence volatile sig_atomic_t.
volatile sig_atomic_t anySignal = 0;
volatile sig_atomic_t endingSignal = 0;
volatile sig_atomic_t stoppingSignal = 0;
volatile sig_atomic_t resumed = 0;
volatile sig_atomic_t resized = 0;

// Only records: the run acts at its next step.
extern "C" void recordSignal(int number) {
  switch (number) {
    case SIGTERM:
    case SIGHUP:
      // The first ending signal is kept: a SIGHUP after a SIGTERM still ends the run as SIGTERM.
      if (endingSignal == 0) endingSignal = number;
      break;
    case SIGCONT: resumed = 1; break;
    case SIGWINCH: resized = 1; break;
    default: stoppingSignal = number;
  }
  // Set after the flag it announces, so that takeSignals finds that flag once it sees this one.
  anySignal = 1;
}

void installHandlers() {
  struct sigaction action {};
  action.sa_handler = recordSignal;
  action.sa_flags = 0;  // no restart: a blocked read returns, and the run attends
  sigemptyset(&action.sa_mask);
  // While the handler runs, the other handled signals wait, so one recording is finished before
  // the next begins.
  for (const HandledSignal& s : handled) sigaddset(&action.sa_mask, s.number);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (HandledSignal& s : handled) {
    ::sigaction(s.number, nullptr, &s.saved);
    // A signal the parent left ignored stays ignored (nohup).
    if (s.meaning != Meaning::kIgnore && s.saved.sa_handler == SIG_IGN) continue;
    ::sigaction(s.number, s.meaning == Meaning::kIgnore ? &ignore : &action, nullptr);
    // Not reached for a signal skipped above, so restoreHandlers leaves that one alone.
    s.installed = true;
  }
}

void restoreHandlers() {
  for (HandledSignal& s : handled)
    if (s.installed) ::sigaction(s.number, &s.saved, nullptr);
}

void enterRawMode() {
  if (!inputTerminal || ::tcgetattr(STDIN_FILENO, &savedModes) != 0) return;
  struct termios raw = savedModes;
  // Without ISIG, Ctrl-C arrives as byte 3 instead of raising SIGINT; without ICANON, a key is
  // readable before Enter. Clearing ICRNL below keeps Enter a CR.
  raw.c_lflag &= ~(ECHO | ICANON | ISIG | IEXTEN);
  raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | IXOFF);
  // A read waits for one byte with no timer of its own; timed waits are made with poll in
  // readInputByte.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  keyboardRaw = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

void leaveRawMode() {
  if (keyboardRaw) ::tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
  // Makes a second call harmless, as when the destructor follows stopProcess.
  keyboardRaw = false;
}

// Whether the terminfo entry of the terminal has cursor addressing (`cup`).
bool entryAddresses(const std::string& path) {
  int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  unsigned char data[4096];
  ssize_t size = ::read(file, data, sizeof data);
  ::close(file);
  // Reads a little-endian 16-bit value, or gives -1 when it would pass the bytes read: 0x1A 0x01
  // is 0x011A, the octal 0432 tested below.
  auto word = [&](ssize_t at) { return at + 1 < size ? data[at] | data[at + 1] << 8 : -1; };
  int magic = word(0);
  if (magic != 0432 && magic != 01036) return false;
  // The two formats differ in the width of their numbers, which have to be skipped to reach the
  // string offsets.
  int numberSize = magic == 0432 ? 2 : 4;
  // Skips the 12-byte header, the names and the booleans, then pads to an even offset. With 21
  // bytes of names, 38 booleans and 15 two-byte numbers: 71, padded to 72, plus 30 is 102, and the
  // offset of string 10 is at 122.
  ssize_t at = 12 + word(2) + word(4);
  if (at % 2 != 0) ++at;
  at += word(6) * numberSize;
  constexpr int kCursorAddress = 10;
  if (word(8) <= kCursorAddress) return false;
  int offset = word(at + 2 * kCursorAddress);
  // An absent string has a negative 16-bit offset, such as 0xFFFF, which word gives as 65535; the
  // upper bound keeps it out.
  return offset >= 0 && offset < 0x8000;
}

bool terminalAddresses() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) return false;
  // The name becomes part of a path below, so a slash would lead out of the terminfo folders.
  if (std::strchr(term, '/') != nullptr) return false;
  std::string dirs;
  if (const char* own = std::getenv("TERMINFO")) dirs += std::string(own) + ":";
  if (const char* home = std::getenv("HOME")) dirs += std::string(home) + "/.terminfo:";
  if (const char* more = std::getenv("TERMINFO_DIRS")) dirs += std::string(more) + ":";
  dirs += "/etc/terminfo:/lib/terminfo:/usr/share/terminfo:/usr/lib/terminfo";
  char hex[3];
  // Entries lie in a folder named by the first letter or by its hex code: xterm is sought as
  // x/xterm and as 78/xterm.
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  for (std::size_t from = 0; from < dirs.size();) {
    std::size_t colon = dirs.find(':', from);
    std::string dir = dirs.substr(from, colon - from);
    from = colon == std::string::npos ? dirs.size() : colon + 1;
    if (dir.empty()) continue;
    for (const std::string& sub : {std::string(1, term[0]), std::string(hex)})
      if (entryAddresses(dir + "/" + sub + "/" + term)) return true;
  }
  return false;
}

void readSize() {
  struct winsize size {};
  // On failure the last known size stays.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return;
  traits.rows = size.ws_row;
  traits.columns = size.ws_col;
}

}  // namespace

TerminalSession::TerminalSession() {
  inputTerminal = ::isatty(STDIN_FILENO);
  traits.terminal = ::isatty(STDOUT_FILENO);
  struct stat st;
  outputRegular = ::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode);
  if (traits.terminal) {
    // nl_langinfo answers for the current locale, so the user's has to be set first.
    if (std::setlocale(LC_CTYPE, "") != nullptr)
      traits.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    try {
      traits.addressable = terminalAddresses();
    } catch (...) {  // no memory for the lookup: plain lines
      traits.addressable = false;
    }
    const char* noColour = std::getenv("NO_COLOR");
    traits.colour = noColour == nullptr || *noColour == '\0';
    readSize();
  }
  // Handlers come before raw mode, so that a SIGTERM they record cannot end the process with the
  // terminal still raw.
  installHandlers();
  enterRawMode();
}

TerminalSession::~TerminalSession() {
  // The reverse of the constructor's order: the modes are back before a signal can regain its
  // default effect.
  leaveRawMode();
  restoreHandlers();
}

bool inputIsTerminal() { return inputTerminal; }

OutputTraits outputTraits() {
  if (traits.terminal) readSize();
  return traits;
}

bool outputIsRegularFile() { return outputRegular; }

// Goes on after partial writes. `bytes` is empty afterwards, on failure too, so a caller that
// tries again does not repeat them.
void writeOutput(std::string& bytes, Location where) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;  // the run attends at its next step
    if (n <= 0) {
      int error = n == 0 ? kDiskFull : hostWriteError(errno);
      bytes.clear();
      fail(error, where);
    }
    done += static_cast<std::size_t>(n);
  }
  bytes.clear();
}

// Gives up at the first error, an interrupted write included, and throws nothing.
void writeOutputIfPossible(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// A negative waitMs blocks until a byte comes; otherwise -1 means that none came in time. End of
// input is a failure, not -1.
int readInputByte(int waitMs, Location where) {
  for (;;) {
    if (waitMs >= 0) {
      struct pollfd ready = {STDIN_FILENO, POLLIN, 0};
      int n = ::poll(&ready, 1, waitMs);
      if (n < 0 && errno == EINTR) {
        // The wait then starts over with the full waitMs.
        attendToSignals();
        continue;
      }
      if (n <= 0) return -1;
    }
    unsigned char byte;
    ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 1) return byte;
    if (n == 0) fail(kInputPastEnd, where);
    if (errno != EINTR) fail(hostReadError(errno), where);
    attendToSignals();
  }
}

int keyboardByte(int waitMs) {
  if (pushedBack >= 0) return std::exchange(pushedBack, -1);
  return readInputByte(waitMs, at::kKeyRead);
}

Key readKey() {
  int byte = keyboardByte(-1);
  if (byte != kEsc) return keyFromTerminalByte(static_cast<unsigned char>(byte));
  int next = keyboardByte(kEscapeWaitMs);
  if (next == '[') {  // CSI: parameter and intermediate bytes up to a final byte
    int c;
    // For Esc [ 1 ; 5 C, the bytes 1, ; and 5 lie below 0x40 and C (0x43) ends the sequence. A
    // silence of 50 ms ends it too, so a cut sequence cannot hang the run.
    do c = keyboardByte(kEscapeWaitMs);
    while (c >= 0 && (c < 0x40 || c > 0x7E));
    return {KeyKind::kNoCharacter};
  }
  if (next == 'O') {  // SS3: one more byte
    keyboardByte(kEscapeWaitMs);
    return {KeyKind::kNoCharacter};
  }
  // When nothing followed, next is -1, which is also the mark for no byte held.
  pushedBack = next;  // a lone Esc is ignored; what followed it is a key of its own
  return {KeyKind::kIgnored};
}

void discardTypeahead() {
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  // The byte held here has left the system's queue, so tcflush cannot drop it.
  pushedBack = -1;
}

void pauseBriefly() {
  // nanosleep puts the time remaining back into `left`, so a signal does not lengthen the pause.
  struct timespec left = {0, kPauseNs};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) attendToSignals();
}

PendingSignals takeSignals() {
  PendingSignals pending;
  if (!anySignal) return pending;
  // Cleared before the flags are read: a signal that comes during the copying sets it again, and
  // the next call looks once more.
  anySignal = 0;
  pending.ending = endingSignal;
  pending.stopping = stoppingSignal;
  pending.resumed = resumed;
  pending.resized = resized;
  // endingSignal is not cleared with these: once set, it is reported again whenever another signal
  // arrives.
  stoppingSignal = 0;
  resumed = 0;
  resized = 0;
  return pending;
}

void stopProcess(int signal) {
  // The shell gets the terminal in its own modes while the process is stopped.
  leaveRawMode();
  struct sigaction byDefault {
  }, saved;
  byDefault.sa_handler = SIG_DFL;
  ::sigaction(signal, &byDefault, &saved);
  ::raise(signal);  // stops here until continued
  ::sigaction(signal, &saved, nullptr);
  // Reads the modes afresh, as they may have been changed during the stop.
  enterRawMode();
}

void endBySignal(int signal) {
  ::signal(signal, SIG_DFL);
  // A blocked signal would stay pending after raise, so it is unblocked first.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  // Reached only if the signal did not end the process; the status follows the shells' convention,
  // 143 for SIGTERM (15).
  std::_Exit(128 + signal);
}

}  // namespace textio
