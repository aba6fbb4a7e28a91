#include "gtk/tasks.h"

#include <gio/gio.h>

#include <memory>

#include "gtk/handles.h"

namespace kestrova {

namespace {

using Task = std::move_only_function<void()>;

void delete_task(gpointer data) {
  delete static_cast<Task*>(data);
}

}  // namespace

void run_on_worker(Task task, Task finished) {
  GAsyncReadyCallback callback = nullptr;
  Task* when_done = nullptr;
  if (finished) {
    when_done = new Task(std::move(finished));
    callback = [](GObject*, GAsyncResult*, gpointer data) {
      const std::unique_ptr<Task> done(static_cast<Task*>(data));
      (*done)();
    };
  }
  const GObjectRef<GTask> job{g_task_new(nullptr, nullptr, callback, when_done)};
  g_task_set_task_data(job.get(), new Task(std::move(task)), delete_task);
  g_task_run_in_thread(job.get(), [](GTask* self, gpointer, gpointer data, GCancellable*) {
    (*static_cast<Task*>(data))();
    g_task_return_boolean(self, TRUE);
  });
}

void run_on_main(Task task) {
  GMainContext* main = g_main_context_default();
  if (g_main_context_is_owner(main)) {
    task();
    return;
  }
  // Queued, never run on the calling thread: g_main_context_invoke would run
  // it right there whenever that thread can take the context, as between two
  // iterations of a loop driven by hand, and the window's objects belong to
  // the main thread. Queued tasks also keep their order.
  const Owned<GSource, g_source_unref> source{g_idle_source_new()};
  g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source.get(),
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Task(std::move(task)), delete_task);
  g_source_attach(source.get(), main);
}

}  // namespace kestrova
