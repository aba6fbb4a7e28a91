#include "dump_json.h"

namespace kestrova {

namespace {

nlohmann::ordered_json cell_json(const Cell& cell) {
  nlohmann::ordered_json out;
  out["kind"] = cell_kind_name(cell.kind);
  out["text"] = cell.text;
  switch (cell.kind) {
    case CellKind::Number:
      out["number"] = cell.number;  // JSON has no infinities or NaN: those print as null
      break;
    case CellKind::Date:
      out["date"] = cell.date.format("%Y-%m-%d");
      break;
    case CellKind::Time:
      out["minutes"] = cell.minutes;
      break;
    case CellKind::DateTime:
      out["date"] = cell.date.format("%Y-%m-%d");
      out["minutes"] = cell.minutes;
      break;
    default:
      break;
  }
  return out;
}

constexpr int kOpenDepth = 4;  // root, sheets, a sheet, its rows

void write_json(std::string& out, const nlohmann::ordered_json& json, int depth) {
  const bool open = depth < kOpenDepth && (json.is_object() || json.is_array()) && !json.empty();
  if (!open) {
    out += json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return;
  }
  const std::string inner(2 * (depth + 1), ' ');
  out += json.is_object() ? "{\n" : "[\n";
  bool first = true;
  for (auto it = json.begin(); it != json.end(); ++it) {
    if (!first) out += ",\n";
    first = false;
    out += inner;
    if (json.is_object()) {
      out += nlohmann::ordered_json(it.key()).dump(
          -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
      out += ": ";
    }
    write_json(out, it.value(), depth + 1);
  }
  out += "\n" + std::string(2 * depth, ' ') + (json.is_object() ? "}" : "]");
}

}  // namespace

std::string dump_text(const nlohmann::ordered_json& json) {
  std::string out;
  write_json(out, json, 0);
  return out;
}

nlohmann::ordered_json dump_json(const ReadResult& result) {
  nlohmann::ordered_json out;
  if (!result) {
    out["error"] = read_error_name(result.error());
    return out;
  }
  out["format"] = source_format_name(result->format);
  auto& sheets = out["sheets"] = nlohmann::ordered_json::array();
  for (const Sheet& sheet : result->sheets) {
    nlohmann::ordered_json s;
    s["name"] = sheet.name;
    auto& rows = s["rows"] = nlohmann::ordered_json::array();
    for (const Row& row : sheet.rows) {
      auto& cells = rows.emplace_back(nlohmann::ordered_json::array());
      for (const Cell& cell : row) cells.push_back(cell_json(cell));
    }
    auto& merged = s["merged"] = nlohmann::ordered_json::array();
    for (const MergedRange& m : sheet.merged) {
      merged.push_back({{"first_row", m.first_row},
                        {"first_col", m.first_col},
                        {"last_row", m.last_row},
                        {"last_col", m.last_col}});
    }
    sheets.push_back(std::move(s));
  }
  out["notes"] = result->notes;
  return out;
}

}  // namespace kestrova
