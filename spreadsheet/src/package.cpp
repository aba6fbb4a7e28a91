/*
 * Locates and links parts inside a ZIP package. resolve_target joins a relationship target to the
 * source part's folder and folds "." and ".." segments, giving a name relative to the root.
 * Relationships::read finds a part's sibling _rels entry and streams it with walk_part. It indexes
 * each internal relationship both in file order and by id, and by_id and by_type then look up that
 * list.
 */
#include "package.h"

namespace kestrova::spreadsheet {

namespace {

// Keeps the trailing slash, so "xl/workbook.xml" gives "xl/" and a name without any slash gives an
// empty folder. Callers can then concatenate directly.
std::string_view directory_of(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

}  // namespace

std::optional<std::size_t> find_part(const ZipArchive& zip, std::string_view name) {
  return zip.find_ignoring_case(name);
}

std::string part_failure(std::string_view name, const ZipFailure& failure) {
  return std::string(name) + ": part missing or unreadable: " + failure.detail;
}

std::string resolve_target(std::string_view source_part, std::string_view target) {
  // A leading slash means the target starts from the package root. The slash is dropped, so no
  // result ever begins with '/'.
  std::string joined = !target.empty() && target[0] == '/'
                           ? std::string(target.substr(1))
                           : std::string(directory_of(source_part)) + std::string(target);
  std::vector<std::string_view> parts;
  std::string_view rest = joined;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view seg = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    // Empty segments from doubled or trailing slashes are skipped. Example: source
    // "xl/workbook.xml" and target "../x//y.xml" join to "xl/../x//y.xml", which comes out as
    // "x/y.xml".
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      // A ".." above the root is ignored rather than failing, so the result can never climb out of
      // the package.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(seg);
  }
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  return out;
}

const Relationship* Relationships::by_id(std::string_view id) const {
  const auto it = ids_.find(id);
  return it == ids_.end() ? nullptr : &list_[it->second];
}

const Relationship* Relationships::by_type(std::string_view type_suffix) const {
  for (const auto& r : list_) {
    const std::string_view type = r.type;
    // The character before the suffix must be '/', so "sheet" does not match ".../worksheet". The
    // first match in file order wins.
    if (type.size() > type_suffix.size() && type.ends_with(type_suffix) &&
        type[type.size() - type_suffix.size() - 1] == '/')
      return &r;
  }
  return nullptr;
}

std::expected<Relationships, std::string> Relationships::read(const ZipArchive& zip,
                                                              std::string_view part,
                                                              ReadBudget& budget) {
  const std::string dir(directory_of(part));
  // For part "xl/workbook.bin" this gives "xl/_rels/workbook.bin.rels". For "" it gives
  // "_rels/.rels".
  const std::string rels_name = dir + "_rels/" + std::string(part.substr(dir.size())) + ".rels";
  Relationships rels;
  // A part without a relationships entry is not an error; it gets an empty set.
  if (!find_part(zip, rels_name)) return rels;
  const auto walked = walk_part(zip, rels_name, budget, [&](const XmlReader& x, XmlEvent ev) {
    if (ev != XmlEvent::StartElement || x.local_name() != "Relationship") return true;
    // External targets are left out, so every kept target is resolved as a part name.
    if (x.attribute("TargetMode").value_or("") == "External") return true;
    Relationship r;
    r.id = x.attribute("Id").value_or("");
    r.type = x.attribute("Type").value_or("");
    r.target = resolve_target(part, x.attribute("Target").value_or(""));
    // emplace leaves an existing key alone. A duplicate Id therefore keeps pointing at its first
    // relationship, while the later one stays in list_ for by_type and all().
    rels.ids_.emplace(r.id, rels.list_.size());
    rels.list_.push_back(std::move(r));
    return true;
  });
  if (!walked) return std::unexpected(walked.error());
  return rels;
}

}  // namespace kestrova::spreadsheet
