#include "core/read/read_source.h"

#include <algorithm>
#include <array>

#include "base/read_budget.h"
#include "base/utf8.h"
#include "core/read/read_container.h"
#include "core/read/read_delimited.h"
#include "core/read/read_workbook.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

constexpr std::size_t kUtf16GuessWindow = 4096;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kUnreadableCharacters =
    "Some characters in the file couldn't be read and show as \xEF\xBF\xBD.";
constexpr std::size_t kBinaryWindow = 65536;

bool starts_with(std::string_view bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() && bytes.substr(0, prefix.size()) == prefix;
}

// UTF-16 without a mark: many pairs with a zero high byte and few with a zero
// low byte (or the reverse for big-endian).
std::optional<bool> guess_utf16_big_endian(std::string_view bytes) {
  const std::size_t n = std::min(bytes.size(), kUtf16GuessWindow);
  std::size_t zero_odd = 0;
  std::size_t zero_even = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (bytes[i] == '\0') ++(i % 2 == 1 ? zero_odd : zero_even);
  }
  const std::size_t pairs = n / 2;
  if (10 * zero_odd > 4 * pairs && 10 * zero_even < pairs) return false;
  if (10 * zero_even > 4 * pairs && 10 * zero_odd < pairs) return true;
  return std::nullopt;
}

// A zero byte, or more than 1% control bytes other than tab, line feed, form
// feed and carriage return, in the first 64 KiB.
bool looks_binary(std::string_view bytes) {
  const std::string_view window = bytes.substr(0, std::min(bytes.size(), kBinaryWindow));
  std::size_t control = 0;
  for (unsigned char b : window) {
    if (b == 0) return true;
    if (b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0C && b != 0x0D) ++control;
  }
  return control * 100 > window.size();
}

bool has_utf8_lead_and_continuation(std::string_view bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const auto next = static_cast<unsigned char>(bytes[i + 1]);
    if (lead >= 0xC2 && lead <= 0xF4 && next >= 0x80 && next <= 0xBF) return true;
  }
  return false;
}

}  // namespace

std::string decode_lossy(std::string_view bytes, std::vector<std::string>& notes) {
  std::string out = utf8_lossy(bytes);
  if (out.find(kReplacement) != std::string::npos) notes.emplace_back(kUnreadableCharacters);
  return out;
}

std::string decode_utf16(std::string_view bytes, bool big_endian) {
  return utf16_bytes_to_utf8(bytes, big_endian);
}

std::string decode_windows_1252(std::string_view bytes) {
  // 0x80..0x9F; the five undefined bytes map to the C1 controls of the same value.
  static constexpr std::array<char16_t, 32> kHigh = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else if (b < 0xA0) {
      append_utf8(out, kHigh[b - 0x80]);
    } else {
      append_utf8(out, b);
    }
  }
  return out;
}

namespace {

// The one-sheet workbook of a text, or TooLarge when the text holds more
// cells than the budget allows.
ReadResult read_text(std::string_view text, std::string sheet_name,
                     std::vector<std::string> notes) {
  ReadBudget budget;
  Workbook book;
  book.format = SourceFormat::Delimited;
  book.sheets.push_back(read_delimited(text, std::move(sheet_name), notes, budget));
  if (budget.exhausted()) {
    return std::unexpected(ReadFailure(ReadError::TooLarge, std::string(budget.reason())));
  }
  book.notes = std::move(notes);
  return book;
}

// UTF-16 text, with the note of a lossy decode when a code unit could not be
// read (a lone surrogate, an odd last byte) and so shows as U+FFFD, as for
// UTF-8. A U+FFFD the file itself holds is no loss.
std::string decode_utf16_noted(std::string_view bytes, bool big_endian,
                               std::vector<std::string>& notes) {
  std::string out = decode_utf16(bytes, big_endian);
  std::size_t held = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned high = static_cast<unsigned char>(bytes[big_endian ? i : i + 1]);
    const unsigned low = static_cast<unsigned char>(bytes[big_endian ? i + 1 : i]);
    held += high == 0xFF && low == 0xFD;
  }
  std::size_t shown = 0;
  for (auto at = out.find(kReplacement); at != std::string::npos;
       at = out.find(kReplacement, at + kReplacement.size()))
    ++shown;
  if (shown > held) notes.emplace_back(kUnreadableCharacters);
  return out;
}

ReadResult read_any(const SourceInput& input) {
  if (const auto* text = std::get_if<SourceText>(&input)) {
    if (trim_white_space(text->text).empty()) {
      return std::unexpected(ReadFailure(ReadError::EmptyFile, "blank text"));
    }
    return read_text(text->text, std::string(kPastedSheetName), {});
  }
  const auto& file = std::get<SourceFile>(input);
  const std::string_view bytes(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
  if (bytes.empty()) return std::unexpected(ReadFailure(ReadError::EmptyFile, "no bytes"));
  // A ZIP local-file header: xlsx, xlsm, xlsb, ods, docx or a Numbers document.
  if (starts_with(bytes, std::string_view("PK\x03\x04", 4)))
    return read_container(file.name, file.bytes);
  // The OLE compound-file signature: an xls workbook.
  if (starts_with(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return read_workbook(file.bytes);

  std::vector<std::string> notes;
  std::string decoded;
  std::string_view text;  // the decoded text; the bytes themselves when they are UTF-8
  if (starts_with(bytes, "\xEF\xBB\xBF")) {
    decoded = decode_lossy(bytes.substr(3), notes);
  } else if (starts_with(bytes, "\xFF\xFE")) {
    decoded = decode_utf16_noted(bytes.substr(2), false, notes);
  } else if (starts_with(bytes, "\xFE\xFF")) {
    decoded = decode_utf16_noted(bytes.substr(2), true, notes);
  } else {
    std::optional<bool> utf16;
    if (bytes.size() >= 4) utf16 = guess_utf16_big_endian(bytes);
    if (utf16) {
      decoded = decode_utf16_noted(bytes, *utf16, notes);
    } else if (looks_binary(bytes)) {
      return std::unexpected(ReadFailure(ReadError::NotASchedule, "binary bytes"));
    } else if (is_valid_utf8(bytes)) {
      text = bytes;
    } else if (has_utf8_lead_and_continuation(bytes)) {
      decoded = decode_lossy(bytes, notes);
    } else {
      decoded = decode_windows_1252(bytes);
    }
  }
  if (text.data() == nullptr) text = decoded;
  if (trim_white_space(text).empty()) {
    return std::unexpected(ReadFailure(ReadError::EmptyFile, "blank text"));
  }
  return read_text(text, file_stem(file.name), std::move(notes));
}

}  // namespace

ReadResult read_source(const SourceInput& input) {
  ReadResult result = read_any(input);
  if (result) clean_cell_texts(*result);
  return result;
}

}  // namespace kestrova
