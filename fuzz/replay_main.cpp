// Replays fuzz inputs (files, or every file in a folder) through the target once each.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Reads the whole file as raw bytes and runs the target once on them. It returns 1 for every file
// tried, so main counts each one, even a file that gave no bytes.
int replay(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path p(argv[i]);
    // Only a folder's regular files are replayed; directory_iterator does not descend into
    // subfolders.
    if (std::filesystem::is_directory(p)) {
      for (const auto& e : std::filesystem::directory_iterator(p)) {
        if (e.is_regular_file()) count += replay(e.path());
      }
    } else {
      count += replay(p);
    }
  }
  std::printf("replayed %d inputs\n", count);
  // Exits with 1 when nothing was replayed, for example with no arguments or only empty folders.
  return count > 0 ? 0 : 1;
}
