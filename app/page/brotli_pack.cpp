// Build tool: compresses one page file with Brotli at the highest quality.
// Usage: kestrova-brotli-pack INPUT OUTPUT
#include <brotli/encode.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  // Exit codes: 2 for wrong usage, 1 for a read, compress or write failure, 0 on success.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const std::vector<std::uint8_t> input{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  // The encoder's worst-case bound plus 64 spare bytes. `size` goes in as the buffer's capacity
  // and comes back as the compressed length.
  std::vector<std::uint8_t> output(BrotliEncoderMaxCompressedSize(input.size()) + 64);
  std::size_t size = output.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                             input.size(), input.data(), &size, output.data())) {
    std::fprintf(stderr, "cannot compress %s\n", argv[1]);
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(output.data()), static_cast<std::streamsize>(size));
  // A failed open or a failed write leaves the stream false, giving exit code 1.
  return out ? 0 : 1;
}
