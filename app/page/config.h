#pragma once
// The shell's fixed configuration: the product's names, the origin the page is
// served from, its content policy, and the main window's properties.
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrova {

inline constexpr std::string_view kProductName = "Kestrova";
inline constexpr std::string_view kVersion = "0.1.0";
inline constexpr std::string_view kDescription =
    "Kestrova: finds double-bookings and gaps in a contractor's crew schedule, offline.";
inline constexpr std::string_view kApplicationId = "com.veltrane.kestrova";

// The system and processor the program was built for, as the diagnostics and
// the self-test's verdict name them.
inline constexpr std::string_view kSystemFamily = "linux";
#if defined(__x86_64__)
inline constexpr std::string_view kArchitecture = "x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view kArchitecture = "aarch64";
#else
inline constexpr std::string_view kArchitecture = "unknown";
#endif

// The page is served from our own scheme; nothing else may load.
inline constexpr std::string_view kPageScheme = "kestrova";
inline constexpr std::string_view kPageOrigin = "kestrova://app";

// Sent as a response header with every file of the page. Commands travel
// through the web view's script-message channel, not a network request, so
// "connect-src" admits nothing beyond the IPC scheme and our own origin.
inline constexpr std::string_view kContentPolicy =
    "default-src 'self'; connect-src ipc: kestrova://app; img-src 'self' data:; "
    "style-src 'self'";

// Window "main".
struct WindowSpec {
  std::string label = "main";
  std::string page = "index.html";
  std::string title = std::string(kProductName);
  int width = 1280;  // inner size, logical pixels
  int height = 800;
  int min_width = 960;
  int min_height = 640;
  // The web view's data and cache; removed with the scratch folder at exit.
  std::filesystem::path data_folder;
};

// The main window of a process whose scratch folder is `scratch`.
WindowSpec main_window_spec(const std::filesystem::path& scratch);

// The address of a page file, e.g. "kestrova://app/index.html".
std::string page_uri(std::string_view page);

// True for an address of our own page origin: only such loads and navigations
// are allowed, which also keeps every other origin from sending commands.
bool is_page_uri(std::string_view uri);

}  // namespace kestrova
