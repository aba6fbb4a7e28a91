#pragma once
// The desktop window: one GTK window whose whole client area is a WebKit view
// showing the page compiled into the program, offline.
//
// The page is served from our own scheme with the content policy as a
// response header. Every other load is refused three times over: navigations
// and new windows to anything but our origin are ignored, a content filter
// blocks every request that is not ours or a data address, and the network
// goes to a dead proxy. The web view keeps its data in the window's data
// folder, inside the scratch folder that is removed at exit.
//
// The page reaches the backend through one channel: it posts {cmd, args} to
// the "invoke" message handler and gets a promise of the reply. The backend
// reaches the page with events, dispatched there as a "kestrova-event" whose
// detail is {name, payload}.
//
// The view's web process paints the page; the window draws that paint on the
// screen in a frame of its own, later. A post to the "frame" message handler
// resolves with true at the end of the first frame that drew the view after
// the post, so the page learns when what it painted before the post is on
// the screen.
//
// A reply or payload written in more than one piece (the report of a long
// schedule runs to megabytes), and a reply of one long piece, goes to the
// page piece by piece as it is written, each piece a call of
// window.kestrovaPiece(key, text, end) in the page, end being "" for more to
// come, "last", or "drop" when the text was given up. The reply is then
// {"$pieces": key}, which the page's invoke() turns into the joined text's
// value; an event takes its pieces from window.kestrovaTakePieces(key). So
// the window never holds such a text whole, nor turns it into script values
// of its own.
//
// Threads: everything here runs on the main thread, except CommandReply's
// members, WebShell::emit, WebShell::emit_written and WebShell::request_exit,
// which any thread may call while the WebShell exists.
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "page/config.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;
typedef struct _JSCContext JSCContext;

namespace kestrova {

// Writes a JSON text: hands each piece of it to `piece`, in order. The pieces
// joined are the text; none ends inside a character.
using JsonPieces = std::function<void(const std::function<void(std::string_view)>& piece)>;

struct WebShellImpl;

// The reply channel of one command call. It answers exactly once: with a JSON
// value (the page's promise resolves with it) or an error text (the promise is
// rejected with an Error carrying that text). A reply that is dropped without
// an answer fails the call, so the page never waits for ever.
class CommandReply {
 public:
  // `shell` is the window whose page made the call: pieces go to its page.
  CommandReply(WebKitScriptMessageReply* reply, JSCContext* context,
               std::weak_ptr<WebShellImpl> shell);
  CommandReply(CommandReply&& other) noexcept;
  CommandReply& operator=(CommandReply&& other) noexcept;
  CommandReply(const CommandReply&) = delete;
  CommandReply& operator=(const CommandReply&) = delete;
  ~CommandReply();

  // `json` must be one JSON value; a text that is not fails the call.
  void resolve(std::string json);
  // The JSON value `write` writes, on the calling thread: a text of more than
  // one piece goes to the page piece by piece as it is written.
  void resolve_written(const JsonPieces& write);
  void reject(std::string message);

  struct State;

 private:
  void send(bool ok, std::string text);
  State* state_ = nullptr;
};

struct CommandCall {
  std::string name;
  std::string args;  // the arguments object as JSON text ("{}" when none were sent)
  CommandReply reply;
};

// Called on the main thread for every call the page makes. It answers the
// call itself or moves the reply into a task that will; it returns false for
// a name it does not know, and the shell then fails the call with
// "Command {name} not found".
using CommandHandler = std::function<bool(CommandCall&)>;

class WebShell {
 public:
  // Prepares GTK; fails when no display can be opened. Once per process.
  static std::expected<void, std::string> start_toolkit();

  // Creates the window and its web view and starts loading the page.
  static std::expected<std::unique_ptr<WebShell>, std::string> open(const WindowSpec& spec,
                                                                    CommandHandler handler);
  ~WebShell();
  WebShell(const WebShell&) = delete;
  WebShell& operator=(const WebShell&) = delete;

  // Sends the event `name` with a JSON payload to the page. Dropped when the
  // window is gone or the payload is not UTF-8; nobody is told.
  void emit(std::string_view name, std::string payload_json);
  // The same with the payload `write` writes, on the calling thread: a text
  // of more than one piece goes to the page piece by piece as it is written.
  void emit_written(std::string_view name, const JsonPieces& write);

  // Ends the event loop with this exit code.
  void request_exit(int code);

  // Runs the event loop until the window is closed (exit code 0), an exit is
  // requested, or the process gets SIGINT, SIGTERM or SIGHUP (exit code 0).
  // Then closes the window, lets the web view's processes go, and returns the
  // exit code.
  int run();

  // For the window-event handlers and tests; null once the window is closed.
  GtkWindow* window() const;
  WebKitWebView* view() const;

  using Impl = WebShellImpl;

 private:
  explicit WebShell(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace kestrova
