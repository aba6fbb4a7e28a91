#pragma once
// The page's three files, compiled into the program Brotli-compressed and
// decompressed when the web view asks for them.
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace kestrova {

struct PageFile {
  std::string_view path;  // "/index.html", "/assets/app.js", "/assets/style.css"
  std::string_view content_type;
  std::span<const unsigned char> compressed;
};

std::span<const PageFile> page_files();

// The file served at `path` ("/" is the document); nullptr when there is none.
const PageFile* find_page_file(std::string_view path);

// The file's bytes. Fails only when the compiled-in data is damaged.
std::expected<std::string, std::string> decode_page_file(const PageFile& file);

}  // namespace kestrova
