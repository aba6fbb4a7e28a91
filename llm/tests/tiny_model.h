#pragma once
// A tiny llama model with random weights (2 layers, 64 wide) on one of the
// vocabularies bundled with llama.cpp, built in memory in a fraction of a
// second, so that tests run the engine through the real library.
#include <llama.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kestrova::testing {

// The vocabulary the tests use: a small one with a chat template llama.cpp knows.
inline constexpr std::string_view kTestVocab = "ggml-vocab-phi-3.gguf";

// Loads the CPU backends from the test program's own folder, where the build
// copies the llama.cpp libraries, and silences llama.cpp's log. Once per process.
void init_llama();

struct ModelFree {
  void operator()(llama_model* model) const { llama_model_free(model); }
};
using ModelPtr = std::unique_ptr<llama_model, ModelFree>;

// A model on the named vocabulary file of the bundle; weights are drawn from a
// fixed seed per tensor, so every run builds the same model.
ModelPtr tiny_model(std::string_view vocab_file = kTestVocab);

// A context as the engine needs one (2048 tokens, batches of 512), or a
// smaller one to make decoding fail. The caller owns it.
llama_context* new_context(llama_model* model, std::uint32_t n_ctx = 2048);

// Resets the context's decode counters, once the decodes still in flight have
// been counted.
void reset_counters(llama_context* context);
// What the context decoded since its counters were reset: n_p_eval counts the
// tokens of batches of two or more, n_eval the single-token batches (both
// report at least 1); t_p_eval_ms and t_eval_ms stay 0 without any decode.
llama_perf_context_data decoded(llama_context* context);

// The chat template stored with the model's vocabulary.
std::string stored_chat_template(const llama_model* model);

// The token whose text is exactly `piece` (special tokens not rendered).
llama_token token_with_piece(const llama_model* model, std::string_view piece);

// What `action` writes to standard error with KESTROVA_LLM_DEBUG set (to the
// empty value), or, with debug false, with the variable absent.
std::string standard_error_of(const std::function<void()>& action, bool debug = true);

}  // namespace kestrova::testing
