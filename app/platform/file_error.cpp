/*
 * Turns an OS error number into a FileError. The error carries a coarse kind callers can branch on
 * and a message made of the system text, with trailing whitespace trimmed and " (os error N)"
 * appended. write_zero_error covers a write that made no progress.
 */
#include "platform/file_error.h"

#include <cerrno>
#include <system_error>

namespace kestrova {

namespace {

FileErrorKind kind_of(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR:
      return FileErrorKind::NotFound;
    case EACCES:
    case EPERM:
      return FileErrorKind::PermissionDenied;
    case EROFS:
      return FileErrorKind::ReadOnly;
    case ENOSPC:
    case EDQUOT:
      return FileErrorKind::StorageFull;
    // Every code not listed above, such as EEXIST or EIO, becomes Other.
    default:
      return FileErrorKind::Other;
  }
}

}  // namespace

FileError os_error(int code) {
  std::string message = std::system_category().message(code);
  while (!message.empty() && (message.back() == ' ' || message.back() == '\n' ||
                              message.back() == '\r' || message.back() == '\t')) {
    message.pop_back();
  }
  return {kind_of(code), message + " (os error " + std::to_string(code) + ")"};
}

FileError write_zero_error() {
  return {FileErrorKind::Other, "failed to write whole buffer"};
}

}  // namespace kestrova
