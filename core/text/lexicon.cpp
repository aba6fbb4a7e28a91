/*
 * Classifies short cell texts from crew schedules by matching them against fixed English and
 * Spanish vocabularies: header roles, day-off kinds, month numbers, parts of the day, roles,
 * crews, places and company names. Most tests compare the whole text against a constant table, and
 * many first reject the text cheaply by its length or its opening characters before doing the full
 * comparison or running a regex. Larger vocabularies are hashed once, on first use, into
 * function-local statics (an open-addressed array for header words, an unordered_map for day-off
 * words), so later calls only probe. Each header_role and role-word shortcut has a detail
 * counterpart that skips the shortcut and uses only the plain table scan or the pattern, so the
 * two can be compared. The company-name test layers suffix, trade and company words, then checks
 * first names and job words against them to settle ambiguous two-or-more-word names.
 */
#include "core/text/lexicon.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "base/text_hash.h"
#include "core/text/keyed_words.h"
#include "core/text/text.h"
#include "core/text/word_tables.h"

namespace kestrova {

namespace {

// Linear scan comparing the whole text; the arrays it serves hold a few dozen words at most, so no
// hashing is done.
template <std::size_t N>
bool one_of(std::string_view text, const std::array<std::string_view, N>& words) {
  for (std::string_view w : words) {
    if (w == text) return true;
  }
  return false;
}

}  // namespace

namespace detail {

const WordSet& first_names_set() {
  return word_tables::first_names();
}

const WordSet& surnames_set() {
  return word_tables::surnames();
}

const WordSet& street_words_set() {
  // Built on the first call and reused afterwards; function-local static initialisation happens
  // once even with concurrent callers.
  static const WordSet set = word_set_from_list({
      "st",        "street",  "ave",    "av",      "avenue", "rd",      "road",   "blvd",
      "boulevard", "dr",      "drive",  "ln",      "lane",   "ct",      "court",  "way",
      "pl",        "place",   "hwy",    "highway", "pkwy",   "parkway", "cir",    "circle",
      "ter",       "terrace", "trl",    "trail",   "loop",   "sq",      "square", "pike",
      "calle",     "avenida", "camino", "ste",     "suite",
  });
  return set;
}

const WordSet& job_words_set() {
  // The words name a kind of work, a building or a site, so a cell holding one reads as a job
  // rather than a person.
  static const WordSet set = word_set_from_list({
      "job",         "jobs",        "remodel",    "reno",         "renovation",   "project",
      "kitchen",     "bath",        "bathroom",   "addition",     "deck",         "roof",
      "reroof",      "siding",      "framing",    "foundation",   "basement",     "garage",
      "fence",       "patio",       "porch",      "demo",         "demolition",   "repair",
      "repairs",     "service",     "install",    "installation", "punch",        "punchlist",
      "ti",          "buildout",    "build",      "new",          "construction", "apartments",
      "apts",        "apt",         "plaza",      "school",       "church",       "hospital",
      "clinic",      "store",       "mall",       "center",       "centre",       "tower",
      "building",    "bldg",        "residence",  "res",          "house",        "home",
      "homes",       "condo",       "condos",     "townhomes",    "townhouse",    "unit",
      "units",       "lot",         "phase",      "estates",      "village",      "ranch",
      "park",        "bridge",      "lofts",      "suites",       "hotel",        "motel",
      "restaurant",  "bank",        "retail",     "shell",        "site",         "jobsite",
      "obra",        "casa",        "proyecto",   "cocina",       "bano",         "remodelacion",
      "subdivision", "lots",        "elementary", "high",         "middle",       "library",
      "station",     "dental",      "medical",    "office",       "offices",      "warehouse",
      "barn",        "shed",        "pool",       "mansion",      "manor",        "commons",
      "crossing",    "landing",     "point",      "heights",      "hills",        "ridge",
      "creek",       "lake",        "valley",     "gardens",      "court",        "square",
      "dealership",  "starbucks",   "walgreens",  "cvs",          "target",       "costco",
      "tenant",      "improvement", "drywall",    "paint",        "painting",     "tile",
      "flooring",    "concrete",    "slab",       "pour",         "excavation",   "grading",
      "trim",        "cabinets",    "windows",    "doors",        "gutters",      "stucco",
      "plumbing",    "electrical",  "hvac",       "rough",        "finish",       "inspection",
      "walkthrough", "estimate",    "bid",
  });
  return set;
}

const WordSet& unassigned_words_set() {
  // Whole-cell forms of an empty slot; longer "need ..." phrasings are left to the open-slot
  // pattern.
  static const WordSet set = word_set_from_list({
      "tbd",       "tba",          "t.b.d",       "t.b.d.",    "open",       "?",
      "??",        "???",          "unassigned",  "nobody",    "no one",     "vacant",
      "falta",     "pendiente",    "por asignar", "need guy",  "need a guy", "need help",
      "need crew", "need someone", "need man",    "need body",
  });
  return set;
}

const Regex& open_slot_regex() {
  // Anchored at both ends, so the whole cell must be the request: "need" or "needs", a count or a
  // word for workers, then optionally a plural noun ("needs 2 guys", "need help", "need one
  // more").
  static const Regex re(
      R"(^needs?\s+(\d+|a|one|two|three|guy|guys|man|men|help|crew|someone|body|bodies)(\s+(guy|guys|man|men|more|people))?$)",
      "valid regex");
  return re;
}

const Regex& role_regex() {
  // A role word alone, optionally followed by a number with or without "#" ("helper", "helper #2",
  // "laborer2"); the anchors reject a role word followed by a name.
  static const Regex re(
      R"(^(helper|laborer|labor|laborers|foreman|apprentice|journeyman|carpenter|electrician|plumber|painter|operator|temp|temp worker|new guy|new hire|extra|extra guy|extra man|sub|ayudante|peon|maestro|trabajador|lead|lead carpenter|tech|technician|installer|framer|roofer|finisher|drywaller|mason)(\s*#?\s*\d+)?$)",
      "valid regex");
  return re;
}

const Regex& crew_regex() {
  // Either a crew word followed by a short label of up to 8 letters or digits ("crew a", "crew
  // #3", "cuadrilla 2"), or one word of up to 12 letters followed by "crew" or "team" ("framing
  // crew"); a bare "crew" has no label and does not match.
  static const Regex re(
      R"(^((crew|team|cuadrilla|equipo|grupo)\s*#?\s*[a-z0-9]{1,8}|[a-z]{1,12}\s+(crew|team))$)",
      "valid regex");
  return re;
}

}  // namespace detail

bool is_first_name(std::string_view word) {
  return kFirstNames.contains(word);
}
bool is_surname(std::string_view word) {
  return kSurnames.contains(word);
}

// ---------------------------------------------------------------------------
// Word tests

std::string_view off_kind_label(OffKind kind) {
  // Gives the short display text for each kind of day off.
  switch (kind) {
    case OffKind::Off:
      return "Off";
    case OffKind::PTO:
      return "PTO";
    case OffKind::Vacation:
      return "Vacation";
    case OffKind::Sick:
      return "Sick";
    case OffKind::Holiday:
      return "Holiday";
    case OffKind::Out:
      return "Out";
  }
  // Reached only for a value outside the listed enumerators, which then displays as a plain day
  // off.
  return "Off";
}

std::string_view part_of_day_label(PartOfDay part) {
  switch (part) {
    case PartOfDay::Morning:
      return "AM";
    case PartOfDay::Afternoon:
      return "PM";
    case PartOfDay::HalfDay:
      return "half day";
  }
  // Same fallback as off_kind_label: a value that names no enumerator displays as the vaguest
  // part, a half day.
  return "half day";
}

namespace {

// Forms that mark a job-number column; they are compared whole after trailing colons and spaces
// are removed, before "#" and "." are stripped for the main table.
constexpr std::array<std::string_view, 22> kNumberHeaders = {
    "#",         "no.",      "job#",       "wo #",        "po #",           "job #",
    "job no",    "job no.",  "job num",    "job number",  "job code",       "job id",
    "project #", "project#", "project no", "project no.", "project number", "project code",
    "proj #",    "proj no",  "proj no.",   "work order #"};
// Every header cell is asked about them and most are names or jobs: a text
// is compared with them only when it opens as one of them does.
constexpr std::string_view kNumberHeaderOpenings = "#jnpw";
// Checked at compile time: every number header opens with one of the listed characters, so the
// opening-character test in header_role_with never turns one away.
static_assert(std::ranges::all_of(kNumberHeaders, [](std::string_view header) {
  return kNumberHeaderOpenings.find(header.front()) != std::string_view::npos;
}));
// Table order decides, though no header word stands under two roles.
constexpr KeyedWord<HeaderRole> kHeaderWords[] = {
    {"name", HeaderRole::Person},
    {"names", HeaderRole::Person},
    {"nombre", HeaderRole::Person},
    {"who", HeaderRole::Person},
    {"quien", HeaderRole::Person},
    {"emp", HeaderRole::Person},
    {"employee", HeaderRole::Person},
    {"employees", HeaderRole::Person},
    {"employee name", HeaderRole::Person},
    {"empleado", HeaderRole::Person},
    {"person", HeaderRole::Person},
    {"personal", HeaderRole::Person},
    {"people", HeaderRole::Person},
    {"staff", HeaderRole::Person},
    {"worker", HeaderRole::Person},
    {"workers", HeaderRole::Person},
    {"worker 1", HeaderRole::Person},
    {"worker 2", HeaderRole::Person},
    {"worker 3", HeaderRole::Person},
    {"trabajador", HeaderRole::Person},
    {"helper", HeaderRole::Person},
    {"helper 1", HeaderRole::Person},
    {"helper 2", HeaderRole::Person},
    {"employee 1", HeaderRole::Person},
    {"employee 2", HeaderRole::Person},
    {"tech", HeaderRole::Person},
    {"techs", HeaderRole::Person},
    {"tech 1", HeaderRole::Person},
    {"tech 2", HeaderRole::Person},
    {"technician", HeaderRole::Person},
    {"technicians", HeaderRole::Person},
    {"tecnico", HeaderRole::Person},
    {"lead", HeaderRole::Person},
    {"foreman", HeaderRole::Person},
    {"laborer", HeaderRole::Person},
    {"carpenter", HeaderRole::Person},
    {"installer", HeaderRole::Person},
    {"installers", HeaderRole::Person},
    {"guy", HeaderRole::Person},
    {"man", HeaderRole::Person},
    {"man 1", HeaderRole::Person},
    {"man 2", HeaderRole::Person},
    {"man 3", HeaderRole::Person},
    {"crew 1", HeaderRole::Person},
    {"crew 2", HeaderRole::Person},
    {"crew 3", HeaderRole::Person},
    {"crew 4", HeaderRole::Person},
    {"crew member", HeaderRole::Person},
    {"assigned", HeaderRole::Person},
    {"assigned to", HeaderRole::Person},
    {"job", HeaderRole::Job},
    {"jobs", HeaderRole::Job},
    {"job name", HeaderRole::Job},
    {"job site", HeaderRole::Job},
    {"jobsite", HeaderRole::Job},
    {"job/site", HeaderRole::Job},
    {"site/job", HeaderRole::Job},
    {"job / site", HeaderRole::Job},
    {"site", HeaderRole::Job},
    {"sitio", HeaderRole::Job},
    {"obra", HeaderRole::Job},
    {"trabajo", HeaderRole::Job},
    {"lugar", HeaderRole::Job},
    {"where", HeaderRole::Job},
    {"project", HeaderRole::Job},
    {"project name", HeaderRole::Job},
    {"proyecto", HeaderRole::Job},
    {"client", HeaderRole::Job},
    {"cliente", HeaderRole::Job},
    {"customer", HeaderRole::Job},
    {"customer/job", HeaderRole::Job},
    {"address", HeaderRole::Job},
    {"job address", HeaderRole::Job},
    {"direccion", HeaderRole::Job},
    {"location", HeaderRole::Job},
    {"job location", HeaderRole::Job},
    {"ubicacion", HeaderRole::Job},
    {"date", HeaderRole::Date},
    {"fecha", HeaderRole::Date},
    {"date/day", HeaderRole::Date},
    {"day/date", HeaderRole::Date},
    {"work date", HeaderRole::Date},
    {"day", HeaderRole::Day},
    {"dia", HeaderRole::Day},
    {"weekday", HeaderRole::Day},
    {"day of week", HeaderRole::Day},
    {"time", HeaderRole::Time},
    {"hora", HeaderRole::Time},
    {"horario", HeaderRole::Time},
    {"shift", HeaderRole::Time},
    {"turno", HeaderRole::Time},
    {"time slot", HeaderRole::Time},
    {"start-end", HeaderRole::Time},
    {"start - end", HeaderRole::Time},
    {"hours (time)", HeaderRole::Time},
    {"start", HeaderRole::Start},
    {"starts", HeaderRole::Start},
    {"start time", HeaderRole::Start},
    {"start at", HeaderRole::Start},
    {"begin", HeaderRole::Start},
    {"begins", HeaderRole::Start},
    {"from", HeaderRole::Start},
    {"in", HeaderRole::Start},
    {"time in", HeaderRole::Start},
    {"clock in", HeaderRole::Start},
    {"arrive", HeaderRole::Start},
    {"arrival", HeaderRole::Start},
    {"inicio", HeaderRole::Start},
    {"comienzo", HeaderRole::Start},
    {"desde", HeaderRole::Start},
    {"entrada", HeaderRole::Start},
    {"hora de entrada", HeaderRole::Start},
    {"end", HeaderRole::End},
    {"ends", HeaderRole::End},
    {"end time", HeaderRole::End},
    {"finish", HeaderRole::End},
    {"stop", HeaderRole::End},
    {"quit", HeaderRole::End},
    {"leave", HeaderRole::End},
    {"depart", HeaderRole::End},
    {"to", HeaderRole::End},
    {"until", HeaderRole::End},
    {"time out", HeaderRole::End},
    {"clock out", HeaderRole::End},
    {"fin", HeaderRole::End},
    {"hasta", HeaderRole::End},
    {"salida", HeaderRole::End},
    {"termina", HeaderRole::End},
    {"hora de salida", HeaderRole::End},
    {"status", HeaderRole::Status},
    {"estado", HeaderRole::Status},
    {"availability", HeaderRole::Status},
    {"off?", HeaderRole::Status},
    {"note", HeaderRole::Note},
    {"notes", HeaderRole::Note},
    {"nota", HeaderRole::Note},
    {"notas", HeaderRole::Note},
    {"memo", HeaderRole::Note},
    {"comment", HeaderRole::Note},
    {"comments", HeaderRole::Note},
    {"comentarios", HeaderRole::Note},
    {"remarks", HeaderRole::Note},
    {"details", HeaderRole::Note},
    {"description", HeaderRole::Note},
    {"instructions", HeaderRole::Note},
    {"task", HeaderRole::Note},
    {"tasks", HeaderRole::Note},
    {"tarea", HeaderRole::Note},
    {"scope", HeaderRole::Note},
    {"work", HeaderRole::Note},
    {"crew", HeaderRole::Crew},
    {"team", HeaderRole::Crew},
    {"equipo", HeaderRole::Crew},
    {"cuadrilla", HeaderRole::Crew},
    {"hours", HeaderRole::Hours},
    {"hrs", HeaderRole::Hours},
    {"horas", HeaderRole::Hours},
    {"ot", HeaderRole::Hours},
    {"reg", HeaderRole::Hours},
    {"total hours", HeaderRole::Hours},
    {"hours worked", HeaderRole::Hours},
    {"po", HeaderRole::JobNumber},
    {"wo", HeaderRole::JobNumber},
    {"job no", HeaderRole::JobNumber},
    {"job num", HeaderRole::JobNumber},
    {"job number", HeaderRole::JobNumber},
    {"work order", HeaderRole::JobNumber},
};

// Computed at compile time from the table, so a key longer than every header word is rejected
// before it is hashed.
constexpr std::size_t kLongestHeaderWord = longest_word(kHeaderWords);

// Every header cell of every sheet is asked, and most are names or jobs: the
// words are hashed once into a fixed table (no heap block that would outlive
// the read in the middle of the heap), each under its first entry as the table
// scan finds it.
class HeaderWordTable {
 public:
  // Inserts in table order; a word already present keeps the slot of its earlier entry, which
  // gives the same answer as the first-match scan of look_up_word.
  HeaderWordTable() {
    for (const KeyedWord<HeaderRole>& entry : kHeaderWords) {
      Slot& slot = slots_[find(entry.word)];
      if (!slot.used) slot = {entry.word, entry.value, true};
    }
  }
  // A probe that stops on an empty slot means the key is absent.
  std::optional<HeaderRole> role(std::string_view key) const {
    const Slot& slot = slots_[find(key)];
    if (!slot.used) return std::nullopt;
    return slot.role;
  }

 private:
  // An unused slot has a default role that is never returned, because role() checks used first.
  struct Slot {
    std::string_view word;
    HeaderRole role = HeaderRole::Person;
    bool used = false;
  };
  // A power of two, at least twice the words.
  static constexpr std::size_t kSlots = 512;
  // With at most half the slots filled, every probe sequence reaches an empty slot, so find always
  // terminates.
  static_assert(std::size(kHeaderWords) * 2 <= kSlots);
  // The slot holding the key, or the empty slot where it would go.
  std::size_t find(std::string_view key) const {
    // Masking with kSlots - 1 is the same as taking the remainder because kSlots is a power of
    // two; a collision moves to the next slot, wrapping from 511 back to 0.
    std::size_t i = TextHash{}(key) & (kSlots - 1);
    while (slots_[i].used && slots_[i].word != key) i = (i + 1) & (kSlots - 1);
    return i;
  }
  // Value-initialised, so every slot starts unused.
  std::array<Slot, kSlots> slots_{};
};

// Built on the first call and shared by every later header_role call.
const HeaderWordTable& header_words() {
  static const HeaderWordTable table;
  return table;
}

// header_role with `find` giving the role of a trimmed, non-empty key.
template <typename Find>
std::optional<HeaderRole> header_role_with(std::string_view text, Find find) {
  // Only ":" and spaces are removed here, so "job #:" becomes "job #" and matches as a number
  // header; once "#" is stripped below it would read as "job", a Job column.
  const std::string_view number_form = trim_white_space(trim_ascii(text, ": ", TextEnds::Back));
  // The check on the first character keeps most header cells, names and jobs among them, from
  // scanning the 22 number forms.
  if (!number_form.empty() &&
      kNumberHeaderOpenings.find(number_form.front()) != std::string_view::npos &&
      one_of(number_form, kNumberHeaders))
    return HeaderRole::JobNumber;

  // "#", "." and ":" are removed from the back here, so "Notes:" and "Name." reach the table as
  // bare words; a text made only of those characters becomes empty and has no role.
  const std::string_view key = trim_white_space(trim_ascii(text, " #.:", TextEnds::Back));
  if (key.empty()) return std::nullopt;
  return find(key);
}

}  // namespace

std::optional<HeaderRole> header_role(std::string_view text) {
  return header_role_with(text, [](std::string_view key) -> std::optional<HeaderRole> {
    // Rejects long texts by length alone, before hashing.
    if (key.size() > kLongestHeaderWord) return std::nullopt;
    return header_words().role(key);
  });
}

namespace detail {
// Gives the same role as header_role by scanning kHeaderWords in order; both take the first entry
// whose word matches.
std::optional<HeaderRole> header_role_by_table(std::string_view text) {
  return header_role_with(text, [](std::string_view key) {
    return look_up_word(key, kHeaderWords, kLongestHeaderWord);
  });
}
}  // namespace detail

namespace {

// The day-off vocabulary: single words and the short phrases a foreman writes
// in a cell or after a name ("out sick", "on vacation", "dr appt"), and the
// named holidays a schedule marks.
constexpr KeyedWord<OffKind> kOffWords[] = {
    {"off", OffKind::Off},
    {"day off", OffKind::Off},
    {"dayoff", OffKind::Off},
    {"not working", OffKind::Off},
    {"no work", OffKind::Off},
    {"rdo", OffKind::Off},
    {"libre", OffKind::Off},
    {"dia libre", OffKind::Off},
    {"descanso", OffKind::Off},
    {"x", OffKind::Off},
    {"xx", OffKind::Off},
    {"-", OffKind::Off},
    {"--", OffKind::Off},
    {"\u2013", OffKind::Off},
    {"\u2014", OffKind::Off},
    {"na", OffKind::Off},
    {"n/a", OffKind::Off},
    {"off today", OffKind::Off},
    {"off work", OffKind::Off},
    {"days off", OffKind::Off},
    {"time off", OffKind::Off},
    {"requested off", OffKind::Off},
    {"req off", OffKind::Off},
    {"dia de descanso", OffKind::Off},
    {"pto", OffKind::PTO},
    {"p.t.o", OffKind::PTO},
    {"personal", OffKind::PTO},
    {"personal day", OffKind::PTO},
    {"permiso", OffKind::PTO},
    {"on pto", OffKind::PTO},
    {"pto day", OffKind::PTO},
    {"paid time off", OffKind::PTO},
    {"personal time", OffKind::PTO},
    {"con permiso", OffKind::PTO},
    {"vacation", OffKind::Vacation},
    {"vac", OffKind::Vacation},
    {"vacay", OffKind::Vacation},
    {"vacacion", OffKind::Vacation},
    {"vacaciones", OffKind::Vacation},
    {"on vacation", OffKind::Vacation},
    {"on vac", OffKind::Vacation},
    {"on vacay", OffKind::Vacation},
    {"vacation day", OffKind::Vacation},
    {"vac day", OffKind::Vacation},
    {"de vacaciones", OffKind::Vacation},
    {"sick", OffKind::Sick},
    {"sick day", OffKind::Sick},
    {"ill", OffKind::Sick},
    {"enfermo", OffKind::Sick},
    {"enferma", OffKind::Sick},
    {"incapacidad", OffKind::Sick},
    {"out sick", OffKind::Sick},
    {"off sick", OffKind::Sick},
    {"home sick", OffKind::Sick},
    {"called in sick", OffKind::Sick},
    {"called out sick", OffKind::Sick},
    {"called in", OffKind::Sick},
    {"sick leave", OffKind::Sick},
    {"holiday", OffKind::Holiday},
    {"hol", OffKind::Holiday},
    {"feriado", OffKind::Holiday},
    {"festivo", OffKind::Holiday},
    {"dia festivo", OffKind::Holiday},
    {"on holiday", OffKind::Holiday},
    {"public holiday", OffKind::Holiday},
    {"paid holiday", OffKind::Holiday},
    {"bank holiday", OffKind::Holiday},
    {"stat holiday", OffKind::Holiday},
    {"new year", OffKind::Holiday},
    {"new years", OffKind::Holiday},
    {"new year's", OffKind::Holiday},
    {"new years day", OffKind::Holiday},
    {"new year's day", OffKind::Holiday},
    {"new year\u2019s day", OffKind::Holiday},
    {"mlk day", OffKind::Holiday},
    {"presidents day", OffKind::Holiday},
    {"presidents' day", OffKind::Holiday},
    {"good friday", OffKind::Holiday},
    {"easter", OffKind::Holiday},
    {"easter monday", OffKind::Holiday},
    {"memorial day", OffKind::Holiday},
    {"independence day", OffKind::Holiday},
    {"july 4th", OffKind::Holiday},
    {"4th of july", OffKind::Holiday},
    {"fourth of july", OffKind::Holiday},
    {"labor day", OffKind::Holiday},
    {"labour day", OffKind::Holiday},
    {"veterans day", OffKind::Holiday},
    {"thanksgiving", OffKind::Holiday},
    {"thanksgiving day", OffKind::Holiday},
    {"christmas", OffKind::Holiday},
    {"christmas eve", OffKind::Holiday},
    {"christmas day", OffKind::Holiday},
    {"xmas", OffKind::Holiday},
    {"boxing day", OffKind::Holiday},
    {"new year's eve", OffKind::Holiday},
    {"new years eve", OffKind::Holiday},
    {"navidad", OffKind::Holiday},
    {"ano nuevo", OffKind::Holiday},
    {"out", OffKind::Out},
    {"away", OffKind::Out},
    {"leave", OffKind::Out},
    {"loa", OffKind::Out},
    {"unavailable", OffKind::Out},
    {"jury duty", OffKind::Out},
    {"funeral", OffKind::Out},
    {"fuera", OffKind::Out},
    {"ausente", OffKind::Out},
    {"out today", OffKind::Out},
    {"on leave", OffKind::Out},
    {"out of town", OffKind::Out},
    {"out of office", OffKind::Out},
    {"ooo", OffKind::Out},
    {"bereavement", OffKind::Out},
    {"family leave", OffKind::Out},
    {"medical leave", OffKind::Out},
    {"dr appt", OffKind::Out},
    {"dr. appt", OffKind::Out},
    {"drs appt", OffKind::Out},
    {"doctor appt", OffKind::Out},
    {"doctors appt", OffKind::Out},
    {"dr appointment", OffKind::Out},
    {"doctor appointment", OffKind::Out},
    {"doctor", OffKind::Out},
    {"dentist", OffKind::Out},
    {"appt", OffKind::Out},
    {"cita medica", OffKind::Out},
};

// The longest day-off phrase; a longer text cannot be one, so off_word returns early without a
// lookup.
constexpr std::size_t kLongestOffWord = longest_word(kOffWords);

// Cells are looked up many times over; the vocabulary is hashed once.
const std::unordered_map<std::string_view, OffKind>& off_words() {
  // The keys view the table's string literals, which have static storage, so they stay valid for
  // as long as the map exists; emplace keeps the first entry if a word recurs.
  static const std::unordered_map<std::string_view, OffKind> map = [] {
    std::unordered_map<std::string_view, OffKind> m;
    for (const KeyedWord<OffKind>& entry : kOffWords) m.emplace(entry.word, entry.value);
    return m;
  }();
  return map;
}

// Empty and over-long keys are rejected before hashing; a match must be the whole key.
std::optional<OffKind> off_word(std::string_view key) {
  if (key.empty() || key.size() > kLongestOffWord) return std::nullopt;
  const auto& words = off_words();
  const auto it = words.find(key);
  if (it == words.end()) return std::nullopt;
  return it->second;
}

}  // namespace

std::optional<OffKind> off_kind(std::string_view text) {
  // Emphasis marks are removed before the lookup, so "off!" and "*pto*" read as "off" and "pto".
  const std::string_view key = trim_ascii(text, "!*.");
  if (const auto kind = off_word(key)) return kind;
  // "(PTO)", "[out sick]": a day-off word set apart in brackets.
  if (key.size() >= 2 &&
      ((key.front() == '(' && key.back() == ')') || (key.front() == '[' && key.back() == ']'))) {
    // Removes one level of brackets only: "[out sick]" gives "out sick", and therefore Sick, while
    // "((pto))" leaves "(pto)", which matches nothing.
    const std::string_view inner = trim_white_space(key.substr(1, key.size() - 2));
    // The inner text is returned as found, with no further bracket or prefix handling; a bracketed
    // text that is not a day-off word gives none.
    return off_word(trim_ascii(inner, "!*."));
  }
  return std::nullopt;
}

std::optional<int> month_number(std::string_view text) {
  static constexpr KeyedWord<int> kMonths[] = {
      {"jan", 1},        {"january", 1},    {"ene", 1},      {"enero", 1},     {"feb", 2},
      {"february", 2},   {"febrero", 2},    {"mar", 3},      {"march", 3},     {"marzo", 3},
      {"apr", 4},        {"april", 4},      {"abr", 4},      {"abril", 4},     {"may", 5},
      {"mayo", 5},       {"jun", 6},        {"june", 6},     {"junio", 6},     {"jul", 7},
      {"july", 7},       {"julio", 7},      {"aug", 8},      {"august", 8},    {"ago", 8},
      {"agosto", 8},     {"sep", 9},        {"sept", 9},     {"september", 9}, {"septiembre", 9},
      {"setiembre", 9},  {"oct", 10},       {"october", 10}, {"octubre", 10},  {"nov", 11},
      {"november", 11},  {"noviembre", 11}, {"dec", 12},     {"december", 12}, {"dic", 12},
      {"diciembre", 12},
  };
  // A trailing abbreviation dot is removed, so "sept." reads as "sept", month 9; "mar" reads as
  // March here whatever else it might mean.
  const std::string_view key = trim_ascii(text, ".", TextEnds::Back);
  // A text made only of dots becomes empty and names no month.
  if (key.empty()) return std::nullopt;
  static constexpr std::size_t kLongest = longest_word(kMonths);
  return look_up_word(key, kMonths, kLongest);
}

std::optional<bool> day_first_language(std::string_view folded) {
  static constexpr std::array<std::string_view, 50> kSpanish = {
      "fecha",     "nombre",  "nombres", "obra",       "obras",        "entrada",  "salida",
      "semana",    "dia",     "horario", "trabajador", "trabajadores", "empleado", "empleados",
      "cuadrilla", "lugar",   "sitio",   "trabajo",    "proyecto",     "cliente",  "direccion",
      "turno",     "horas",   "notas",   "tarea",      "lunes",        "martes",   "miercoles",
      "jueves",    "viernes", "sabado",  "domingo",    "lun",          "mie",      "jue",
      "vie",       "sab",     "enero",   "febrero",    "marzo",        "abril",    "mayo",
      "junio",     "julio",   "agosto",  "septiembre", "setiembre",    "octubre",  "noviembre",
      "diciembre"};
  static constexpr std::array<std::string_view, 43> kEnglish = {
      "date",      "name",     "names",  "job",       "jobs",    "site",     "day",      "week",
      "employee",  "worker",   "start",  "end",       "hours",   "notes",    "monday",   "tuesday",
      "wednesday", "thursday", "friday", "saturday",  "sunday",  "mon",      "tue",      "wed",
      "thu",       "fri",      "sat",    "sun",       "january", "february", "march",    "april",
      "june",      "july",     "august", "september", "october", "november", "december", "schedule",
      "address",   "location", "project"};
  // Trailing ":" and "." are removed after the spaces, so "Fecha:" reads as "fecha" and returns
  // true, meaning day first.
  const std::string_view word = trim_ascii(trim_white_space(folded), ":.", TextEnds::Back);
  // The words in both lists run from 3 letters ("dia", "sun") to 12 ("trabajadores"), so a text
  // outside that range is in neither and returns none without a scan.
  if (word.size() < 3 || word.size() > 12) return std::nullopt;
  // Spanish is checked first and gives true (day first); an English word gives false, and any
  // other word gives none, leaving the order open.
  if (one_of(word, kSpanish)) return true;
  if (one_of(word, kEnglish)) return false;
  return std::nullopt;
}

std::optional<PartOfDay> part_of_day_word(std::string_view text) {
  static constexpr std::array<std::string_view, 8> kMorning = {
      "am", "a.m", "a.m.", "am only", "morning", "mornings", "manana", "por la manana"};
  static constexpr std::array<std::string_view, 7> kAfternoon = {
      "pm", "p.m", "p.m.", "pm only", "afternoon", "tarde", "por la tarde"};
  static constexpr std::array<std::string_view, 8> kHalf = {
      "half", "half day", "half-day", "1/2", "1/2 day", "\u00bd", "\u00bd day", "medio dia"};
  // The shortest word in the lists is 2 bytes ("am", "½") and the longest is 13 ("por la manana"),
  // so a text outside that range cannot match.
  if (text.size() < 2 || text.size() > 13) return std::nullopt;
  // The lists do not overlap, so the order of these checks does not change any answer.
  if (one_of(text, kMorning)) return PartOfDay::Morning;
  if (one_of(text, kAfternoon)) return PartOfDay::Afternoon;
  if (one_of(text, kHalf)) return PartOfDay::HalfDay;
  return std::nullopt;
}

bool is_job_status_word(std::string_view text) {
  static constexpr std::array<std::string_view, 22> kWords = {
      "done",    "complete", "completed", "finished", "terminado", "hold",  "on hold", "closed",
      "cerrado", "rain",     "rain day",  "no work",  "none",      "no",    "na",      "n/a",
      "x",       "xx",       "-",         "--",       "\u2013",    "\u2014"};
  // Counts only whole-cell matches: "done" qualifies, "done 3/4" does not.
  return one_of(text, kWords);
}

bool is_unassigned(std::string_view text) {
  // Fixed forms are checked first; the pattern test below is used only for texts that open with
  // "need".
  if (kUnassignedWords.contains(text)) return true;
  // The pattern is anchored on "need"; most cells are rejected without it.
  return text.starts_with("need") && kOpenSlotPattern.is_match(text);
}

bool is_totals_label(std::string_view text) {
  static constexpr std::array<std::string_view, 7> kExact = {
      "sum", "count", "total", "totals", "subtotal", "headcount", "grand total"};
  static constexpr std::array<std::string_view, 5> kPrefixes = {"total ", "total:", "totals ",
                                                                "# of ", "number of "};
  // Exact labels first, then prefixes such as "total " and "# of ", so "total hours" and "# of
  // men" both count as labels.
  if (one_of(text, kExact)) return true;
  for (std::string_view p : kPrefixes) {
    if (text.starts_with(p)) return true;
  }
  return false;
}

bool is_roster_title(std::string_view text) {
  static constexpr std::array<std::string_view, 19> kTitles = {"roster",
                                                               "staff",
                                                               "team",
                                                               "names",
                                                               "people",
                                                               "workers",
                                                               "personal",
                                                               "personnel",
                                                               "available",
                                                               "employees",
                                                               "empleados",
                                                               "our crew",
                                                               "crew list",
                                                               "crew members",
                                                               "team members",
                                                               "all employees",
                                                               "employee list",
                                                               "employee roster",
                                                               "lista de empleados"};
  // Only a trailing ":" is removed, so "Roster:" counts, while "Roster - week 1" does not.
  return one_of(trim_ascii(text, ":", TextEnds::Back), kTitles);
}

bool is_roster_heading(std::string_view text, bool row_has_data) {
  // A text that is both a roster title and a whole-crew word ("all employees") counts as a heading
  // only on a row with no data; on a data row it means the whole crew.
  return is_roster_title(text) && !(row_has_data && is_whole_crew(text));
}

bool is_crew_header(std::string_view text) {
  static constexpr std::array<std::string_view, 9> kHeaders = {
      "crews",       "teams",        "equipos",          "cuadrillas",         "crew list",
      "crew roster", "crew members", "crew assignments", "who is on each crew"};
  // A trailing ":" is allowed; the rest of the text must match exactly.
  return one_of(trim_ascii(text, ":", TextEnds::Back), kHeaders);
}

// ---------------------------------------------------------------------------
// Place, role, crew and company words

bool is_shop(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kPlaces = {
      "shop",    "yard",      "office",    "taller",    "bodega",      "oficina",
      "storage", "warehouse", "shop/yard", "yard/shop", "main office", "home office"};
  // A leading "the " is dropped, so "the shop" and "the shop / yard" are tested as "shop" and
  // "shop / yard".
  if (text.starts_with("the ")) text.remove_prefix(4);
  if (one_of(text, kPlaces)) return true;
  // Two of the contractor's own places joined by a slash ("shop / yard").
  const std::size_t slash = text.find('/');
  // Only a single slash qualifies; "shop/yard/office" has two and gives false.
  if (slash == std::string_view::npos || text.find('/', slash + 1) != std::string_view::npos)
    return false;
  const std::string_view left = trim_white_space(text.substr(0, slash));
  const std::string_view right = trim_white_space(text.substr(slash + 1));
  // Both sides must be non-empty and listed, so "shop / yard" gives true and "shop / smith" gives
  // false.
  return !left.empty() && !right.empty() && one_of(left, kPlaces) && one_of(right, kPlaces);
}

bool is_travel(std::string_view text) {
  static constexpr std::array<std::string_view, 4> kExact = {"travel", "travel day", "driving",
                                                             "en route"};
  static constexpr std::array<std::string_view, 4> kPrefixes = {"viaje", "drive to ", "travel to ",
                                                                "driving to "};
  // Exact forms first; a text that starts with a prefix such as "drive to " counts whatever place
  // follows.
  if (one_of(text, kExact)) return true;
  for (std::string_view p : kPrefixes) {
    if (text.starts_with(p)) return true;
  }
  return false;
}

bool is_role_word(std::string_view text) {
  // Every role word of the pattern opens with one of these (the longer ones
  // with a shorter one: "laborer", "temp worker", "lead carpenter",
  // "technician"); a text that opens with none skips the pattern.
  static constexpr std::array<std::string_view, 27> kOpenings = {
      "helper",    "labor",    "foreman",  "apprentice", "journeyman", "carpenter", "electrician",
      "plumber",   "painter",  "operator", "temp",       "new guy",    "new hire",  "extra",
      "sub",       "ayudante", "peon",     "maestro",    "trabajador", "lead",      "tech",
      "installer", "framer",   "roofer",   "finisher",   "drywaller",  "mason"};
  // An empty text can open with no role word.
  if (text.empty()) return false;
  const char first = text.front();
  for (const std::string_view opening : kOpenings) {
    // Comparing the first character first skips most openings cheaply; the result is the pattern's
    // answer, whichever opening let the text through, so "helper 2" goes to the pattern while
    // "bob" never runs it.
    if (opening.front() == first && text.starts_with(opening)) return kRolePattern.is_match(text);
  }
  return false;
}

namespace detail {
bool is_role_word_by_pattern(std::string_view text) {
  // The pattern alone, without the opening-word shortcut, so the two functions can be checked
  // against each other.
  return kRolePattern.is_match(text);
}
}  // namespace detail

bool is_closed_word(std::string_view word) {
  // Spanish has both genders here because the word may describe a masculine or a feminine noun.
  return word == "closed" || word == "cerrado" || word == "cerrada";
}

bool closes_whole_crew_day(std::string_view text) {
  // True for any day-off word, including bracketed forms, or for one of the closed words.
  return off_kind(text).has_value() || is_closed_word(text);
}

bool is_whole_crew(std::string_view text) {
  static constexpr std::array<std::string_view, 14> kWholeCrew = {
      "all",         "everyone",         "everybody", "all crews",     "all crew",
      "whole crew",  "entire crew",      "all hands", "all staff",     "all employees",
      "all workers", "everyone on site", "todos",     "todo el equipo"};
  // Whole-text matches only; "all crews" counts, "all crews at shop" does not.
  return std::ranges::find(kWholeCrew, text) != kWholeCrew.end();
}

bool is_crew_name(std::string_view text) {
  // A crew label starts with a crew word or ends with "crew" or "team".
  const bool candidate = text.starts_with("crew") || text.starts_with("team") ||
                         text.starts_with("cuadrilla") || text.starts_with("equipo") ||
                         text.starts_with("grupo") || text.ends_with("crew") ||
                         text.ends_with("team");
  // Texts without a crew word at either end skip the pattern; those with one must still match it
  // in full, so "crew" alone and "crew 123456789" fail.
  return candidate && kCrewPattern.is_match(text);
}

namespace {
// Words for a trade that often end a contractor's name ("Henry Concrete").
constexpr std::array<std::string_view, 29> kTradeWords = {
    "hvac",        "solar",       "paving",      "cooling",     "drywall",     "framing",
    "glazing",     "heating",     "masonry",     "roofing",     "welding",     "builders",
    "concrete",    "electric",    "flooring",    "painting",    "plumbing",    "sprinkler",
    "sprinklers",  "electrical",  "excavating",  "excavation",  "insulation",  "mechanical",
    "contracting", "contractors", "fabrication", "landscaping", "construction"};
// Legal-form words; one of these anywhere in a text of two or more words marks it as a company.
constexpr std::array<std::string_view, 9> kCompanySuffixes = {
    "co", "lp", "inc", "llc", "llp", "ltd", "corp", "pllc", "corporation"};
// Words that end company names but name no trade.
constexpr std::array<std::string_view, 14> kCompanyOnlyWords = {
    "bros",  "brothers", "sons",   "and sons", "company", "enterprises", "group",
    "glass", "steel",    "supply", "rental",   "rentals", "service",     "services"};
}  // namespace

bool is_trade_word(std::string_view word) {
  return one_of(word, kTradeWords);
}

bool is_company_suffix(std::string_view word) {
  return one_of(word, kCompanySuffixes);
}

bool is_generational_word(std::string_view word) {
  // Name suffixes such as "jr" and "iii", which follow a person's name.
  return word == "jr" || word == "sr" || word == "ii" || word == "iii" || word == "iv";
}

bool is_company_word(std::string_view word) {
  // A suffix or a company-only word counts outright.
  if (one_of(word, kCompanySuffixes) || one_of(word, kCompanyOnlyWords)) return true;
  // Every trade word but these three also ends company names.
  return word != "framing" && word != "glazing" && word != "sprinklers" &&
         one_of(word, kTradeWords);
}

bool looks_like_company(std::string_view text) {
  // Splits the text into words and applies the word-level test.
  return looks_like_company_words(text_words(text));
}

bool looks_like_company_words(const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    // A legal suffix anywhere decides the case: "smith llc" is a company, while "llc" alone is
    // not, because a single word is not enough.
    if (is_company_suffix(w)) return words.size() >= 2;
  }
  // From here on the text has no legal suffix, so one word on its own is never read as a company.
  if (words.size() < 2) return false;
  const std::string& last = words.back();
  // A closing trade word is enough, even after a first name ("mike plumbing").
  if (is_trade_word(last)) return true;
  // Reaching this point means the last word is a company-only word or one of the three trade words
  // excluded above, so those three trade words, when last, return false here.
  if (!is_company_word(last)) return false;
  // "Henry Concrete & Sons": a trade before the closing word decides before
  // the first name.
  if (std::any_of(words.begin(), words.end() - 1,
                  [](const std::string& w) { return is_trade_word(w); }))
    return true;
  // With no trade word to support it, a name that opens with a first name is taken for a person,
  // whatever company-only word ends it.
  if (is_first_name(words.front())) return false;
  for (const std::string& w : words) {
    // A job word that is not also a company word marks the text as a job site; "service" is on
    // both lists, so it does not block a company reading.
    if (kJobWords.contains(w) && !is_company_word(w)) return false;
  }
  // Two or more words ending with a company word, with no first name at the front and no plain job
  // word anywhere: read as a company.
  return true;
}

}  // namespace kestrova
