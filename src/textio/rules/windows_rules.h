// The Windows program's rules as plain values, so that they are tested on
// every host: which names Windows would read as something other than a file
// in the working folder, and which console key events are which keys. The
// Windows device layer (host/win32) only makes
// the calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textio/rules/console.h"
#include "textio/rules/file_id.h"

namespace textio::windows {

// A character of a wide name (an argument, a folder's entry, a full path)
// that code page 437 lacks, as the run holds it in the name's bytes: a wide
// mark, NUL and the UTF-16 unit in four upper-case hex digits, so that the
// name is opened as the system gave it and two such names stay two. No name
// out of a bound file, a typed answer or a POSIX system holds NUL, so only
// the Windows host makes marks and reads them back.
constexpr char kWideMark = '\0';
constexpr std::size_t kWideMarkSize = 5;
std::string wideMarkOf(std::uint16_t unit);
// The unit of the mark at the start of `name`, if one is there.
std::optional<std::uint16_t> wideMarkAt(std::string_view name);
// The name as the screen, the list file and the tables show it: each mark
// as '?', as DOS showed a character it lacked.
std::string shownName(std::string_view name);
// The UTF-16 units the name has on Windows: a mark is one, as is a byte.
std::size_t unitsIn(std::string_view name);

// A name out of the bound file that Windows would not read as a file in the
// working folder or below it: absolute (\x, C:\x, C:x, \\server\share), a
// ".." component, a ':' anywhere (an alternate data stream), a device name
// (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM and LPT with 0-9 or code page
// 437's superscript two, with or without an extension), or a component of
// blanks only, which the file system would drop.
bool refusesName(std::string_view name);

// The length of a name's \\?\ or \\.\ prefix (either separator), which
// asks Windows to take the rest as it is: 4, or 0 for none.
std::size_t lengthOfPrefix(std::string_view name);

// The name as Windows opens it: past a prefix, where Windows reads a '/' as
// a letter (which no name may hold), each '/' is a '\\'; without one, where
// Windows reads '/' as a separator itself, the name as it is.
std::string separatorsForWindows(std::string_view name);

// A last component in the form of a short name Windows gives a long one
// ("LONGNA~1.PRG"): eight letters at most with a '~' and digits ending them,
// then at most three after a dot.
bool looksLikeShortName(std::string_view name);
// A last component that is no DOS name (more than eight letters and three,
// a second dot, a blank or a letter DOS names lack), which a volume that
// keeps short names gives one of its own.
bool needsShortName(std::string_view name);
// What a long name and every short name Windows may give it share: the
// first two letters a short name keeps of it, in capitals, and the first
// three of its last extension ("LO.PRG" for "Longer name.prg", and for
// "LONGER~1.PRG" and "LO1A2B~1.PRG").
std::string shortNameFamily(std::string_view name);

// A folder's name (the user's, absolute or not) that has a device name
// among its components, or a ':' past a drive: no folder of that name can
// be made.
bool namesNoFolder(std::string_view name);

// An argument as Windows users write options: a '/' and more. Whether it is
// one is for the host to tell: a path that exists is a file.
bool looksLikeSlashOption(std::string_view argument);
// The help option as Windows users type it, in any capitals: /?, /h, /help.
bool asksForHelpTheWindowsWay(std::string_view argument);

// A file's identity by index, from what its volume and its file system say:
// the volume's serial with the index (the 128-bit one where the volume may
// hand a 64-bit index out again, as ReFS may). None for an index of 0 (some
// SMB servers): the file is then known by its final path.
std::optional<FileId> identityByIndex(std::uint32_t volumeSerial, std::uint64_t index,
                                      std::uint64_t indexHigh);

// For each argument of a Windows command line after the program's name (as
// CommandLineToArgvW splits it), whether any part of it was in double
// quotes: a quoted '*' or '?' is the name's own, not a pattern.
std::vector<bool> quotedArguments(std::wstring_view commandLine);

// An argument that Windows programs expand as a pattern of file names: a
// '*' or '?' in it, past a \\?\ or \\.\ prefix, and no option (no
// leading '-', no "/x").
bool isFilePattern(std::wstring_view argument);

// Whether a folder's entry, by its long name, matches a pattern's last
// component: '*' any run of characters, '?' one, any other character one
// that `same` takes for it (the system's case-blind comparison); a name
// without a dot matches as if it ended in one, as Windows matches README by
// "*.*". A short name is never matched: "*.PRG" takes no "SALES.PRG~".
bool matchesPattern(std::wstring_view name, std::wstring_view pattern,
                    bool (*same)(wchar_t, wchar_t));

// One console key event: its character (UTF-16, 0 for none), its virtual-key
// code, and whether the key went down. None for an event that is no key of
// its own: a key going up, or Shift, Ctrl, Alt, the Windows keys and the lock
// keys alone. A character typed on the numeric pad with Alt held comes with
// Alt going up, and is a key.
std::optional<Key> keyOf(bool down, std::uint16_t character, std::uint16_t virtualKey);

}  // namespace textio::windows
