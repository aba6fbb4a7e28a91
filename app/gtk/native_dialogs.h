#pragma once
// The window's native pieces the commands use: file dialogs, the question
// before a file is replaced, and the files dropped on the web view. Main
// thread only.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "backend/command_host.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace kestrova {

// A glob matching files with the extension in any letter case, such as
// "*.[cC][sS][vV]": the toolkit's patterns are case-sensitive, and a file
// saved as WEEK.CSV is a schedule too. An empty extension gives "*".
std::string extension_pattern(std::string_view extension);

// Shows the dialog as a native file chooser over `parent` (may be null) and
// returns at once; `done` gets the chosen path, or nothing when it was
// cancelled. A save dialog asks before it returns the name of a file that
// exists.
void show_native_file_dialog(GtkWindow* parent, const FileDialog& dialog,
                             std::move_only_function<void(DialogAnswer)> done);

// Asks whether the existing file may be replaced, over `parent`, and returns
// at once; `done` gets true for Replace.
void ask_to_replace(GtkWindow* parent, const std::filesystem::path& path,
                    std::move_only_function<void(bool)> done);

// Reports the view's drag-and-drop events to `handler`. The page itself never
// sees a dropped file's path, so the paths come from the toolkit's drag data,
// which arrives while the drag moves; they are kept until the drop.
void watch_file_drops(WebKitWebView* view, std::function<void(const DragEvent&)> handler);

}  // namespace kestrova
