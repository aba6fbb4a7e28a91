/*
 * Serves the page's three files from Brotli data compiled into the program. A table built once on
 * first use pairs each path with its content type and compressed bytes. Lookups scan it for an
 * exact path, with "/" standing for the document. Decoding inflates a file's bytes afresh on each
 * call; nothing is cached.
 */
#include "page/page_files.h"

#include <brotli/decode.h>

#include <array>
#include <cstddef>

#include "embedded/page_app_js_br.h"
#include "embedded/page_index_html_br.h"
#include "embedded/page_style_css_br.h"

namespace kestrova {

namespace {

// Far above the page's real size; the decoder stops here should the
// compiled-in data ever be damaged.
constexpr std::size_t kMaxPageFileBytes = 16 << 20;

// A function-local static, so the table is built once on first call and each returned pointer
// stays valid for the rest of the run.
const std::array<PageFile, 3>& files() {
  static const std::array<PageFile, 3> table = {{
      {"/index.html",
       "text/html",
       {embedded::page_index_html_br, embedded::page_index_html_br_size}},
      {"/assets/app.js",
       "text/javascript",
       {embedded::page_app_js_br, embedded::page_app_js_br_size}},
      {"/assets/style.css",
       "text/css",
       {embedded::page_style_css_br, embedded::page_style_css_br_size}},
  }};
  return table;
}

}  // namespace

std::span<const PageFile> page_files() {
  return files();
}

const PageFile* find_page_file(std::string_view path) {
  // Only a bare "/" is mapped. Matching is exact and case-sensitive with no normalising, so
  // "/INDEX.HTML", "/../index.html" or "/assets/app.js/" find nothing.
  if (path == "/") path = "/index.html";
  for (const PageFile& file : files()) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

std::expected<std::string, std::string> decode_page_file(const PageFile& file) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::unexpected("out of memory");
  std::string out;
  std::size_t in_left = file.compressed.size();
  const std::uint8_t* in = file.compressed.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  // Output grows by doubling from 64 KiB (64, 128, 256 KiB...), capped at 16 MiB. The loop ends
  // once the decoder finishes, fails, wants more input, or the cap is full.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT && out.size() < kMaxPageFileBytes) {
    const std::size_t used = out.size();
    out.resize(std::min(kMaxPageFileBytes, std::max<std::size_t>(used * 2, 64 << 10)));
    std::size_t out_left = out.size() - used;
    auto* next = reinterpret_cast<std::uint8_t*>(out.data() + used);
    result = BrotliDecoderDecompressStream(state, &in_left, &in, &out_left, &next, nullptr);
    // Trim to the bytes actually written so the next round's `used` is exact and the result holds
    // no unused tail.
    out.resize(out.size() - out_left);
  }
  BrotliDecoderDestroyInstance(state);
  // Anything but success counts as damage: corrupt bytes, a stream that ends early, or output that
  // reached the cap.
  if (result != BROTLI_DECODER_RESULT_SUCCESS) {
    return std::unexpected(std::string(file.path) + " does not decompress");
  }
  return out;
}

}  // namespace kestrova
