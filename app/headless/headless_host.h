#pragma once
// The headless host: the page's commands, with the same dispatcher and the
// same application state as the window, driven as JSON lines on standard input
// and output instead of a web view. The page tests in a real browser forward
// the page's calls through it, and the command tests run without a display.
//
// Protocol. Every line is one JSON object; the host reads one per line and
// writes one per line, each ended by "\n". Lines in:
//
//   a command       {"id": ID, "cmd": "NAME", "args": {...}}
//                   ID is any JSON value (a number or a text), echoed in the
//                   reply; "args" may be left out (no arguments).
//   a dialog answer {"dialog": "/path/to/file"}   chooses that file
//                   {"dialog": {"path": "/path/to/file", "filter": "NAME"}}
//                                                 chooses it with the named
//                                                 filter of the dialog active
//                   {"dialog": {"folder": "/dir", "filter": "NAME"}}
//                                                 keeps the proposed name, picks
//                                                 the filter (the name follows
//                                                 it) and saves in that folder
//                   {"dialog": null}              cancels
//                   {"dialog": true} / false      replaces an existing file,
//                                                 or keeps it
//                   Answers are queued; each dialog the commands show takes the
//                   oldest one, or waits for the next. A test may send its
//                   answers before the command that needs them.
//   a drag          {"drag": "enter"} / "over" / "leave"
//   a drop          {"drop": ["/path/one", "/path/two"]}   (only the first opens)
//
// Lines out:
//
//   a reply         {"id": ID, "ok": VALUE}       VALUE is the command's JSON reply
//   an error reply  {"id": ID, "error": "TEXT"}   the text the page's call fails
//                                                 with; an unknown command gives
//                                                 "Command NAME not found". A line
//                                                 that is not a command is refused
//                                                 ("not a command line: ...") to
//                                                 the id it names, wherever that
//                                                 stands and whatever is wrong
//                                                 after it (not JSON, not UTF-8,
//                                                 nested more than 1000 levels
//                                                 deep, which is refused unread),
//                                                 or to ID null when no id can be
//                                                 read or it is over 1024 bytes
//   an event        {"event": "NAME", "payload": VALUE}   "report", "problem",
//                                                         "drag" or "model"
//   a dialog shown  {"dialog": {"kind": "open" | "save", "title": "...",
//                               "name": "...", "filters": [{"name": "...",
//                               "extensions": ["xlsx", ...]}, ...]}}
//                   {"dialog": {"kind": "replace", "path": "/path/to/file"}}
//                   ("name" is the proposed file name, empty for "open"; no
//                   extensions means every file)
//
// A line may hold 65 MB of text (a paste at its 64 MB limit and the rest of
// its line). A longer one is followed to its end as it streams in but not
// kept, and refused once it ended: a paste with the paste command's own
// sentence, "That's too much text to paste (over 64 MB).", anything else
// with "not a command line: it holds more than 65 MB". A command's arguments
// go to it as they were written, without being read here.
//
// Replies come in the order commands finish, not the order they were sent;
// worker commands run concurrently as in the window. Texts are UTF-8 (a byte
// that is not becomes U+FFFD). When the input ends, dialogs still waiting are
// cancelled, and the host exits with 0 once every command has replied and
// every dropped file has been opened.
//
// At start the host records the model status and sends the "model" event, as
// the window's setup hook does; the page's own app_mode and start calls then
// begin a session. Nothing is loaded before the first command, so the host
// starts in a few milliseconds.
#include <cstdio>

namespace kestrova {

// Runs the host on standard input and output until the input has ended and
// all work is done, every thread it started joined; returns the exit code.
// Main thread, which runs the host's queue of replies, events and dialogs;
// commands and dropped files run on threads of their own (std::thread).
int run_headless_host();

}  // namespace kestrova
