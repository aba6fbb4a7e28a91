#pragma once
// Where work runs in the program: GLib's shared thread pool for command tasks,
// and the main context (the thread of the event loop) for everything that
// touches the window, the web view or a dialog.
#include <functional>

namespace kestrova {

// Runs the task on GLib's thread pool (as a GTask); returns at once. Any
// thread. Afterwards `finished`, when given, runs on the main context, and the
// task (with what it captured) is released there, so a main loop must run.
void run_on_worker(std::move_only_function<void()> task,
                   std::move_only_function<void()> finished = {});

// Runs the task on the main context: at once when called there while it is
// owned, otherwise when the main loop next runs, the tasks of one thread in
// the order given. Any thread.
void run_on_main(std::move_only_function<void()> task);

}  // namespace kestrova
