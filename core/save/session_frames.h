#pragma once
// The frames the session's JSON forms are read with, shared by the session
// file and the question forms: a stack of frames, one for each open array or
// object, each taking the events of its own level. Only those two files
// include it.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "core/model/session.h"

namespace kestrova {

struct Scalar {
  enum class Kind : std::uint8_t { Null, Bool, Unsigned, OtherNumber, String };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::uint64_t number = 0;
  std::string text;
};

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
inline std::unique_ptr<Frame> open_held(Held& held, bool object) {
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
  std::size_t field = 0;  // with Slot::Field
};

// One kind of a tagged record: the tag that names it, its fields (indexes into
// the record's field names) in the order of its array form, and how the held
// fields make the value (false when a field is missing or of the wrong form).
template <typename Out>
struct TaggedKind {
  std::string_view tag;
  std::span<const std::size_t> fields;
  bool (*make)(std::vector<Held>& held, Out& out);
};

// A tagged record in either form: an object whose tag key may stand anywhere
// (the other known keys are held until the end), or an array of the tag and
// then the tag's fields in order. Its kinds come from one table (of
// TaggedKind rows, or rows that extend them).
template <typename Out, typename Kind = TaggedKind<Out>>
class TaggedFrame final : public Frame {
 public:
  TaggedFrame(bool object, std::string_view tag_key, std::span<const std::string_view> field_names,
              std::span<const Kind> kinds, Out& out)
      : object_(object),
        tag_key_(tag_key),
        field_names_(field_names),
        kinds_(kinds),
        out_(out),
        held_(field_names.size()) {}

  bool key(std::string& name) override {
    current_ = {};
    if (name == tag_key_) {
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

  bool scalar(Scalar& s) override {
    const Target target = next_target();
    switch (target.slot) {
      case Slot::Fail:
        return false;
      case Slot::Tag:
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
    if (!kind_) return false;
    if (!object_ && position_ != 1 + kind_->fields.size()) return false;
    return kind_->make(held_, out_);
  }

 private:
  Target next_target() {
    if (object_) return current_;
    const std::size_t at = position_++;
    if (at == 0) return {Slot::Tag};
    if (!kind_ || at > kind_->fields.size()) return {Slot::Fail};
    const std::size_t f = kind_->fields[at - 1];
    ++held_[f].count;
    return {Slot::Field, f};
  }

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

// The frame that reads a question in either of its forms.
std::unique_ptr<Frame> question_frame(bool object, std::optional<Question>& out);

}  // namespace kestrova
