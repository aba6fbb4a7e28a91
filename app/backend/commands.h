#pragma once
// The page's twenty-two commands and the drag-and-drop handler, on top of a
// CommandHost: the desktop window, or the headless host the tests drive.
//
// dispatch_command matches a name byte for byte (no trimming, no case
// folding). app_mode, about, page_error and self_test_done run at once on the
// calling thread and reply before it returns. Every other command runs on a
// worker thread: it first takes its arguments (a missing or ill-typed one is
// answered with the shell's argument error and nothing runs), then its body,
// then it replies exactly once. open_file, save and save_diagnostics show
// their dialog without holding a worker while it is open. A programming error
// inside a body still answers the page (run_command). Every command that
// answers with a report also takes "week_id", the id of the week page the
// page holds, when it is sent: its report then leaves that page's rows out
// when they are unchanged (report_json.h).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/app_state.h"
#include "backend/command_host.h"
#include "backend/self_test.h"

namespace kestrova {

// Everything a command reaches. Lives as long as any command or dropped file
// may run, which in the program is until the process ends.
struct Commands {
  AppState& state;
  CommandHost& host;
  // Starts the self-test's evaluation (on a thread of its own) with what the
  // page drew; called by self_test_done in self-test mode. Empty: nothing is
  // started.
  std::function<void(const Rendered&)> evaluate_self_test;

  // Sends events through the host.
  EmitEvent emitter() const;
};

// The twenty-two command names.
bool is_command_name(std::string_view name);

// The shell's texts: an unknown command (its name cut after 40 characters,
// with "..."), a missing argument, and an argument of the wrong type with the
// JSON reader's description.
std::string command_not_found(std::string_view name);
std::string missing_key(std::string_view command, std::string_view key);
std::string invalid_args(std::string_view key, std::string_view command,
                         std::string_view description);

// Handles one call from the page; called on the thread of the event loop.
// `args_json` is the arguments object ("{}" when none were sent). An unknown
// name is answered with command_not_found and gives false.
bool dispatch_command(Commands& commands, std::string_view name, std::string_view args_json,
                      ReplyFn reply);

// ---------------------------------------------------------------------------
// Drag and drop

// Sends "drag" with true or false.
void emit_drag(CommandHost& host, bool dragging);

// Enter and Over send "drag" true; Leave sends false; Drop sends false and
// opens the first path, if any, on a thread of its own, which ends in a
// "report" or "problem" event. Further paths are ignored. Called on the thread
// of the event loop.
void on_drag_drop(Commands& commands, const DragEvent& event);

}  // namespace kestrova
