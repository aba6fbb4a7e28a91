#include "backend/report_json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>

#include "base/json_writer.h"
#include "base/text_hash.h"
#include "core/save/session_json.h"

namespace kestrova {

namespace {

// The finding kind as the page names it.
std::string_view finding_kind_value(FindingKind kind) {
  switch (kind) {
    case FindingKind::DoubleBooked:
      return "double_booked";
    case FindingKind::AssignedWhileOff:
      return "assigned_while_off";
    case FindingKind::NotBooked:
      return "not_booked";
    case FindingKind::Unstaffed:
      return "unstaffed";
  }
  return "double_booked";
}

void write_texts(JsonWriter& w, const TextList& texts) {
  w.open_array();
  for (const std::string_view text : texts) w.text(text);
  w.close_array();
}

// The compact text of a person cell without items: unmarked, then marked red
// and amber.
std::array<std::string, 3> bare_person_cells() {
  std::array<std::string, 3> out;
  for (std::size_t k = 0; k < out.size(); ++k) {
    JsonWriter w;
    w.open_object();
    w.key("items");
    w.open_array();
    w.close_array();
    if (k > 0) {
      w.key("mark");
      w.text(cell_mark_name(static_cast<CellMark>(k - 1)));
    }
    w.close_object();
    out[k] = w.take();
  }
  return out;
}

// The end of the run of cells that starts at `from`: the cells after it that
// `alike` finds written as it is.
template <typename Cell, typename Alike>
std::size_t run_end(const std::vector<Cell>& cells, std::size_t from, Alike alike) {
  std::size_t end = from + 1;
  while (end < cells.size() && alike(cells[from], cells[end])) ++end;
  return end;
}

// Where a long report goes out in pieces: after each row of its long lists,
// the text written so far is handed on once it is a piece long. Without a
// sink the text is kept whole.
struct HandOn {
  const std::function<void(std::string_view)>* sink = nullptr;
  void operator()(JsonWriter& w) const {
    if (sink != nullptr) w.hand_on(*sink, kReportPiece);
  }
};

template <typename Row>
using RowSpan = std::span<const Row>;

void write_person_rows(JsonWriter& w, RowSpan<PersonRow> rows, const HandOn& hand_on) {
  const std::array<std::string, 3> bare_cells = bare_person_cells();
  w.open_array();
  for (const PersonRow& row : rows) {
    w.open_object();
    w.key("name");
    w.text(row.name);
    w.key("kind");
    w.text(person_kind_name(row.kind));
    w.key("cells");
    w.open_array();
    const std::vector<PersonCell>& cells = row.cells;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      // Most of a large week is days without items, empty or only marked (a
      // person not booked): each is one of three texts (in the compact
      // layout, the only one the report is written in), and a run of the
      // same one is written at once.
      if (cells[i].items.empty()) {
        const std::optional<CellMark> mark = cells[i].mark;
        const std::size_t end = run_end(cells, i, [](const PersonCell& a, const PersonCell& b) {
          return b.items.empty() && b.mark == a.mark;
        });
        w.raw_repeated(bare_cells[mark ? 1 + static_cast<std::size_t>(*mark) : 0], end - i);
        i = end - 1;
        continue;
      }
      const PersonCell& cell = cells[i];
      w.open_object();
      w.key("items");
      write_texts(w, cell.items);
      if (cell.mark) {
        w.key("mark");
        w.text(cell_mark_name(*cell.mark));
      }
      w.close_object();
    }
    w.close_array();
    w.close_object();
    hand_on(w);
  }
  w.close_array();
}

void write_job_rows(JsonWriter& w, RowSpan<JobRow> rows, const HandOn& hand_on) {
  w.open_array();
  for (const JobRow& row : rows) {
    w.open_object();
    w.key("name");
    w.text(row.name);
    w.key("cells");
    w.open_array();
    const std::vector<JobCell>& cells = row.cells;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const JobCell& cell = cells[i];
      if (cell.people.empty()) {
        const std::size_t end = run_end(cells, i, [](const JobCell& a, const JobCell& b) {
          return b.people.empty() && b.unstaffed == a.unstaffed;
        });
        w.raw_repeated(cell.unstaffed ? R"({"people":[],"unstaffed":true})"
                                      : R"({"people":[],"unstaffed":false})",
                       end - i);
        i = end - 1;
        continue;
      }
      w.open_object();
      w.key("people");
      write_texts(w, cell.people);
      w.key("unstaffed");
      w.boolean(cell.unstaffed);
      w.close_object();
    }
    w.close_array();
    w.close_object();
    hand_on(w);
  }
  w.close_array();
}

// The week's dates, as members of the open week object.
void write_week_dates(JsonWriter& w, const WeekPage& week) {
  w.key("dates");
  w.open_array();
  for (Date date : week.dates) w.text(iso(date));
  w.close_array();
}

// Which of the dates are working days, as a member of the open week object.
void write_week_working(JsonWriter& w, const WeekPage& week) {
  w.key("working");
  w.open_array();
  for (bool working : week.working) w.boolean(working);
  w.close_array();
}

// The week's rows of people and jobs, with where each page of them starts,
// as members of the open week object.
void write_week_rows(JsonWriter& w, const WeekPage& week, const HandOn& hand_on) {
  w.key("people_from");
  w.number(week.people_from);
  w.key("people_total");
  w.number(week.people_total);
  w.key("people");
  write_person_rows(w, week.people, hand_on);
  w.key("jobs_from");
  w.number(week.jobs_from);
  w.key("jobs_total");
  w.number(week.jobs_total);
  w.key("jobs");
  write_job_rows(w, week.jobs, hand_on);
}

void write_reading(JsonWriter& w, const ReadingView& reading) {
  w.open_object();
  w.key("sheet");
  w.text(reading.sheet);
  w.key("layout");
  w.optional(reading.layout);
  w.key("layout_options");
  w.texts(reading.layout_options);
  w.key("columns");
  w.open_array();
  for (const ColumnView& column : reading.columns) {
    w.open_object();
    w.key("header");
    w.text(column.header);
    w.key("role");
    w.text(column.role);
    w.key("day");
    w.boolean(column.day);
    w.close_object();
  }
  w.close_array();
  w.key("roles_editable");
  w.boolean(reading.roles_editable);
  w.key("roles");
  w.texts(reading.roles);
  w.key("sheets");
  w.texts(reading.sheets);
  w.close_object();
}

// A little more than the length of the report's text, as if none of it needed
// escaping: its texts and the bytes around each. A large week is megabytes,
// and written into room made once it is not copied again at each doubling.
std::size_t report_size_hint(const Report& report) {
  std::size_t n = 4096 + report.name.size() + report.save_name.size();
  for (const std::string& note : report.notes) n += note.size() + 3;
  for (const Finding& f : report.flags) {
    n += 160 + finding_label(f.kind).size() + f.message.size() + (f.person ? f.person->size() : 0) +
         (f.site ? f.site->size() : 0) + 21 * f.chips.size();
    for (const std::string& site : f.sites) n += site.size() + 3;
  }
  for (const InfoView& note : report.info) n += 60 + note.label.size() + note.message.size();
  for (const ChipView& chip : report.chips) n += 80 + chip.text.size() + chip.reason.size();
  for (const QuestionView& view : report.questions) {
    n += 512 + view.subject.size() + view.text.size();
    for (const std::string& option : view.options) n += option.size() + 3;
  }
  for (const AnsweredQuestion& a : report.answered)
    n += 100 + a.subject.size() + a.text.size() + a.answer.size();
  const WeekPage& week = report.week;
  n += 20 * week.dates.size();
  // A cell's texts are written as about twice their bytes at most (quotes and
  // a comma around each, one length byte each in the list).
  for (const PersonRow& row : week.people) {
    n += 48 + row.name.size();
    for (const PersonCell& cell : row.cells) n += 28 + 2 * cell.items.bytes();
  }
  for (const JobRow& row : week.jobs) {
    n += 32 + row.name.size();
    for (const JobCell& cell : row.cells) n += 32 + 2 * cell.people.bytes();
  }
  for (const ColumnView& column : report.reading.columns)
    n += 40 + column.header.size() + column.role.size();
  for (const std::string& option : report.reading.layout_options) n += option.size() + 3;
  for (const std::string& sheet : report.reading.sheets) n += sheet.size() + 3;
  return n;
}

// The kind and label members of a flag of each kind, as they are written
// in a compact object.
std::array<std::string, 4> flag_kind_members() {
  static_assert(static_cast<std::size_t>(FindingKind::Unstaffed) == 3, "one text for each kind");
  std::array<std::string, 4> out;
  for (std::size_t k = 0; k < out.size(); ++k) {
    const auto kind = static_cast<FindingKind>(k);
    JsonWriter w;
    w.open_object();
    const std::size_t from = w.size();
    w.key("kind");
    w.text(finding_kind_value(kind));
    w.key("label");
    w.text(finding_label(kind));
    out[k] = std::string(w.written_since(from));
  }
  return out;
}

// A question as the page shows it; only the question itself, a few members
// led by its type, goes through the tree of its session form.
void write_question_view(JsonWriter& w, const QuestionView& view) {
  w.open_object();
  w.key("subject");
  w.text(view.subject);
  w.key("text");
  w.text(view.text);
  w.key("options");
  w.texts(view.options);
  if (view.current) {
    w.key("current");
    w.text(*view.current);
  }
  w.key("question");
  w.raw(json_text(question_json(view.question)));
  w.close_object();
}

// The week page's id: a hash of the text of its dates and rows, in hex; which
// dates are working days is left out, for a day off or a change of working
// days leaves every row as it was. Written apart, so that rows left out cost
// no room in the report and rows sent still go out one at a time.
std::string week_id(const WeekPage& week) {
  JsonWriter w;
  w.open_object();
  write_week_dates(w, week);
  write_week_rows(w, week, HandOn{});
  w.close_object();
  std::array<char, 16> hex{};
  const std::uint64_t hash = TextHash{}(w.written_since(0));
  return std::string(hex.data(), std::to_chars(hex.data(), hex.data() + hex.size(), hash, 16).ptr);
}

void write_report_json(JsonWriter& w, const Report& report, const HandOn& hand_on,
                       std::string_view held_week) {
  w.open_object();
  w.key("generation");
  w.number(report.generation);
  w.key("smart");
  w.text(smart_state_name(report.smart));
  w.key("status_line");
  w.text(report.status_line);
  w.key("name");
  w.text(report.name);
  w.key("error");
  w.optional(report.error);
  w.key("notes");
  w.texts(report.notes);
  w.key("flags");
  w.open_array();
  // A flag's kind and label are the same words for every flag of its kind,
  // and flags come in date order: each is written once and copied.
  const auto kind_members = flag_kind_members();
  std::optional<Date> last_date;
  std::string date_text;
  for (const Finding& f : report.flags) {
    w.open_object();
    // Two members as compact text: the object's first, so no comma before.
    w.raw(kind_members[static_cast<std::size_t>(f.kind)]);
    w.key("date");
    if (f.date != last_date) {
      last_date = f.date;
      date_text = iso(f.date);
    }
    w.text(date_text);
    w.key("message");
    w.text(f.message);
    w.key("person");
    w.optional(f.person);
    w.key("site");
    w.optional(f.site);
    if (f.sites.empty() && f.chips.empty()) {
      // Most flags list no other jobs and no matches: both members at once.
      w.raw(R"("sites":[],"chips":[])");
    } else {
      w.key("sites");
      w.texts(f.sites);
      w.key("chips");
      w.open_array();
      for (std::uint64_t chip : f.chips) w.number(chip);
      w.close_array();
    }
    w.close_object();
    hand_on(w);
  }
  w.close_array();
  w.key("flags_more");
  w.number(report.flags_more);
  w.key("info");
  w.open_array();
  for (const InfoView& note : report.info) {
    w.open_object();
    w.key("label");
    w.text(note.label);
    w.key("date");
    w.text(iso(note.date));
    w.key("message");
    w.text(note.message);
    w.close_object();
    hand_on(w);
  }
  w.close_array();
  w.key("info_more");
  w.number(report.info_more);
  w.key("chips");
  w.open_array();
  for (const ChipView& chip : report.chips) {
    w.open_object();
    w.key("index");
    w.number(chip.index);
    w.key("kind");
    w.text(chip.kind == ChipKind::Person ? "person" : "site");
    w.key("text");
    w.text(chip.text);
    w.key("reason");
    w.text(chip.reason);
    w.close_object();
    hand_on(w);
  }
  w.close_array();
  w.key("chips_more");
  w.number(report.chips_more);
  w.key("questions");
  w.open_array();
  for (const QuestionView& view : report.questions) write_question_view(w, view);
  w.close_array();
  w.key("questions_more");
  w.number(report.questions_more);
  w.key("answered");
  w.open_array();
  for (const AnsweredQuestion& a : report.answered) {
    w.open_object();
    w.key("subject");
    w.text(a.subject);
    w.key("text");
    w.text(a.text);
    w.key("answer");
    w.text(a.answer);
    w.key("undid_chip");
    w.boolean(a.undid_chip);
    w.key("still_asked");
    w.boolean(a.still_asked);
    w.close_object();
  }
  w.close_array();
  const std::string id = week_id(report.week);
  w.key("week_id");
  w.text(id);
  w.key("week");
  w.open_object();
  write_week_dates(w, report.week);
  write_week_working(w, report.week);
  if (id != held_week) write_week_rows(w, report.week, hand_on);
  w.close_object();
  w.key("reading");
  write_reading(w, report.reading);
  w.key("workdays");
  w.open_array();
  for (bool workday : report.workdays) w.boolean(workday);
  w.close_array();
  w.key("days_off");
  w.open_array();
  for (Date date : report.days_off) w.text(iso(date));
  w.close_array();
  w.key("save_name");
  w.text(report.save_name);
  w.key("editable");
  w.boolean(report.editable);
  w.close_object();
}

}  // namespace

std::string report_text(const Report& report, std::string_view held_week) {
  JsonWriter w;
  w.reserve(report_size_hint(report));
  write_report_json(w, report, HandOn{}, held_week);
  return w.take();
}

void write_report(const Report& report, const std::function<void(std::string_view)>& piece,
                  std::string_view held_week) {
  JsonWriter w;
  w.reserve(2 * kReportPiece);
  write_report_json(w, report, HandOn{&piece}, held_week);
  w.hand_on(piece, 1);
}

std::string week_rows_text(const WeekView& week, WeekList list, std::uint64_t from,
                           std::uint64_t generation) {
  const bool people = list == WeekList::People;
  const std::uint64_t total = people ? week.people.size() : week.jobs.size();
  const RowPage page = people ? people_page(from, total) : jobs_page(week.jobs, from);
  JsonWriter w;
  w.open_object();
  w.key("generation");
  w.number(generation);
  w.key("list");
  w.text(people ? "people" : "jobs");
  w.key("from");
  w.number(page.start);
  w.key("total");
  w.number(total);
  w.key("rows");
  if (people) {
    write_person_rows(w, RowSpan<PersonRow>(week.people).subspan(page.start, page.count), HandOn{});
  } else {
    write_job_rows(w, RowSpan<JobRow>(week.jobs).subspan(page.start, page.count), HandOn{});
  }
  w.close_object();
  return w.take();
}

std::string json_text(const nlohmann::ordered_json& json) {
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace kestrova
