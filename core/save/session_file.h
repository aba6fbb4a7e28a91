#pragma once
// The session file: a session as compact JSON, and a document read back into a
// session, strictly, or refused with the reason. Pure functions of their
// arguments; a read keeps nothing of a document it refuses.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/model/session.h"

namespace kestrova {

// Why a saved session does not read. The last two come from restoring one
// from a check workbook (restore_session).
enum class SessionError : std::uint8_t {
  NotJson = 0,       // not well-formed, strict JSON
  NotASession = 1,   // JSON, but not a session's records or values
  TooDeep = 2,       // nested deeper than any session
  NewerVersion = 3,  // a version this program does not know
  NotAWorkbook = 4,  // not a ZIP-based workbook that reads
  NoStateSheet = 5,  // a workbook without a state sheet
};

// A refused session: the reason and, for developers, where it was refused
// ("answers.items[1][0].block_row: unexpected value", "at byte 12": the offset,
// from 0, of the byte the reading stopped at, the length of the text when it
// ended too soon).
using SessionFailure = Failure<SessionError>;

using SessionResult = std::expected<Session, SessionFailure>;

// The enumerators' names ("NotJson", ...), for logs and test messages.
std::string_view session_error_name(SessionError error);

// The session as compact JSON. A writer failure throws InternalError.
std::string session_to_json(const Session& session);
// The session, or why the document is not a well-formed session of version 0
// or 1. Nothing of a partly read document is kept.
SessionResult session_from_json(std::string_view text);

}  // namespace kestrova
