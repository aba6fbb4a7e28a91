/*
 * Builds a small llama-architecture model in memory for the tests, on the tokenizer of a
 * vocabulary file bundled with llama.cpp. It copies the file's key-values into new metadata, sets
 * the model's sizes and declares F32 tensor shapes. llama_model_init_from_user then calls
 * fill_tensor to write seeded normal values into each tensor. init_llama runs once before any
 * model is built, and tiny_model calls it itself. The remaining helpers make contexts, read the
 * decode counters, find tokens by text and capture standard error.
 */
#include "tiny_model.h"

#include <ggml-backend.h>
#include <gguf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <stdexcept>
#include <vector>

namespace kestrova::testing {
namespace {

constexpr std::int64_t kWidth = 64;
constexpr std::int64_t kFeedForward = 128;
constexpr int kLayers = 2;
constexpr std::uint32_t kHeads = 4;
// Standard deviation of the normal draws used for every weight.
constexpr float kWeightSpread = 0.3f;

// The log callback drops every message.
void quiet(ggml_log_level, const char*, void*) {}

struct GgufFree {
  void operator()(gguf_context* context) const { gguf_free(context); }
};
using GgufPtr = std::unique_ptr<gguf_context, GgufFree>;

// Fills only the tensor's header, with no data, so the metadata can declare it. The strides are
// those of a packed F32 array: for 64 by 128, nb[1] is 256 bytes and nb[2] is 32768 bytes, the
// whole tensor.
void add_tensor(gguf_context* meta, const std::string& name, std::int64_t n0, std::int64_t n1) {
  ggml_tensor tensor;
  // Zeroing leaves every field not set below null or zero.
  std::memset(&tensor, 0, sizeof tensor);
  tensor.type = GGML_TYPE_F32;
  tensor.ne[0] = n0;
  tensor.ne[1] = n1;
  tensor.ne[2] = tensor.ne[3] = 1;
  tensor.nb[0] = sizeof(float);
  tensor.nb[1] = tensor.nb[0] * static_cast<std::size_t>(n0);
  tensor.nb[2] = tensor.nb[3] = tensor.nb[1] * static_cast<std::size_t>(n1);
  ggml_set_name(&tensor, name.c_str());
  gguf_add_tensor(meta, &tensor);
}

// Normal draws seeded by the tensor's name (FNV-1a), the same in every run.
void fill_tensor(ggml_tensor* tensor, void*) {
  std::uint32_t seed = 2166136261u;
  for (const char* c = tensor->name; *c != '\0'; ++c) {
    seed = (seed ^ static_cast<unsigned char>(*c)) * 16777619u;
  }
  std::mt19937 generator(seed);
  std::normal_distribution<float> normal(0.0f, kWeightSpread);
  std::vector<float> values(static_cast<std::size_t>(ggml_nelements(tensor)));
  for (float& v : values) v = normal(generator);
  // Writing through the backend works whichever buffer the tensor was placed in.
  ggml_backend_tensor_set(tensor, values.data(), 0, ggml_nbytes(tensor));
}

}  // namespace

void init_llama() {
  static std::once_flag once;
  std::call_once(once, [] {
    llama_log_set(quiet, nullptr);
    // /proc/self/exe is the running test program, so the backends load from its folder.
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    ggml_backend_load_all_from_path(folder.c_str());
    llama_backend_init();
  });
}

ModelPtr tiny_model(std::string_view vocab_file) {
  init_llama();
  const std::string path = std::string(KESTROVA_LLAMA_VOCABS) + "/" + std::string(vocab_file);
  const GgufPtr vocab(gguf_init_from_file(path.c_str(), {.no_alloc = true, .ctx = nullptr}));
  if (!vocab) throw std::runtime_error("cannot read " + path);

  const GgufPtr meta(gguf_init_empty());
  // This copies every key-value of the vocabulary file, including the tokenizer and the chat
  // template, into the new metadata.
  gguf_set_kv(meta.get(), vocab.get());
  gguf_set_val_str(meta.get(), "general.architecture", "llama");
  gguf_set_val_u32(meta.get(), "llama.context_length", 4096);
  gguf_set_val_u32(meta.get(), "llama.embedding_length", kWidth);
  gguf_set_val_u32(meta.get(), "llama.feed_forward_length", kFeedForward);
  gguf_set_val_u32(meta.get(), "llama.block_count", kLayers);
  gguf_set_val_u32(meta.get(), "llama.attention.head_count", kHeads);
  gguf_set_val_u32(meta.get(), "llama.attention.head_count_kv", kHeads);
  gguf_set_val_f32(meta.get(), "llama.attention.layer_norm_rms_epsilon", 1e-5f);

  // The vocabulary size is the length of the token array, so the embedding has one row of kWidth
  // values per token.
  const auto n_vocab = static_cast<std::int64_t>(
      gguf_get_arr_n(meta.get(), gguf_find_key(meta.get(), "tokenizer.ggml.tokens")));
  add_tensor(meta.get(), "token_embd.weight", kWidth, n_vocab);
  add_tensor(meta.get(), "output_norm.weight", kWidth, 1);
  for (int i = 0; i < kLayers; ++i) {
    const std::string block = "blk." + std::to_string(i) + ".";
    add_tensor(meta.get(), block + "attn_norm.weight", kWidth, 1);
    for (const char* m : {"attn_q", "attn_k", "attn_v", "attn_output"}) {
      add_tensor(meta.get(), block + m + ".weight", kWidth, kWidth);
    }
    add_tensor(meta.get(), block + "ffn_norm.weight", kWidth, 1);
    add_tensor(meta.get(), block + "ffn_gate.weight", kWidth, kFeedForward);
    add_tensor(meta.get(), block + "ffn_up.weight", kWidth, kFeedForward);
    add_tensor(meta.get(), block + "ffn_down.weight", kFeedForward, kWidth);
  }
  ModelPtr model(
      llama_model_init_from_user(meta.get(), fill_tensor, nullptr, llama_model_default_params()));
  if (!model) throw std::runtime_error("cannot build a model on " + path);
  return model;
}

llama_context* new_context(llama_model* model, std::uint32_t n_ctx) {
  llama_context_params params = llama_context_default_params();
  params.n_ctx = n_ctx;
  // Batches of 512 are the size the decode tests count on.
  params.n_batch = 512;
  params.n_ubatch = 512;
  params.n_seq_max = 1;
  // One thread: the model is tiny, and waiting threads would only spin.
  params.n_threads = 1;
  params.n_threads_batch = 1;
  // Keeping the performance counters on is what lets decoded report anything.
  params.no_perf = false;
  llama_context* context = llama_init_from_model(model, params);
  if (context == nullptr) throw std::runtime_error("cannot make a context");
  return context;
}

void reset_counters(llama_context* context) {
  // Synchronizing first counts the decodes still in flight, so they are not reported after the
  // reset.
  llama_synchronize(context);
  llama_perf_context_reset(context);
}

llama_perf_context_data decoded(llama_context* context) {
  llama_synchronize(context);
  return llama_perf_context(context);
}

std::string stored_chat_template(const llama_model* model) {
  const char* text = llama_model_chat_template(model, nullptr);
  return text == nullptr ? std::string() : std::string(text);
}

llama_token token_with_piece(const llama_model* model, std::string_view piece) {
  const llama_vocab* vocab = llama_model_get_vocab(model);
  char text[256];
  for (llama_token id = 0; id < llama_vocab_n_tokens(vocab); ++id) {
    // With special false, special tokens give no text. A piece longer than the buffer gives a
    // negative length and is skipped. The first matching id wins.
    const int n = llama_token_to_piece(vocab, id, text, sizeof text, 0, false);
    if (n >= 0 && std::string_view(text, static_cast<std::size_t>(n)) == piece) return id;
  }
  throw std::runtime_error("no token " + std::string(piece));
}

std::string standard_error_of(const std::function<void()>& action, bool debug) {
  if (debug) {
    setenv("KESTROVA_LLM_DEBUG", "", 1);
  } else {
    unsetenv("KESTROVA_LLM_DEBUG");
  }
  ::testing::internal::CaptureStderr();
  action();
  std::string written = ::testing::internal::GetCapturedStderr();
  // The variable is removed afterwards in both cases, not restored to what it was before.
  unsetenv("KESTROVA_LLM_DEBUG");
  return written;
}

}  // namespace kestrova::testing
