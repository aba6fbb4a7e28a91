#pragma once
// Reading one schedule cell's text: the names or jobs it holds, their times and
// notes, and day-off statuses. The calls are pure, keep nothing of their input
// and return owned strings.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/text_hash.h"
#include "base/text_memo.h"
#include "core/layout/grid.h"
#include "core/text/classify.h"
#include "core/text/lexicon.h"
#include "core/text/times.h"

namespace kestrova {

// A day-off status: its kind and the part of the day it covers (none: the
// whole day).
struct DayOffStatus {
  OffKind kind = OffKind::Off;
  std::optional<PartOfDay> part;
  bool operator==(const DayOffStatus&) const = default;
};

// One name or job found in a cell.
struct CellEntry {
  // As written, white space collapsed, without its time range, note in
  // parentheses and part-of-day word; never empty.
  std::string text;
  // Its own note, the note of its line, or both joined by "; ".
  std::optional<std::string> note;
  // Its own time range, or the single time range of its line.
  std::optional<TimePair> time;
  std::optional<PartOfDay> part_of_day;
  // A day off written with the name or its line ("Lena out sick", "Ray (PTO)",
  // "Omar, Lena - sick"): this person is off, not at work. People mode only.
  std::optional<DayOffStatus> status;
  // The "X, Y" this entry is a half of, where neither the schedule nor the
  // word lists say whether it names one person or two ("Okafor, Ben" in a
  // sheet that writes neither "Ben Okafor" nor "Ben"): a reader asks about
  // it rather than guess.
  std::optional<std::string> doubtful_pair;
  bool operator==(const CellEntry&) const = default;
};

// What one body cell says. The default value is the parse of a blank cell.
struct CellParse {
  std::vector<CellEntry> entries;
  // The note of the last line that had a note but named nobody.
  std::optional<std::string> note;
  // The time range of the first line that had exactly one range but named nobody.
  std::optional<TimePair> time;
  // The day off the cell gives, if any.
  std::optional<DayOffStatus> status;
  bool unassigned = false;  // an open slot ("TBD", "need 2 guys")
  bool job_status = false;  // a job-status word ("Done", "Rain day", "x")
  // The first part of day that belongs to no single entry.
  std::optional<PartOfDay> part_of_day;
  // People mode: the bracketed lines read as the note ("Omar" then "(Lena)"
  // gives "Lena"). A reader that knows the schedule's people reads one that it
  // books elsewhere as that person (parse_cell_naming).
  std::vector<std::string> asides;
  bool operator==(const CellParse&) const = default;
};

// What a schedule says of its own people, gathered from the cells that read
// one way only, to read a cell that reads two ways against it: the one-word
// names that stand alone in some cell ("Rosa"), and the names of several
// words it writes ("Ben Okafor"), each by its fold_text form, with the number
// of distinct cell texts that name it.
// Beside them, the firms it writes among the names a cell joins by "&"
// ("Gary Painting Inc"), and whether it writes its times in four digits a
// side, which settles a job cell's "1400-2200 Oak St".
struct CommaName;
class NameEvidence {
 public:
  // Takes in the people-mode entries of one distinct cell text.
  void add(const CellParse& parse);
  // Whether a folded word stands alone as a name in some cell.
  bool stands_alone(std::string_view folded_word) const { return alone_.contains(folded_word); }
  // Whether some cell writes the folded name of several words.
  bool writes(std::string_view folded_name) const { return full_.contains(folded_name); }
  // How many distinct cell texts name the folded name, one word or several.
  std::size_t texts_naming(std::string_view folded_name) const;
  // Takes in an "X, Y" some cell writes, counted once however often written.
  void add_pair(const CommaName& name);
  // Takes in the "X, Y" one cell text writes, each as add_pair does. A word
  // on the left of one of them and the right of another ("Moses, Chang"
  // beside "Chang, Andres") is a name two people share, not one person the
  // cell writes twice.
  void add_pairs_of_one_text(std::span<const CommaName> names);
  // Whether a folded first name opens a person's name of several words that
  // some cell writes ("bennett" of "Bennett Gladden").
  bool opens_a_name(std::string_view folded_word) const;
  // Takes in the runs of a text's parts between the separators that also join
  // a firm's words that read as a firm ("Gary Painting Inc" of "Trent Jensen
  // & Gary Painting Inc"), each counted once for the text, and the one-word
  // parts written with hours of their own before another name.
  void add_firms(std::string_view text);
  // Whether some cell writes a folded word with hours of its own before a
  // name that is no firm's closing word ("Son 7a-3:30p & Angelo"): a firm
  // carries no hours between its words, so the word is someone's.
  bool writes_with_own_hours(std::string_view folded_word) const {
    return timed_.contains(folded_word);
  }
  // Whether cells write the folded word, a first name that may also close a
  // firm's name ("Son"), after two or more names that open with a first name
  // ("Deann & Son", "Marlin Winston & Son"): a firm "X & Son" keeps its X.
  bool follows_several_names(std::string_view folded_word) const {
    const auto it = firm_end_after_.find(folded_word);
    return it != firm_end_after_.end() && it->second.size() >= 2;
  }
  // How many distinct cell texts write the folded firm so.
  std::size_t texts_writing_firm(std::string_view folded_firm) const;
  // How many of those write it first or after a part other than the folded
  // word: "Griggs Drywall Co" after "Velda" and after "Jacques Folsom" is a
  // firm of its own beside "Jose", where "Kline Electric" written only after
  // "Morgan" is the end of "Morgan & Kline Electric".
  std::size_t texts_writing_firm_apart_from(std::string_view folded_firm,
                                            std::string_view folded_word) const;
  // Whether the schedule writes every "X, Y" surname first: at least two of
  // them are surely so by the word lists ("Nguyen, Katherine"), and none is
  // two people by them ("Mike, Dave") or by a word of it standing alone in
  // some cell ("Rosa, Dwayne" beside "Rosa"). Where no word stands on the
  // left of one pair and the right of another ("Ray, Luis", "Jose, Ray"),
  // a generational word after a surname ("Peña Sr., Orlando") and a cell
  // that writes the pair's person "Y X" ("Reed Jeffrey") count as sure too.
  // Beside one such sign, open pairs that lean surname first count where
  // together they make three signs, no word stands on the left of two pairs
  // and no other cell writes a person "First Last" ("Bo Diaz" beside "Cruz,
  // Bob"): a listed surname before a word listed only as a first name
  // ("Hoang, Josiah"), and a word on the right of two pairs that never
  // stands on the left ("Alexander, Jeffrey", "Bertram, Jeffrey": two men
  // called Jeffrey, where "Joe, Ben" beside "Joe, Dan" is Joe twice), and
  // each open pair that two texts or more write ("Lazaro, Sylvester" on
  // several days, never the other way round nor a word of it alone: two
  // people are not always written together in one order). A job named
  // after someone ("Joseph remodel") is no person written "First Last".
  bool writes_surname_first() const;
  // Whether the schedule writes a folded first name that is also a
  // holiday's own name ("easter") as a person's in some cell: alone with its
  // own hours or among other names, as the first name of a full name
  // ("Easter Holloway"), after a surname ("Holloway, Easter"), or at a job
  // ("Easter @ Oak St"). Asked of the schedule only when a cell holds such a
  // word alone, beside a day-off word or joined to a firm; false where no
  // schedule is known.
  bool names_person(std::string_view folded_word) const {
    return person_word_ && person_word_(folded_word);
  }
  // Where names_person looks: set by the schedule's memo of parses.
  void set_person_word(std::function<bool(std::string_view)> asked) {
    person_word_ = std::move(asked);
  }
  // Whether the schedule writes such a folded word as the start of a
  // holiday's longer name in some cell ("Easter Monday"): then the word is
  // the holiday there too. False where no schedule is known.
  bool writes_holiday_phrase(std::string_view folded_word) const {
    return holiday_phrase_word_ && holiday_phrase_word_(folded_word);
  }
  void set_holiday_phrase_word(std::function<bool(std::string_view)> asked) {
    holiday_phrase_word_ = std::move(asked);
  }
  // Takes in a cell text's first time range when it is written in four
  // digits a side and is surely a time ("0700-1530", "Oak St 1400-2200"), not
  // what may be a job's number before a house number ("2034 - 1912 Cedar Ct").
  void add_times(std::string_view text);
  // Whether some cell writes a time range so: then a range of that form
  // before a street is a time too ("1400-2200 Oak St").
  bool writes_four_digit_times() const { return four_digit_times_; }

 private:
  bool works_out_surname_first() const;
  static constexpr std::size_t kSurnameFirstPairs = 2;
  // Sure signs and leaning pairs together, where the pairs lean.
  static constexpr std::size_t kLeaningSigns = 3;
  struct Pair {
    std::string left;   // folded, as written
    std::string first;  // folded, without a middle initial
    // A listed surname before a word listed only as a first name.
    bool leans_surname_first = false;
    std::size_t texts = 1;  // the texts writing it so
  };
  std::size_t leaning_signs() const;
  // Each pair taken in, with its place in open_pairs_ (npos where the lists
  // settle it).
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> pair_keys_;
  std::vector<Pair> open_pairs_;  // those the lists do not settle
  std::size_t surname_first_pairs_ = 0;
  std::size_t suffix_pairs_ = 0;  // a generational word after a surname
  // The folded words of the pairs without a generational word, by side.
  std::unordered_set<std::string, TextHash, std::equal_to<>> pair_lefts_;
  std::unordered_set<std::string, TextHash, std::equal_to<>> pair_firsts_;
  // Words on both sides of the pairs of one cell text.
  std::unordered_set<std::string, TextHash, std::equal_to<>> shared_in_a_text_;
  bool first_name_pair_ = false;
  bool four_digit_times_ = false;
  // The first words of full_'s names of people, made on first use.
  mutable std::optional<std::unordered_set<std::string, TextHash, std::equal_to<>>> first_words_;
  struct FirmRuns {
    std::size_t texts = 0;
    // How many texts write each folded part just before the run; "" where
    // the run opens the text.
    std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> before;
  };
  std::unordered_map<std::string, FirmRuns, TextHash, std::equal_to<>> firms_;
  std::unordered_set<std::string, TextHash, std::equal_to<>> timed_;  // writes_with_own_hours
  // follows_several_names: each such word and the names written before it.
  std::unordered_map<std::string, std::unordered_set<std::string>, TextHash, std::equal_to<>>
      firm_end_after_;
  mutable std::optional<bool> surname_first_;  // worked out on first use
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> alone_;
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> full_;
  std::function<bool(std::string_view)> person_word_;
  std::function<bool(std::string_view)> holiday_phrase_word_;
};
// The evidence of the schedule being read, gathered the first time a cell
// needs it: most schedules hold no cell that reads two ways.
using EvidenceSource = std::function<const NameEvidence&()>;

// Reads a body cell. jobs_mode: the cell names jobs (false: it names people).
// Without evidence of the schedule, "X, Y" is read by the word lists alone.
CellParse parse_cell(std::string_view text, bool jobs_mode);
// Whether the schedule books, elsewhere, the person a text names; given the
// text's fold_text form.
using BookedName = std::function<bool(std::string_view folded)>;
// parse_cell in people mode, where a bracketed line that names a person
// `booked` knows is that person ("Omar" then "(Lena)": Omar and Lena), not a
// note; other bracketed lines ("(call first)") stay the note.
CellParse parse_cell_naming(std::string_view text, const BookedName& booked,
                            const EvidenceSource* evidence = nullptr);
namespace detail {
// parse_cell by the full reading, without the shortcut for plain names and
// jobs; `evidence`, when given, reads the doubtful cells against the
// schedule (NameEvidence).
CellParse parse_cell_in_full(std::string_view text, bool jobs_mode,
                             const BookedName* booked = nullptr,
                             const EvidenceSource* evidence = nullptr);
}  // namespace detail

// parse_cell of each distinct text in each mode, and its person and site
// scores, worked out once for every reader of one sheet: the layout readers
// try the sheet as read and turned, and meet the same texts. A reference stays
// valid until the next lookup in the same mode. Not thread-safe.
class CellParses {
 public:
  CellParses() = default;
  // The evidence's source points at its memo.
  CellParses(const CellParses&) = delete;
  CellParses& operator=(const CellParses&) = delete;
  // Every cell text of the schedule, handed to `take` one by one; the
  // evidence the parses read doubtful cells against (a people cell's "X, Y",
  // a job cell's "1400-2200 Oak St") is gathered from it the first time such
  // a cell comes. Without it, the word lists decide.
  using ScheduleTexts = std::function<void(const std::function<void(std::string_view)>& take)>;
  void set_schedule(ScheduleTexts texts) { texts_ = std::move(texts); }
  // The schedule is the grid's cells, which must outlive the memo unchanged;
  // with the grid's text numbers (which must outlive it too), each distinct
  // text is handed over once.
  void set_schedule(const Grid& grid, const TextNumbers* numbers = nullptr);
  // The evidence of the schedule set, gathered on the first call; null
  // without one.
  const EvidenceSource* evidence() { return texts_ ? &source_ : nullptr; }
  const CellParse& get(std::string_view text, bool jobs_mode);
  // Whether a parse get gave stays where it is for the memo's life: all but
  // those made again past the memo's limit of texts.
  bool keeps(const CellParse& parse) const { return &parse != &spill_[0] && &parse != &spill_[1]; }
  // Both scores of a text are worked out together: most texts are asked for both.
  float person(std::string_view text) { return scores_.get(text, text_scores).person; }
  float site(std::string_view text) { return scores_.get(text, text_scores).site; }
  // site() of a text whose fold_text the caller has already made.
  float site_of_folded(std::string_view text, const std::string& folded) {
    return scores_.get(text, [&](std::string_view t) { return text_scores_of_folded(t, folded); })
        .site;
  }

 private:
  // A text's parse in each mode once asked. Most texts are one plain name or
  // job, which both modes read alike: such a text has one parse for both.
  struct ModeParses {
    std::optional<CellParse> by_mode[2];
    bool same = false;
    bool in_evidence = false;  // counted in the evidence gathered
  };
  // The text's parses, added when new; null past the memo's limit of texts.
  ModeParses* node(std::string_view text);
  const CellParse& parse_in(ModeParses& parses, std::string_view text, bool jobs_mode);
  std::unordered_map<std::string, ModeParses, TextHash, std::equal_to<>> parses_;
  // Past TextMemo's limit of texts, a parse is made again at each lookup.
  CellParse spill_[2];
  TextMemo<TextScores> scores_;
  ScheduleTexts texts_;
  std::optional<NameEvidence> evidence_;
  EvidenceSource source_ = [this]() -> const NameEvidence& { return gathered(); };
  const NameEvidence& gathered();
  // NameEvidence::names_person, worked out once a word by reading the
  // schedule's cells that hold it.
  std::unordered_map<std::string, bool, TextHash, std::equal_to<>> person_words_;
  bool person_word(std::string_view folded_word);
  // NameEvidence::writes_holiday_phrase, worked out so too.
  std::unordered_map<std::string, bool, TextHash, std::equal_to<>> holiday_phrase_words_;
  bool holiday_phrase_word(std::string_view folded_word);
};

// The whole text is a day-off word, perhaps with a part-of-day word before or
// after it ("Off", "PTO AM", "Sick - PM").
std::optional<DayOffStatus> cell_status(std::string_view text);
// Whether a folded word is a holiday's own name and a first name too
// ("easter"): the day off, or a person, by what the schedule writes.
bool holiday_first_name(std::string_view folded);

// The longest run of a text's last words, at most four and not the whole
// text, that is a day-off phrase ("Lena out sick", "Omar (PTO)", "Rosa dr
// appt"): where it starts, and its kind.
struct OffTail {
  std::size_t start = 0;
  OffKind kind = OffKind::Off;
};
std::optional<OffTail> off_tail(std::string_view text);

// A note in parentheses at the end of a text: (name, note). Only the last
// opening parenthesis counts.
std::optional<std::pair<std::string, std::string>> split_note(std::string_view text);

// Whether a text is a job's number alone: three to eight digits, after "#",
// "Job" or "Job #" or on their own ("3105", "#3105", "Job 3105").
bool is_job_number_text(std::string_view text);

// A part-of-day word that is the whole text or stands at its start or end:
// the rest of the text (white space collapsed) and the part of day.
std::pair<std::string, std::optional<PartOfDay>> split_part_of_day(std::string_view text);
// Whether split_part_of_day may find a part of day in a text folded as given
// (fold_text): false says it finds none and gives the text white space
// collapsed.
bool may_split_part_of_day(std::string_view folded);

// A text of one word, a comma and one word ("Lee, Ann", "O'Neil, Pat"; the
// left may end in Jr., Sr., II, III or IV: "Cruz Jr., Bob"; the right may end
// in a middle initial: "Walsh, Erin M."), each word made of letters,
// apostrophes, hyphens and full stops; the two sides trimmed, and what the
// word lists say of them.
struct CommaName {
  std::string_view left;
  std::string_view right;
  bool suffix = false;         // the left ends in a generational word
  bool left_surname = false;   // every part of the left word is a surname
  bool left_first = false;     // the left word is a first name
  bool right_surname = false;  // the right word is a surname
  bool right_first = false;    // the right word is a first name
  bool initial = false;        // the right ends in a middle initial
  // The right's first name without the initial ("Erin").
  std::string_view first;
};
std::optional<CommaName> comma_name(std::string_view text);
// Whether the word lists alone say the words name one person surname first:
// a generational word after a surname ("Cruz Jr., Bob"; "Mike Jr., Dan" is
// two people), or a surname that is no first name before a first name
// ("Nguyen, Katherine", "Serrano, Luis A."). "Lee, Ann", "Tom, Ray" and
// "Mark, Steve" are not: their first word is a first name too.
bool surely_surname_first(const CommaName& name);
// Which name the word lists put first in "X, Y": a surname that is no first
// name ("Nguyen, Katherine"; "Okafor, Ben" too, where no list knows Okafor
// but Ben is a first name), a first name that is no surname ("Mike, Dave"), or
// either ("Lee, Ann"; and a generational word, which says only that its own
// cell is one person).
enum class PairOrder : std::uint8_t { Either, SurnameFirst, FirstNameFirst };
PairOrder pair_order(const CommaName& name);
// How "X, Y" reads against what the schedule writes: one person where it
// writes "Y X" elsewhere; two where X or Y stands alone in another cell; else
// what the word lists say (surely_surname_first), and where they know one
// side only as no first name ("Okafor, Ben", "Walsh, Zbig"), doubtful. A
// generational word makes its own cell one person. Without evidence the
// lists decide alone, and a pair they do not make one person is two.
enum class PairReading : std::uint8_t { OnePerson, TwoPeople, Doubtful };
PairReading read_comma_pair(const CommaName& name, const NameEvidence* evidence);

// Cuts one line of a cell into the names it holds. People mode splits at every
// separator but keeps "Surname, First" whole (surely_surname_first); jobs mode splits at "," only
// where every part reads as a job on its own, and at " & ", " and " and " y "
// only where every part reads as a place.
// Brackets are never split inside ("Tony Reyes (meet w/ inspector)").
// `evidence` reads "X, Y" against the schedule (read_comma_pair); a doubtful
// pair is two names here.
std::vector<std::string> split_names(std::string_view text, bool jobs_mode,
                                     const NameEvidence* evidence = nullptr);

// Whether a job text names a place (an address, a street, the shop, travel or
// a job number) rather than describing work ("roof", "kitchen remodel").
bool reads_as_place(std::string_view text);

// The parts of a job text joined by "and" (" and ", " & ", " y "), when every
// part is a job the schedule names on its own (`known` is asked with the
// part's folded text) or reads as a place; nothing when the text is one job,
// such as a description ("Roof and HVAC replacement project").
std::vector<std::string> split_joined_job(std::string_view job,
                                          const std::function<bool(std::string_view)>& known);

}  // namespace kestrova
