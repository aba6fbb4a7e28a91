/*
 * Opens the main window as a web shell built from the scratch folder's window spec, keeps it on
 * the app, and emits the model status line except during a self-test.
 */
#include "desktop.h"

#include "platform/scratch.h"

namespace kestrova {

std::expected<void, std::string> setup_main_window(Application& app,
                                                   const std::filesystem::path& scratch,
                                                   bool self_test) {
  auto shell = WebShell::open(main_window_spec(scratch), app.dispatch);
  // On failure the shell's error is returned and the app keeps no shell.
  if (!shell) return std::unexpected(shell.error());
  app.shell = std::move(*shell);
  if (!self_test) announce_model_status(app);
  return {};
}

void announce_model_status(Application& app) {
  app.shell->emit("model", R"("I'll ask you about any name or site I'm unsure of")");
}

void on_run_event(Application& app) {
  remove_scratch_at_exit(app.state.scratch);
}

}  // namespace kestrova
