// The session JSON: written with nlohmann-json in a fixed key order, read
// strictly through its SAX interface into the session records directly, so a
// hostile document never builds a tree larger than the session it describes.

#include "core/session/session_json.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "base/base64.h"
#include "base/error.h"
#include "base/overloaded.h"

namespace kestrova {

namespace {

using OrderedJson = nlohmann::ordered_json;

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

std::optional<Date> as_date(const Scalar& s) {
  if (s.kind != Scalar::Kind::String) return std::nullopt;
  return Date::parse_iso(s.text);
}

// One open array or object. The reader keeps a stack of them; each gets the
// events of its own level and opens a child frame for a nested container.
class Frame {
 public:
  virtual ~Frame() = default;
  virtual bool key(std::string& /*name*/) { return false; }
  virtual bool scalar(Scalar& value) = 0;
  // The frame that reads a nested container, or null to refuse it.
  virtual std::unique_ptr<Frame> open(bool object) = 0;
  virtual bool close() { return true; }
};

// Reads and drops a value nobody asked for.
class SkipFrame final : public Frame {
 public:
  bool key(std::string&) override { return true; }
  bool scalar(Scalar&) override { return true; }
  std::unique_ptr<Frame> open(bool) override { return std::make_unique<SkipFrame>(); }
};

// A value held until its record's tag is known: a text, a number, a list of
// texts, or something else that only matters if the tag needs this field.
struct Held {
  enum class Kind : std::uint8_t { Text, Number, TextList, Other };
  int count = 0;
  Kind kind = Kind::Other;
  std::string text;
  std::uint64_t number = 0;
  std::vector<std::string> list;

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
  explicit HeldListFrame(Held& held) : held_(held) { held_.list.clear(); }
  bool scalar(Scalar& s) override {
    if (s.kind == Scalar::Kind::String) {
      held_.list.push_back(std::move(s.text));
    } else {
      bad_ = true;
    }
    return true;
  }
  std::unique_ptr<Frame> open(bool) override {
    bad_ = true;
    return std::make_unique<SkipFrame>();
  }
  bool close() override {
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
  held.kind = Held::Kind::Other;
  if (object) return std::make_unique<SkipFrame>();
  return std::make_unique<HeldListFrame>(held);
}

// A tagged record in either form: an object whose tag key may stand anywhere
// (the other known keys are held until the end), or an array of the tag and
// then the tag's fields in order.
class TaggedFrame : public Frame {
 public:
  TaggedFrame(bool object, std::string_view tag_key, std::span<const std::string_view> tags,
              std::span<const std::string_view> field_names)
      : object_(object),
        tag_key_(tag_key),
        tags_(tags),
        field_names_(field_names),
        held_(field_names.size()) {}

  bool key(std::string& name) override {
    current_ = kSkip;
    if (name == tag_key_) {
      if (tag_seen_) return false;
      tag_seen_ = true;
      current_ = kTag;
      return true;
    }
    for (std::size_t f = 0; f < field_names_.size(); ++f) {
      if (name != field_names_[f]) continue;
      // A repeated field is counted, and fails only if the tag needs it.
      if (held_[f].count++ == 0) current_ = static_cast<int>(f);
      return true;
    }
    return true;
  }

  bool scalar(Scalar& s) override {
    const int target = next_target();
    if (target == kFail) return false;
    if (target == kTag) return take_tag(s);
    if (target >= 0) held_[target].take(s);
    return true;
  }

  std::unique_ptr<Frame> open(bool object) override {
    const int target = next_target();
    if (target == kFail || target == kTag) return nullptr;
    if (target == kSkip) return std::make_unique<SkipFrame>();
    return open_held(held_[target], object);
  }

  bool close() override {
    if (!tag_) return false;
    if (!object_ && position_ != 1 + fields_of(*tag_).size()) return false;
    return build(*tag_, held_);
  }

 protected:
  // The fields of a tag, as indexes into field_names, in their order.
  virtual std::span<const int> fields_of(std::size_t tag) const = 0;
  virtual bool build(std::size_t tag, std::vector<Held>& held) = 0;

 private:
  static constexpr int kTag = -1;
  static constexpr int kSkip = -2;
  static constexpr int kFail = -3;

  int next_target() {
    if (object_) return current_;
    const std::size_t at = position_++;
    if (at == 0) return kTag;
    if (!tag_) return kFail;
    const auto fields = fields_of(*tag_);
    if (at > fields.size()) return kFail;
    const int f = fields[at - 1];
    ++held_[f].count;
    return f;
  }

  bool take_tag(const Scalar& s) {
    if (s.kind != Scalar::Kind::String) return false;
    for (std::size_t t = 0; t < tags_.size(); ++t) {
      if (s.text == tags_[t]) {
        tag_ = t;
        return true;
      }
    }
    return false;
  }

  bool object_;
  std::string_view tag_key_;
  std::span<const std::string_view> tags_;
  std::span<const std::string_view> field_names_;
  std::vector<Held> held_;
  std::optional<std::size_t> tag_;
  bool tag_seen_ = false;
  int current_ = kSkip;
  std::size_t position_ = 0;
};

// Question fields, in the order of their JSON names.
enum QField : int { kA, kB, kOptions, kChosen, kText, kUsed, kColumn, kBlockRow, kHeader };
constexpr std::string_view kQuestionFieldNames[] = {"a",    "b",      "options",   "chosen", "text",
                                                    "used", "column", "block_row", "header"};
constexpr std::string_view kQuestionTags[] = {"same_person", "same_site",        "pick_sheet",
                                              "pick_layout", "weekday_mismatch", "fill_down",
                                              "column_role", "cell_meaning",     "paste_as_table"};
constexpr int kPairFields[] = {kA, kB};
constexpr int kPickFields[] = {kOptions, kChosen};
constexpr int kMismatchFields[] = {kText, kUsed};
constexpr int kFillFields[] = {kColumn, kBlockRow};
constexpr int kRoleFields[] = {kHeader, kOptions, kChosen};
constexpr int kCellFields[] = {kText};
constexpr std::span<const int> kQuestionFields[] = {kPairFields, kPairFields,     kPickFields,
                                                    kPickFields, kMismatchFields, kFillFields,
                                                    kRoleFields, kCellFields,     {}};

class QuestionFrame final : public TaggedFrame {
 public:
  QuestionFrame(bool object, std::optional<Question>& out)
      : TaggedFrame(object, "type", kQuestionTags, kQuestionFieldNames), out_(out) {}

 protected:
  std::span<const int> fields_of(std::size_t tag) const override { return kQuestionFields[tag]; }

  bool build(std::size_t tag, std::vector<Held>& h) override {
    switch (tag) {
      case 0:
      case 1: {
        auto a = std::move(h[kA]).as_text();
        auto b = std::move(h[kB]).as_text();
        if (!a || !b) return false;
        if (tag == 0) {
          out_ = SamePerson{std::move(*a), std::move(*b)};
        } else {
          out_ = SameSite{std::move(*a), std::move(*b)};
        }
        return true;
      }
      case 2:
      case 3: {
        auto options = std::move(h[kOptions]).as_list();
        auto chosen = std::move(h[kChosen]).as_text();
        if (!options || !chosen) return false;
        if (tag == 2) {
          out_ = PickSheet{std::move(*options), std::move(*chosen)};
        } else {
          out_ = PickLayout{std::move(*options), std::move(*chosen)};
        }
        return true;
      }
      case 4: {
        const auto used = h[kUsed].as_date();
        auto text = std::move(h[kText]).as_text();
        if (!text || !used) return false;
        out_ = WeekdayMismatch{std::move(*text), *used};
        return true;
      }
      case 5: {
        auto column = std::move(h[kColumn]).as_text();
        const auto row = h[kBlockRow].as_u32();
        if (!column || !row) return false;
        out_ = FillDown{std::move(*column), *row};
        return true;
      }
      case 6: {
        auto header = std::move(h[kHeader]).as_text();
        auto options = std::move(h[kOptions]).as_list();
        auto chosen = std::move(h[kChosen]).as_text();
        if (!header || !options || !chosen) return false;
        out_ = ColumnRole{std::move(*header), std::move(*options), std::move(*chosen)};
        return true;
      }
      case 7: {
        auto text = std::move(h[kText]).as_text();
        if (!text) return false;
        out_ = CellMeaning{std::move(*text)};
        return true;
      }
      default:
        out_ = PasteAsTable{};
        return true;
    }
  }

 private:
  std::optional<Question>& out_;
};

enum SField : int { kName, kBytes, kSourceText };
constexpr std::string_view kSourceFieldNames[] = {"name", "bytes", "text"};
constexpr std::string_view kSourceKinds[] = {"file", "paste", "table"};
constexpr int kFileFields[] = {kName, kBytes};
constexpr int kPasteFields[] = {kSourceText};
constexpr int kTableFields[] = {kName, kSourceText};
constexpr std::span<const int> kSourceFields[] = {kFileFields, kPasteFields, kTableFields};

class SourceFrame final : public TaggedFrame {
 public:
  SourceFrame(bool object, Source& out)
      : TaggedFrame(object, "kind", kSourceKinds, kSourceFieldNames), out_(out) {}

 protected:
  std::span<const int> fields_of(std::size_t tag) const override { return kSourceFields[tag]; }

  bool build(std::size_t tag, std::vector<Held>& h) override {
    if (tag == 0) {
      auto name = std::move(h[kName]).as_text();
      const auto encoded = std::move(h[kBytes]).as_text();
      if (!name || !encoded) return false;
      auto bytes = base64_decode(*encoded);
      if (!bytes) return false;
      out_ = FileSource{std::move(*name), std::move(*bytes)};
      return true;
    }
    auto text = std::move(h[kSourceText]).as_text();
    if (!text) return false;
    if (tag == 1) {
      out_ = PasteSource{std::move(*text)};
      return true;
    }
    auto name = std::move(h[kName]).as_text();
    if (!name) return false;
    out_ = TableSource{std::move(*name), std::move(*text)};
    return true;
  }

 private:
  Source& out_;
};

// A record of fixed fields in either form: an object (any key order, unknown
// keys skipped, each known key exactly once) or an array of exactly its fields.
class RecordFrame : public Frame {
 public:
  RecordFrame(bool object, std::span<const std::string_view> names)
      : object_(object), names_(names) {}

  bool key(std::string& name) override {
    current_ = -1;
    for (std::size_t f = 0; f < names_.size(); ++f) {
      if (name != names_[f]) continue;
      if (seen_ & (1u << f)) return false;
      seen_ |= 1u << f;
      current_ = static_cast<int>(f);
    }
    return true;
  }

  bool scalar(Scalar& s) override {
    const int f = next_field();
    if (f == kFail) return false;
    return f < 0 || field_scalar(f, s);
  }

  std::unique_ptr<Frame> open(bool object) override {
    const int f = next_field();
    if (f == kFail) return nullptr;
    if (f < 0) return std::make_unique<SkipFrame>();
    return field_open(f, object);
  }

  bool close() override {
    const bool complete = object_ ? seen_ == (1u << names_.size()) - 1 : position_ == names_.size();
    return complete && finish();
  }

 protected:
  virtual bool field_scalar(int field, Scalar& s) = 0;
  virtual std::unique_ptr<Frame> field_open(int field, bool object) = 0;
  virtual bool finish() { return true; }

 private:
  static constexpr int kFail = -2;

  int next_field() {
    if (object_) return current_;
    if (position_ >= names_.size()) return kFail;
    return static_cast<int>(position_++);
  }

  bool object_;
  std::span<const std::string_view> names_;
  unsigned seen_ = 0;
  int current_ = -1;
  std::size_t position_ = 0;
};

class AnswerFrame final : public Frame {
 public:
  explicit AnswerFrame(std::optional<Answer>& out) : out_(out) {}
  bool key(std::string& name) override {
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
    if (s.kind != Scalar::Kind::Null) return false;
    out_ = kind_ == 0 ? Answer{AnswerYes{}} : Answer{AnswerNo{}};
    return true;
  }
  std::unique_ptr<Frame> open(bool) override { return nullptr; }
  bool close() override { return out_.has_value(); }

 private:
  std::optional<Answer>& out_;
  int keys_ = 0;
  int kind_ = -1;
};

// [question, answer]
class ItemFrame final : public Frame {
 public:
  explicit ItemFrame(std::vector<AnswerItem>& items) : items_(items) {}
  bool scalar(Scalar& s) override {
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
    if (at == 0) return std::make_unique<QuestionFrame>(object, question_);
    if (at == 1 && object) return std::make_unique<AnswerFrame>(answer_);
    return nullptr;
  }
  bool close() override {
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

constexpr std::string_view kAnswersFields[] = {"items"};

class AnswersFrame final : public RecordFrame {
 public:
  AnswersFrame(bool object, Answers& out) : RecordFrame(object, kAnswersFields), out_(out) {}

 protected:
  bool field_scalar(int, Scalar&) override { return false; }
  std::unique_ptr<Frame> field_open(int, bool object) override {
    if (object) return nullptr;
    return std::make_unique<ItemsFrame>(out_.items);
  }

 private:
  Answers& out_;
};

class WorkdaysFrame final : public Frame {
 public:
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

enum SettingsField : int { kWorkdays, kDaysOff, kToday };
constexpr std::string_view kSettingsFields[] = {"workdays", "days_off", "today"};

class SettingsFrame final : public RecordFrame {
 public:
  SettingsFrame(bool object, Settings& out) : RecordFrame(object, kSettingsFields), out_(out) {}

 protected:
  bool field_scalar(int field, Scalar& s) override {
    if (field != kToday) return false;
    const auto date = as_date(s);
    if (!date) return false;
    out_.today = *date;
    return true;
  }
  std::unique_ptr<Frame> field_open(int field, bool object) override {
    if (object || field == kToday) return nullptr;
    if (field == kWorkdays) return std::make_unique<WorkdaysFrame>(out_.workdays);
    return std::make_unique<DatesFrame>(out_.days_off);
  }

 private:
  Settings& out_;
};

enum SessionField : int { kVersion, kSource, kAnswers, kSettings };
constexpr std::string_view kSessionFields[] = {"version", "source", "answers", "settings"};

class SessionFrame final : public RecordFrame {
 public:
  SessionFrame(bool object, Session& out) : RecordFrame(object, kSessionFields), out_(out) {}

 protected:
  bool field_scalar(int field, Scalar& s) override {
    if (field != kVersion) return false;
    const auto version = as_u32(s);
    if (!version) return false;
    out_.version = *version;
    return true;
  }
  std::unique_ptr<Frame> field_open(int field, bool object) override {
    switch (field) {
      case kSource:
        return std::make_unique<SourceFrame>(object, out_.source);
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
  explicit SessionReader(Session& out) {
    stack_.push_back(std::make_unique<RootFrame>(out));
    levels_.emplace_back();
  }

  // Why the document was refused; meaningful once parsing gave up.
  SessionFailure failure() const {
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
  bool binary(binary_t&) override { return refuse("unexpected value"); }
  bool start_object(std::size_t) override { return push(true); }
  bool key(string_t& name) override {
    levels_.back().at = levels_.size() > 2 ? "." + name : name;
    return stack_.back()->key(name) || refuse("unexpected key");
  }
  bool end_object() override { return pop(); }
  bool start_array(std::size_t) override { return push(false); }
  bool end_array() override { return pop(); }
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
    if (level.array) level.at = "[" + std::to_string(level.count++) + "]";
  }
  std::string path(std::size_t levels) const {
    std::string out;
    for (std::size_t i = 0; i < levels; ++i) out += levels_[i].at;
    return out.empty() ? "the top level" : out;
  }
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
      failure_ = SessionFailure(SessionError::TooDeep, path(levels_.size()));
      return false;
    }
    auto child = stack_.back()->open(object);
    if (!child) return refuse(object ? "unexpected object" : "unexpected array");
    stack_.push_back(std::move(child));
    levels_.push_back({.array = !object});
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
    doc["settings"]["workdays"] = session.settings.workdays;
    doc["settings"]["days_off"] = std::move(days_off);
    doc["settings"]["today"] = iso(session.settings.today);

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
  return "?";
}

SessionResult session_from_json(std::string_view text) {
  Session session;
  SessionReader reader(session);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &reader,
                                   nlohmann::json::input_format_t::json, /*strict=*/true,
                                   /*ignore_comments=*/false);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(SessionFailure(SessionError::NotJson, e.what()));
  }
  if (!ok) return std::unexpected(reader.failure());
  if (session.version > kSessionVersion) {
    return std::unexpected(
        SessionFailure(SessionError::NewerVersion, "version " + std::to_string(session.version)));
  }
  return session;
}

// The JSON forms of questions, answers and question views.

nlohmann::ordered_json question_json(const Question& question) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["type"] = question_tag(question);
  std::visit(Overloaded{
                 [&](const SamePerson& q) {
                   out["a"] = q.a;
                   out["b"] = q.b;
                 },
                 [&](const SameSite& q) {
                   out["a"] = q.a;
                   out["b"] = q.b;
                 },
                 [&](const PickSheet& q) {
                   out["options"] = q.options;
                   out["chosen"] = q.chosen;
                 },
                 [&](const PickLayout& q) {
                   out["options"] = q.options;
                   out["chosen"] = q.chosen;
                 },
                 [&](const WeekdayMismatch& q) {
                   out["text"] = q.text;
                   out["used"] = iso(q.used);
                 },
                 [&](const FillDown& q) {
                   out["column"] = q.column;
                   out["block_row"] = q.block_row;
                 },
                 [&](const ColumnRole& q) {
                   out["header"] = q.header;
                   out["options"] = q.options;
                   out["chosen"] = q.chosen;
                 },
                 [&](const CellMeaning& q) { out["text"] = q.text; },
                 [&](const PasteAsTable&) {},
             },
             question);
  return out;
}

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

nlohmann::ordered_json question_view_json(const QuestionView& view) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["subject"] = view.subject;
  out["text"] = view.text;
  out["options"] = view.options;
  if (view.current) out["current"] = *view.current;
  out["question"] = question_json(view.question);
  return out;
}

}  // namespace kestrova
