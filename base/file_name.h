#pragma once
// File names taken apart as text, the same way wherever a name is shown,
// logged or described: the last component of a "/"-separated path, and the
// extension and stem of a component.
#include <optional>
#include <string_view>

namespace kestrova {

// The last component of a name taken as a path: empty and "." components are
// skipped, and ".." (or nothing left) gives none. "/a/b/" gives "b".
std::optional<std::string_view> last_path_component(std::string_view name);

// The text after the component's last full stop; none without one, or when it
// is the component's first character (".csv"). "week." has the empty
// extension.
std::optional<std::string_view> component_extension(std::string_view component);

// The component without its extension; the whole component when it has none.
std::string_view component_stem(std::string_view component);

}  // namespace kestrova
