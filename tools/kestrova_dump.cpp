// kestrova-dump: prints what read_source makes of a file, as JSON.
//
//   kestrova-dump [--summary] FILE            the file's bytes, as an opened file is read
//   kestrova-dump [--summary] --paste FILE    the file's contents as pasted text
//
// --summary prints each sheet's name and its row, cell and merge counts
// instead of its cells, for measuring the engine alone. FILE "-" is standard
// input. Exit code 0 when the source reads, 1 for a read error (printed as
// {"error": ..., "detail": ...}), 2 for a usage or input problem.
#include <iostream>
#include <string>

#include "dump_json.h"
#include "input_file.h"
#include "platform/memory.h"

int main(int argc, char** argv) {
  kestrova::tune_heap();
  bool paste = false;
  bool summary = false;
  std::string path;
  bool usage = argc < 2;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--paste") {
      paste = true;
    } else if (arg == "--summary") {
      summary = true;
    } else if (path.empty()) {
      path = arg;
    } else {
      usage = true;
    }
  }
  if (usage || path.empty()) {
    std::cerr << "usage: kestrova-dump [--summary] [--paste] FILE   (FILE - for standard input)\n";
    return 2;
  }
  auto bytes = kestrova::read_input<kestrova::Bytes>(path);
  if (!bytes) {
    std::cerr << "kestrova-dump: cannot read " << path << "\n";
    return 2;
  }
  const kestrova::ReadResult result =
      paste ? kestrova::read_source(kestrova::SourceText{std::string(bytes->begin(), bytes->end())})
            : kestrova::read_source(kestrova::SourceFile{path, std::move(*bytes)});
  std::ios::sync_with_stdio(false);
  kestrova::write_dump(std::cout, result, summary);
  std::cout << "\n";
  return result ? 0 : 1;
}
