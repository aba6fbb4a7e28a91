// The JSON forms of questions and answers: each question kind's tag and
// fields, read and written from one table, as the session file and the page's
// report carry them.

#include "core/save/session_json.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/overloaded.h"
#include "core/save/session_frames.h"

namespace kestrova {

namespace {

using OrderedJson = nlohmann::ordered_json;

// Question fields, in the order of their JSON names.
enum QField : std::size_t { kA, kB, kOptions, kChosen, kText, kUsed, kColumn, kBlockRow, kHeader };
// The QField enumerators index this array, so its order must match theirs. TaggedFrame holds one
// value per name here, and question_json writes each key from it.
constexpr std::string_view kQuestionFieldNames[] = {"a",    "b",      "options",   "chosen", "text",
                                                    "used", "column", "block_row", "header"};
// Each list gives a kind's fields in the order of its array form, after the tag: a pair reads as
// [tag, a, b]. It is also the order in which question_json writes the keys.
constexpr std::size_t kPairFields[] = {kA, kB};
constexpr std::size_t kPickFields[] = {kOptions, kChosen};
constexpr std::size_t kMismatchFields[] = {kText, kUsed};
constexpr std::size_t kFillFields[] = {kColumn, kBlockRow};
// ColumnRole shares kOptions and kChosen with the pick kinds. Values are held per field index, so
// each kind's make function reads only the slots its own list names.
constexpr std::size_t kRoleFields[] = {kHeader, kOptions, kChosen};
constexpr std::size_t kCellFields[] = {kText};

using QuestionOut = std::optional<Question>;
// A question's field values, in the order of its kind's fields.
using FieldValues = std::vector<OrderedJson>;

// One question kind, read and written: its tag and fields as the reader takes
// them, its place in the Question variant, and its field values as written.
struct QuestionKind : TaggedKind<QuestionOut> {
  // The kind's position among the Question alternatives; rows_in_variant_order checks that it
  // matches the row's place in kQuestionKinds.
  std::size_t index;
  // Returns one value for each entry of fields, in the same order; question_json pairs values[i]
  // with fields[i].
  FieldValues (*values)(const Question& question);
};

// Finds the first alternative of the variant whose type is Kind; the pointer argument only carries
// the variant's types for deduction. If Kind is not among them, the result equals the number of
// alternatives.
template <typename Kind, typename... Kinds>
constexpr std::size_t variant_index(const std::variant<Kinds...>*) {
  constexpr bool same[] = {std::is_same_v<Kind, Kinds>...};
  return static_cast<std::size_t>(std::find(std::begin(same), std::end(same), true) -
                                  std::begin(same));
}

// The row of one kind, under its tag in kQuestionTags.
template <typename Kind>
constexpr QuestionKind question_kind(std::span<const std::size_t> fields,
                                     bool (*make)(std::vector<Held>&, QuestionOut&),
                                     FieldValues (*values)(const Question&)) {
  // A null pointer of type const Question* is enough here, because only its type is used.
  constexpr std::size_t index = variant_index<Kind>(static_cast<const Question*>(nullptr));
  // The tag is looked up at the variant index, so kQuestionTags must list tags in the order of
  // Question's alternatives.
  return {{kQuestionTags[index], fields, make}, index, values};
}

template <typename Pair>
bool make_pair_question(std::vector<Held>& h, QuestionOut& out) {
  // as_text gives nothing if the field is absent (count 0), repeated (count 2 or more) or not a
  // string, so any of these refuses the record.
  auto a = std::move(h[kA]).as_text();
  auto b = std::move(h[kB]).as_text();
  if (!a || !b) return false;
  // The pair is only assigned once both texts are present, so out stays empty on a refusal.
  out = Pair{std::move(*a), std::move(*b)};
  return true;
}

template <typename Pair>
FieldValues pair_values(const Question& question) {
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
// row here and its tag in kQuestionTags.
constexpr QuestionKind kQuestionKinds[] = {
    question_kind<SamePerson>(kPairFields, make_pair_question<SamePerson>, pair_values<SamePerson>),
    question_kind<SameSite>(kPairFields, make_pair_question<SameSite>, pair_values<SameSite>),
    question_kind<PickSheet>(kPickFields, make_pick_question<PickSheet>, pick_values<PickSheet>),
    question_kind<PickLayout>(kPickFields, make_pick_question<PickLayout>, pick_values<PickLayout>),
    question_kind<WeekdayMismatch>(
        kMismatchFields,
        [](std::vector<Held>& h, QuestionOut& out) {
          // as_date needs exactly one string and then parses it with Date::parse_iso. Text that
          // does not parse refuses the record, just like a missing field.
          const auto used = h[kUsed].as_date();
          auto text = std::move(h[kText]).as_text();
          if (!text || !used) return false;
          out = WeekdayMismatch{std::move(*text), *used};
          return true;
        },
        [](const Question& question) {
          const auto& q = std::get<WeekdayMismatch>(question);
          // The date is written as ISO text through iso, the same form that as_date reads back.
          return FieldValues{q.text, iso(q.used)};
        }),
    question_kind<FillDown>(
        kFillFields,
        [](std::vector<Held>& h, QuestionOut& out) {
          auto column = std::move(h[kColumn]).as_text();
          // as_u32 takes only a single Unsigned scalar no larger than 4294967295. Any other number
          // kind, and any larger value, refuses the record.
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
        kRoleFields,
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
        kCellFields,
        [](std::vector<Held>& h, QuestionOut& out) {
          auto text = std::move(h[kText]).as_text();
          if (!text) return false;
          out = CellMeaning{std::move(*text)};
          return true;
        },
        [](const Question& question) { return FieldValues{std::get<CellMeaning>(question).text}; }),
    question_kind<PasteAsTable>(
        {},
        [](std::vector<Held>&, QuestionOut& out) {
          // The held values are ignored, so known keys that a PasteAsTable object happens to carry
          // do not refuse it.
          out = PasteAsTable{};
          return true;
        },
        [](const Question&) { return FieldValues{}; }),
};
// Together with the order check below, this keeps kQuestionKinds one-to-one with the alternatives
// of Question.
static_assert(std::size(kQuestionKinds) == std::variant_size_v<Question>,
              "every question kind has a row");

// The rows stand in variant order, so a question's index finds its row.
constexpr bool rows_in_variant_order() {
  // This runs at compile time, so a row out of order fails the build.
  for (std::size_t i = 0; i < std::size(kQuestionKinds); ++i) {
    if (kQuestionKinds[i].index != i) return false;
  }
  return true;
}
static_assert(rows_in_variant_order(), "question kinds stand in the order of Question");

// This relies on the two static_asserts above: index() is always below the row count and names
// this kind's own row.
const QuestionKind& question_kind_of(const Question& question) {
  return kQuestionKinds[question.index()];
}

}  // namespace

// The question's tag is read from the key "type", in both object and array form.
std::unique_ptr<Frame> question_frame(bool object, QuestionOut& out) {
  return std::make_unique<TaggedFrame<QuestionOut, QuestionKind>>(
      object, "type", kQuestionFieldNames, kQuestionKinds, out);
}

nlohmann::ordered_json question_json(const Question& question) {
  const QuestionKind& kind = question_kind_of(question);
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  // ordered_json keeps insertion order, so "type" is written first, followed by the fields in
  // their list order. The reader accepts the tag at any position.
  out["type"] = kind.tag;
  FieldValues values = kind.values(question);
  // Each value is moved into place; the vector is not used afterwards.
  for (std::size_t i = 0; i < kind.fields.size(); ++i) {
    out[std::string(kQuestionFieldNames[kind.fields[i]])] = std::move(values[i]);
  }
  return out;
}

// Yes and No are written as bare strings, while a pick is an object with its text under "pick".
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
