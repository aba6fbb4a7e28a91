// The session JSON: written with nlohmann-json in a fixed key order, read
// strictly through its SAX interface into the session records directly, so a
// hostile document never builds a tree larger than the session it describes.

#include "core/session/session_json.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/base64.h"
#include "base/error.h"
#include "base/overloaded.h"

namespace kestrova {

namespace {

using OrderedJson = nlohmann::ordered_json;

// Builds one source as an ordered object with "kind" first and then that kind's fields.
// ordered_json keeps insertion order, so the keys come out in this order. File bytes go out as
// base64 text, which the "file" row of kSourceKinds decodes on reading.
OrderedJson source_json(const Source& source) {
  OrderedJson out = OrderedJson::object();
  std::visit(Overloaded{
                 [&](const FileSource& s) {
                   out["kind"] = "file";
                   out["name"] = s.name;
                   out["bytes"] = base64_encode(s.bytes);
                 },
                 [&](const PasteSource& s) {
                   out["kind"] = "paste";
                   out["text"] = s.text;
                 },
                 [&](const TableSource& s) {
                   out["kind"] = "table";
                   out["name"] = s.name;
                   out["text"] = s.text;
                 },
             },
             source);
  return out;
}

// ---------------------------------------------------------------------------
// Reading

// The documents nest a handful of levels; anything this deep is refused.
constexpr std::size_t kMaxDepth = 128;

// One scalar parser event, flattened. Only non-negative whole numbers become Unsigned and keep
// their value. Negative integers and floats become OtherNumber with no value kept, so they never
// pass any 32-bit check. The default kind, Null, is exactly what null() sends.
struct Scalar {
  enum class Kind : std::uint8_t { Null, Bool, Unsigned, OtherNumber, String };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::uint64_t number = 0;
  std::string text;
};

// A whole number without sign, fraction or exponent that fits in 32 bits.
std::optional<std::uint32_t> as_u32(const Scalar& s) {
  if (s.kind != Scalar::Kind::Unsigned || s.number > std::numeric_limits<std::uint32_t>::max())
    return std::nullopt;
  return static_cast<std::uint32_t>(s.number);
}

// Only a string scalar reaches Date::parse_iso; any other kind gives nullopt.
std::optional<Date> as_date(const Scalar& s) {
  if (s.kind != Scalar::Kind::String) return std::nullopt;
  return Date::parse_iso(s.text);
}

// One open array or object. The reader keeps a stack of them; each gets the
// events of its own level and opens a child frame for a nested container.
class Frame {
 public:
  virtual ~Frame() = default;
  // Returning false from any handler refuses the document. By default every key is refused, which
  // suits frames that only ever read arrays.
  virtual bool key(std::string& /*name*/) { return false; }
  // The scalar is passed by mutable reference so a frame can move its text out instead of copying
  // it.
  virtual bool scalar(Scalar& value) = 0;
  // The frame that reads a nested container, or null to refuse it.
  virtual std::unique_ptr<Frame> open(bool object) = 0;
  // Runs at the container's end event. Returning false refuses the document with the record named
  // by its place in its parent (see SessionReader::pop).
  virtual bool close() { return true; }
};

// Reads and drops a value nobody asked for.
class SkipFrame final : public Frame {
 public:
  // Skipping accepts every key and scalar. Each nested container gets another SkipFrame, so the
  // whole subtree is consumed. Its depth is still bounded, because SessionReader::push checks the
  // stack size before calling open.
  bool key(std::string&) override { return true; }
  bool scalar(Scalar&) override { return true; }
  std::unique_ptr<Frame> open(bool) override { return std::make_unique<SkipFrame>(); }
};

// A value held until its record's tag is known: a text, a number, a list of
// texts, or something else that only matters if the tag needs this field.
struct Held {
  enum class Kind : std::uint8_t { Text, Number, TextList, Other };
  // How often the field appeared: once per key in object form, once per position in array form.
  // Every accessor demands exactly 1, so a missing or repeated field fails only when the kind's
  // make function reads it.
  int count = 0;
  Kind kind = Kind::Other;
  std::string text;
  std::uint64_t number = 0;
  std::vector<std::string> list;

  // A string's text is moved in and an unsigned number is kept. Anything else, such as a bool,
  // null or negative number, only marks the value Other.
  void take(Scalar& s) {
    if (s.kind == Scalar::Kind::String) {
      kind = Kind::Text;
      text = std::move(s.text);
    } else if (s.kind == Scalar::Kind::Unsigned) {
      kind = Kind::Number;
      number = s.number;
    } else {
      kind = Kind::Other;
    }
  }
  // Rvalue-qualified so callers write std::move(h[k]).as_text() and take the text out; each field
  // is read at most once.
  std::optional<std::string> as_text() && {
    if (count != 1 || kind != Kind::Text) return std::nullopt;
    return std::move(text);
  }
  std::optional<std::vector<std::string>> as_list() && {
    if (count != 1 || kind != Kind::TextList) return std::nullopt;
    return std::move(list);
  }
  std::optional<std::uint32_t> as_u32() const {
    if (count != 1 || kind != Kind::Number || number > std::numeric_limits<std::uint32_t>::max())
      return std::nullopt;
    return static_cast<std::uint32_t>(number);
  }
  std::optional<Date> as_date() const {
    if (count != 1 || kind != Kind::Text) return std::nullopt;
    return Date::parse_iso(text);
  }
};

// An array of texts into a held value; any other element makes it Other.
class HeldListFrame final : public Frame {
 public:
  // The list is cleared up front so a new list never appends to an earlier one.
  explicit HeldListFrame(Held& held) : held_(held) { held_.list.clear(); }
  bool scalar(Scalar& s) override {
    if (s.kind == Scalar::Kind::String) {
      held_.list.push_back(std::move(s.text));
    } else {
      // A non-text element does not refuse the document; it spoils the list, and reading continues
      // to the array's end.
      bad_ = true;
    }
    return true;
  }
  // A nested container also spoils the list, and a SkipFrame consumes it.
  std::unique_ptr<Frame> open(bool) override {
    bad_ = true;
    return std::make_unique<SkipFrame>();
  }
  bool close() override {
    // Example: ["a", 1] ends as Other with an empty list, so as_list fails and only a kind that
    // needs this field refuses the record.
    held_.kind = bad_ ? Held::Kind::Other : Held::Kind::TextList;
    if (bad_) held_.list.clear();
    return true;
  }

 private:
  Held& held_;
  bool bad_ = false;
};

// Opens a held value: an array may be a list of texts, anything else is Other.
std::unique_ptr<Frame> open_held(Held& held, bool object) {
  // Marked Other before opening, so an object value stays Other. For an array, the list frame
  // decides the kind at its close.
  held.kind = Held::Kind::Other;
  if (object) return std::make_unique<SkipFrame>();
  return std::make_unique<HeldListFrame>(held);
}

// Where the next value of a record goes: to the tag, to one of the record's
// fields, nowhere (a key nobody asked for), or nowhere because the record is
// broken and the document is refused.
enum class Slot : std::uint8_t { Tag, Field, Skip, Fail };
struct Target {
  Slot slot = Slot::Skip;
  // Meaningful only when slot is Slot::Field.
  std::size_t field = 0;  // with Slot::Field
};

// One kind of a tagged record: the tag that names it, its fields (indexes into
// the record's field names) in the order of its array form, and how the held
// fields make the value (false when a field is missing or of the wrong form).
template <typename Out>
struct TaggedKind {
  std::string_view tag;
  std::span<const std::size_t> fields;
  // Reads the held fields by index into the record's field names and stores the finished value in
  // out. Returns false when a needed field has the wrong form or count.
  bool (*make)(std::vector<Held>& held, Out& out);
};

// A tagged record in either form: an object whose tag key may stand anywhere
// (the other known keys are held until the end), or an array of the tag and
// then the tag's fields in order. Its kinds come from one table (of
// TaggedKind rows, or rows that extend them).
template <typename Out, typename Kind = TaggedKind<Out>>
class TaggedFrame final : public Frame {
 public:
  // One Held per field name, all with count 0. Only the fields the chosen kind lists are ever
  // read.
  TaggedFrame(bool object, std::string_view tag_key, std::span<const std::string_view> field_names,
              std::span<const Kind> kinds, Out& out)
      : object_(object),
        tag_key_(tag_key),
        field_names_(field_names),
        kinds_(kinds),
        out_(out),
        held_(field_names.size()) {}

  bool key(std::string& name) override {
    // Each key starts as Skip, so an unknown key's value, or the second value of a repeated field,
    // is dropped.
    current_ = {};
    if (name == tag_key_) {
      // A second tag key refuses at once, unlike a repeated field.
      if (tag_seen_) return false;
      tag_seen_ = true;
      current_.slot = Slot::Tag;
      return true;
    }
    for (std::size_t f = 0; f < field_names_.size(); ++f) {
      if (name != field_names_[f]) continue;
      // A repeated field is counted, and fails only if the tag needs it.
      if (held_[f].count++ == 0) current_ = {Slot::Field, f};
      return true;
    }
    return true;
  }

  // In object form the target comes from the preceding key. In array form it comes from the
  // element's position.
  bool scalar(Scalar& s) override {
    const Target target = next_target();
    switch (target.slot) {
      case Slot::Fail:
        return false;
      case Slot::Tag:
        // The tag must be a string naming a row of the kinds table.
        return take_tag(s);
      case Slot::Field:
        held_[target.field].take(s);
        return true;
      case Slot::Skip:
        return true;
    }
    return false;
  }

  std::unique_ptr<Frame> open(bool object) override {
    const Target target = next_target();
    switch (target.slot) {
      case Slot::Fail:
      // A container in the tag's place refuses, because the tag must be a string.
      case Slot::Tag:
        return nullptr;
      case Slot::Skip:
        return std::make_unique<SkipFrame>();
      case Slot::Field:
        return open_held(held_[target.field], object);
    }
    return nullptr;
  }

  bool close() override {
    // Without a matched tag there is no kind to build. In object form this also covers a record
    // that never had the tag key.
    if (!kind_) return false;
    // Array form must hold the tag and exactly the kind's fields. Example: ["fill_down", "B", 3]
    // ends at position 3, which is 1 + 2 fields. In object form a missing field instead shows as
    // count 0 to make.
    if (!object_ && position_ != 1 + kind_->fields.size()) return false;
    // make sees the held fields in table order, whatever order the keys arrived in.
    return kind_->make(held_, out_);
  }

 private:
  Target next_target() {
    // In object form the target was fixed by key().
    if (object_) return current_;
    const std::size_t at = position_++;
    // Position 0 is always the tag.
    if (at == 0) return {Slot::Tag};
    // Elements beyond the kind's field count refuse the document at once, rather than waiting for
    // close.
    if (!kind_ || at > kind_->fields.size()) return {Slot::Fail};
    const std::size_t f = kind_->fields[at - 1];
    // Counted here, since the array form has no keys, so the accessors see count 1.
    ++held_[f].count;
    return {Slot::Field, f};
  }

  // Linear search of the kinds table. An unknown tag refuses at the tag itself, so the refusal's
  // path points at it.
  bool take_tag(const Scalar& s) {
    if (s.kind != Scalar::Kind::String) return false;
    for (const Kind& kind : kinds_) {
      if (s.text == kind.tag) {
        kind_ = &kind;
        return true;
      }
    }
    return false;
  }

  bool object_;
  std::string_view tag_key_;
  std::span<const std::string_view> field_names_;
  std::span<const Kind> kinds_;
  Out& out_;
  std::vector<Held> held_;
  const Kind* kind_ = nullptr;
  bool tag_seen_ = false;
  Target current_;
  std::size_t position_ = 0;
};

// Question fields, in the order of their JSON names.
enum QField : std::size_t { kA, kB, kOptions, kChosen, kText, kUsed, kColumn, kBlockRow, kHeader };
// Indexed by QField. Some names are shared: "options" and "chosen" by the pick kinds and
// column_role, and "text" by weekday_mismatch and cell_meaning.
constexpr std::string_view kQuestionFieldNames[] = {"a",    "b",      "options",   "chosen", "text",
                                                    "used", "column", "block_row", "header"};
// Each field list gives both the array form's element order and the key order question_json
// writes.
constexpr std::size_t kPairFields[] = {kA, kB};
constexpr std::size_t kPickFields[] = {kOptions, kChosen};
constexpr std::size_t kMismatchFields[] = {kText, kUsed};
constexpr std::size_t kFillFields[] = {kColumn, kBlockRow};
constexpr std::size_t kRoleFields[] = {kHeader, kOptions, kChosen};
constexpr std::size_t kCellFields[] = {kText};

using QuestionOut = std::optional<Question>;
// A question's field values, in the order of its kind's fields.
using FieldValues = std::vector<OrderedJson>;

// One question kind, read and written: its tag and fields as the reader takes
// them, its place in the Question variant, and its field values as written.
struct QuestionKind : TaggedKind<QuestionOut> {
  // The kind's position among the Question variant's alternatives, checked by
  // rows_in_variant_order.
  std::size_t index;
  // Returns the question's field values in the same order as fields; question_json pairs them up
  // by position.
  FieldValues (*values)(const Question& question);
};

template <typename Kind, typename... Kinds>
constexpr std::size_t variant_index(const std::variant<Kinds...>*) {
  // Finds the first alternative that is Kind. If none matches, the result is the alternative
  // count, which then fails the row-order static_assert.
  constexpr bool same[] = {std::is_same_v<Kind, Kinds>...};
  return static_cast<std::size_t>(std::find(std::begin(same), std::end(same), true) -
                                  std::begin(same));
}

template <typename Kind>
constexpr QuestionKind question_kind(std::string_view tag, std::span<const std::size_t> fields,
                                     bool (*make)(std::vector<Held>&, QuestionOut&),
                                     FieldValues (*values)(const Question&)) {
  // The null pointer only carries the variant type so variant_index can deduce its alternatives.
  return {{tag, fields, make}, variant_index<Kind>(static_cast<const Question*>(nullptr)), values};
}

template <typename Pair>
bool make_pair_question(std::vector<Held>& h, QuestionOut& out) {
  // Both fields are taken before the check. On failure out stays empty and close refuses the
  // record.
  auto a = std::move(h[kA]).as_text();
  auto b = std::move(h[kB]).as_text();
  if (!a || !b) return false;
  out = Pair{std::move(*a), std::move(*b)};
  return true;
}

template <typename Pair>
FieldValues pair_values(const Question& question) {
  // std::get cannot throw here, because question_kind_of picked this row from the question's own
  // index.
  const auto& q = std::get<Pair>(question);
  return {q.a, q.b};
}

template <typename Pick>
bool make_pick_question(std::vector<Held>& h, QuestionOut& out) {
  auto options = std::move(h[kOptions]).as_list();
  auto chosen = std::move(h[kChosen]).as_text();
  if (!options || !chosen) return false;
  out = Pick{std::move(*options), std::move(*chosen)};
  return true;
}

template <typename Pick>
FieldValues pick_values(const Question& question) {
  const auto& q = std::get<Pick>(question);
  return {q.options, q.chosen};
}

// Every question kind the session knows, read and written: a new kind is one
// row here.
constexpr QuestionKind kQuestionKinds[] = {
    question_kind<SamePerson>("same_person", kPairFields, make_pair_question<SamePerson>,
                              pair_values<SamePerson>),
    question_kind<SameSite>("same_site", kPairFields, make_pair_question<SameSite>,
                            pair_values<SameSite>),
    question_kind<PickSheet>("pick_sheet", kPickFields, make_pick_question<PickSheet>,
                             pick_values<PickSheet>),
    question_kind<PickLayout>("pick_layout", kPickFields, make_pick_question<PickLayout>,
                              pick_values<PickLayout>),
    question_kind<WeekdayMismatch>(
        "weekday_mismatch", kMismatchFields,
        [](std::vector<Held>& h, QuestionOut& out) {
          // The date is parsed from the held text, so "used" must be a single ISO date string.
          const auto used = h[kUsed].as_date();
          auto text = std::move(h[kText]).as_text();
          if (!text || !used) return false;
          out = WeekdayMismatch{std::move(*text), *used};
          return true;
        },
        [](const Question& question) {
          const auto& q = std::get<WeekdayMismatch>(question);
          return FieldValues{q.text, iso(q.used)};
        }),
    question_kind<FillDown>(
        "fill_down", kFillFields,
        [](std::vector<Held>& h, QuestionOut& out) {
          auto column = std::move(h[kColumn]).as_text();
          // block_row must be a single whole number without sign, fraction or exponent that fits
          // 32 bits. For example, 4294967296 fails.
          const auto row = h[kBlockRow].as_u32();
          if (!column || !row) return false;
          out = FillDown{std::move(*column), *row};
          return true;
        },
        [](const Question& question) {
          const auto& q = std::get<FillDown>(question);
          return FieldValues{q.column, q.block_row};
        }),
    question_kind<ColumnRole>(
        "column_role", kRoleFields,
        [](std::vector<Held>& h, QuestionOut& out) {
          auto header = std::move(h[kHeader]).as_text();
          auto options = std::move(h[kOptions]).as_list();
          auto chosen = std::move(h[kChosen]).as_text();
          if (!header || !options || !chosen) return false;
          out = ColumnRole{std::move(*header), std::move(*options), std::move(*chosen)};
          return true;
        },
        [](const Question& question) {
          const auto& q = std::get<ColumnRole>(question);
          return FieldValues{q.header, q.options, q.chosen};
        }),
    question_kind<CellMeaning>(
        "cell_meaning", kCellFields,
        [](std::vector<Held>& h, QuestionOut& out) {
          auto text = std::move(h[kText]).as_text();
          if (!text) return false;
          out = CellMeaning{std::move(*text)};
          return true;
        },
        [](const Question& question) { return FieldValues{std::get<CellMeaning>(question).text}; }),
    question_kind<PasteAsTable>(
        "paste_as_table", {},
        [](std::vector<Held>&, QuestionOut& out) {
          // A kind with no fields: its array form is exactly ["paste_as_table"], and any other
          // keys in its object form are skipped.
          out = PasteAsTable{};
          return true;
        },
        [](const Question&) { return FieldValues{}; }),
};
// Together with the next check, this ties the table one-to-one to the Question variant.
static_assert(std::size(kQuestionKinds) == std::variant_size_v<Question>,
              "every question kind has a row");

// The rows stand in variant order, so a question's index finds its row.
constexpr bool rows_in_variant_order() {
  for (std::size_t i = 0; i < std::size(kQuestionKinds); ++i) {
    if (kQuestionKinds[i].index != i) return false;
  }
  return true;
}
static_assert(rows_in_variant_order(), "question kinds stand in the order of Question");

const QuestionKind& question_kind_of(const Question& question) {
  // Indexing by variant index is sound only because of the two static_asserts above.
  return kQuestionKinds[question.index()];
}

std::unique_ptr<Frame> question_frame(bool object, QuestionOut& out) {
  // Questions use "type" as their tag key and share one field-name list across all kinds.
  return std::make_unique<TaggedFrame<QuestionOut, QuestionKind>>(
      object, "type", kQuestionFieldNames, kQuestionKinds, out);
}

// Indexes into kSourceFieldNames; the source tag key is "kind".
enum SField : std::size_t { kName, kBytes, kSourceText };
constexpr std::string_view kSourceFieldNames[] = {"name", "bytes", "text"};
constexpr std::size_t kFileFields[] = {kName, kBytes};
constexpr std::size_t kPasteFields[] = {kSourceText};
constexpr std::size_t kTableFields[] = {kName, kSourceText};

constexpr TaggedKind<Source> kSourceKinds[] = {
    {"file", kFileFields,
     [](std::vector<Held>& h, Source& out) {
       auto name = std::move(h[kName]).as_text();
       // "bytes" must be base64 text. A decoding failure refuses the source like a missing field
       // would.
       const auto encoded = std::move(h[kBytes]).as_text();
       if (!name || !encoded) return false;
       auto bytes = base64_decode(*encoded);
       if (!bytes) return false;
       out = FileSource{std::move(*name), std::move(*bytes)};
       return true;
     }},
    {"paste", kPasteFields,
     [](std::vector<Held>& h, Source& out) {
       auto text = std::move(h[kSourceText]).as_text();
       if (!text) return false;
       out = PasteSource{std::move(*text)};
       return true;
     }},
    {"table", kTableFields,
     [](std::vector<Held>& h, Source& out) {
       auto text = std::move(h[kSourceText]).as_text();
       auto name = std::move(h[kName]).as_text();
       if (!text || !name) return false;
       out = TableSource{std::move(*name), std::move(*text)};
       return true;
     }},
};
// Only the row count is checked. Unlike questions, sources are read by tag search and never looked
// up by index.
static_assert(std::size(kSourceKinds) == std::variant_size_v<Source>,
              "every source kind has a row");

// A record of fixed fields in either form: an object (any key order, unknown
// keys skipped, each known key exactly once) or an array of exactly its fields.
class RecordFrame : public Frame {
 public:
  RecordFrame(bool object, std::span<const std::string_view> names)
      : object_(object), names_(names) {}

  // Each known key sets its bit in seen_. A repeat refuses at once, and an unknown key leaves
  // current_ as Skip.
  bool key(std::string& name) override {
    current_ = {};
    for (std::size_t f = 0; f < names_.size(); ++f) {
      if (name != names_[f]) continue;
      // seen_ is an unsigned bit set, so a record can have at most as many names as it has bits.
      // The widest record here has four.
      if (seen_ & (1u << f)) return false;
      seen_ |= 1u << f;
      current_ = {Slot::Field, f};
    }
    return true;
  }

  bool scalar(Scalar& s) override {
    const Target target = next_field();
    if (target.slot == Slot::Fail) return false;
    // A skipped key's scalar is accepted without reaching the subclass.
    return target.slot == Slot::Skip || field_scalar(target.field, s);
  }

  std::unique_ptr<Frame> open(bool object) override {
    const Target target = next_field();
    if (target.slot == Slot::Fail) return nullptr;
    if (target.slot == Slot::Skip) return std::make_unique<SkipFrame>();
    return field_open(target.field, object);
  }

  bool close() override {
    // Object form needs every bit set: with three names, seen_ must be 0b111. Array form needs
    // exactly as many elements as names.
    const bool complete = object_ ? seen_ == (1u << names_.size()) - 1 : position_ == names_.size();
    return complete && finish();
  }

 protected:
  virtual bool field_scalar(std::size_t field, Scalar& s) = 0;
  virtual std::unique_ptr<Frame> field_open(std::size_t field, bool object) = 0;
  virtual bool finish() { return true; }

 private:
  Target next_field() {
    if (object_) return current_;
    // Any element past the last field refuses the record at once.
    if (position_ >= names_.size()) return {Slot::Fail};
    return {Slot::Field, position_++};
  }

  bool object_;
  std::span<const std::string_view> names_;
  unsigned seen_ = 0;
  Target current_;
  std::size_t position_ = 0;
};

// An answer in object form: exactly one key, either "yes" or "no" with a null value, or "pick"
// with a string value, as in {"pick": "Sheet2"}.
class AnswerFrame final : public Frame {
 public:
  explicit AnswerFrame(std::optional<Answer>& out) : out_(out) {}
  bool key(std::string& name) override {
    // A second key refuses, even when it repeats the first.
    if (keys_++ > 0) return false;
    if (name == "yes") {
      kind_ = 0;
    } else if (name == "no") {
      kind_ = 1;
    } else if (name == "pick") {
      kind_ = 2;
    } else {
      return false;
    }
    return true;
  }
  bool scalar(Scalar& s) override {
    if (kind_ == 2) {
      if (s.kind != Scalar::Kind::String) return false;
      out_ = AnswerPick{std::move(s.text)};
      return true;
    }
    // "yes" and "no" take only null as their value.
    if (s.kind != Scalar::Kind::Null) return false;
    out_ = kind_ == 0 ? Answer{AnswerYes{}} : Answer{AnswerNo{}};
    return true;
  }
  // No answer value is a container.
  std::unique_ptr<Frame> open(bool) override { return nullptr; }
  // An empty object never sets out_ and is refused.
  bool close() override { return out_.has_value(); }

 private:
  std::optional<Answer>& out_;
  int keys_ = 0;
  int kind_ = -1;
};

// [question, answer]
class ItemFrame final : public Frame {
 public:
  // A two-element array: the question in either form, then the answer as the string "yes" or "no"
  // or as an answer object.
  explicit ItemFrame(std::vector<AnswerItem>& items) : items_(items) {}
  bool scalar(Scalar& s) override {
    // position_ counts every element, scalar or container, so a scalar is allowed only in second
    // place.
    if (position_++ != 1 || s.kind != Scalar::Kind::String) return false;
    if (s.text == "yes") {
      answer_ = AnswerYes{};
    } else if (s.text == "no") {
      answer_ = AnswerNo{};
    } else {
      return false;
    }
    return true;
  }
  std::unique_ptr<Frame> open(bool object) override {
    const std::size_t at = position_++;
    // The first element must be a container; a tagged question frame reads it in object or array
    // form.
    if (at == 0) return question_frame(object, question_);
    // A second-place array, or any third element, refuses.
    if (at == 1 && object) return std::make_unique<AnswerFrame>(answer_);
    return nullptr;
  }
  bool close() override {
    // The item is appended only when it has exactly two elements and both parsed. A failed item
    // has already refused the document, so no partial item is kept.
    if (position_ != 2 || !question_ || !answer_) return false;
    items_.push_back({std::move(*question_), std::move(*answer_)});
    return true;
  }

 private:
  std::vector<AnswerItem>& items_;
  std::optional<Question> question_;
  std::optional<Answer> answer_;
  std::size_t position_ = 0;
};

// The items list: an array of item arrays. A scalar or object element refuses, and the default
// key() refuses keys.
class ItemsFrame final : public Frame {
 public:
  explicit ItemsFrame(std::vector<AnswerItem>& items) : items_(items) {}
  bool scalar(Scalar&) override { return false; }
  std::unique_ptr<Frame> open(bool object) override {
    if (object) return nullptr;
    return std::make_unique<ItemFrame>(items_);
  }

 private:
  std::vector<AnswerItem>& items_;
};

// The answers record has a single field, "items", which must be an array.
constexpr std::string_view kAnswersFields[] = {"items"};

class AnswersFrame final : public RecordFrame {
 public:
  AnswersFrame(bool object, Answers& out) : RecordFrame(object, kAnswersFields), out_(out) {}

 protected:
  bool field_scalar(std::size_t, Scalar&) override { return false; }
  std::unique_ptr<Frame> field_open(std::size_t, bool object) override {
    if (object) return nullptr;
    return std::make_unique<ItemsFrame>(out_.items);
  }

 private:
  Answers& out_;
};

class WorkdaysFrame final : public Frame {
 public:
  // Exactly seven booleans. An eighth refuses at once, fewer refuse at close, and any other value
  // refuses.
  explicit WorkdaysFrame(std::array<bool, 7>& out) : out_(out) {}
  bool scalar(Scalar& s) override {
    if (s.kind != Scalar::Kind::Bool || count_ >= out_.size()) return false;
    out_[count_++] = s.boolean;
    return true;
  }
  std::unique_ptr<Frame> open(bool) override { return nullptr; }
  bool close() override { return count_ == out_.size(); }

 private:
  std::array<bool, 7>& out_;
  std::size_t count_ = 0;
};

class DatesFrame final : public Frame {
 public:
  // Dates go into a set, so repeats collapse and order does not matter. An empty array is accepted
  // because close keeps the default.
  explicit DatesFrame(std::set<Date>& out) : out_(out) {}
  bool scalar(Scalar& s) override {
    const auto date = as_date(s);
    if (!date) return false;
    out_.insert(*date);
    return true;
  }
  std::unique_ptr<Frame> open(bool) override { return nullptr; }

 private:
  std::set<Date>& out_;
};

enum SettingsField : std::size_t { kWorkdays, kDaysOff, kToday };
constexpr std::string_view kSettingsFields[] = {"workdays", "days_off", "today"};

class SettingsFrame final : public RecordFrame {
 public:
  SettingsFrame(bool object, Settings& out) : RecordFrame(object, kSettingsFields), out_(out) {}

 protected:
  // Only "today" takes a scalar, and it must be an ISO date string. "workdays" and "days_off" must
  // be arrays.
  bool field_scalar(std::size_t field, Scalar& s) override {
    if (field != kToday) return false;
    const auto date = as_date(s);
    if (!date) return false;
    out_.today = *date;
    return true;
  }
  std::unique_ptr<Frame> field_open(std::size_t field, bool object) override {
    // No settings field is an object, and "today" may not be a container.
    if (object || field == kToday) return nullptr;
    if (field == kWorkdays) return std::make_unique<WorkdaysFrame>(out_.workdays);
    return std::make_unique<DatesFrame>(out_.days_off);
  }

 private:
  Settings& out_;
};

enum SessionField : std::size_t { kVersion, kSource, kAnswers, kSettings };
constexpr std::string_view kSessionFields[] = {"version", "source", "answers", "settings"};

class SessionFrame final : public RecordFrame {
 public:
  SessionFrame(bool object, Session& out) : RecordFrame(object, kSessionFields), out_(out) {}

 protected:
  // Only "version" takes a scalar: a whole number that fits 32 bits. Newer versions are refused
  // later, in session_from_json, once the whole document has been read.
  bool field_scalar(std::size_t field, Scalar& s) override {
    if (field != kVersion) return false;
    const auto version = as_u32(s);
    if (!version) return false;
    out_.version = *version;
    return true;
  }
  std::unique_ptr<Frame> field_open(std::size_t field, bool object) override {
    switch (field) {
      case kSource:
        // Sources use "kind" as their tag key, matching what source_json writes.
        return std::make_unique<TaggedFrame<Source>>(object, "kind", kSourceFieldNames,
                                                     kSourceKinds, out_.source);
      case kAnswers:
        return std::make_unique<AnswersFrame>(object, out_.answers);
      case kSettings:
        return std::make_unique<SettingsFrame>(object, out_.settings);
      default:
        return nullptr;
    }
  }

 private:
  Session& out_;
};

// The top level: exactly one session value.
class RootFrame final : public Frame {
 public:
  explicit RootFrame(Session& out) : out_(out) {}
  bool scalar(Scalar&) override { return false; }
  std::unique_ptr<Frame> open(bool object) override {
    // A second top-level value refuses; the top level cannot take a scalar either.
    if (done_) return nullptr;
    done_ = true;
    return std::make_unique<SessionFrame>(object, out_);
  }

 private:
  Session& out_;
  bool done_ = false;
};

// Feeds the parser's events to the frames, keeping where in the document each
// level stands so that a refusal can say where it happened.
class SessionReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  // The root frame and its level are pushed together, and push and pop keep stack_ and levels_ the
  // same length.
  explicit SessionReader(Session& out) {
    stack_.push_back(std::make_unique<RootFrame>(out));
    levels_.emplace_back();
  }

  // Why the document was refused; meaningful once parsing gave up.
  SessionFailure failure() const {
    // The fallback covers a parse that stopped without any handler recording why.
    return failure_.value_or(SessionFailure(SessionError::NotJson, "the parser gave up"));
  }

  bool null() override {
    Scalar s;
    return scalar(s);
  }
  bool boolean(bool value) override {
    Scalar s;
    s.kind = Scalar::Kind::Bool;
    s.boolean = value;
    return scalar(s);
  }
  // The parser reports negative integers here; they never match a field that needs a count or
  // version.
  bool number_integer(number_integer_t) override {
    Scalar s;
    s.kind = Scalar::Kind::OtherNumber;
    return scalar(s);
  }
  bool number_unsigned(number_unsigned_t value) override {
    Scalar s;
    s.kind = Scalar::Kind::Unsigned;
    s.number = value;
    return scalar(s);
  }
  bool number_float(number_float_t, const string_t&) override {
    Scalar s;
    s.kind = Scalar::Kind::OtherNumber;
    return scalar(s);
  }
  bool string(string_t& value) override {
    Scalar s;
    s.kind = Scalar::Kind::String;
    s.text = std::move(value);
    return scalar(s);
  }
  // JSON text carries no binary values, so this event is refused outright.
  bool binary(binary_t&) override { return refuse("unexpected value"); }
  bool start_object(std::size_t) override { return push(true); }
  bool key(string_t& name) override {
    // The session's own keys are written bare and deeper keys get a leading dot, giving paths such
    // as "settings.today" or "answers.items[2][0].a".
    levels_.back().at = levels_.size() > 2 ? "." + name : name;
    return stack_.back()->key(name) || refuse("unexpected key");
  }
  bool end_object() override { return pop(); }
  bool start_array(std::size_t) override { return push(false); }
  bool end_array() override { return pop(); }
  // The parser's message is dropped; only the byte position is reported.
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception&) override {
    failure_ = SessionFailure(SessionError::NotJson, "at byte " + std::to_string(position));
    return false;
  }

 private:
  // Where one open container stands: the key or index of its current value.
  struct Level {
    bool array = false;
    std::size_t count = 0;
    std::string at;
  };

  // The next value of an array level gets its index.
  void next_value() {
    Level& level = levels_.back();
    // Array elements are named by index, and count increases once per element, starting at [0].
    if (level.array) level.at = "[" + std::to_string(level.count++) + "]";
  }
  // Joins the first levels entries. An empty result, for example a failure before any key, reads
  // "the top level".
  std::string path(std::size_t levels) const {
    std::string out;
    for (std::size_t i = 0; i < levels; ++i) out += levels_[i].at;
    return out.empty() ? "the top level" : out;
  }
  // By default the path runs through the innermost level; it is clamped to the number of levels
  // that exist.
  bool refuse(std::string_view what, std::size_t levels = SIZE_MAX) {
    failure_ = SessionFailure(SessionError::NotASession,
                              path(std::min(levels, levels_.size())) + ": " + std::string(what));
    return false;
  }

  bool scalar(Scalar& s) {
    next_value();
    return stack_.back()->scalar(s) || refuse("unexpected value");
  }
  bool push(bool object) {
    next_value();
    // The root frame is not a level of nesting.
    if (stack_.size() >= kMaxDepth) {
      // stack_ includes the root frame, so at most 127 nested containers open. The check comes
      // before open, so no frame is built for the refused container.
      failure_ = SessionFailure(SessionError::TooDeep, path(levels_.size()));
      return false;
    }
    auto child = stack_.back()->open(object);
    if (!child) return refuse(object ? "unexpected object" : "unexpected array");
    stack_.push_back(std::move(child));
    // The new level starts with no place; its first key or element gives it one.
    levels_.push_back({.array = !object, .count = 0, .at = {}});
    return true;
  }
  bool pop() {
    // A record that does not close is named by its place in its parent.
    if (!stack_.back()->close()) return refuse("incomplete or invalid", levels_.size() - 1);
    stack_.pop_back();
    levels_.pop_back();
    return true;
  }

  std::vector<std::unique_ptr<Frame>> stack_;
  std::vector<Level> levels_;  // one per frame
  std::optional<SessionFailure> failure_;
};

}  // namespace

// Writes the keys in the same order as the reader's field tables, though the reader accepts any
// order. dump() throws on strings that are not valid UTF-8; that exception is rethrown as an
// internal error.
std::string session_to_json(const Session& session) {
  try {
    OrderedJson items = OrderedJson::array();
    for (const AnswerItem& item : session.answers.items) {
      items.push_back(OrderedJson::array({question_json(item.question), answer_json(item.answer)}));
    }
    OrderedJson days_off = OrderedJson::array();
    for (const Date& day : session.settings.days_off) days_off.push_back(iso(day));

    OrderedJson doc = OrderedJson::object();
    doc["version"] = session.version;
    doc["source"] = source_json(session.source);
    doc["answers"] = OrderedJson::object();
    doc["answers"]["items"] = std::move(items);
    doc["settings"] = OrderedJson::object();
    // The seven-element array becomes a JSON array of seven booleans, which is what WorkdaysFrame
    // reads back.
    doc["settings"]["workdays"] = session.settings.workdays;
    doc["settings"]["days_off"] = std::move(days_off);
    doc["settings"]["today"] = iso(session.settings.today);

    // dump() with no indent writes a compact single-line document.
    return doc.dump();
  } catch (const nlohmann::json::exception&) {
    throw InternalError("session serializes");
  }
}

std::string_view session_error_name(SessionError error) {
  switch (error) {
    case SessionError::NotJson:
      return "NotJson";
    case SessionError::NotASession:
      return "NotASession";
    case SessionError::TooDeep:
      return "TooDeep";
    case SessionError::NewerVersion:
      return "NewerVersion";
    case SessionError::NotAWorkbook:
      return "NotAWorkbook";
    case SessionError::NoStateSheet:
      return "NoStateSheet";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

SessionResult session_from_json(std::string_view text) {
  Session session;
  SessionReader reader(session);
  bool ok = false;
  try {
    // strict=true makes the parser refuse anything after the first value, and comments are not
    // allowed. The reader writes straight into session as events arrive.
    ok = nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &reader,
                                   nlohmann::json::input_format_t::json, /*strict=*/true,
                                   /*ignore_comments=*/false);
  } catch (const nlohmann::json::exception& e) {
    // Any exception the parser raises is reported as text that is not JSON, with the parser's
    // message.
    return std::unexpected(SessionFailure(SessionError::NotJson, e.what()));
  }
  if (!ok) return std::unexpected(reader.failure());
  // Checked only after a full read, so a newer document that does not fit the current shape is
  // refused as NotASession instead.
  if (session.version > kSessionVersion) {
    return std::unexpected(
        SessionFailure(SessionError::NewerVersion, "version " + std::to_string(session.version)));
  }
  return session;
}

// The JSON forms of questions and answers.

std::string_view question_tag(const Question& question) {
  return question_kind_of(question).tag;
}

// The "type" key comes first, then the kind's fields in their array-form order; the reader accepts
// these keys in any order.
nlohmann::ordered_json question_json(const Question& question) {
  const QuestionKind& kind = question_kind_of(question);
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["type"] = kind.tag;
  FieldValues values = kind.values(question);
  for (std::size_t i = 0; i < kind.fields.size(); ++i) {
    out[std::string(kQuestionFieldNames[kind.fields[i]])] = std::move(values[i]);
  }
  return out;
}

// Yes and no are bare strings, which ItemFrame::scalar reads. A pick is a one-key object, which
// AnswerFrame reads.
nlohmann::ordered_json answer_json(const Answer& answer) {
  return std::visit(Overloaded{
                        [](const AnswerYes&) { return nlohmann::ordered_json("yes"); },
                        [](const AnswerNo&) { return nlohmann::ordered_json("no"); },
                        [](const AnswerPick& a) {
                          nlohmann::ordered_json out = nlohmann::ordered_json::object();
                          out["pick"] = a.text;
                          return out;
                        },
                    },
                    answer);
}

}  // namespace kestrova
