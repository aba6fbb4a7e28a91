#pragma once
// Helpers shared by the desktop program's tests: a private temporary folder and
// a process id that no running process has.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrova::testing {

// A fresh folder under the system's temporary folder, removed with everything
// in it at the end of its scope.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "kestrova-test") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The id of a child that has ended and been waited for.
inline pid_t ended_process() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

}  // namespace kestrova::testing
