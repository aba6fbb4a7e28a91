// The session file: written with nlohmann-json in a fixed key order, read
// strictly through its SAX interface into the session records directly, so a
// hostile document never builds a tree larger than the session it describes.
#include "core/save/session_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/base64.h"
#include "base/error.h"
#include "base/overloaded.h"
#include "core/model/session.h"
#include "core/save/session_frames.h"
#include "core/save/session_json.h"

namespace kestrova {

namespace {

using OrderedJson = nlohmann::ordered_json;

// The "kind" values written here are the tags kSourceKinds reads back. File bytes go as base64
// because a JSON string holds text, not raw bytes. ordered_json keeps insertion order, so "kind"
// always comes first.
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

// A whole number without sign, fraction or exponent that fits in 32 bits.
std::optional<std::uint32_t> as_u32(const Scalar& s) {
  // Only the Unsigned kind passes, so strings, booleans, negative integers and floats all fail:
  // 4294967295 reads, 4294967296 does not, and 3.0 does not.
  if (s.kind != Scalar::Kind::Unsigned || s.number > std::numeric_limits<std::uint32_t>::max())
    return std::nullopt;
  return static_cast<std::uint32_t>(s.number);
}

// A non-string scalar is refused here; a string is refused only if parse_iso returns no date.
std::optional<Date> as_date(const Scalar& s) {
  if (s.kind != Scalar::Kind::String) return std::nullopt;
  return Date::parse_iso(s.text);
}

// Each SField value indexes both kSourceFieldNames and the Held vector the builders below receive,
// so h[kName] is the value read for "name"; the per-kind arrays list which of those fields that
// kind requires.
enum SField : std::size_t { kName, kBytes, kSourceText };
constexpr std::string_view kSourceFieldNames[] = {"name", "bytes", "text"};
constexpr std::size_t kFileFields[] = {kName, kBytes};
constexpr std::size_t kPasteFields[] = {kSourceText};
constexpr std::size_t kTableFields[] = {kName, kSourceText};

// One row per Source alternative: its "kind" tag, its required fields, and a builder that moves
// the held values into the variant. A builder returns false when a field is not text or, for
// "file", when the base64 does not decode.
constexpr TaggedKind<Source> kSourceKinds[] = {
    {"file", kFileFields,
     [](std::vector<Held>& h, Source& out) {
       auto name = std::move(h[kName]).as_text();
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
// Only the count is checked: adding a Source alternative without a row here stops the build.
static_assert(std::size(kSourceKinds) == std::variant_size_v<Source>,
              "every source kind has a row");

// A record of fixed fields in either form: an object (any key order, unknown
// keys skipped, each known key exactly once) or an array of exactly its fields.
class RecordFrame : public Frame {
 public:
  // The names span is not copied, so the array it views must outlive the frame; every caller
  // passes a constexpr array.
  RecordFrame(bool object, std::span<const std::string_view> names)
      : object_(object), names_(names) {}

  // current_ is cleared first so a key that matches no name never inherits the previous key's
  // field. A repeated known key fails. seen_ keeps one bit per field, so a record can have only as
  // many fields as `unsigned` has bits; the records here have at most four.
  bool key(std::string& name) override {
    current_ = {};
    for (std::size_t f = 0; f < names_.size(); ++f) {
      if (name != names_[f]) continue;
      if (seen_ & (1u << f)) return false;
      seen_ |= 1u << f;
      current_ = {Slot::Field, f};
    }
    return true;
  }

  // In object form the target is the field named by the last key; in array form it is the next
  // position.
  bool scalar(Scalar& s) override {
    const Target target = next_field();
    if (target.slot == Slot::Fail) return false;
    return target.slot == Slot::Skip || field_scalar(target.field, s);
  }

  // A value under an unknown key is swallowed whole by a SkipFrame, nested containers included. An
  // extra array element gets Fail and is refused.
  std::unique_ptr<Frame> open(bool object) override {
    const Target target = next_field();
    if (target.slot == Slot::Fail) return nullptr;
    if (target.slot == Slot::Skip) return std::make_unique<SkipFrame>();
    return field_open(target.field, object);
  }

  // Object form needs every bit set: for four names, (1 << 4) - 1 = 15, so any missing key fails.
  // Array form needs exactly names_.size() elements. Only then does the subclass's finish run.
  bool close() override {
    const bool complete = object_ ? seen_ == (1u << names_.size()) - 1 : position_ == names_.size();
    return complete && finish();
  }

 protected:
  virtual bool field_scalar(std::size_t field, Scalar& s) = 0;
  virtual std::unique_ptr<Frame> field_open(std::size_t field, bool object) = 0;
  virtual bool finish() { return true; }

 private:
  // Array positions are handed out in order. With two names, the third element of ["a", "b", "c"]
  // gets Fail.
  Target next_field() {
    if (object_) return current_;
    if (position_ >= names_.size()) return {Slot::Fail};
    return {Slot::Field, position_++};
  }

  bool object_;
  std::span<const std::string_view> names_;
  unsigned seen_ = 0;
  Target current_;
  std::size_t position_ = 0;
};

// An answer object with exactly one key: {"yes": null}, {"no": null} or {"pick": text}. A second
// key fails, any nested value fails, and {} fails at close because nothing was stored.
class AnswerFrame final : public Frame {
 public:
  explicit AnswerFrame(std::optional<Answer>& out) : out_(out) {}
  bool key(std::string& name) override {
    // keys_ counts every key, so the check refuses the second one even if it repeats the first.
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
      // Only a pick carries a value, and it must be a string.
      if (s.kind != Scalar::Kind::String) return false;
      out_ = AnswerPick{std::move(s.text)};
      return true;
    }
    // A default Scalar has kind Null (see SessionReader::null), so yes and no accept only null.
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
  // A scalar is accepted only as the second element, as the bare string "yes" or "no"; a scalar
  // first element fails because the question must be a container.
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
  // The first element goes to question_frame in either form. The second opens an answer only as an
  // object; an array there is refused.
  std::unique_ptr<Frame> open(bool object) override {
    const std::size_t at = position_++;
    if (at == 0) return question_frame(object, question_);
    if (at == 1 && object) return std::make_unique<AnswerFrame>(answer_);
    return nullptr;
  }
  // The pair is appended only when the array closes with both parts, so items keep document order
  // and a broken pair adds nothing.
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
  // Every element of the items list must itself be an array, the [question, answer] pair.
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
  // "items" accepts only an array; any scalar or object is refused.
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
  explicit WorkdaysFrame(std::array<bool, 7>& out) : out_(out) {}
  // Exactly seven booleans: an eighth is refused at once, and fewer fail at close.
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
  // The target is a std::set, so repeated or unordered dates are accepted and stored once, in
  // order.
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
  // Only "today" takes a scalar, and it must parse as a date. "workdays" and "days_off" take
  // arrays only.
  bool field_scalar(std::size_t field, Scalar& s) override {
    if (field != kToday) return false;
    const auto date = as_date(s);
    if (!date) return false;
    out_.today = *date;
    return true;
  }
  std::unique_ptr<Frame> field_open(std::size_t field, bool object) override {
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
  // The version is only read here. It is compared with kSessionVersion after the whole document
  // reads, so a newer file that also breaks these rules reports NotASession, not NewerVersion.
  bool field_scalar(std::size_t field, Scalar& s) override {
    if (field != kVersion) return false;
    const auto version = as_u32(s);
    if (!version) return false;
    out_.version = *version;
    return true;
  }
  // The source record is tagged by its "kind" key; the kind decides which fields the record needs.
  std::unique_ptr<Frame> field_open(std::size_t field, bool object) override {
    switch (field) {
      case kSource:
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
  // The session must be a container. A top-level scalar is refused, and done_ refuses any second
  // top-level container.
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
  // stack_ and levels_ grow and shrink together. The root frame gets an empty level so that
  // levels_[i] always describes the container stack_[i] reads.
  explicit SessionReader(Session& out) {
    stack_.push_back(std::make_unique<RootFrame>(out));
    levels_.emplace_back();
  }

  // Why the document was refused; meaningful once parsing gave up.
  SessionFailure failure() const {
    // The fallback covers a stop after which no callback recorded a reason.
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
  // The library reports negative integers here and non-negative ones as unsigned. Marked
  // OtherNumber with no value kept, they fail as_u32 like floats.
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
  // Plain JSON text carries no binary values, so this refuses anything that does.
  bool binary(binary_t&) override { return refuse("unexpected value"); }
  bool start_object(std::size_t) override { return push(true); }
  bool key(string_t& name) override {
    // Keys at session level stay bare and deeper keys get a leading dot. "today" inside "settings"
    // gives the path "settings.today"; with array indexes, paths look like "answers.items[0][1]".
    levels_.back().at = levels_.size() > 2 ? "." + name : name;
    return stack_.back()->key(name) || refuse("unexpected key");
  }
  bool end_object() override { return pop(); }
  bool start_array(std::size_t) override { return push(false); }
  bool end_array() override { return pop(); }
  // `position` counts the characters read, the one the parser stopped at
  // included (the end of the text counts as one): the offset of that byte, as
  // every reader's detail gives offsets, from 0, is one less.
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception&) override {
    // A stop at the very first character gives position 1 and offset 0. A position of 0 is clamped
    // rather than wrapped round.
    const std::size_t offset = position > 0 ? position - 1 : 0;
    failure_ = SessionFailure(SessionError::NotJson, "at byte " + std::to_string(offset));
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
    // Runs before every value, scalar or container, so the path names the value being read; object
    // levels keep the last key instead.
    Level& level = levels_.back();
    if (level.array) level.at = "[" + std::to_string(level.count++) + "]";
  }
  std::string path(std::size_t levels) const {
    std::string out;
    // The root level is never an array and never receives a key, so its part stays empty; an empty
    // join means the failure is at the top level.
    for (std::size_t i = 0; i < levels; ++i) out += levels_[i].at;
    return out.empty() ? "the top level" : out;
  }
  // The SIZE_MAX default is clamped to the current depth, giving the full path.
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
    // next_value runs before the depth check, so a TooDeep failure names the refused container's
    // own index.
    next_value();
    // The root frame is not a level of nesting.
    if (stack_.size() >= kMaxDepth) {
      failure_ = SessionFailure(SessionError::TooDeep, path(levels_.size()));
      return false;
    }
    auto child = stack_.back()->open(object);
    if (!child) return refuse(object ? "unexpected object" : "unexpected array");
    stack_.push_back(std::move(child));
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

// Keys are written in the order kSessionFields lists, and answer items as the [question, answer]
// arrays ItemFrame reads. days_off comes from a set, so it is ascending.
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

    // With the library's default handler, dump throws when a string is not valid UTF-8; that and
    // any other library exception surface as InternalError.
    return doc.dump();
  } catch (const nlohmann::json::exception&) {
    throw InternalError("session serializes");
  }
}

// Gives each error its enumerator's name as text.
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
  // Reached only for a value outside the enumerators.
  return "?";
}

// strict=true makes any text after the value an error, and comments are refused. A session left
// half filled by a refusal is never returned.
SessionResult session_from_json(std::string_view text) {
  Session session;
  SessionReader reader(session);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &reader,
                                   nlohmann::json::input_format_t::json, /*strict=*/true,
                                   /*ignore_comments=*/false);
  } catch (const nlohmann::json::exception& e) {
    // Anything the library throws instead of reporting through parse_error becomes NotJson with
    // its message.
    return std::unexpected(SessionFailure(SessionError::NotJson, e.what()));
  }
  if (!ok) return std::unexpected(reader.failure());
  // A version above kSessionVersion is refused only after the whole document has read.
  if (session.version > kSessionVersion) {
    return std::unexpected(
        SessionFailure(SessionError::NewerVersion, "version " + std::to_string(session.version)));
  }
  return session;
}

}  // namespace kestrova
