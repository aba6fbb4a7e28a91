#pragma once
// How the platform's file and process calls fail: one failure type for every
// one of them, with the kind the user is told about and the reason in words.
// Any thread.
#include <cstdint>
#include <string>

#include "base/error.h"

namespace kestrova {

// What the user is told about: the four kinds with sentences of their own, and
// every other failure.
enum class FileErrorKind : std::uint8_t {
  NotFound = 0,
  PermissionDenied = 1,
  ReadOnly = 2,
  StorageFull = 3,
  Other = 4,
};

// A file or process call that failed: its kind, and the system's description
// of its error ("No such file or directory (os error 2)"), or our own reason
// where the system reported none ("it is a folder"), sometimes after the
// place it concerns ("cannot create /tmp/x: ...").
using FileError = Failure<FileErrorKind>;

// The failure of a system error number (errno): its kind, and the system's
// message for it with trailing white space trimmed and " (os error N)" after.
FileError os_error(int code);

// A write that reported no bytes written: kind Other, "failed to write whole
// buffer".
FileError write_zero_error();

}  // namespace kestrova
