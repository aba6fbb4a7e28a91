#pragma once
// The steps of one model call, apart so that each can be tested on its own:
// rendering inputs, tokenizing, keeping sequence 0 in step with the engine's
// token list, greedy token choice under a grammar, the confidence value and
// the test that the output is a reply. All of them run under the engine's
// lock when the engine calls them; none keeps state of its own.
#include <llama.h>

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib.h"

namespace kestrova {

// Fixed limits of a model call.
inline constexpr int kMaxContextTokens = 2047;  // prompt tokens plus new tokens
inline constexpr int kFreeTextNewTokens = 200;  // a free-text reply lists several groups
inline constexpr int kOtherNewTokens = 24;      // a one-word answer in a small object
inline constexpr std::size_t kCandidatesPerStep = 40;
inline constexpr int kPromptBatch = 512;

// The most new tokens a reply of the task may take.
int new_token_limit(SmartTask task);

// Compact JSON with every object's keys in ascending byte order; invalid UTF-8
// in a string is replaced by U+FFFD rather than refused.
std::string render_json(const nlohmann::json& value);

// The answer-cache key: the task's name, a colon and the rendered input.
std::string answer_key(SmartTask task, std::string_view rendered_input);

// The tokens of a text, special-token text read as special tokens, with the
// vocabulary's beginning-of-sequence token in front when it wants one (never
// twice). The text must be shorter than 2^31 bytes.
std::vector<llama_token> tokenize(const llama_model* model, std::string_view text);

// Decodes `tokens` into sequence 0, keeping the longest start it shares with
// state.context_tokens (but always decoding the last token again), in batches
// of at most 512 with logits for the last token only. Returns the logits index
// of that token, or nothing after a decode failure (state.context_tokens is
// then empty and the failure has its debug line).
std::optional<std::int32_t> feed_tokens(EngineState& state, std::span<const llama_token> tokens);

// The description of a failed llama_decode result.
std::string decode_error_text(std::int32_t code);

// The ids of the 40 highest logits (all of them for a smaller vocabulary),
// compared in IEEE total order, highest first.
std::vector<llama_token> top_candidates(std::span<const float> logits);

// A chosen token and its probability among the tokens the grammar allowed.
struct Pick {
  llama_token token = 0;
  float probability = 0.0f;
};

// Applies the grammar to the candidates and takes the allowed (finite) one
// with the highest logit, the last of equal ones.
std::optional<Pick> pick_token(llama_token_data_array& candidates, llama_sampler* grammar);

// One sampling step over a logits row: the top candidates first, the whole
// vocabulary in token-id order when the grammar allows none of them. `scratch`
// is room for the candidates, kept by the caller from step to step.
std::optional<Pick> choose_token(std::span<const float> logits, llama_sampler* grammar,
                                 std::vector<llama_token_data>& scratch);

// The confidence after one more token: the smaller of the two; a NaN
// probability changes nothing.
float lower_confidence(float confidence, float probability);
// Rounded to three decimals in 32-bit arithmetic, halves away from zero.
float rounded_confidence(float confidence);

// The output as a reply: valid UTF-8 whose text, trimmed of white space, is
// one JSON value that is an object.
std::optional<nlohmann::json> reply_object(std::string_view output);

}  // namespace kestrova
