// The five tasks: their inputs, and the reading of the model's replies into the
// interface's results.
#include "lib.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/text/text.h"

namespace kestrova {
namespace {

constexpr std::size_t kMaxNeighbours = 3;
constexpr std::size_t kMaxSamples = 8;

nlohmann::json string_list(std::span<const std::string> texts) {
  nlohmann::json list = nlohmann::json::array();
  for (const std::string& text : texts) list.push_back(text);
  return list;
}

// Lists shorter than `n` are returned whole.
std::span<const std::string> first(std::span<const std::string> texts, std::size_t n) {
  return texts.first(std::min(texts.size(), n));
}

// The answers' texts in the replies, one row per answer.
template <typename Code>
struct AnswerText {
  std::string_view text;
  Code code;
};
constexpr AnswerText<CellGuess> kCellGuessTexts[] = {
    {"status", CellGuess::Status}, {"note", CellGuess::Note}, {"empty", CellGuess::Empty}};
constexpr AnswerText<ColumnGuess> kColumnGuessTexts[] = {{"person", ColumnGuess::Person},
                                                         {"site", ColumnGuess::Site}};

// A linear scan with an exact byte comparison; no text gives none, and so does a text that is not
// in the table.
template <typename Code, std::size_t N>
std::optional<Code> code_of(const AnswerText<Code> (&table)[N],
                            const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  for (const AnswerText<Code>& row : table) {
    if (row.text == *text) return row.code;
  }
  return std::nullopt;
}

// The value under `key` when the reply is an object that has it.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::string_view task_name(SmartTask task) {
  switch (task) {
    case SmartTask::SamePerson:
      return "SamePerson";
    case SmartTask::SameSite:
      return "SameSite";
    case SmartTask::CellMeaning:
      return "CellMeaning";
    case SmartTask::ColumnRole:
      return "ColumnRole";
    case SmartTask::FreeText:
      return "FreeText";
  }
  // Reached only for a value outside the five enumerators.
  return "";
}

void debug_line(std::string_view message) {
  // getenv runs on every call, so setting or clearing the variable takes effect at once.
  if (std::getenv("KESTROVA_LLM_DEBUG") == nullptr) return;
  std::string line = "[llm] ";
  line.append(message).push_back('\n');
  // The whole line goes out in one fwrite rather than in pieces.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

nlohmann::json pair_input(SmartTask task, std::string_view a, std::string_view b,
                          std::span<const std::string> others) {
  nlohmann::json rest = nlohmann::json::array();
  for (const std::string& other : others) {
    // For example others {"Ann","Bo","Cy"} with a "Ann" and b "Bo" give ["Cy"].
    if (other != a && other != b) rest.push_back(other);
  }
  nlohmann::json input = nlohmann::json::object();
  input["a"] = std::string(a);
  input["b"] = std::string(b);
  // SameSite, like any task other than SamePerson, gets the "other_sites" key.
  input[task == SmartTask::SamePerson ? "others_on_roster" : "other_sites"] = std::move(rest);
  return input;
}

nlohmann::json cell_meaning_input(std::string_view cell, std::string_view column,
                                  std::span<const std::string> neighbours) {
  nlohmann::json input = nlohmann::json::object();
  input["cell"] = std::string(cell);
  input["column"] = std::string(column);
  input["neighbors"] = string_list(first(neighbours, kMaxNeighbours));
  return input;
}

nlohmann::json column_role_input(std::string_view header, std::span<const std::string> samples) {
  nlohmann::json input = nlohmann::json::object();
  input["header"] = std::string(header);
  input["samples"] = string_list(first(samples, kMaxSamples));
  return input;
}

nlohmann::json free_text_input(std::string_view line, std::span<const std::string> known_people,
                               std::span<const std::string> known_sites) {
  nlohmann::json input = nlohmann::json::object();
  input["line"] = std::string(line);
  input["known_people"] = string_list(known_people);
  input["known_sites"] = string_list(known_sites);
  return input;
}

std::optional<PairReply> read_pair_reply(const std::optional<nlohmann::json>& reply) {
  if (!reply) return std::nullopt;
  const nlohmann::json* answer = member(*reply, "answer");
  if (answer == nullptr || !answer->is_string()) return std::nullopt;
  PairReply out{.answer = answer->get<std::string>()};
  if (const nlohmann::json* confidence = member(*reply, "confidence");
      confidence != nullptr && confidence->is_number()) {
    // get<float> narrows the JSON number; without this member the confidence stays 0, below any
    // positive threshold.
    out.confidence = confidence->get<float>();
  }
  return out;
}

Verdict verdict_from_reply(const std::optional<PairReply>& reply, float same_threshold) {
  if (!reply) return Verdict::NoOpinion;
  // "different" counts whatever its confidence; only "same" is held to the threshold.
  if (reply->answer == "different") return Verdict::Different;
  // An ordered comparison: a NaN on either side is not "at or above".
  if (reply->answer == "same" && reply->confidence >= same_threshold) return Verdict::Same;
  return Verdict::NoOpinion;
}

std::optional<std::string> read_answer_text(const std::optional<nlohmann::json>& reply) {
  if (!reply) return std::nullopt;
  const nlohmann::json* answer = member(*reply, "answer");
  if (answer == nullptr || !answer->is_string()) return std::nullopt;
  return answer->get<std::string>();
}

std::optional<CellGuess> read_cell_guess(const std::optional<nlohmann::json>& reply) {
  return code_of(kCellGuessTexts, read_answer_text(reply));
}

std::optional<ColumnGuess> read_column_guess(const std::optional<nlohmann::json>& reply) {
  return code_of(kColumnGuessTexts, read_answer_text(reply));
}

std::optional<std::vector<FreeTextEntry>> read_free_text_reply(
    const std::optional<nlohmann::json>& reply, std::string_view line) {
  if (!reply) return std::nullopt;
  std::vector<FreeTextEntry> entries;
  const nlohmann::json* groups = member(*reply, "groups");
  if (groups != nullptr && groups->is_array()) {
    for (const nlohmann::json& group : *groups) {
      // Groups of the wrong shape are skipped rather than rejecting the whole reply.
      if (!group.is_object()) continue;
      const nlohmann::json* site = member(group, "site");
      const nlohmann::json* days = member(group, "days");
      const nlohmann::json* people = member(group, "people");
      if (site == nullptr || !site->is_string()) continue;
      if (days == nullptr || !days->is_array() || people == nullptr || !people->is_array())
        continue;
      const nlohmann::json* time = member(group, "time");
      std::optional<std::string> time_text;
      // A missing or non-string time leaves the entries without a time.
      if (time != nullptr && time->is_string()) time_text = time->get<std::string>();
      // Each string day is crossed with each string person: 2 days and 3 people give 6 entries,
      // all sharing the group's site and time.
      for (const nlohmann::json& day : *days) {
        if (!day.is_string()) continue;
        for (const nlohmann::json& person : *people) {
          if (!person.is_string()) continue;
          entries.push_back({.person = person.get<std::string>(),
                             .day = day.get<std::string>(),
                             .site = site->get<std::string>(),
                             .time = time_text});
        }
      }
    }
  }

  // The model may only name people and sites that the line itself contains.
  const std::string folded_line = fold_text(line);
  const auto in_line = [&](const std::string& text) {
    const std::string folded = fold_text(text);
    // An empty folded text is refused because find would match it anywhere in the line.
    return !folded.empty() && folded_line.find(folded) != std::string::npos;
  };
  for (const FreeTextEntry& entry : entries) {
    // A single entry whose person or site is not in the line rejects the whole reply.
    if (!in_line(entry.person) || !in_line(entry.site)) return std::nullopt;
  }
  // Tested after the line check, so a reply without usable groups also gives nothing.
  if (entries.empty()) return std::nullopt;
  return entries;
}

SmartEngine::SmartEngine(llama_model* model, llama_context* context, EngineSetup setup)
    : setup_(std::move(setup)), model_(model) {
  // The engine owns the context from here on, while the model stays borrowed.
  state_.context = context;
}

SmartEngine::~SmartEngine() {
  // Only the context is freed; the model is left to whoever loaded it.
  llama_free(state_.context);
}

std::optional<PairReply> SmartEngine::ask_pair(SmartTask task, std::string_view a,
                                               std::string_view b,
                                               std::span<const std::string> others) const {
  // Shared by both pair judges, which differ only in task and list.
  return read_pair_reply(generate(task, pair_input(task, a, b, others)));
}

Verdict SmartEngine::judge_same_person(std::string_view a, std::string_view b,
                                       std::span<const std::string> roster) const {
  // The threshold comes from the setup and defaults to 1.0, so unless the setup lowers it, "same"
  // counts only at a rounded confidence of 1.
  return verdict_from_reply(ask_pair(SmartTask::SamePerson, a, b, roster), setup_.same_threshold);
}

Verdict SmartEngine::judge_same_site(std::string_view a, std::string_view b,
                                     std::span<const std::string> sites) const {
  return verdict_from_reply(ask_pair(SmartTask::SameSite, a, b, sites), setup_.same_threshold);
}

std::optional<CellGuess> SmartEngine::guess_cell_meaning(
    std::string_view cell, std::string_view column, std::span<const std::string> neighbours) const {
  return read_cell_guess(
      generate(SmartTask::CellMeaning, cell_meaning_input(cell, column, neighbours)));
}

std::optional<ColumnGuess> SmartEngine::guess_column_role(
    std::string_view header, std::span<const std::string> samples) const {
  return read_column_guess(generate(SmartTask::ColumnRole, column_role_input(header, samples)));
}

std::optional<std::vector<FreeTextEntry>> SmartEngine::read_free_text(
    std::string_view line, std::span<const std::string> known_people,
    std::span<const std::string> known_sites) const {
  return read_free_text_reply(
      generate(SmartTask::FreeText, free_text_input(line, known_people, known_sites)), line);
}

}  // namespace kestrova
