#pragma once
// The desktop application around the window: the handle that commands,
// events and background threads reach, the host the commands run on, the
// setup hook that opens the main window, and the exit handler that removes the
// scratch folder.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "backend/app_state.h"
#include "backend/command_host.h"
#include "backend/commands.h"
#include "gtk/web_shell.h"

namespace kestrova {

// The application handle. Built by start-up; lives until the process ends.
struct Application {
  AppState& state;
  CommandHandler dispatch;          // the page's commands
  std::unique_ptr<WebShell> shell;  // the main window, once the setup hook made it
  // The window's drag-and-drop events; empty: drops are left to the web view.
  std::function<void(const DragEvent&)> drag_drop;
};

// The commands' platform in the window: GLib's thread pool, native dialogs
// over the main window, and the shell's events. Events sent before the window
// exists, or after it closed, are dropped.
class DesktopHost final : public CommandHost {
 public:
  explicit DesktopHost(Application& app) : app_(app) {}
  void run_worker(std::move_only_function<void()> task) override;
  void run_thread(std::move_only_function<void()> task) override;
  void show_file_dialog(FileDialog dialog,
                        std::move_only_function<void(DialogAnswer)> done) override;
  void confirm_replace(std::filesystem::path path,
                       std::move_only_function<void(bool)> done) override;
  void emit(std::string_view name, JsonText payload_json) override;

 private:
  Application& app_;
};

// Answers the page's call with a command's reply: its error, its written
// pieces or its text.
void send_reply(CommandReply& reply, CommandReplyText text);

// The shell's command handler for these commands.
CommandHandler command_handler(Commands& commands);

// The application as start-up builds it: the handle, its host, and the
// commands wired to the window's calls and file drops; in self-test mode the
// page's self_test_done starts the evaluation on a thread of its own, which
// closes the window with the verdict's exit code. Neither copied nor
// moved, since each part refers to the others.
struct Desktop {
  explicit Desktop(AppState& state);
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  Application app;
  DesktopHost host;
  Commands commands;
};

// Opens window "main" with its web view data in `scratch`/webview, watches its
// file drops and, outside self-test mode, records the model status as Off and
// announces it (the log line and the "model" event). Main thread, once; the
// error describes a window or web view that cannot be created.
std::expected<void, std::string> setup_main_window(Application& app,
                                                   const std::filesystem::path& scratch,
                                                   bool self_test);

// The shell's exit event (the event loop has ended, main thread): waits for
// the state's own threads (a dropped file still opening, the self-test's
// evaluation), then removes the scratch folder, or leaves it to the clean-up
// helper.
void on_run_event(Application& app);

}  // namespace kestrova
