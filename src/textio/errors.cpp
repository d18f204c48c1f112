/*
 * Translates between three forms of a failure: the host's errno, the numbered error the program
 * raises, and the text shown for it. The errorFor functions handle the codes whose meaning depends
 * on the call and leave the rest to commonError, so one errno can give different numbers.
 */
#include "textio/errors.h"

#include <cerrno>
#include <cstdio>

namespace textio {

void raise(int number, Location where) { throw Failure{number, where}; }

// The views point at string literals, so they stay valid for the whole run.
std::string_view errorMessage(int number) {
  switch (number) {
    case kIllegalFunctionCall: return "Illegal function call";
    case kOutOfMemory: return "Out of memory";
    case kOutOfStringSpace: return "Out of string space";
    case kDeviceTimeout: return "Device timeout";
    case kDeviceFault: return "Device fault";
    case kOutOfPaper: return "Out of paper";
    case kBadFileNameOrNumber: return "Bad file name or number";
    case kFileNotFound: return "File not found";
    case kFileAlreadyOpen: return "File already open";
    case kDeviceIoError: return "Device I/O error";
    case kDiskFull: return "Disk full";
    case kInputPastEnd: return "Input past end of file";
    case kBadFileName: return "Bad file name";
    case kTooManyFiles: return "Too many files";
    case kDeviceUnavailable: return "Device unavailable";
    case kPermissionDenied: return "Permission denied";
    case kDiskNotReady: return "Disk not ready";
    case kDiskMediaError: return "Disk-media error";
    case kPathFileAccessError: return "Path/File access error";
    case kPathNotFound: return "Path not found";
    default: return "Unprintable error";
  }
}

std::string formatLocation(Location where) {
  // Four hex digits, a colon, four more and the ending null fill the ten bytes exactly; segment
  // 12h with offset Ah gives "0012:000A".
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", unsigned{where.segment}, unsigned{where.offset});
  return text;
}

// Failures any kind of call can meet.
static int commonError(int err) {
  switch (err) {
    case ENOMEM: return kOutOfMemory;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case EROFS:
    case ETXTBSY:
    case EPERM:
    case EBUSY: return kPermissionDenied;
    case EACCES:
    case EISDIR: return kPathFileAccessError;
    case ENXIO:
    case ENODEV: return kDeviceUnavailable;
    case ENOMEDIUM: return kDiskNotReady;
    case EMEDIUMTYPE: return kDiskMediaError;
    case EAGAIN:
    case ETIMEDOUT: return kDeviceTimeout;
    // An errno without a case of its own still gets a number, so callers need no check for an
    // unknown one.
    default: return kDeviceIoError;
  }
}

int errorForOpen(int err) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
    case EILSEQ: return kBadFileName;
    case ENOSPC:
    case EDQUOT: return kTooManyFiles;  // no room for a new directory entry
    default: return commonError(err);
  }
}

// Reading has no special cases: ENOSPC, for one, ends as a device I/O error here, but as too many
// files on an open and disk full on a write.
int errorForRead(int err) { return commonError(err); }

int errorForWrite(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    default: return commonError(err);
  }
}

}  // namespace textio
