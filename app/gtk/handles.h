#pragma once
// Owning handles for what GLib, GTK and WebKit give us to free: one reference
// or allocation each, freed with the toolkit's own function when the handle
// goes out of scope. A handle is used on the thread its object belongs to.
#include <glib-object.h>

#include <memory>

namespace kestrova {

// Calls `Free` on the pointer a handle owns.
template <auto Free>
struct ToolkitFree {
  template <typename T>
  void operator()(T* owned) const {
    Free(owned);
  }
};

// A `T*` freed with `Free` (g_bytes_unref, g_error_free, ...).
template <typename T, auto Free>
using Owned = std::unique_ptr<T, ToolkitFree<Free>>;

// One reference to a GObject.
template <typename T>
using GObjectRef = Owned<T, g_object_unref>;

// A text GLib allocated.
using GText = Owned<char, g_free>;

}  // namespace kestrova
