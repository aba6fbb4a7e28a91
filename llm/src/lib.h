#pragma once
// The smart-matching engine: the SmartMatcher that asks an on-device language
// model through llama.cpp. Each question becomes one of five tasks: a JSON
// input object, a JSON reply written by the model under the task's grammar
// (generate), and the reply read back into the interface's result. Wherever
// the model gives no usable reply the engine answers as NoModel does.
//
// The program never creates an engine: whoever loads a model makes the
// context and fills EngineSetup. Every operation may be called from any
// thread; model calls are served one at a time under the engine's one lock.
// Debug lines go to standard error only while KESTROVA_LLM_DEBUG is set.
#include <llama.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/matcher.h"

namespace kestrova {

// The five tasks; the code of each is its value.
enum class SmartTask : std::uint8_t { SamePerson, SameSite, CellMeaning, ColumnRole, FreeText };

// "SamePerson", "SameSite", "CellMeaning", "ColumnRole", "FreeText": written into
// the answer-cache keys and the debug lines.
std::string_view task_name(SmartTask task);

// One few-shot example: an input as the model sees it and the reply it should give.
struct PromptExample {
  std::string user;
  std::string reply;
};

// One record of the prompt table.
struct PromptSet {
  SmartTask task = SmartTask::SamePerson;
  std::string system;
  std::vector<PromptExample> examples;  // in prompt order
};

// The model's chat template in its two forms: `name` is handed to
// llama_chat_apply_template (a template text or a built-in template name);
// `text` is only searched for the turn marker of the hand-built fallback.
struct ChatTemplate {
  std::string name;
  std::string text;
};

// The values an engine is made with; none of them changes afterwards.
struct EngineSetup {
  ChatTemplate chat_template;
  std::vector<PromptSet> prompt_table;        // one record per task is expected
  std::map<SmartTask, std::string> grammars;  // llama.cpp grammars, start rule "root"
  float same_threshold = 1.0f;                // the least confidence at which "same" counts
  std::chrono::nanoseconds time_limit{0};     // the most one model call may take
};

// The saved start of one task's prompts: its tokens and sequence 0's state
// right after they were decoded.
struct PromptPrefix {
  std::vector<llama_token> tokens;
  std::vector<std::uint8_t> saved_state;
  std::uint32_t flags = 0;  // the flags the state was saved with, handed back on restore
};

// Everything a model call changes. `context_tokens` holds the tokens that
// sequence 0 of `context` holds, by position; a decode failure empties it so
// that the next call rebuilds the sequence from position 0. The two caches
// are never emptied.
struct EngineState {
  llama_context* context = nullptr;
  std::vector<llama_token> context_tokens;
  std::map<std::string, std::optional<nlohmann::json>> answers;  // key: task name, ":", input
  std::map<SmartTask, PromptPrefix> prefixes;
};

// A same-person or same-job reply: the answer text as written and its confidence.
struct PairReply {
  std::string answer;
  float confidence = 0.0f;
};

class SmartEngine final : public SmartMatcher {
 public:
  // Borrows `model` for the engine's lifetime and takes `context` (made on that
  // model), which it frees. The context must hold 2047 tokens in sequence 0,
  // accept batches of 512 tokens and save and restore one sequence's state.
  SmartEngine(llama_model* model, llama_context* context, EngineSetup setup);
  ~SmartEngine() override;
  SmartEngine(const SmartEngine&) = delete;
  SmartEngine& operator=(const SmartEngine&) = delete;

  Verdict judge_same_person(std::string_view a, std::string_view b,
                            std::span<const std::string> roster) const override;
  Verdict judge_same_site(std::string_view a, std::string_view b,
                          std::span<const std::string> sites) const override;
  std::optional<CellGuess> guess_cell_meaning(
      std::string_view cell, std::string_view column,
      std::span<const std::string> neighbours) const override;
  std::optional<ColumnGuess> guess_column_role(std::string_view header,
                                               std::span<const std::string> samples) const override;
  std::optional<std::vector<FreeTextEntry>> read_free_text(
      std::string_view line, std::span<const std::string> known_people,
      std::span<const std::string> known_sites) const override;
  // True whatever state the model or the caches are in.
  bool is_available() const override { return true; }

  // One model call: the model's reply to `input` as a JSON object with its
  // "confidence", or nothing. Every outcome is kept in the answer cache, so a
  // repeated question costs no model work. A programming error (a task without
  // a prompt record or a grammar) throws InternalError and leaves the engine
  // answering nothing from then on.
  std::optional<nlohmann::json> generate(SmartTask task, const nlohmann::json& input) const;

 private:
  std::optional<nlohmann::json> run_model(SmartTask task, const std::string& rendered) const;
  const PromptPrefix* find_prefix(SmartTask task) const;
  std::optional<PairReply> ask_pair(SmartTask task, std::string_view a, std::string_view b,
                                    std::span<const std::string> others) const;

  EngineSetup setup_;
  llama_model* model_;  // borrowed
  mutable std::mutex lock_;
  mutable EngineState state_;      // guarded by lock_
  mutable bool poisoned_ = false;  // a call failed with a programming error while holding lock_
};

// The task inputs, exactly as given apart from the drops and caps below.
// A pair input leaves out every entry of the list equal to a or to b (byte for
// byte); cell meaning keeps the first three neighbours, column role the first
// eight samples.
nlohmann::json pair_input(SmartTask task, std::string_view a, std::string_view b,
                          std::span<const std::string> others);
nlohmann::json cell_meaning_input(std::string_view cell, std::string_view column,
                                  std::span<const std::string> neighbours);
nlohmann::json column_role_input(std::string_view header, std::span<const std::string> samples);
nlohmann::json free_text_input(std::string_view line, std::span<const std::string> known_people,
                               std::span<const std::string> known_sites);

// Reading replies. A reply of the wrong shape is never an error.
// The "answer" string and the "confidence" number (0 when absent or not a number).
std::optional<PairReply> read_pair_reply(const std::optional<nlohmann::json>& reply);
// Different for "different"; Same for "same" at or above the threshold; else NoOpinion.
Verdict verdict_from_reply(const std::optional<PairReply>& reply, float same_threshold);
// The "answer" when it is a string.
std::optional<std::string> read_answer_text(const std::optional<nlohmann::json>& reply);
// The "answer" of a cell-meaning reply: "status", "note" or "empty", exactly
// as the task's grammar writes them; any other answer is none.
std::optional<CellGuess> read_cell_guess(const std::optional<nlohmann::json>& reply);
// The "answer" of a column-role reply: "person" or "site"; any other is none.
std::optional<ColumnGuess> read_column_guess(const std::optional<nlohmann::json>& reply);
// The entries of the reply's groups (each day with each person), or nothing
// when there are none or when any entry's folded person or site is empty or
// not contained in the folded line.
std::optional<std::vector<FreeTextEntry>> read_free_text_reply(
    const std::optional<nlohmann::json>& reply, std::string_view line);

// Writes "[llm] " + message + "\n" to standard error when KESTROVA_LLM_DEBUG is
// set (to anything, even empty); looked up anew on every call.
void debug_line(std::string_view message);

}  // namespace kestrova
