/*
 * Connects the commands to the GTK window. DesktopHost sends command tasks to GLib's pool, dialogs
 * to the main context, and events to the shell once one exists. Desktop builds the handle, host
 * and commands, then fills the dispatch and drag-drop hooks; in self-test mode the evaluation runs
 * on a state thread whose exit hook closes the window. setup_main_window reads both hooks, so it
 * runs after the Desktop is built, and on_run_event joins the state's threads before the scratch
 * folder goes.
 */
#include "gtk/desktop.h"

#include <cstdio>
#include <utility>

#include "backend/model_status.h"
#include "backend/self_test.h"
#include "gtk/native_dialogs.h"
#include "gtk/tasks.h"
#include "platform/scratch.h"

namespace kestrova {

namespace {

// A text written as it is sent goes to the page as it is written.
void send_event(WebShell& shell, std::string_view name, JsonText payload) {
  // A payload with a writer goes out through emit_written; otherwise its text is moved out whole.
  if (payload.writer()) {
    shell.emit_written(name, payload.writer());
  } else {
    shell.emit(name, std::move(payload.text()));
  }
}

}  // namespace

void DesktopHost::run_worker(std::move_only_function<void()> task) {
  run_on_worker(std::move(task));
}

void DesktopHost::run_thread(std::move_only_function<void()> task) {
  app_.state.threads.start(std::move(task));
}

void DesktopHost::show_file_dialog(FileDialog dialog,
                                   std::move_only_function<void(DialogAnswer)> done) {
  run_on_main([this, dialog = std::move(dialog), done = std::move(done)]() mutable {
    // The shell may not exist yet; a null parent shows the dialog without one.
    GtkWindow* parent = app_.shell ? app_.shell->window() : nullptr;
    show_native_file_dialog(parent, dialog, std::move(done));
  });
}

void DesktopHost::confirm_replace(std::filesystem::path path,
                                  std::move_only_function<void(bool)> done) {
  run_on_main([this, path = std::move(path), done = std::move(done)]() mutable {
    GtkWindow* parent = app_.shell ? app_.shell->window() : nullptr;
    ask_to_replace(parent, path, std::move(done));
  });
}

void DesktopHost::emit(std::string_view name, JsonText payload_json) {
  if (app_.shell) send_event(*app_.shell, name, std::move(payload_json));
}

void send_reply(CommandReply& reply, CommandReplyText text) {
  // An error rejects the page's call, a writer resolves it piece by piece, and anything else
  // resolves it with the text.
  if (!text) {
    reply.reject(std::move(text.error()));
  } else if (text->writer()) {
    reply.resolve_written(text->writer());
  } else {
    reply.resolve(std::move(text->text()));
  }
}

CommandHandler command_handler(Commands& commands) {
  // Commands are captured by reference and must outlive the handler; the reply is moved into the
  // completion so it can answer after this returns.
  return [&commands](CommandCall& call) {
    dispatch_command(commands, call.name, call.args,
                     [reply = std::move(call.reply)](CommandReplyText text) mutable {
                       send_reply(reply, std::move(text));
                     });
    return true;  // an unknown name is answered by dispatch_command
  };
}

Desktop::Desktop(AppState& state)
    : app{state, nullptr, nullptr, nullptr}, host(app), commands{state, host, nullptr} {
  app.dispatch = command_handler(commands);
  app.drag_drop = [this](const DragEvent& event) { on_drag_drop(commands, event); };
  commands.evaluate_self_test = [this](const Rendered& rendered) {
    // A state thread, which on_run_event joins, keeps the evaluation off the event loop.
    host.run_thread([this, rendered] {
      SelfTestHooks hooks;
      hooks.exit = [this](int code) {
        // The window may be gone or not yet open when the verdict arrives.
        if (app.shell) app.shell->request_exit(code);
      };
      evaluate_self_test(app.state, rendered, hooks);
    });
  };
}

std::expected<void, std::string> setup_main_window(Application& app,
                                                   const std::filesystem::path& scratch,
                                                   bool self_test) {
  auto shell = WebShell::open(main_window_spec(scratch), app.dispatch);
  if (!shell) return std::unexpected(shell.error());
  app.shell = std::move(*shell);
  if (app.drag_drop) watch_file_drops(app.shell->view(), app.drag_drop);
  if (!self_test) {
    WebShell* window = app.shell.get();
    // The raw pointer stays valid because app.shell keeps the window until the process ends.
    setup_model_status(app.state, [window](std::string_view name, JsonText payload) {
      send_event(*window, name, std::move(payload));
    });
  }
  return {};
}

void on_run_event(Application& app) {
  // Joined first, so none of those threads still runs when the folder is removed.
  app.state.threads.join_all();
  // The window is gone and the log with it: a clean-up helper that did not
  // start is said where start-up failures are, on standard error. The folder
  // then waits for the next start's sweep.
  if (const auto helper = remove_scratch_at_exit(app.state.scratch); !helper) {
    std::fprintf(stderr, "Kestrova could not start its clean-up helper: %s\n",
                 helper.error().detail.c_str());
  }
}

}  // namespace kestrova
