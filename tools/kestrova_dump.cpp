// kestrova-dump: prints what read_source makes of a file, as JSON.
//
//   kestrova-dump FILE            the file's bytes, as an opened file is read
//   kestrova-dump --paste FILE    the file's contents as pasted text
//
// FILE "-" is standard input. Exit code 0 when the source reads, 1 for a read
// error (printed as {"error": ...}), 2 for a usage or input problem.
#include <iostream>
#include <string>

#include "dump_json.h"
#include "input_file.h"

int main(int argc, char** argv) {
  bool paste = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--paste") {
      paste = true;
    } else if (path.empty()) {
      path = arg;
    } else {
      path.clear();
      break;
    }
  }
  if (path.empty()) {
    std::cerr << "usage: kestrova-dump [--paste] FILE   (FILE - for standard input)\n";
    return 2;
  }
  const auto bytes = kestrova::read_input(path);
  if (!bytes) {
    std::cerr << "kestrova-dump: cannot read " << path << "\n";
    return 2;
  }
  const kestrova::ReadResult result =
      paste ? kestrova::read_source(kestrova::SourceText{*bytes})
            : kestrova::read_source(
                  kestrova::SourceFile{path, kestrova::Bytes(bytes->begin(), bytes->end())});
  std::cout << kestrova::dump_text(kestrova::dump_json(result)) << "\n";
  return result ? 0 : 1;
}
