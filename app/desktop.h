#pragma once
// The desktop application around the window: the handle that commands,
// events and background threads reach, the setup hook that opens the main
// window, and the exit handler that removes the scratch folder.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "app_state.h"
#include "shell/web_shell.h"

namespace kestrova {

// The application handle. Built by start-up; lives until the process ends.
struct Application {
  AppState& state;
  CommandHandler dispatch;          // the page's commands
  std::unique_ptr<WebShell> shell;  // the main window, once the setup hook made it
};

// Opens window "main" with its web view data in `scratch`/webview and, outside
// self-test mode, announces the model status. Main thread, once; the error
// describes a window or web view that cannot be created.
std::expected<void, std::string> setup_main_window(Application& app,
                                                   const std::filesystem::path& scratch,
                                                   bool self_test);

// Start-up's announcement of the model status to the page, outside self-test
// mode. The status record, its log line and the refresh of an open session
// belong to the application core; until they exist this sends the "model"
// event alone, whose text does not depend on the status.
void announce_model_status(Application& app);

// The shell's exit event (the event loop has ended, main thread): removes the
// scratch folder, or leaves it to the clean-up helper.
void on_run_event(Application& app);

}  // namespace kestrova
