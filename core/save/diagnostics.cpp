#include "core/save/diagnostics.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "base/file_name.h"
#include "base/join.h"
#include "base/overloaded.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "core/match/matching.h"
#include "core/model/layout_kind.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

constexpr std::string_view kPerson = "Person";
constexpr std::string_view kSite = "Site";
constexpr std::string_view kText = "Text";
constexpr std::string_view kTheSchedule = "the schedule";

std::string person_placeholder(Placeholders& tables, std::string_view text) {
  return placeholder_for(tables.person, kPerson, text);
}
std::string site_placeholder(Placeholders& tables, std::string_view text) {
  return placeholder_for(tables.site, kSite, text);
}
std::string text_placeholder(Placeholders& tables, std::string_view text) {
  return placeholder_for(tables.text, kText, text);
}

// The text in double quotes, with quotes, backslashes and control characters
// escaped.
std::string quoted_literal(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t c = next_code_point(text, i);
    if (c == U'"' || c == U'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == U'\t') {
      out += "\\t";
    } else if (c == U'\r') {
      out += "\\r";
    } else if (c == U'\n') {
      out += "\\n";
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      out += "\\u{";
      if (c >= 0x10) out += kHex[c >> 4];
      out += kHex[c & 0xF];
      out += '}';
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  out += '"';
  return out;
}

std::string describe_source(const Source& source) {
  return std::visit(
      Overloaded{
          [](const FileSource& file) {
            std::string extension;
            if (const auto component = last_path_component(file.name)) {
              if (const auto ext = component_extension(*component)) extension = to_lower(*ext);
            }
            return "file (." + std::string(shown_extension(extension)) + ", " +
                   std::to_string(file.bytes.size()) + " bytes)";
          },
          [](const PasteSource& paste) {
            return "pasted text (" + std::to_string(line_count(paste.text)) + " lines)";
          },
          [](const TableSource& table) {
            return "table in the app (" + std::to_string(line_count(table.text)) + " rows)";
          },
      },
      source);
}

std::string working_days(const Settings& settings) {
  std::vector<std::string> names;
  for (unsigned day = 0; day < 7; ++day) {
    if (settings.workdays[day]) names.emplace_back(weekday_short_name(day));
  }
  return join(names, " ");
}

std::string answer_text(const Answer& answer) {
  return std::visit(
      Overloaded{
          [](const AnswerYes&) { return std::string("yes"); },
          [](const AnswerNo&) { return std::string("no"); },
          [](const AnswerPick& pick) { return "picked " + quoted_literal(pick.text); },
      },
      answer);
}

std::string index_list(const std::vector<std::uint64_t>& indexes) {
  std::vector<std::string> parts;
  for (const auto index : indexes) parts.push_back(std::to_string(index));
  return "[" + join(parts, ", ") + "]";
}

// The schedule texts a question holds, each with its placeholder. The layout
// question's options are the program's own sentences, not schedule text.
void add_question_redactions(std::vector<Redaction>& pairs, const Question& question,
                             Placeholders& tables) {
  const auto text = [&](std::string_view t) {
    add_redaction(pairs, t, text_placeholder(tables, t));
  };
  std::visit(Overloaded{
                 [&](const SamePerson& q) {
                   add_redaction(pairs, q.a, person_placeholder(tables, q.a));
                   add_redaction(pairs, q.b, person_placeholder(tables, q.b));
                 },
                 [&](const SameSite& q) {
                   add_redaction(pairs, q.a, site_placeholder(tables, q.a));
                   add_redaction(pairs, q.b, site_placeholder(tables, q.b));
                 },
                 [&](const PickSheet& q) {
                   for (const auto& option : q.options) text(option);
                   text(q.chosen);
                 },
                 [](const PickLayout&) {},
                 [&](const WeekdayMismatch& q) { text(q.text); },
                 [&](const FillDown& q) { text(q.column); },
                 [&](const ColumnRole& q) { text(q.header); },
                 [&](const CellMeaning& q) { text(q.text); },
                 [](const PasteAsTable&) {},
             },
             question);
}

// Whether a picked answer is one of the program's own words (a layout sentence
// or a column role) rather than text from the schedule or from the page.
bool own_wording(const Question& question, std::string_view pick) {
  if (std::holds_alternative<PickLayout>(question) && layout_of_sentence(pick)) return true;
  return std::holds_alternative<ColumnRole>(question) && role_from_pick(pick).has_value();
}

// Whether a sheet name is the program's own word for a pasted text's sheet
// rather than a text of the schedule: searched for, it would take the
// program's own lines ("pasted 2 lines") for names.
bool program_sheet_name(const Session& session, std::string_view name) {
  return !std::holds_alternative<FileSource>(session.source) && name == kPastedSheetName;
}

// The pairs collected from the reading, the chips and the source, in the order
// in which they are searched when their lengths tie.
std::vector<Redaction> collect_redactions(const Session& session, const Analysis& analysis,
                                          Placeholders& tables) {
  const Reading& reading = analysis.reading;
  std::vector<Redaction> pairs;
  for_each_entry(analysis, [&](const Assignment& a, const std::string* crew_person) {
    const std::optional<std::string>& person =
        crew_person ? std::optional<std::string>(*crew_person) : a.person;
    if (person) add_redaction(pairs, *person, person_placeholder(tables, *person));
    if (a.job) add_redaction(pairs, *a.job, site_placeholder(tables, *a.job));
    if (a.note) add_redaction(pairs, *a.note, text_placeholder(tables, *a.note));
  });
  if (reading.roster) {
    for (const auto& name : *reading.roster) {
      add_redaction(pairs, name, person_placeholder(tables, name));
    }
  }
  for (const auto& job : reading.jobs) add_redaction(pairs, job, site_placeholder(tables, job));
  for (const Chip& chip : analysis.chips) {
    add_redaction(pairs, chip.written, text_placeholder(tables, chip.written));
    add_redaction(pairs, chip.treated, text_placeholder(tables, chip.treated));
  }
  for (const Column& column : reading.columns) {
    add_redaction(pairs, column.header, text_placeholder(tables, column.header));
  }
  if (!program_sheet_name(session, reading.sheet)) {
    add_redaction(pairs, reading.sheet, text_placeholder(tables, reading.sheet));
  }
  std::visit(Overloaded{
                 [&](const FileSource& file) {
                   add_redaction(pairs, file.name, kTheSchedule);
                   if (const auto component = last_path_component(file.name)) {
                     add_redaction(pairs, component_stem(*component), kTheSchedule);
                   }
                 },
                 [&](const PasteSource&) { add_redaction(pairs, "Pasted schedule", kTheSchedule); },
                 [&](const TableSource& table) { add_redaction(pairs, table.name, kTheSchedule); },
             },
             session.source);
  // Beyond the sheet that was read: every other sheet of the workbook (a
  // reader note may name one), every question's texts and every picked
  // answer, also those about a sheet or name the check no longer uses.
  for (const auto& name : reading.sheet_names) {
    if (program_sheet_name(session, name)) continue;
    add_redaction(pairs, name, text_placeholder(tables, name));
  }
  for (const Question& question : analysis.questions) {
    add_question_redactions(pairs, question, tables);
  }
  for (const AnswerItem& item : session.answers.items) {
    add_question_redactions(pairs, item.question, tables);
    const auto* pick = std::get_if<AnswerPick>(&item.answer);
    if (pick != nullptr && !own_wording(item.question, pick->text)) {
      add_redaction(pairs, pick->text, text_placeholder(tables, pick->text));
    }
  }
  return pairs;
}

// A reader note with the text it quotes from the schedule, everything from
// its first opening curly quote to its last closing one, written as that
// text's placeholder; the text is also searched for in the whole diagnostics.
// A line quoted as written ("Smith walkthrough - office closed") may name
// anyone or anything, and nothing else of the reading need hold it.
std::string note_without_quote(std::string_view note, std::vector<Redaction>& pairs,
                               Placeholders& tables) {
  static constexpr std::string_view kOpen = "\u201c";
  static constexpr std::string_view kClose = "\u201d";
  const std::size_t open = note.find(kOpen);
  if (open == std::string_view::npos) return std::string(note);
  const std::size_t begin = open + kOpen.size();
  const std::size_t close = note.rfind(kClose);
  if (close == std::string_view::npos || close < begin) return std::string(note);
  const std::string_view quoted = note.substr(begin, close - begin);
  std::string placeholder = text_placeholder(tables, quoted);
  add_redaction(pairs, quoted, placeholder);
  return std::string(note.substr(0, begin)) + placeholder + std::string(note.substr(close));
}

// Whether text[begin, end) stands as a whole word: no letter or digit of any
// script just before or after it.
bool stands_as_word(std::string_view text, std::size_t begin, std::size_t end) {
  if (begin > 0) {
    std::size_t start = begin - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (is_word_char(next_code_point(text, start))) return false;
  }
  if (end < text.size()) {
    std::size_t next = end;
    if (is_word_char(next_code_point(text, next))) return false;
  }
  return true;
}

// Finds every occurrence of many words in one pass over a text: a trie of the
// words' bytes, each node linked to the node of its longest proper suffix
// that is also in the trie (Aho and Corasick). The diagnostics of a large
// schedule search for tens of thousands of names; looking for each in turn
// took time of the names times the text.
class WordFinder {
 public:
  // The words, none empty, are found by their place in the list.
  explicit WordFinder(const std::vector<std::string>& words) {
    std::vector<std::uint32_t> order(words.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return words[a] < words[b]; });
    // In sorted order each word shares its beginning with the one before: only
    // the rest is new, so the trie is made without looking a child up.
    nodes_.emplace_back();
    std::vector<Edge> edges;
    std::vector<std::uint32_t> path = {0};  // the nodes of the word before
    const std::string* before = nullptr;
    for (const std::uint32_t id : order) {
      const std::string& word = words[id];
      std::size_t shared = 0;
      if (before != nullptr) {
        while (shared < word.size() && shared < before->size() && word[shared] == (*before)[shared])
          ++shared;
      }
      path.resize(shared + 1);
      for (std::size_t i = shared; i < word.size(); ++i) {
        const auto node = static_cast<std::uint32_t>(nodes_.size());
        nodes_.emplace_back().length = static_cast<std::uint32_t>(i + 1);
        edges.push_back({path.back(), static_cast<unsigned char>(word[i]), node});
        path.push_back(node);
      }
      if (nodes_[path.back()].word == kNone) nodes_[path.back()].word = id;
      before = &word;
    }
    // Each node's children in one run, in byte order.
    std::stable_sort(edges.begin(), edges.end(),
                     [](const Edge& a, const Edge& b) { return a.parent < b.parent; });
    first_edge_.assign(nodes_.size() + 1, 0);
    for (const Edge& e : edges) ++first_edge_[e.parent + 1];
    for (std::size_t i = 1; i < first_edge_.size(); ++i) first_edge_[i] += first_edge_[i - 1];
    edges_ = std::move(edges);
    // Suffix links breadth first: a node's suffix is found from its parent's.
    std::vector<std::uint32_t> queue = {0};
    for (std::size_t at = 0; at < queue.size(); ++at) {
      const std::uint32_t parent = queue[at];
      for (std::uint32_t e = first_edge_[parent]; e < first_edge_[parent + 1]; ++e) {
        const std::uint32_t node = edges_[e].child;
        queue.push_back(node);
        if (parent == 0) continue;  // a first byte's suffix is the empty one
        std::uint32_t suffix = nodes_[parent].suffix;
        std::uint32_t next = child(suffix, edges_[e].byte);
        while (next == kNone && suffix != 0) {
          suffix = nodes_[suffix].suffix;
          next = child(suffix, edges_[e].byte);
        }
        Node& n = nodes_[node];
        n.suffix = next == kNone ? 0 : next;
        n.shorter = nodes_[n.suffix].word != kNone ? n.suffix : nodes_[n.suffix].shorter;
      }
    }
  }

  // Calls found(begin, end, word) for each occurrence, by its end.
  template <typename Found>
  void each(std::string_view text, Found found) const {
    std::uint32_t state = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      std::uint32_t next = child(state, byte);
      while (next == kNone && state != 0) {
        state = nodes_[state].suffix;
        next = child(state, byte);
      }
      state = next == kNone ? 0 : next;
      for (std::uint32_t at = nodes_[state].word != kNone ? state : nodes_[state].shorter; at != 0;
           at = nodes_[at].shorter) {
        found(i + 1 - nodes_[at].length, i + 1, nodes_[at].word);
      }
    }
  }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  struct Node {
    std::uint32_t word = kNone;  // the word ending here
    std::uint32_t suffix = 0;    // the longest proper suffix in the trie
    std::uint32_t shorter = 0;   // the longest such suffix that is a word; 0 for none
    std::uint32_t length = 0;    // bytes from the root
  };
  struct Edge {
    std::uint32_t parent = 0;
    unsigned char byte = 0;
    std::uint32_t child = 0;
  };

  std::uint32_t child(std::uint32_t node, unsigned char byte) const {
    for (std::uint32_t e = first_edge_[node]; e < first_edge_[node + 1]; ++e) {
      if (edges_[e].byte == byte) return edges_[e].child;
      if (edges_[e].byte > byte) break;
    }
    return kNone;
  }

  std::vector<Node> nodes_;
  std::vector<Edge> edges_;
  std::vector<std::uint32_t> first_edge_;  // per node, where its children begin in edges_
};

}  // namespace

std::string placeholder_for(PlaceholderTable& table, std::string_view kind, std::string_view text) {
  if (is_blank_text(text)) return {};
  std::string key = fold_text(text);
  if (const auto found = table.find(key); found != table.end()) return found->second;
  std::string placeholder = std::string(kind) + " " + std::to_string(table.size() + 1);
  table.emplace(std::move(key), placeholder);
  return placeholder;
}

void add_redaction(std::vector<Redaction>& pairs, std::string_view text,
                   std::string_view placeholder) {
  const std::string_view trimmed = trim_white_space(text);
  std::size_t characters = 0;
  bool only_digits = true;
  std::size_t i = 0;
  while (i < trimmed.size()) {
    const char32_t c = next_code_point(trimmed, i);
    ++characters;
    if (c < U'0' || c > U'9') only_digits = false;
  }
  if (characters < 2 || only_digits) return;
  pairs.push_back({std::string(trimmed), std::string(placeholder)});
}

std::optional<WordSpan> find_word(std::string_view text, std::string_view word, std::size_t from) {
  if (word.empty()) return std::nullopt;
  while (from <= text.size()) {
    const std::size_t begin = text.find(word, from);
    if (begin == std::string_view::npos) return std::nullopt;
    const std::size_t end = begin + word.size();
    if (stands_as_word(text, begin, end)) return WordSpan{begin, end};
    from = end;
  }
  return std::nullopt;
}

std::string apply_redactions(std::string text, std::vector<Redaction> pairs) {
  std::stable_sort(pairs.begin(), pairs.end(), [](const Redaction& a, const Redaction& b) {
    return a.search.size() > b.search.size();
  });
  // Each lowered search text once, with the placeholder of its first pair: a
  // name on many assignments gives many equal pairs, and after the first the
  // others would find nothing. A text's place in this order is its rank.
  std::vector<std::string> words;
  std::vector<const std::string*> placeholders;
  {
    std::unordered_set<std::string_view> seen;
    std::vector<std::string> lowered_searches;
    lowered_searches.reserve(pairs.size());
    for (const Redaction& pair : pairs) lowered_searches.push_back(to_lower(pair.search));
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      if (lowered_searches[i].empty() || !seen.insert(lowered_searches[i]).second) continue;
      words.push_back(lowered_searches[i]);
      placeholders.push_back(&pairs[i].placeholder);
    }
  }
  if (words.empty() || text.empty()) return text;

  // Every whole-word occurrence of every text in one pass over the lowered
  // text. Where occurrences overlap, the higher rank wins, and within a rank
  // the one further left, as replacing rank by rank would have it; what a
  // placeholder put in is never searched again.
  const LoweredText lowered = to_lower_mapped(text);
  struct Hit {
    std::uint32_t rank = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  std::vector<Hit> hits;
  WordFinder(words).each(lowered.text, [&](std::size_t begin, std::size_t end, std::uint32_t rank) {
    // A match must cover whole source characters to be replaced in the source.
    if (!lowered.source[begin] || !lowered.source[end]) return;
    if (stands_as_word(lowered.text, begin, end)) hits.push_back({rank, begin, end});
  });
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.begin < b.begin;
  });
  std::map<std::size_t, const Hit*> kept;  // by begin
  for (const Hit& hit : hits) {
    const auto after = kept.lower_bound(hit.begin);
    if (after != kept.end() && after->first < hit.end) continue;
    if (after != kept.begin() && std::prev(after)->second->end > hit.begin) continue;
    kept.emplace(hit.begin, &hit);
  }
  if (kept.empty()) return text;
  std::string out;
  std::size_t copied = 0;
  for (const auto& [begin, hit] : kept) {
    const std::size_t from = *lowered.source[hit->begin];
    out.append(text, copied, from - copied);
    out += *placeholders[hit->rank];
    copied = *lowered.source[hit->end];
  }
  out.append(text, copied);
  return out;
}

std::string question_summary(const Question& question, Placeholders& tables) {
  return std::visit(
      Overloaded{
          [&](const SamePerson& q) {
            std::string a = person_placeholder(tables, q.a);
            return "same person? " + a + " / " + person_placeholder(tables, q.b);
          },
          [&](const SameSite& q) {
            std::string a = site_placeholder(tables, q.a);
            return "same job? " + a + " / " + site_placeholder(tables, q.b);
          },
          [](const PickSheet& q) {
            return "which sheet? (" + std::to_string(q.options.size()) + " options)";
          },
          [](const PickLayout& q) { return "which layout? " + join(q.options, " / "); },
          [](const WeekdayMismatch& q) { return "weekday contradicts date " + iso(q.used); },
          [&](const FillDown& q) {
            return "fill down under " + text_placeholder(tables, q.column) + "?";
          },
          [&](const ColumnRole& q) {
            return "column role of " + text_placeholder(tables, q.header) + "?";
          },
          [&](const CellMeaning& q) {
            return "cell meaning of " + text_placeholder(tables, q.text);
          },
          [](const PasteAsTable&) { return std::string("paste a table instead"); },
      },
      question);
}

std::size_t line_count(std::string_view text) {
  if (text.empty()) return 0;
  const auto feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  return text.back() == '\n' ? feeds : feeds + 1;
}

std::string diagnostics_text(const Session& session, const Analysis& analysis,
                             const std::vector<std::string>& app_lines) {
  const Reading& reading = analysis.reading;
  Placeholders tables;
  for (const PersonRow& row : analysis.week.people) person_placeholder(tables, row.name);
  for (const JobRow& row : analysis.week.jobs) site_placeholder(tables, row.name);

  std::vector<std::string> lines;
  lines.emplace_back("Kestrova diagnostics");
  lines.emplace_back();
  lines.insert(lines.end(), app_lines.begin(), app_lines.end());
  lines.emplace_back();
  lines.push_back("Source: " + describe_source(session.source));
  lines.push_back("Working days: " + working_days(session.settings) +
                  "; days off for everyone: " + std::to_string(session.settings.days_off.size()));
  std::optional<std::size_t> error_line;
  if (analysis.error) {
    error_line = lines.size();
    lines.push_back("Read error: " + std::string(read_error_name(analysis.error->error)));
  }
  lines.push_back("Layout: " + debug_form(reading.layout) + " (" + debug_form(reading.arrangement) +
                  "); sheet " +
                  (program_sheet_name(session, reading.sheet)
                       ? reading.sheet
                       : text_placeholder(tables, reading.sheet)));
  for (const Column& column : reading.columns) {
    lines.push_back("  column " + std::to_string(std::uint64_t{column.index} + 1) + ": " +
                    text_placeholder(tables, column.header) + " -> " + column.role);
  }
  const std::string first = reading.dates.empty() ? "" : iso(reading.dates.front());
  const std::string last = reading.dates.empty() ? "" : iso(reading.dates.back());
  lines.push_back("Read " + std::to_string(entry_count(analysis)) + " assignments, " +
                  std::to_string(analysis.week.people.size()) + " people, " +
                  std::to_string(analysis.week.jobs.size()) + " jobs, " +
                  std::to_string(reading.dates.size()) + " dates (" + first + " to " + last + ")");
  lines.emplace_back();

  lines.push_back("Findings: " + std::to_string(analysis.findings.size()));
  if (analysis.findings_more > 0)
    lines.push_back("  and " + more_not_booked_text(analysis.findings_more) + " not listed");
  for (const Finding& finding : analysis.findings) {
    const std::string person = finding.person ? person_placeholder(tables, *finding.person) : "";
    std::vector<std::string> sites;
    for (const auto& site : finding.sites) sites.push_back(site_placeholder(tables, site));
    if (finding.site) sites.push_back(site_placeholder(tables, *finding.site));
    lines.push_back("  " + std::string(finding_kind_name(finding.kind)) + " " + iso(finding.date) +
                    " " + person + " " + join(sites, ", ") + " chips=" + index_list(finding.chips));
  }
  lines.push_back("Information: " + std::to_string(analysis.info.size()));
  for (const InfoNote& note : analysis.info) {
    std::vector<std::string> sites;
    for (const auto& site : note.sites) sites.push_back(site_placeholder(tables, site));
    const std::string person = person_placeholder(tables, note.person);
    lines.push_back("  " + std::string(overlap_kind_name(note.kind)) + " " + iso(note.date) + " " +
                    person + " " + join(sites, ", "));
  }
  lines.push_back("Matches: " + std::to_string(analysis.chips.size()));
  for (std::size_t i = 0; i < analysis.chips.size(); ++i) {
    const Chip& chip = analysis.chips[i];
    PlaceholderTable& table = chip.kind == ChipKind::Person ? tables.person : tables.site;
    const std::string_view kind = chip.kind == ChipKind::Person ? kPerson : kSite;
    const std::string written = placeholder_for(table, kind, chip.written);
    const std::string treated = placeholder_for(table, kind, chip.treated);
    lines.push_back("  [" + std::to_string(i) + "] " + written + " as " + treated + " (" +
                    std::string(match_reason_name(chip.reason)) + ")");
  }
  lines.push_back("Open questions: " +
                  std::to_string(analysis.questions.size() + analysis.questions_more));
  for (const Question& question : analysis.questions) {
    lines.push_back("  " + question_summary(question, tables));
  }
  lines.push_back("Answers given: " + std::to_string(session.answers.items.size()));
  for (const AnswerItem& item : session.answers.items) {
    lines.push_back("  " + question_summary(item.question, tables) + " -> " +
                    answer_text(item.answer));
  }

  std::vector<Redaction> pairs = collect_redactions(session, analysis, tables);
  // Why the read failed, for a report of a file that would not open; a sheet
  // name it quotes is written as its placeholder, as a note's quote is.
  if (error_line && !analysis.error->detail.empty()) {
    lines[*error_line] += " (" + note_without_quote(analysis.error->detail, pairs, tables) + ")";
  }
  // The notes' quoted texts are registered after every other text, so they
  // leave the other placeholders' numbers as they are.
  if (!reading.notes.empty()) {
    lines.emplace_back("Reader notes:");
    for (const auto& note : reading.notes) {
      lines.push_back("  " + note_without_quote(note, pairs, tables));
    }
  }
  std::string text = apply_redactions(join(lines, "\n"), std::move(pairs));
  text += '\n';
  return text;
}

}  // namespace kestrova
