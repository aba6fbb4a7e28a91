/*
 * Builds the self-test verdict and prints it. short_verdict wraps one failure in the fixed failing
 * shape. print_self_test_result writes the JSON to standard output and then, optionally, to a
 * file, reporting a failed write on standard error.
 */
#include "self_test.h"

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "platform/save.h"

namespace kestrova {

nlohmann::json short_verdict(std::string failure) {
  nlohmann::json verdict = nlohmann::json::object();
  verdict["failures"] = nlohmann::json::array({std::move(failure)});
  verdict["self_test"] = "fail";
  return verdict;
}

void print_self_test_result(const nlohmann::json& verdict,
                            const std::optional<std::filesystem::path>& json_out) {
  const std::string text =
      verdict.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  if (!json_out) return;
  // errno is cleared so that a failure not caused by a system call is not described with a stale
  // code. In that case the default FileError is used.
  errno = 0;
  std::ofstream file(*json_out, std::ios::binary | std::ios::trunc);
  if (file) file.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (file) file.close();
  if (!file) {
    const int code = errno;
    const std::string reason = file_error_description(code != 0 ? FileError{code} : FileError{});
    std::fprintf(stderr, "could not write %s: %s\n", json_out->c_str(), reason.c_str());
    std::fflush(stderr);
  }
}

}  // namespace kestrova
