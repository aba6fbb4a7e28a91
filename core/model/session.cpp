/*
 * Builds the keys, wordings and edits behind the session model. A question's subject key is its
 * tag from kQuestionTags followed by its normalised texts, so find_answer and forget_answer match
 * answers to questions by subject, while find_question compares every field. The wording functions
 * turn each question kind into user text and options, and the in-place form reuses the caller's
 * string and vector room across calls. The setters append answer items to the Session's history,
 * where the latest item on a subject counts, and edited_source replaces any source with a
 * tab-separated table of edited rows.
 */
#include "core/model/session.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/join.h"
#include "base/overloaded.h"
#include "base/unicode.h"
#include "core/text/text.h"

namespace kestrova {

std::string normal_form(std::string_view text) {
  // Spaces are collapsed before lower-casing, so writings that differ only in runs of spaces or
  // letter case give the same key part.
  return to_lower(collapse_spaces(text));
}

namespace {

// Typographic quotation marks around inserted schedule text.
constexpr std::string_view kOpen = "\u201C";
constexpr std::string_view kClose = "\u201D";

std::string in_quotes(std::string_view text) {
  std::string out;
  // The 6 extra bytes are the two quotation marks, three bytes each in UTF-8, so the string
  // allocates once.
  out.reserve(text.size() + 6);
  out += kOpen;
  out += text;
  out += kClose;
  return out;
}

// "Are “a” and “b” the same <what>?", the question asked of every match,
// written into `out` in place of what it held (its room kept for the next).
// Matching asks it of many pairs: the pieces are copied straight into the
// text, with one room check for the whole. `ending` is what follows b,
// closing quote and question mark included.
void write_same_question(std::string& out, std::string_view a, std::string_view b,
                         std::string_view ending) {
  constexpr std::string_view kAre = "Are \u201C";
  constexpr std::string_view kAnd = "\u201D and \u201C";
  // A byte count: kAre is 7 bytes and kAnd 11, so a = "Rick", b = "Rick K" with the same-person
  // ending (3 + 17 bytes) gives 7 + 4 + 11 + 6 + 20 = 48.
  const std::size_t size = kAre.size() + a.size() + kAnd.size() + b.size() + ending.size();
  // The size is the one written: the room given may be larger than asked for.
  out.resize_and_overwrite(size, [&](char* start, std::size_t) {
    // Each piece is written at the position the previous one returned, so the pieces follow one
    // another with no gaps.
    char* p = put_text(start, kAre);
    p = put_text(p, a);
    p = put_text(p, kAnd);
    p = put_text(p, b);
    p = put_text(p, ending);
    // The length returned here becomes the string's size, and it equals `size` because every piece
    // counted there is written.
    return static_cast<std::size_t>(p - start);
  });
}

// "Yes", "No" in place of the options held, their room kept; nothing to do
// when the last question had them too.
void set_yes_no(std::vector<std::string>& options) {
  using namespace std::string_view_literals;
  // Comparing as string_view against literals makes no temporary strings; when both options
  // already read Yes and No, nothing is written.
  if (options.size() == 2 && std::string_view(options[0]) == "Yes"sv &&
      std::string_view(options[1]) == "No"sv)
    return;
  // resize(2) drops any extra options and keeps the first two strings, so the assignments below
  // can reuse their storage.
  options.resize(2);
  options[0] = "Yes";
  options[1] = "No";
}

}  // namespace

// Sorting the two normal forms makes the key independent of order: ("Rick K", "Dan  Lee") and
// ("dan lee", "rick k") both give "dan lee|rick k".
std::string pair_key(std::string_view a, std::string_view b) {
  std::string x = normal_form(a);
  std::string y = normal_form(b);
  // std::string compares as unsigned bytes (char_traits<char>::compare is memcmp-like).
  if (y < x) std::swap(x, y);
  x += '|';
  x += y;
  return x;
}

std::string_view question_tag(const Question& question) {
  // kQuestionTags is sized by variant_size_v and ordered like Question's alternatives, so the
  // alternative's index picks its own tag.
  return kQuestionTags[question.index()];
}

std::string subject_key(const Question& question) {
  const std::string tag(question_tag(question));
  // Pair kinds key on their sorted names, text kinds on one normalised text, FillDown on its
  // column and block row (FillDown{"Crew", 4} gives "fill_down:crew:4"), and the pick kinds and
  // PasteAsTable on the tag alone, so all PickSheet questions share one subject whatever they
  // offered.
  return std::visit(Overloaded{
                        [&](const SamePerson& q) { return tag + ":" + pair_key(q.a, q.b); },
                        [&](const SameSite& q) { return tag + ":" + pair_key(q.a, q.b); },
                        [&](const PickSheet&) { return tag; },
                        [&](const PickLayout&) { return tag; },
                        [&](const WeekdayMismatch& q) { return tag + ":" + normal_form(q.text); },
                        [&](const FillDown& q) {
                          return tag + ":" + normal_form(q.column) + ":" +
                                 std::to_string(q.block_row);
                        },
                        [&](const ColumnRole& q) { return tag + ":" + normal_form(q.header); },
                        [&](const CellMeaning& q) { return tag + ":" + normal_form(q.text); },
                        [&](const PasteAsTable&) { return tag; },
                    },
                    question);
}

const Answer* find_answer(const Answers& answers, const Question& question) {
  const std::string key = subject_key(question);
  // Walks from the newest item back, since Answers keeps oldest first and the latest on a subject
  // counts; each item's key is rebuilt on every call.
  for (auto it = answers.items.rbegin(); it != answers.items.rend(); ++it) {
    // The pointer is into answers.items and is valid only while that vector is unchanged.
    if (subject_key(it->question) == key) return &it->answer;
  }
  return nullptr;
}

bool find_question(std::span<const Question> questions, const Question& question) {
  // Variant equality needs the same alternative and equal fields, so two PickSheet questions with
  // different options are different here though they share a subject key.
  return std::find(questions.begin(), questions.end(), question) != questions.end();
}

Question chip_question(const Chip& chip) {
  // Only a Job chip becomes SameSite; every other kind becomes SamePerson, with the written text
  // as a and the treated text as b.
  if (chip.kind == ChipKind::Job) return SameSite{chip.written, chip.treated};
  return SamePerson{chip.written, chip.treated};
}

Question clone_question(const Question& question) {
  return question;
}

void forget_answer(Answers& answers, std::string_view subject) {
  // `subject` must be a full key as subject_key builds it, tag and normal forms included; every
  // item on that subject is removed, older ones too.
  std::erase_if(answers.items,
                [&](const AnswerItem& item) { return subject_key(item.question) == subject; });
}

// ---------------------------------------------------------------------------
// Question texts

std::vector<std::string> yes_no_options() {
  return {"Yes", "No"};
}

std::string answer_label(const Answer& answer) {
  return std::visit(Overloaded{
                        [](const AnswerYes&) { return std::string("Yes"); },
                        [](const AnswerNo&) { return std::string("No"); },
                        [](const AnswerPick& a) { return a.text; },
                    },
                    answer);
}

QuestionWording question_wording(const Question& question) {
  QuestionWording view;
  question_wording(question, view);
  return view;
}

void question_wording(const Question& question, QuestionWording& view) {
  // Only the pick kinds set current, so it is cleared first; otherwise a yes/no question written
  // after a pick would show the old choice.
  view.current.reset();
  std::visit(
      Overloaded{
          [&](const SamePerson& q) {
            write_same_question(view.text, q.a, q.b, "\u201D the same person?");
            set_yes_no(view.options);
          },
          [&](const SameSite& q) {
            write_same_question(view.text, q.a, q.b, "\u201D the same job?");
            set_yes_no(view.options);
          },
          [&](const PickSheet& q) {
            view.text =
                "This workbook has more than one sheet that looks like a schedule. Which one "
                "should I check?";
            // The options offered and the one chosen are shown as the question holds them.
            view.options = q.options;
            view.current = q.chosen;
          },
          [&](const PickLayout& q) {
            view.text = "I can read this schedule two ways. Which is right?";
            view.options = q.options;
            view.current = q.chosen;
          },
          [&](const WeekdayMismatch& q) {
            // The header is quoted as written, and the date used is stated with its own weekday
            // name, both formatted by Date.
            view.text = in_quotes(q.text) +
                        " names a different weekday than its date: " + q.used.format("%-m/%-d/%Y") +
                        " is a " + q.used.format("%A") + ". Is the date right?";
            set_yes_no(view.options);
          },
          [&](const FillDown& q) {
            view.text = "Some cells under " + in_quotes(q.column) +
                        " are blank. Does each blank mean the same as the cell above it?";
            set_yes_no(view.options);
          },
          [&](const ColumnRole& q) {
            view.text = "Is " + in_quotes(q.header) + " a list of people or of jobs?";
            view.options = q.options;
            view.current = q.chosen;
          },
          [&](const CellMeaning& q) {
            view.text = "I couldn't tell what " + in_quotes(q.text) + " means, so I left it out.";
            // Statements without choices: clearing leaves no options from the previous question
            // while keeping the vector's room.
            view.options.clear();
          },
          [&](const PasteAsTable&) {
            view.text =
                "I can't read free-form text like a text message. Copy the cells from your "
                "spreadsheet and paste "
                "them instead.";
            view.options.clear();
          },
      },
      question);
}

QuestionView question_view(const Question& question) {
  QuestionView view;
  // The subject travels with the view so an answer to it can be stored or forgotten by key.
  view.subject = subject_key(question);
  view.question = clone_question(question);
  // The wording is built once and its parts moved into the view rather than copied.
  QuestionWording wording = question_wording(question);
  view.text = std::move(wording.text);
  view.options = std::move(wording.options);
  view.current = std::move(wording.current);
  return view;
}

// ---------------------------------------------------------------------------
// Session, source and settings

std::string rows_to_tsv(const TableRows& rows) {
  // Cells are joined by tabs and every row ends in a newline, the last included; no rows give an
  // empty string.
  std::string out;
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) out += '\t';
      const std::string& cell = row[c];
      // Only cells with a tab, line break or double quote are quoted, and each quote inside is
      // doubled: 5" pipe becomes "5"" pipe".
      if (cell.find_first_of("\t\n\r\"") == std::string::npos) {
        out += cell;
        continue;
      }
      out += '"';
      for (char ch : cell) {
        if (ch == '"') out += '"';
        out += ch;
      }
      out += '"';
    }
    out += '\n';
  }
  return out;
}

void edited_source(Source& source, const TableRows& rows) {
  // File and paste sources gain an "(edited)" name; a TableSource keeps its name, so editing again
  // adds no second suffix.
  std::string name =
      std::visit(Overloaded{
                     [](const FileSource& s) { return s.name + " (edited)"; },
                     [](const PasteSource&) { return std::string("Pasted schedule (edited)"); },
                     [](const TableSource& s) { return s.name; },
                 },
                 source);
  // The whole source is replaced: the file's bytes or pasted text are not kept.
  source = TableSource{std::move(name), rows_to_tsv(rows)};
}

void flip_day_off(Session& session, Date date) {
  auto& days = session.settings.days_off;
  // erase returns the count removed; zero means the date was not a day off, so it is added, and
  // two calls leave the set as it was.
  if (days.erase(date) == 0) days.insert(date);
}

void set_sheet_answer(Session& session, std::string_view sheet) {
  // Appends rather than replaces, so this item becomes the latest on the pick_sheet subject; the
  // options stay empty because that key ignores them.
  session.answers.items.push_back(
      {PickSheet{{}, std::string(sheet)}, AnswerPick{std::string(sheet)}});
}

void set_layout_answer(Session& session, std::string_view layout) {
  session.answers.items.push_back(
      {PickLayout{{}, std::string(layout)}, AnswerPick{std::string(layout)}});
}

void set_role_answer(Session& session, std::string_view header, std::string_view role) {
  // ColumnRole keys on the normalised header, so this answer applies to any column role question
  // with that header.
  session.answers.items.push_back(
      {ColumnRole{std::string(header), {}, std::string(role)}, AnswerPick{std::string(role)}});
}

namespace {

// Ordered like Role's values 0 to 9, which role_label uses as the index.
constexpr std::array<std::string_view, 10> kRoleLabels = {
    "Person", "Job", "Date", "Day", "Time", "Start time", "End time", "Status", "Note", "Ignore"};

}  // namespace

std::string_view role_label(Role role) {
  return kRoleLabels[static_cast<std::size_t>(role)];
}

std::optional<Role> role_from_pick(std::string_view pick) {
  // The pick and each label are folded the same way before comparing.
  const std::string folded = fold_text(pick);
  // The folded labels all differ, so the order of this search does not matter.
  for (const Role role : kRoles) {
    if (fold_text(role_label(role)) == folded) return role;
  }
  // Tried only after no label matched.
  if (folded == "site") return Role::Job;
  return std::nullopt;
}

}  // namespace kestrova
