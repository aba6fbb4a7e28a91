#include "gtk/web_shell.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtk/handles.h"
#include "gtk/tasks.h"
#include "page/page_files.h"
#include "platform/process.h"
#include "product.h"

namespace kestrova {

namespace {

// A proxy nobody answers: if a request ever got past the content filter, it
// would go there and fail, loopback included.
constexpr const char* kDeadProxy = "http://127.0.0.1:9";

constexpr const char* kMessageHandler = "invoke";
// The page posts to this one to learn when the window has shown what it drew:
// the answer comes once the view has been drawn on the screen after the post.
constexpr const char* kFrameHandler = "frame";

// The browser engine's helper processes ("WebKitWebProcess",
// "WebKitNetworkProcess"), and how long they get to end on their own at exit.
constexpr std::string_view kEngineProcessPrefix = "WebKit";
constexpr std::chrono::milliseconds kEngineGrace{2000};

// Dispatches an event on the page; `name` and `payload` arrive as arguments,
// so no text of ours is ever pasted into the script.
constexpr const char* kEventScript =
    "window.dispatchEvent(new CustomEvent('kestrova-event', "
    "{detail: {name: name, payload: JSON.parse(payload)}}));";
// One piece of a text sent in pieces, and an event whose payload is such a
// text (see web_shell.h); arguments as above.
constexpr const char* kPieceScript = "window.kestrovaPiece(key, text, end);";
constexpr const char* kPiecedEventScript =
    "window.dispatchEvent(new CustomEvent('kestrova-event', "
    "{detail: {name: name, payload: JSON.parse(window.kestrovaTakePieces(key))}}));";

// A written reply longer than this goes to the page as its text even when it
// is one piece: the page's JSON.parse makes its value faster than WebKit
// carries a value of that size over from this process.
constexpr std::size_t kReplyValueBytes = std::size_t{16} << 10;
constexpr const char* kNotJson = "The command's answer is not JSON.";
constexpr const char* kUnanswered = "The command ended without an answer.";

// Block everything, then let our own origin and data addresses through (a
// filter's regular expression has no alternation, so one rule each).
std::string offline_rules() {
  return std::string(R"([{"trigger":{"url-filter":".*"},"action":{"type":"block"}},)") +
         R"({"trigger":{"url-filter":"^)" + std::string(kPageOrigin) +
         R"(/"},"action":{"type":"ignore-previous-rules"}},)" +
         R"({"trigger":{"url-filter":"^data:"},"action":{"type":"ignore-previous-rules"}}])";
}

}  // namespace

// ---------------------------------------------------------------------------
// The window's state

struct WebShellImpl : std::enable_shared_from_this<WebShellImpl> {
  CommandHandler handler;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;  // owned by the window
  GObjectRef<WebKitWebContext> context;
  GObjectRef<WebKitWebsiteDataManager> data;
  GObjectRef<WebKitUserContentManager> content;
  const Owned<GMainLoop, g_main_loop_unref> loop{g_main_loop_new(nullptr, FALSE)};
  std::vector<guint> signal_sources;
  // The page's posts to the frame handler: those not drawn yet, and those
  // answered at the end of the frame being painted.
  std::vector<CommandReply> frame_waiting;
  std::vector<CommandReply> frame_drawn;
  // The window's frame clock, which tells when a frame has been painted.
  GObjectRef<GdkFrameClock> frame_clock;
  gulong painted_handler = 0;
  int exit_code = 0;
  bool exit_requested = false;

  ~WebShellImpl() { close(); }

  void quit(int code) {
    if (exit_requested) return;
    exit_requested = true;
    exit_code = code;
    g_main_loop_quit(loop.get());
  }

  // Destroys the window and drops our references to the browser engine, so its
  // processes end and stop writing to the data folder.
  void close() {
    for (const guint id : signal_sources) g_source_remove(id);
    signal_sources.clear();
    if (frame_clock != nullptr) g_signal_handler_disconnect(frame_clock.get(), painted_handler);
    frame_clock.reset();
    frame_waiting.clear();
    frame_drawn.clear();
    if (window != nullptr) gtk_widget_destroy(window);
    window = nullptr;
    view = nullptr;
    content.reset();
    context.reset();
    data.reset();
  }
};

// ---------------------------------------------------------------------------
// Calls into the page

namespace {

// Runs `script` in the page on the main thread, with its arguments as texts;
// nothing when the window is gone. Any thread; the calls of one thread run in
// the order made.
void call_page(std::weak_ptr<WebShellImpl> shell, const char* script,
               std::vector<std::pair<const char*, std::string>> args) {
  run_on_main([shell = std::move(shell), script, args = std::move(args)] {
    const auto window = shell.lock();
    if (!window || window->view == nullptr) return;
    GVariantBuilder vars;
    g_variant_builder_init(&vars, G_VARIANT_TYPE_VARDICT);
    for (const auto& [name, text] : args)
      g_variant_builder_add(&vars, "{sv}", name, g_variant_new_string(text.c_str()));
    webkit_web_view_call_async_javascript_function(window->view, script, -1,
                                                   g_variant_builder_end(&vars), nullptr, nullptr,
                                                   nullptr, nullptr, nullptr);
  });
}

bool is_utf8(std::string_view text) {
  // Also false for a NUL byte, which a text argument cannot carry.
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

// How a written text went: whole, as one piece (`text` is the text); sent in
// pieces (`text` is their key); or not at all, as a piece was not UTF-8 or
// the writer failed (any pieces sent before are dropped by the page).
struct Pieces {
  enum How : std::uint8_t { Whole, Sent, NotUtf8, Unwritten } how = Whole;
  std::string text;
};

std::atomic<std::uint64_t> last_piece_key{0};

// Writes the text on the calling thread and sends each piece to the page as
// it comes. One piece is held back, so a text of only one goes back whole,
// to travel as any other.
Pieces send_pieces(const std::weak_ptr<WebShellImpl>& shell, const JsonPieces& write) {
  Pieces out;
  std::string held;
  std::optional<Pieces::How> failed;
  try {
    write([&](std::string_view piece) {
      if (failed || piece.empty()) return;
      if (!is_utf8(piece)) {
        failed = Pieces::NotUtf8;
        return;
      }
      if (!held.empty()) {
        if (out.how == Pieces::Whole) {
          out.how = Pieces::Sent;
          out.text = std::to_string(++last_piece_key);
        }
        call_page(shell, kPieceScript, {{"key", out.text}, {"text", std::move(held)}, {"end", ""}});
      }
      held.assign(piece);
    });
  } catch (...) {
    // A task's thread has nowhere to take an exception to.
    failed = Pieces::Unwritten;
  }
  if (failed) {
    if (out.how == Pieces::Sent)
      call_page(shell, kPieceScript, {{"key", out.text}, {"text", ""}, {"end", "drop"}});
    out.how = *failed;
    out.text.clear();
  } else if (out.how == Pieces::Sent) {
    call_page(shell, kPieceScript, {{"key", out.text}, {"text", std::move(held)}, {"end", "last"}});
  } else {
    out.text = std::move(held);
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Replies

using MessageReply = Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

struct CommandReply::State {
  MessageReply reply;
  GObjectRef<JSCContext> context;
  std::weak_ptr<WebShellImpl> shell;
};

CommandReply::CommandReply(WebKitScriptMessageReply* reply, JSCContext* context,
                           std::weak_ptr<WebShellImpl> shell)
    : state_(new State{MessageReply(webkit_script_message_reply_ref(reply)),
                       GObjectRef<JSCContext>(JSC_CONTEXT(g_object_ref(context))),
                       std::move(shell)}) {}

CommandReply::CommandReply(CommandReply&& other) noexcept : state_(other.state_) {
  other.state_ = nullptr;
}

CommandReply& CommandReply::operator=(CommandReply&& other) noexcept {
  if (this != &other) {
    if (state_ != nullptr) send(false, "The command was replaced before it answered.");
    state_ = other.state_;
    other.state_ = nullptr;
  }
  return *this;
}

CommandReply::~CommandReply() {
  if (state_ != nullptr) send(false, kUnanswered);
}

void CommandReply::resolve(std::string json) {
  send(true, std::move(json));
}

void CommandReply::reject(std::string message) {
  send(false, std::move(message));
}

void CommandReply::resolve_written(const JsonPieces& write) {
  if (state_ == nullptr) return;
  Pieces sent = send_pieces(state_->shell, write);
  if (sent.how == Pieces::Whole && sent.text.size() > kReplyValueBytes) {
    std::string key = std::to_string(++last_piece_key);
    call_page(state_->shell, kPieceScript,
              {{"key", key}, {"text", std::move(sent.text)}, {"end", "last"}});
    sent = {Pieces::Sent, std::move(key)};
  }
  switch (sent.how) {
    case Pieces::Whole:
      return send(true, std::move(sent.text));
    case Pieces::Sent:
      return send(true, R"({"$pieces":")" + sent.text + R"("})");
    case Pieces::NotUtf8:
      return send(false, kNotJson);
    case Pieces::Unwritten:
      return send(false, kUnanswered);
  }
}

void CommandReply::send(bool ok, std::string text) {
  if (state_ == nullptr) return;
  // WebKit objects belong to the main thread, the state's too; from there
  // this runs at once.
  run_on_main(
      [state = std::unique_ptr<State>(std::exchange(state_, nullptr)), ok, text = std::move(text)] {
        WebKitScriptMessageReply* reply = state->reply.get();
        JSCContext* context = state->context.get();
        if (!ok) {
          webkit_script_message_reply_return_error_message(reply, text.c_str());
          return;
        }
        const GObjectRef<JSCValue> value{jsc_value_new_from_json(context, text.c_str())};
        if (value == nullptr || jsc_context_get_exception(context) != nullptr) {
          jsc_context_clear_exception(context);
          webkit_script_message_reply_return_error_message(reply, kNotJson);
        } else {
          webkit_script_message_reply_return_value(reply, value.get());
        }
      });
}

// ---------------------------------------------------------------------------
// The window

namespace {

void on_page_request(WebKitURISchemeRequest* request, gpointer) {
  auto fail = [request](GIOErrorEnum code, const char* message) {
    const Owned<GError, g_error_free> error{g_error_new_literal(G_IO_ERROR, code, message)};
    webkit_uri_scheme_request_finish_error(request, error.get());
  };
  if (!is_page_uri(webkit_uri_scheme_request_get_uri(request))) {
    fail(G_IO_ERROR_PERMISSION_DENIED, "not a page of this program");
    return;
  }
  const PageFile* file = find_page_file(webkit_uri_scheme_request_get_path(request));
  if (file == nullptr) {
    fail(G_IO_ERROR_NOT_FOUND, "no such page file");
    return;
  }
  auto body = decode_page_file(*file);
  if (!body) {
    fail(G_IO_ERROR_FAILED, body.error().c_str());
    return;
  }
  const auto size = static_cast<gint64>(body->size());
  auto* text = new std::string(std::move(*body));  // the bytes free it
  const Owned<GBytes, g_bytes_unref> bytes{g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, text)};
  const GObjectRef<GInputStream> stream{g_memory_input_stream_new_from_bytes(bytes.get())};
  const GObjectRef<WebKitURISchemeResponse> owned_response{
      webkit_uri_scheme_response_new(stream.get(), size)};
  WebKitURISchemeResponse* response = owned_response.get();
  const std::string content_type(file->content_type);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  const std::string policy(kContentPolicy);
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  // The headers replace the response's own, so the type goes in again; with
  // nosniff the engine takes the files for nothing but what they are.
  soup_message_headers_append(headers, "Content-Type", (content_type + "; charset=utf-8").c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri != nullptr && is_page_uri(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // One window; nothing opens another.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      // A response the view cannot show would become a download.
      if (!webkit_response_policy_decision_is_mime_type_supported(
              WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  webkit_download_cancel(download);
}

std::string json_text(JSCValue* value) {
  const GText json{jsc_value_to_json(value, 0)};
  return json != nullptr ? json.get() : "null";
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* impl = static_cast<WebShell::Impl*>(data);
  std::string name;
  std::string args = "{}";
  if (jsc_value_is_object(message)) {
    const GObjectRef<JSCValue> cmd{jsc_value_object_get_property(message, "cmd")};
    if (jsc_value_is_string(cmd.get())) name = GText{jsc_value_to_string(cmd.get())}.get();
    const GObjectRef<JSCValue> value{jsc_value_object_get_property(message, "args")};
    if (!jsc_value_is_undefined(value.get()) && !jsc_value_is_null(value.get())) {
      args = json_text(value.get());
    }
  }
  CommandCall call{std::move(name), std::move(args),
                   CommandReply(reply, jsc_value_get_context(message), impl->weak_from_this())};
  if (!impl->handler || !impl->handler(call)) {
    call.reply.reject("Command " + call.name + " not found");
  }
  return TRUE;
}

// A post to the frame handler: answered once the view has been drawn after
// it. The view is asked to draw one pixel, so that the answer comes also when
// nothing in the page changed, without copying the whole view to the screen
// again: what the page did change is drawn in the same frame.
gboolean on_frame_message(WebKitUserContentManager*, JSCValue* message,
                          WebKitScriptMessageReply* reply, gpointer data) {
  auto* impl = static_cast<WebShell::Impl*>(data);
  CommandReply answer(reply, jsc_value_get_context(message), impl->weak_from_this());
  if (impl->view == nullptr || impl->frame_clock == nullptr) {
    answer.resolve("true");  // no frame will come
    return TRUE;
  }
  impl->frame_waiting.push_back(std::move(answer));
  gtk_widget_queue_draw_area(GTK_WIDGET(impl->view), 0, 0, 1, 1);
  return TRUE;
}

// The view is drawn in the frame being painted: the posts made before it are
// answered once that frame is on the screen.
gboolean on_view_draw(GtkWidget*, cairo_t*, gpointer data) {
  auto* impl = static_cast<WebShell::Impl*>(data);
  for (CommandReply& reply : impl->frame_waiting) impl->frame_drawn.push_back(std::move(reply));
  impl->frame_waiting.clear();
  return FALSE;
}

void on_frame_painted(GdkFrameClock*, gpointer data) {
  auto* impl = static_cast<WebShell::Impl*>(data);
  std::vector<CommandReply> shown = std::exchange(impl->frame_drawn, {});
  for (CommandReply& reply : shown) reply.resolve("true");
}

using ContentFilter = Owned<WebKitUserContentFilter, webkit_user_content_filter_unref>;

// Compiles the offline content filter into `folder` and waits for it: the page
// must not start loading before the filter is in place.
std::expected<ContentFilter, std::string> compile_offline_filter(
    const std::filesystem::path& folder) {
  const Owned<GMainLoop, g_main_loop_unref> loop{g_main_loop_new(nullptr, FALSE)};
  struct Wait {
    GMainLoop* loop;
    WebKitUserContentFilter* filter = nullptr;
    GError* error = nullptr;
  } wait{loop.get()};
  const GObjectRef<WebKitUserContentFilterStore> store{
      webkit_user_content_filter_store_new(folder.c_str())};
  const std::string rules = offline_rules();
  const Owned<GBytes, g_bytes_unref> bytes{g_bytes_new(rules.data(), rules.size())};
  webkit_user_content_filter_store_save(
      store.get(), "offline", bytes.get(), nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* w = static_cast<Wait*>(data);
        w->filter = webkit_user_content_filter_store_save_finish(
            WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &w->error);
        g_main_loop_quit(w->loop);
      },
      &wait);
  g_main_loop_run(loop.get());
  ContentFilter filter{wait.filter};
  const Owned<GError, g_error_free> error{wait.error};
  if (filter == nullptr) {
    std::string message = "the offline content filter does not compile";
    if (error != nullptr) {
      message += ": ";
      message += error->message;
    }
    return std::unexpected(message);
  }
  return filter;
}

GObjectRef<WebKitSettings> view_settings() {
  GObjectRef<WebKitSettings> owned{webkit_settings_new()};
  WebKitSettings* s = owned.get();
  // Software rendering: the page is plain and this saves about 100 MB.
  webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_developer_extras(s, FALSE);
  webkit_settings_set_enable_webgl(s, FALSE);
  webkit_settings_set_enable_webrtc(s, FALSE);
  webkit_settings_set_enable_media_stream(s, FALSE);
  webkit_settings_set_enable_encrypted_media(s, FALSE);
  webkit_settings_set_enable_page_cache(s, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(s, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(s, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(s, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(s, FALSE);
  return owned;
}

}  // namespace

std::expected<void, std::string> WebShell::start_toolkit() {
  static bool started = false;
  if (started) return {};
  g_set_prgname(std::string(kApplicationId).c_str());
  g_set_application_name(std::string(kProductName).c_str());
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open a display");
  started = true;
  return {};
}

WebShell::WebShell(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

WebShell::~WebShell() = default;

std::expected<std::unique_ptr<WebShell>, std::string> WebShell::open(const WindowSpec& spec,
                                                                     CommandHandler handler) {
  auto impl = std::make_shared<Impl>();
  impl->handler = std::move(handler);
  // First of all, so that a signal during start-up also ends the program
  // through its exit handler.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    impl->signal_sources.push_back(g_unix_signal_add(
        signal,
        [](gpointer data) -> gboolean {
          static_cast<Impl*>(data)->quit(0);
          return G_SOURCE_CONTINUE;
        },
        impl.get()));
  }

  auto filter = compile_offline_filter(spec.data_folder / "filters");
  if (!filter) return std::unexpected(filter.error());

  impl->data.reset(webkit_website_data_manager_new(
      "base-data-directory", (spec.data_folder / "data").c_str(), "base-cache-directory",
      (spec.data_folder / "cache").c_str(), nullptr));
  WebKitWebsiteDataManager* data = impl->data.get();
  const char* const no_exceptions[] = {nullptr};
  const Owned<WebKitNetworkProxySettings, webkit_network_proxy_settings_free> proxy{
      webkit_network_proxy_settings_new(kDeadProxy, no_exceptions)};
  webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                         proxy.get());

  impl->context.reset(webkit_web_context_new_with_website_data_manager(data));
  WebKitWebContext* context = impl->context.get();
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_set_spell_checking_enabled(context, FALSE);
  const std::string scheme(kPageScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_page_request, nullptr,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);

  impl->content.reset(webkit_user_content_manager_new());
  WebKitUserContentManager* content = impl->content.get();
  webkit_user_content_manager_add_filter(content, filter->get());
  g_signal_connect(content,
                   (std::string("script-message-with-reply-received::") + kMessageHandler).c_str(),
                   G_CALLBACK(on_script_message), impl.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandler,
                                                                         nullptr);
  g_signal_connect(content,
                   (std::string("script-message-with-reply-received::") + kFrameHandler).c_str(),
                   G_CALLBACK(on_frame_message), impl.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kFrameHandler,
                                                                         nullptr);

  const GObjectRef<WebKitSettings> settings = view_settings();
  impl->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, "settings",
                                            settings.get(), nullptr));
  if (impl->view == nullptr) return std::unexpected("the web view cannot be created");
  g_signal_connect(impl->view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(impl->view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(impl->view, "draw", G_CALLBACK(on_view_draw), impl.get());

  impl->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (impl->window == nullptr) return std::unexpected("the window cannot be created");
  GtkWindow* window = GTK_WINDOW(impl->window);
  gtk_window_set_title(window, spec.title.c_str());
  gtk_widget_set_name(impl->window, spec.label.c_str());
  gtk_window_set_default_size(window, spec.width, spec.height);
  GdkGeometry limits{};
  limits.min_width = spec.min_width;
  limits.min_height = spec.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(impl->window), GTK_WIDGET(impl->view));
  g_signal_connect(impl->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* self = static_cast<Impl*>(data);
                     self->window = nullptr;
                     self->view = nullptr;
                     self->quit(0);
                   }),
                   impl.get());

  webkit_web_view_load_uri(impl->view, page_uri(spec.page).c_str());
  gtk_widget_show_all(impl->window);
  if (GdkFrameClock* clock = gtk_widget_get_frame_clock(impl->window)) {
    impl->frame_clock.reset(GDK_FRAME_CLOCK(g_object_ref(clock)));
    impl->painted_handler =
        g_signal_connect(clock, "after-paint", G_CALLBACK(on_frame_painted), impl.get());
  }
  return std::unique_ptr<WebShell>(new WebShell(std::move(impl)));
}

void WebShell::emit(std::string_view name, std::string payload_json) {
  if (!is_utf8(name) || !is_utf8(payload_json)) return;
  call_page(impl_, kEventScript,
            {{"name", std::string(name)}, {"payload", std::move(payload_json)}});
}

void WebShell::emit_written(std::string_view name, const JsonPieces& write) {
  if (!is_utf8(name)) return;
  Pieces sent = send_pieces(impl_, write);
  switch (sent.how) {
    case Pieces::Whole:
      return emit(name, std::move(sent.text));
    case Pieces::Sent:
      return call_page(impl_, kPiecedEventScript,
                       {{"name", std::string(name)}, {"key", std::move(sent.text)}});
    case Pieces::NotUtf8:
    case Pieces::Unwritten:
      return;
  }
}

void WebShell::request_exit(int code) {
  run_on_main([shell = std::weak_ptr<Impl>(impl_), code] {
    if (const auto window = shell.lock()) window->quit(code);
  });
}

namespace {

// Runs the main loop until the engine's processes are gone or `limit` passed.
bool engine_ended_within(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    if (child_processes(kEngineProcessPrefix).empty()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_usleep(10'000);
  }
}

}  // namespace

int WebShell::run() {
  if (!impl_->exit_requested) g_main_loop_run(impl_->loop.get());
  impl_->close();
  // The engine's processes end once the window and its context are gone, but
  // one still starting up lingers and would write its cache into the data
  // folder after that has been removed: it is stopped.
  if (!engine_ended_within(kEngineGrace)) {
    for (const pid_t pid : child_processes(kEngineProcessPrefix)) kill(pid, SIGKILL);
    engine_ended_within(kEngineGrace);
  }
  return impl_->exit_code;
}

GtkWindow* WebShell::window() const {
  return impl_->window != nullptr ? GTK_WINDOW(impl_->window) : nullptr;
}

WebKitWebView* WebShell::view() const {
  return impl_->view;
}

}  // namespace kestrova
