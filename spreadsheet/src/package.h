#pragma once
// The ZIP package side of the xlsx, xlsb and ods readers: parts taken out
// whole or streamed with their inflating charged to the read's budget, part
// names looked up as the package formats compare them, and the package
// relationships that tie an xlsx or xlsb workbook's parts together.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/byte_input.h"
#include "base/read_budget.h"
#include "base/text_hash.h"
#include "base/xml.h"
#include "base/zip.h"
#include "spreadsheet/spreadsheet.h"

namespace kestrova::spreadsheet {

// The entry of a part: its exact name, or failing that one that differs only
// in ASCII letter case (OPC part names are case-insensitive).
std::optional<std::size_t> find_part(const ZipArchive& zip, std::string_view name);

// "name: part missing or unreadable: why", the detail of a part open_part refused.
std::string part_failure(std::string_view name, const ZipFailure& failure);

// Runs on_event over every event of a streamed part until the handler refuses
// or the part ends. The reason is given when the part cannot be read: missing,
// damaged markup (with the reader's error and offset), the root element never
// closed (a part cut short), or the handler's refusal (`refused`).
template <typename Handler>
Status walk_part(const ZipArchive& zip, std::string_view name, ReadBudget& budget,
                 Handler&& on_event, bool skip_blank_text = false) {
  const auto failed = [&](std::string_view why) {
    return std::unexpected(std::string(name) + ": " + std::string(why));
  };
  auto input = open_part(zip, name, budget);
  if (!input) return std::unexpected(part_failure(name, input.error()));
  XmlReader x(*input);
  x.skip_blank_text(skip_blank_text);
  bool closed = false;
  for (;;) {
    auto ev = x.next();
    if (!ev) return failed(x.failure_text(ev.error()));
    if (*ev == XmlEvent::End) {
      if (!closed) return failed("ends before its root element closes");
      return {};
    }
    if (!on_event(x, *ev)) return failed("refused");
    if (*ev == XmlEvent::EndElement && x.depth() == 0) closed = true;
  }
}

// One relationship of a package part.
struct Relationship {
  std::string id;
  std::string type;
  std::string target;  // resolved to a part name
};

// The relationships of a part (none when it has no relationships part), with
// lookups by id and by the type's last path segment ("officeDocument",
// "worksheet", "sharedStrings"...).
class Relationships {
 public:
  const Relationship* by_id(std::string_view id) const;
  const Relationship* by_type(std::string_view type_suffix) const;
  const std::vector<Relationship>& all() const { return list_; }

  // Reads the relationships part of `part` ("" for the package's own).
  static std::expected<Relationships, std::string> read(const ZipArchive& zip,
                                                        std::string_view part, ReadBudget& budget);

 private:
  std::vector<Relationship> list_;
  // The first of each id.
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> ids_;
};

// A relationship target resolved against the folder of its source part ("."
// and ".." segments resolved; a target starting with "/" is from the root).
std::string resolve_target(std::string_view source_part, std::string_view target);

}  // namespace kestrova::spreadsheet
