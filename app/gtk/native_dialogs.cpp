#include "gtk/native_dialogs.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "backend/file_commands.h"
#include "base/ascii.h"
#include "gtk/handles.h"

namespace kestrova {

namespace fs = std::filesystem;

std::string extension_pattern(std::string_view extension) {
  if (extension.empty()) return "*";
  std::string pattern = "*.";
  for (const char c : extension) {
    const char small = ascii_lower(c);
    if (small < 'a' || small > 'z') {
      pattern += c;
      continue;
    }
    pattern += '[';
    pattern += small;
    pattern += static_cast<char>(small - 'a' + 'A');
    pattern += ']';
  }
  return pattern;
}

namespace {

struct DialogJob {
  std::move_only_function<void(DialogAnswer)> done;
  FileDialog dialog;
};

// The position of the chooser's active filter among its filters (the order
// they were added in), if one is active.
std::optional<std::size_t> active_filter(GtkFileChooser* chooser) {
  GtkFileFilter* active = gtk_file_chooser_get_filter(chooser);
  if (active == nullptr) return std::nullopt;
  std::optional<std::size_t> found;
  const Owned<GSList, g_slist_free> filters{gtk_file_chooser_list_filters(chooser)};
  std::size_t at = 0;
  for (GSList* f = filters.get(); f != nullptr; f = f->next, ++at) {
    if (f->data == active) found = at;
  }
  return found;
}

// The chooser's answer once it closed with `response`.
DialogAnswer chosen_file(GtkFileChooser* chooser, gint response) {
  DialogAnswer answer;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (const GText file{gtk_file_chooser_get_filename(chooser)}) {
      // The toolkit leaves a name typed without an extension as it is; the
      // filter chosen beside it tells which kind of file was meant.
      answer = DialogChoice(fs::path(file.get()), active_filter(chooser));
    }
  }
  return answer;
}

// Each response takes its job back; the dialog ends before the answer is
// acted on.
void on_open_dialog_response(GtkNativeDialog* native, gint response, gpointer data) {
  const std::unique_ptr<DialogJob> job(static_cast<DialogJob*>(data));
  DialogAnswer answer;
  {
    const GObjectRef<GtkNativeDialog> dialog(native);  // the reference it was made with
    answer = chosen_file(GTK_FILE_CHOOSER(native), response);
  }
  job->done(std::move(answer));
}

void on_save_dialog_response(GtkDialog* dialog, gint response, gpointer data) {
  const std::unique_ptr<DialogJob> job(static_cast<DialogJob*>(data));
  DialogAnswer answer = chosen_file(GTK_FILE_CHOOSER(dialog), response);
  g_signal_handlers_disconnect_by_data(dialog, job.get());
  gtk_widget_destroy(GTK_WIDGET(dialog));
  job->done(std::move(answer));
}

// The name shown follows the filter the user picks, so that Save writes the
// kind of file the filter names.
void on_save_filter_picked(GObject* chooser_object, GParamSpec*, gpointer data) {
  const auto* job = static_cast<const DialogJob*>(data);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(chooser_object);
  const std::optional<std::size_t> picked = active_filter(chooser);
  const GText name{gtk_file_chooser_get_current_name(chooser)};
  if (picked && name != nullptr) {
    const std::string renamed = name_for_filter(name.get(), job->dialog, *picked);
    if (renamed != name.get()) gtk_file_chooser_set_current_name(chooser, renamed.c_str());
  }
}

void add_filters(GtkFileChooser* chooser, const FileDialog& dialog) {
  for (const FileFilter& f : dialog.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    if (f.extensions.empty()) gtk_file_filter_add_pattern(filter, "*");
    for (const std::string& extension : f.extensions) {
      gtk_file_filter_add_pattern(filter, extension_pattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

struct ReplaceJob {
  std::move_only_function<void(bool)> done;
};

}  // namespace

// The open dialog is the toolkit's native one. The save dialog is the
// toolkit's own chooser (what the native one shows on this platform), since
// only that one tells when the user picks another filter.
void show_native_file_dialog(GtkWindow* parent, const FileDialog& dialog,
                             std::move_only_function<void(DialogAnswer)> done) {
  if (dialog.kind == DialogKind::Save) {
    GtkWidget* widget = gtk_file_chooser_dialog_new(
        dialog.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel", GTK_RESPONSE_CANCEL,
        "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(widget), GTK_RESPONSE_ACCEPT);
    gtk_window_set_modal(GTK_WINDOW(widget), TRUE);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(widget);
    add_filters(chooser, dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, dialog.proposed_name.c_str());
    auto job = std::make_unique<DialogJob>(std::move(done), dialog);
    g_signal_connect(widget, "notify::filter", G_CALLBACK(on_save_filter_picked), job.get());
    g_signal_connect(widget, "response", G_CALLBACK(on_save_dialog_response), job.release());
    gtk_widget_show(widget);
    return;
  }
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      dialog.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  add_filters(chooser, dialog);
  g_signal_connect(native, "response", G_CALLBACK(on_open_dialog_response),
                   std::make_unique<DialogJob>(std::move(done), dialog).release());
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void ask_to_replace(GtkWindow* parent, const fs::path& path,
                    std::move_only_function<void(bool)> done) {
  const GText name{g_filename_display_basename(path.c_str())};
  // The name goes in as an argument, never as part of the format.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "\u201c%s\u201d already exists. Replace it?",
      name.get());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                           "Saving the check replaces what that file holds now.");
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL, "_Replace",
                         GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  g_signal_connect(dialog, "response",
                   G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
                     const std::unique_ptr<ReplaceJob> job(static_cast<ReplaceJob*>(data));
                     gtk_widget_destroy(GTK_WIDGET(self));
                     job->done(response == GTK_RESPONSE_ACCEPT);
                   }),
                   std::make_unique<ReplaceJob>(std::move(done)).release());
  gtk_widget_show(dialog);
}

namespace {

struct DropWatch {
  std::function<void(const DragEvent&)> handler;
  bool inside = false;
  std::vector<fs::path> paths;  // of the drag under way
};

gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer data) {
  auto* watch = static_cast<DropWatch*>(data);
  if (!watch->inside) {
    watch->inside = true;
    watch->paths.clear();
    watch->handler({DragKind::Enter, {}});
  } else {
    watch->handler({DragKind::Over, {}});
  }
  return FALSE;  // the web view goes on with its own handling
}

void on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
  auto* watch = static_cast<DropWatch*>(data);
  // The toolkit also sends this just before a drop, so the paths stay.
  watch->inside = false;
  watch->handler({DragKind::Leave, {}});
}

void on_drag_data_received(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* selection,
                           guint, guint, gpointer data) {
  auto* watch = static_cast<DropWatch*>(data);
  const Owned<gchar*, g_strfreev> uris{gtk_selection_data_get_uris(selection)};
  if (uris == nullptr) return;
  std::vector<fs::path> paths;
  for (gchar** uri = uris.get(); *uri != nullptr; ++uri) {
    if (const GText file{g_filename_from_uri(*uri, nullptr, nullptr)})
      paths.emplace_back(file.get());
  }
  if (!paths.empty()) watch->paths = std::move(paths);
}

gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer data) {
  auto* watch = static_cast<DropWatch*>(data);
  watch->inside = false;
  std::vector<fs::path> paths = std::move(watch->paths);
  watch->paths.clear();
  watch->handler({DragKind::Drop, std::move(paths)});
  return FALSE;
}

}  // namespace

void watch_file_drops(WebKitWebView* view, std::function<void(const DragEvent&)> handler) {
  auto* watch = new DropWatch{std::move(handler), false, {}};
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), watch);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), watch);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), watch);
  // The last connection owns the watch and frees it with the view.
  g_signal_connect_data(
      view, "drag-drop", G_CALLBACK(on_drag_drop), watch,
      [](gpointer data, GClosure*) { delete static_cast<DropWatch*>(data); }, G_CONNECT_DEFAULT);
}

}  // namespace kestrova
