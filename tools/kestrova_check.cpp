// kestrova-check: runs the check on a schedule, with no model, and prints the
// analysis as JSON (or, with --text, one finding a line).
//
//   kestrova-check [--today YYYY-MM-DD] [--workdays Mon,Tue,...]
//                  [--days-off YYYY-MM-DD,...] [--paste] [--text] FILE|-
//   kestrova-check [--text] --session SESSION.json
//
// FILE "-" is standard input. Exit code 0 when the check ran, whatever it
// found; 1 for a read error (printed with its developer detail, as
// kestrova-dump does); 2 for a usage or input problem.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check_tool.h"
#include "core/check/pipeline.h"
#include "core/save/session_file.h"
#include "input_file.h"
#include "platform/memory.h"

namespace {

constexpr const char* kUsage =
    "usage: kestrova-check [--today YYYY-MM-DD] [--workdays Mon,Tue,...]\n"
    "                      [--days-off YYYY-MM-DD,...] [--paste] [--text] FILE|-\n"
    "       kestrova-check [--text] --session SESSION.json\n";

// The name an opened file goes by, as the desktop program gives it.
std::string file_name(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  return path == "-" || name.empty() ? "Schedule" : name;
}

}  // namespace

int main(int argc, char** argv) {
  kestrova::tune_heap();
  const std::vector<std::string> words(argv + 1, argv + argc);
  const auto args = kestrova::parse_check_args(words);
  if (!args) {
    std::cerr << "kestrova-check: " << args.error() << "\n" << kUsage;
    return 2;
  }
  const std::string& path = args->session_path ? *args->session_path : args->path;
  // A schedule file is read straight into the bytes the check takes, as the
  // program reads an opened file: no second copy of a large file.
  const bool as_file = !args->session_path && !args->paste;
  std::optional<kestrova::Bytes> file_bytes;
  std::optional<std::string> text;  // a session, or the text to read as pasted
  if (as_file) {
    file_bytes = kestrova::read_input<kestrova::Bytes>(path);
  } else {
    text = kestrova::read_input(path);
  }
  if (as_file ? !file_bytes : !text) {
    std::cerr << "kestrova-check: cannot read " << path << "\n";
    return 2;
  }

  const kestrova::NoModel matcher;
  kestrova::Analysis analysis;
  if (args->session_path) {
    const auto session = kestrova::session_from_json(*text);
    if (!session) {
      std::cerr << "kestrova-check: " << path << " is not a session ("
                << kestrova::session_error_name(session.error().error) << ": "
                << session.error().detail << ")\n";
      return 2;
    }
    analysis = kestrova::check_session(*session, matcher);
  } else if (args->paste) {
    analysis = kestrova::run_check(kestrova::SourceText{std::move(*text)}, args->settings,
                                   kestrova::Answers{}, matcher);
  } else {
    analysis = kestrova::run_check(kestrova::SourceFile{file_name(path), std::move(*file_bytes)},
                                   args->settings, kestrova::Answers{}, matcher);
  }

  if (args->text) {
    std::cout << kestrova::check_text(analysis);
  } else {
    kestrova::write_check_json(analysis, [](std::string_view piece) {
      std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    });
    std::cout << "\n";
  }
  // The analysis of a large schedule is many small allocations, and nothing
  // follows the printing: the process ends without freeing them one by one.
  std::cout.flush();
  std::_Exit(analysis.error ? 1 : 0);
}
