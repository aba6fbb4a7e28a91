// Builds a word set from a word-list document and writes it out as C++ source
// that lays the set over its table: a program then has the set without
// building it at start. Run by the build:
//   word_table NAME LIST OUTPUT
// gives kestrova::word_tables::NAME(), the set of word_set_from_text(LIST).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/text/word_set.h"

namespace {

// The text as adjacent string literals of a few dozen bytes each. Bytes
// outside printable ASCII, quotes and backslashes are written as three-digit
// octal escapes, which (unlike \x) end where they are meant to.
void write_text(std::ostream& out, std::string_view text) {
  constexpr std::size_t kPerLine = 64;
  for (std::size_t start = 0; start < text.size(); start += kPerLine) {
    out << "    \"";
    for (const char ch : text.substr(start, kPerLine)) {
      const auto b = static_cast<unsigned char>(ch);
      if (b >= 0x20 && b < 0x7f && b != '"' && b != '\\' && b != '?') {
        out << ch;
      } else {
        const char octal[] = {'\\', static_cast<char>('0' + (b >> 6)),
                              static_cast<char>('0' + ((b >> 3) & 7)),
                              static_cast<char>('0' + (b & 7)), '\0'};
        out << octal;
      }
    }
    out << "\"\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: word_table NAME LIST OUTPUT\n";
    return 2;
  }
  const std::string name = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::cerr << "word_table: cannot read " << argv[2] << "\n";
    return 1;
  }
  const std::string document((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  const kestrova::WordSet set = kestrova::word_set_from_text(document);

  std::ostringstream out;
  out << "// Made by word_table from " << std::filesystem::path(argv[2]).filename().string()
      << " when the program is built.\n"
      << "#include \"core/text/word_tables.h\"\n\n"
      << "namespace kestrova::word_tables {\n\nnamespace {\n\n"
      << "constexpr char kText[] =\n";
  write_text(out, set.table_text());
  if (set.table_text().empty()) out << "    \"\"\n";
  out << "    ;\n\nconstexpr WordSet::Slot kSlots[] = {\n";
  for (const kestrova::WordSet::Slot& slot : set.table_slots()) {
    if (slot.length == kestrova::WordSet::kEmpty) {
      out << "    {},\n";
    } else {
      out << "    {" << slot.offset << "u, " << slot.length << "u},\n";
    }
  }
  out << "};\n\n}  // namespace\n\n"
      << "const WordSet& " << name << "() {\n"
      << "  static const WordSet set =\n"
      << "      WordSet::over_table({kText, sizeof kText - 1}, kSlots, " << set.size() << "u);\n"
      << "  return set;\n}\n\n}  // namespace kestrova::word_tables\n";

  // Written whole and then moved into place: a failed run leaves no half file.
  const std::string target = argv[3];
  const std::string part = target + ".part";
  {
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file.flush()) {
      std::cerr << "word_table: cannot write " << part << "\n";
      return 1;
    }
  }
  std::error_code error;
  std::filesystem::rename(part, target, error);
  if (error) {
    std::cerr << "word_table: cannot write " << target << ": " << error.message() << "\n";
    return 1;
  }
  return 0;
}
