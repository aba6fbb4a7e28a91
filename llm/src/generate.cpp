// One model call: the answer cache, the prompt-prefix cache, sequence 0 kept
// in step with the engine's token list, greedy choice under the task's
// grammar, the confidence value and the debug lines that say what happened.
#include "generate.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numeric>

#include "base/error.h"
#include "base/utf8.h"
#include "core/text/text.h"
#include "prompts.h"

namespace kestrova {
namespace {

using Clock = std::chrono::steady_clock;

// A llama.cpp batch for sequence 0, freed when it goes out of scope.
class Batch {
 public:
  // llama_batch_init with embd 0 makes a batch of token ids with room for one sequence id per
  // token; add has no bounds check, so callers must add at most `capacity` tokens between clears.
  explicit Batch(std::int32_t capacity) : batch_(llama_batch_init(capacity, 0, 1)) {}
  ~Batch() { llama_batch_free(batch_); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // Only the count is reset; the arrays stay allocated and later add calls overwrite them from
  // index 0.
  void clear() { batch_.n_tokens = 0; }
  // Every token goes to sequence 0 alone; `logits` decides whether llama_decode produces a logits
  // row for that token, and rows are numbered by their index within this batch.
  void add(llama_token token, llama_pos pos, bool logits) {
    const std::int32_t i = batch_.n_tokens++;
    batch_.token[i] = token;
    batch_.pos[i] = pos;
    batch_.n_seq_id[i] = 1;
    batch_.seq_id[i][0] = 0;
    batch_.logits[i] = logits ? 1 : 0;
  }
  // llama_decode returns 0 on success; decode_error_text describes any other result.
  std::int32_t decode(llama_context* context) const { return llama_decode(context, batch_); }

 private:
  llama_batch batch_;
};

// Deleter that lets a grammar sampler be freed by unique_ptr when run_model returns by any path.
struct SamplerFree {
  void operator()(llama_sampler* sampler) const { llama_sampler_free(sampler); }
};
using SamplerPtr = std::unique_ptr<llama_sampler, SamplerFree>;

// The key under which logits compare in IEEE total order: -NaN < -inf < ... <
// -0 < +0 < ... < +inf < +NaN.
std::int32_t total_order_key(float value) {
  // C++20 right shift of a negative int is arithmetic, so `bits >> 31` is all ones for negative
  // floats and zero otherwise.
  const auto bits = std::bit_cast<std::int32_t>(value);
  // Flipping the magnitude bits of negative floats reverses their order while positives keep
  // theirs: -2.0f (0xC0000000) becomes 0xBFFFFFFF, which sorts below -1.0f's 0xC07FFFFF as signed
  // ints.
  return bits ^ ((bits >> 31) & 0x7FFFFFFF);
}

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

std::string two_decimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Length of the longest shared start, for example {1,2,3} and {1,2,4,5} give 2; only the first
// min(size) elements are compared, so b is never read past its end.
std::size_t common_start(std::span<const llama_token> a, std::span<const llama_token> b) {
  const auto n = std::min(a.size(), b.size());
  return static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + n, b.begin()).first -
                                  a.begin());
}

// An empty prefix always matches.
bool starts_with(std::span<const llama_token> tokens, std::span<const llama_token> prefix) {
  return tokens.size() >= prefix.size() && common_start(tokens, prefix) == prefix.size();
}

// A 16-byte buffer holds most pieces; a negative result gives the needed size, and the call is
// repeated once with exactly that room.
std::string token_piece(const llama_vocab* vocab, llama_token token) {
  std::string piece(16, '\0');
  // The 0 lstrip and the false `special` flag are llama.cpp's options: no leading spaces are
  // stripped and special tokens are not rendered as text.
  std::int32_t n = llama_token_to_piece(vocab, token, piece.data(),
                                        static_cast<std::int32_t>(piece.size()), 0, false);
  if (n < 0) {
    piece.assign(static_cast<std::size_t>(-n), '\0');
    n = llama_token_to_piece(vocab, token, piece.data(), static_cast<std::int32_t>(piece.size()), 0,
                             false);
  }
  // Clamping at 0 turns a second failure into an empty piece instead of a huge resize.
  piece.resize(static_cast<std::size_t>(std::max(n, 0)));
  return piece;
}

}  // namespace

int new_token_limit(SmartTask task) {
  return task == SmartTask::FreeText ? kFreeTextNewTokens : kOtherNewTokens;
}

std::string render_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// For example FreeText with rendered input {"line":"x"} gives the key FreeText:{"line":"x"}.
std::string answer_key(SmartTask task, std::string_view rendered_input) {
  std::string key(task_name(task));
  key += ':';
  key += rendered_input;
  return key;
}

std::vector<llama_token> tokenize(const llama_model* model, std::string_view text) {
  const llama_vocab* vocab = llama_model_get_vocab(model);
  if (vocab == nullptr) throw InternalError("model must have vocabulary");
  // The length is passed to llama.cpp as int32, so larger texts are refused before the cast.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw InternalError("text too long to tokenize");
  }
  const auto length = static_cast<std::int32_t>(text.size());
  // Most tokens cover a few bytes; llama.cpp says how much room it needs otherwise.
  std::vector<llama_token> tokens(text.size() / 2 + 8);
  // add_special is false so that the BOS token is added by hand below, only when missing;
  // parse_special lets template markers in the text become their special tokens.
  std::int32_t n = llama_tokenize(vocab, text.data(), length, tokens.data(),
                                  static_cast<std::int32_t>(tokens.size()),
                                  /*add_special=*/false, /*parse_special=*/true);
  if (n < 0) {
    // -INT32_MIN cannot be represented, so that result cannot name a buffer size.
    if (n == std::numeric_limits<std::int32_t>::min()) {
      throw InternalError("text too long to tokenize");
    }
    tokens.resize(static_cast<std::size_t>(-n));
    n = llama_tokenize(vocab, text.data(), length, tokens.data(),
                       static_cast<std::int32_t>(tokens.size()), false, true);
  }
  tokens.resize(static_cast<std::size_t>(std::max(n, 0)));
  const llama_token bos = llama_vocab_bos(vocab);
  // BOS is added only when the vocabulary asks for it, actually has one, and the text did not
  // already produce it, for example from a chat template that writes the BOS marker itself.
  if (llama_vocab_get_add_bos(vocab) && bos != LLAMA_TOKEN_NULL &&
      (tokens.empty() || tokens.front() != bos)) {
    tokens.insert(tokens.begin(), bos);
  }
  return tokens;
}

std::string decode_error_text(std::int32_t code) {
  switch (code) {
    case 1:
      return "no room in the context for the batch (1)";
    case -1:
      return "the batch held no tokens or was not valid (-1)";
    default:
      return "unknown error " + std::to_string(code);
  }
}

std::optional<std::int32_t> feed_tokens(EngineState& state, std::span<const llama_token> tokens) {
  const std::size_t count = tokens.size();
  const std::size_t shared = common_start(tokens, state.context_tokens);
  // The last token is always decoded again so that its logits are fresh.
  const std::size_t keep = count == 0 ? 0 : std::min(shared, count - 1);
  // Drops positions keep onward from sequence 0 so that the cache holds exactly the kept start
  // that context_tokens is truncated to next.
  llama_memory_seq_rm(llama_get_memory(state.context), 0, static_cast<llama_pos>(keep), -1);
  state.context_tokens.resize(keep);

  Batch batch(kPromptBatch);
  std::int32_t last_chunk = 0;
  // For example 1200 new tokens from keep 0 go in chunks 0–512, 512–1024 and 1024–1200.
  for (std::size_t start = keep; start < count; start += kPromptBatch) {
    const std::size_t end = std::min(count, start + kPromptBatch);
    batch.clear();
    for (std::size_t i = start; i < end; ++i) {
      // Positions are absolute token indexes, so the chunks continue the sequence right after the
      // kept start.
      batch.add(tokens[i], static_cast<llama_pos>(i), i + 1 == count);
    }
    const std::int32_t result = batch.decode(state.context);
    if (result != 0) {
      debug_line("decode failed: " + decode_error_text(result));
      // After a partial decode the cache contents past `keep` are unknown; an empty list makes the
      // next call share nothing and remove sequence 0 from position 0.
      state.context_tokens.clear();
      return std::nullopt;
    }
    last_chunk = static_cast<std::int32_t>(end - start);
  }
  // The list is extended only after every chunk decoded, so it never names tokens the cache lacks.
  state.context_tokens.insert(state.context_tokens.end(), tokens.begin() + keep, tokens.end());
  // The logits row is indexed within the last batch, so in the 1200-token example the last chunk
  // holds 176 tokens and 175 is returned; with no tokens the loop never runs and the result is -1.
  return last_chunk - 1;
}

std::vector<llama_token> top_candidates(std::span<const float> logits) {
  const std::size_t k = std::min(logits.size(), kCandidatesPerStep);
  if (k == 0) return {};
  // One pass, keeping the best k as (key, id) highest first; of equal keys the
  // earlier id stays ahead.
  std::vector<std::pair<std::int32_t, llama_token>> best;
  // One extra slot because an entry is inserted before the surplus one is popped.
  best.reserve(k + 1);
  for (std::size_t id = 0; id < logits.size(); ++id) {
    const std::int32_t key = total_order_key(logits[id]);
    // A full list only takes a strictly higher key, so a later id with an equal key never
    // displaces an earlier one.
    if (best.size() == k && key <= best.back().first) continue;
    // On a list kept in descending order, upper_bound with `>` finds the first strictly lower key,
    // so a new key lands after every equal key already held.
    const auto at =
        std::upper_bound(best.begin(), best.end(), key,
                         [](std::int32_t k, const auto& entry) { return k > entry.first; });
    best.insert(at, {key, static_cast<llama_token>(id)});
    if (best.size() > k) best.pop_back();
  }
  std::vector<llama_token> ids;
  ids.reserve(best.size());
  for (const auto& entry : best) ids.push_back(entry.second);
  return ids;
}

std::optional<Pick> pick_token(llama_token_data_array& candidates, llama_sampler* grammar) {
  // The grammar sampler marks the tokens it disallows with -inf logits, which the loop below
  // skips.
  llama_sampler_apply(grammar, &candidates);
  const std::span<const llama_token_data> data(candidates.data, candidates.size);
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (!std::isfinite(data[i].logit)) continue;
    // `>=` lets the later of equal logits win.
    if (!best || data[i].logit >= data[*best].logit) best = i;
  }
  if (!best) return std::nullopt;
  const float highest = data[*best].logit;
  // Subtracting the highest logit keeps every term at most 1, so exp cannot overflow, and the
  // chosen token's own term makes the sum at least 1.
  float sum = 0.0f;
  for (const llama_token_data& d : data) {
    if (std::isfinite(d.logit)) sum += std::exp(d.logit - highest);
  }
  // Softmax of the chosen token over the finite candidates in the array: allowed logits 2 and 0
  // give 1 / (1 + e^-2) ≈ 0.881.
  return Pick{data[*best].id, 1.0f / sum};
}

std::optional<Pick> choose_token(std::span<const float> logits, llama_sampler* grammar,
                                 std::vector<llama_token_data>& scratch) {
  scratch.clear();
  // Taking the top candidates first spares the grammar a pass over the whole vocabulary in the
  // common case; the probability is then measured only among those candidates.
  for (const llama_token id : top_candidates(logits)) scratch.push_back({id, logits[id], 0.0f});
  // The fields are the data, the count, no selected index (-1) and not sorted.
  llama_token_data_array array{scratch.data(), scratch.size(), -1, false};
  if (auto pick = pick_token(array, grammar)) return pick;

  // Only when the grammar rejects every top candidate is the grammar applied again to the full
  // vocabulary, in id order.
  scratch.clear();
  for (std::size_t id = 0; id < logits.size(); ++id) {
    scratch.push_back({static_cast<llama_token>(id), logits[id], 0.0f});
  }
  array = {scratch.data(), scratch.size(), -1, false};
  return pick_token(array, grammar);
}

float lower_confidence(float confidence, float probability) {
  // Kept as the lowest per-token probability seen so far, so one uncertain token lowers the whole
  // reply's confidence.
  return std::isnan(probability) ? confidence : std::min(confidence, probability);
}

float rounded_confidence(float confidence) {
  // For example 0.88149 becomes 881.49, rounds to 881 and gives 0.881.
  return std::round(confidence * 1000.0f) / 1000.0f;
}

std::optional<nlohmann::json> reply_object(std::string_view output) {
  // Pieces can end partway through a multi-byte character, so invalid UTF-8 is treated as an
  // unfinished reply.
  if (!is_valid_utf8(output)) return std::nullopt;
  const std::string_view text = trim_white_space(output);
  // With allow_exceptions false, a parse failure yields a discarded value instead of throwing.
  nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

std::optional<nlohmann::json> SmartEngine::generate(SmartTask task,
                                                    const nlohmann::json& input) const {
  // Rendering and the key are built before the lock is taken, so they cost no time under it.
  const std::string rendered = render_json(input);
  const std::string key = answer_key(task, rendered);

  const std::lock_guard guard(lock_);
  if (poisoned_) return std::nullopt;
  // A stored empty outcome is returned as well, so a question that failed once is never retried.
  if (const auto it = state_.answers.find(key); it != state_.answers.end()) return it->second;

  std::optional<nlohmann::json> outcome;
  try {
    outcome = run_model(task, rendered);
  } catch (...) {
    // A programming error aborts this pass; the engine answers nothing from now on.
    poisoned_ = true;
    throw;
  }
  // Every outcome is stored, including failures from the time limit or a full context.
  state_.answers.emplace(key, outcome);
  return outcome;
}

// The task's prompt prefix, in place in sequence 0 when one is returned.
const PromptPrefix* SmartEngine::find_prefix(SmartTask task) const {
  if (const auto it = state_.prefixes.find(task); it != state_.prefixes.end()) {
    const PromptPrefix& prefix = it->second;
    // An empty prefix is stored when the two prompts share no tokens, and it is never reused.
    if (prefix.tokens.empty()) return nullptr;
    if (starts_with(state_.context_tokens, prefix.tokens)) return &prefix;
    // Sequence 0 is emptied before the saved state is read into it, and the token list is cleared
    // to match it.
    llama_memory_seq_rm(llama_get_memory(state_.context), 0, -1, -1);
    state_.context_tokens.clear();
    const std::size_t read = llama_state_seq_set_data_ext(
        state_.context, prefix.saved_state.data(), prefix.saved_state.size(), 0, prefix.flags);
    // After a short read the list stays empty, so the next feed_tokens rebuilds sequence 0 from
    // position 0.
    if (read != prefix.saved_state.size()) return nullptr;
    state_.context_tokens = prefix.tokens;
    return &prefix;
  }

  // The prompts of two inputs that differ in their first character share
  // everything before the input.
  const auto object_prompt = build_prompt(setup_.chat_template, setup_.prompt_table, task, "{}");
  const auto array_prompt = build_prompt(setup_.chat_template, setup_.prompt_table, task, "[]");
  if (!object_prompt || !array_prompt) return nullptr;
  const auto object_tokens = tokenize(model_, *object_prompt);
  const auto array_tokens = tokenize(model_, *array_prompt);
  // The prefix is the shared start of the "{}" and "[]" prompts' tokens, which ends where the
  // input begins.
  std::vector<llama_token> tokens(object_tokens.begin(),
                                  object_tokens.begin() + static_cast<std::ptrdiff_t>(common_start(
                                                              object_tokens, array_tokens)));
  // On failure nothing is stored, so a later call for the task builds the prefix again.
  if (!feed_tokens(state_, tokens)) return nullptr;

  // The state is saved with flags 0, the same value stored in the record and handed back on
  // restore.
  const std::size_t size = llama_state_seq_get_size_ext(state_.context, 0, 0);
  std::vector<std::uint8_t> saved(size, 0);
  if (llama_state_seq_get_data_ext(state_.context, saved.data(), size, 0, 0) != size) {
    return nullptr;
  }
  const auto stored = state_.prefixes.emplace(
      task, PromptPrefix{.tokens = std::move(tokens), .saved_state = std::move(saved), .flags = 0});
  return &stored.first->second;
}

std::optional<nlohmann::json> SmartEngine::run_model(SmartTask task,
                                                     const std::string& rendered) const {
  const auto started = Clock::now();
  const std::string_view name = task_name(task);

  const auto prompt = build_prompt(setup_.chat_template, setup_.prompt_table, task, rendered);
  if (!prompt) return std::nullopt;
  // No vocabulary fits 2^31 bytes into 2047 tokens, and llama.cpp cannot
  // tokenize that much at once.
  if (prompt->size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  const std::vector<llama_token> tokens = tokenize(model_, *prompt);
  const int limit = new_token_limit(task);
  // For example a 1900-token FreeText prompt plus its 200 new tokens exceeds 2047 and gets no
  // answer.
  if (tokens.size() + static_cast<std::size_t>(limit) > kMaxContextTokens) return std::nullopt;

  // find_prefix leaves the prefix in sequence 0 so that feed_tokens only decodes the rest; the
  // pointer itself only drives the debug check.
  if (const PromptPrefix* prefix = find_prefix(task);
      prefix != nullptr && !starts_with(tokens, prefix->tokens)) {
    debug_line(std::string(name) + ": prompt doesn't start with its prefix");
  }
  auto logits_index = feed_tokens(state_, tokens);
  if (!logits_index) return std::nullopt;
  // Prompt time includes building the prompt, tokenizing and setting up the prefix.
  const auto prompt_time = Clock::now() - started;

  const llama_vocab* vocab = llama_model_get_vocab(model_);
  if (vocab == nullptr) throw InternalError("model must have vocabulary");
  const auto grammar_text = setup_.grammars.find(task);
  // A missing grammar throws, which makes generate mark the engine poisoned.
  if (grammar_text == setup_.grammars.end()) throw InternalError("no entry found for key");
  // A new sampler for each call starts the grammar at "root" every time.
  const SamplerPtr grammar(llama_sampler_init_grammar(vocab, grammar_text->second.c_str(), "root"));
  if (!grammar) return std::nullopt;

  Batch batch(1);
  std::vector<llama_token_data> candidates;  // reused from step to step
  std::string output;
  float confidence = 1.0f;
  Clock::duration sampling{0};
  // New tokens take positions right after the prompt.
  auto position = static_cast<llama_pos>(tokens.size());
  const auto vocab_size = static_cast<std::size_t>(std::max(llama_vocab_n_tokens(vocab), 0));
  int generated = 0;
  for (int step = 0; step < limit; ++step) {
    // The limit is checked before every step, including the first, against time since the call
    // began.
    if (Clock::now() - started > setup_.time_limit) {
      debug_line(std::string(name) + " over the time limit: " + rendered);
      return std::nullopt;
    }
    const auto sampling_started = Clock::now();
    // The first row comes from feed_tokens' batch-relative index and every later row from index 0
    // of a one-token batch.
    const float* row = llama_get_logits_ith(state_.context, *logits_index);
    if (row == nullptr) return std::nullopt;
    const auto pick = choose_token(std::span(row, vocab_size), grammar.get(), candidates);
    if (!pick) return std::nullopt;
    // Accepting advances the grammar's state, which the next apply needs in order to allow only
    // valid continuations.
    llama_sampler_accept(grammar.get(), pick->token);
    sampling += Clock::now() - sampling_started;
    // An end-of-generation token stops the loop without adding a piece, and the output is then
    // reported unparsed.
    if (llama_vocab_is_eog(vocab, pick->token)) break;

    output += token_piece(vocab, pick->token);
    ++generated;
    confidence = lower_confidence(confidence, pick->probability);
    // The output is tested after every token, so generation stops at the first point where it
    // forms a complete object, without waiting for an end token.
    if (auto reply = reply_object(output)) {
      (*reply)["confidence"] = static_cast<double>(rounded_confidence(confidence));
      const auto elapsed = Clock::now() - started;
      debug_line(std::string(name) + " prompt " + std::to_string(tokens.size()) + " tok " +
                 two_decimals(seconds(prompt_time)) + "s, output " + std::to_string(generated) +
                 " tok " + two_decimals(seconds(elapsed - prompt_time)) + "s (sampling " +
                 two_decimals(seconds(sampling)) + "s): " + rendered + " -> " +
                 render_json(*reply));
      return reply;
    }

    batch.clear();
    batch.add(pick->token, position, true);
    if (const std::int32_t result = batch.decode(state_.context); result != 0) {
      debug_line("decode failed: " + decode_error_text(result));
      state_.context_tokens.clear();
      return std::nullopt;
    }
    // The token is added to the list only after its decode succeeded, which keeps the list in step
    // with sequence 0.
    state_.context_tokens.push_back(pick->token);
    ++position;
    logits_index = 0;
  }
  // utf8_lossy is needed because the output can end inside a multi-byte character.
  debug_line(std::string(name) + " unparsed output: " + utf8_lossy(output));
  return std::nullopt;
}

}  // namespace kestrova
