// The steps of a model call on their own: rendering, the reply test, the
// confidence value, token choice over chosen logits with a real grammar
// sampler, tokenizing and feeding tokens into a real context.
#include "generate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "tiny_model.h"

namespace kestrova {
namespace {

using ::kestrova::testing::decoded;
using ::kestrova::testing::reset_counters;
using ::kestrova::testing::standard_error_of;
using ::kestrova::testing::token_with_piece;
using Json = nlohmann::json;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(RenderJson, WritesCompactJsonWithKeysInByteOrder) {
  Json column_role = Json::object();
  column_role["samples"] = Json::array();
  column_role["header"] = "";
  EXPECT_EQ(answer_key(SmartTask::ColumnRole, render_json(column_role)),
            R"(ColumnRole:{"header":"","samples":[]})");

  Json nested = Json::object();
  nested["\xC3\xA9"] = 1;  // é sorts after every ASCII key
  nested["a"] = Json{{"y", 2}, {"x", "line\n\"q\"/\x01"}};
  nested["Z"] = nullptr;
  EXPECT_EQ(render_json(nested),
            "{\"Z\":null,\"a\":{\"x\":\"line\\n\\\"q\\\"/\\u0001\",\"y\":2},"
            "\"\xC3\xA9\":1}");

  // A text that is not UTF-8 is rendered, not refused.
  EXPECT_EQ(render_json(Json("a\xFF")), "\"a\xEF\xBF\xBD\"");
  // The confidence 0.877 is a 32-bit value widened to 64 bits.
  EXPECT_EQ(render_json(Json(static_cast<double>(0.877f))), "0.8769999742507935");
}

TEST(ReplyObject, AcceptsOneObjectTrimmedOfWhiteSpace) {
  struct Case {
    const char* what;
    std::string output;
    bool reply;
  };
  const Case cases[] = {
      {"object", R"({"answer":"same"})", true},
      {"white space trimmed on both sides", " \t{\"a\":1}\n ", true},
      {"Unicode white space trimmed", "\xC2\xA0{}\xE2\x80\x83", true},
      {"not complete yet", R"({"answer":)", false},
      {"array", "[1]", false},
      {"number", "42", false},
      {"string", R"("same")", false},
      {"nothing", "", false},
      {"two objects", "{} {}", false},
      {"object then more", "{}x", false},
      {"not UTF-8", "{\"a\":\"\xFF\"}", false},
      {"cut inside a character", "{\"a\":\"\xC3", false},
  };
  for (const Case& c : cases) {
    const auto reply = reply_object(c.output);
    EXPECT_EQ(reply.has_value(), c.reply) << c.what;
    if (reply) {
      EXPECT_TRUE(reply->is_object()) << c.what;
    }
  }
  EXPECT_EQ(reply_object(R"({"b":[1,2],"a":"x"})"), Json::parse(R"({"a":"x","b":[1,2]})"));
}

TEST(Confidence, IsTheLowestProbabilityRoundedToThreeDecimalsIn32Bits) {
  const auto confidence_of = [](std::initializer_list<float> probabilities) {
    float confidence = 1.0f;
    for (const float p : probabilities) confidence = lower_confidence(confidence, p);
    return rounded_confidence(confidence);
  };
  // 0.8765 times 1000 is 876.5 in 32-bit arithmetic, and the half rounds away from zero.
  EXPECT_EQ(confidence_of({0.9512f, 0.8765f, 1.0f}), 0.877f);
  EXPECT_EQ(confidence_of({0.9512f, kNaN, 0.8765f, kNaN, 1.0f}), 0.877f);
  EXPECT_EQ(confidence_of({}), 1.0f);
  EXPECT_EQ(confidence_of({kNaN}), 1.0f);
  EXPECT_EQ(confidence_of({0.5f, 0.25f, 0.75f}), 0.25f);
  EXPECT_EQ(confidence_of({0.00049f}), 0.0f);
  EXPECT_EQ(confidence_of({0.0015f}), 0.002f);
}

TEST(TopCandidates, TakesTheFortyHighestInIeeeTotalOrder) {
  // Fewer tokens than candidates: all of them, highest first.
  EXPECT_EQ(top_candidates(std::vector<float>{0.5f, 2.0f, -1.0f}),
            (std::vector<llama_token>{1, 0, 2}));

  std::vector<float> ramp(100);
  std::iota(ramp.begin(), ramp.end(), -50.0f);
  std::vector<llama_token> highest(40);
  std::iota(highest.rbegin(), highest.rend(), 60);
  EXPECT_EQ(top_candidates(ramp), highest);

  // IEEE total order: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
  const std::vector<float> specials = {
      kInf, kNaN, -kNaN, -kInf, -0.0f, 0.0f, 1.0f, std::numeric_limits<float>::denorm_min()};
  EXPECT_EQ(top_candidates(specials), (std::vector<llama_token>{1, 0, 6, 7, 5, 4, 3, 2}));
}

// Token choice with llama.cpp's grammar sampler over logits chosen by the test.
class TokenChoice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    model_ = testing::tiny_model().release();
    vocab_ = llama_model_get_vocab(model_);
    a_ = token_with_piece(model_, "a");
    b_ = token_with_piece(model_, "b");
    x_ = token_with_piece(model_, "x");
  }
  static void TearDownTestSuite() { llama_model_free(model_); }

  void SetUp() override {
    grammar_ = llama_sampler_init_grammar(vocab_, R"(root ::= "a" | "b")", "root");
  }
  void TearDown() override { llama_sampler_free(grammar_); }

  std::optional<Pick> pick(std::vector<llama_token_data> data) {
    llama_token_data_array array{data.data(), data.size(), -1, false};
    return pick_token(array, grammar_);
  }
  // A row for the whole vocabulary: every token far below, then the chosen ones.
  std::vector<float> row(std::initializer_list<std::pair<llama_token, float>> chosen,
                         float others = -100.0f) const {
    std::vector<float> logits(static_cast<std::size_t>(llama_vocab_n_tokens(vocab_)), others);
    for (const auto& [id, logit] : chosen) logits[static_cast<std::size_t>(id)] = logit;
    return logits;
  }

  static inline llama_model* model_ = nullptr;
  static inline const llama_vocab* vocab_ = nullptr;
  static inline llama_token a_ = 0, b_ = 0, x_ = 0;
  llama_sampler* grammar_ = nullptr;
  std::vector<llama_token_data> scratch_;
};

TEST_F(TokenChoice, PicksTheHighestAllowedLogitTheLastOfEqualOnes) {
  struct Case {
    const char* what;
    std::vector<llama_token_data> candidates;
    std::optional<llama_token> token;
    float probability;
  };
  const float two_to_one = 1.0f / (1.0f + std::exp(-1.0f));
  const Case cases[] = {
      {"the forbidden x is passed over",
       {{a_, 1.0f, 0}, {b_, 2.0f, 0}, {x_, 5.0f, 0}},
       b_,
       two_to_one},
      {"a tie goes to the later one", {{a_, 2.0f, 0}, {b_, 2.0f, 0}}, b_, 0.5f},
      {"in either order", {{b_, 2.0f, 0}, {a_, 2.0f, 0}}, a_, 0.5f},
      {"a NaN logit is not a candidate", {{a_, kNaN, 0}, {b_, -3.0f, 0}}, b_, 1.0f},
      {"an infinite logit is not a candidate", {{a_, kInf, 0}, {b_, 0.0f, 0}}, b_, 1.0f},
      {"nothing allowed", {{x_, 1.0f, 0}}, std::nullopt, 0.0f},
      {"no candidates", {}, std::nullopt, 0.0f},
  };
  for (const Case& c : cases) {
    const auto chosen = pick(c.candidates);
    ASSERT_EQ(chosen.has_value(), c.token.has_value()) << c.what;
    if (!chosen) continue;
    EXPECT_EQ(chosen->token, *c.token) << c.what;
    EXPECT_FLOAT_EQ(chosen->probability, c.probability) << c.what;
  }
}

TEST_F(TokenChoice, LooksAtTheWholeVocabularyOnlyWhenTheTopFortyAllowNothing) {
  const float three_to_one = 1.0f / (1.0f + std::exp(-2.0f));
  // 40 forbidden tokens above both letters: the whole vocabulary is searched.
  std::vector<float> logits = row({{a_, 3.0f}, {b_, 1.0f}});
  int forbidden = 0;
  for (llama_token id = 1000; forbidden < 40; ++id) {
    if (id == a_ || id == b_) continue;
    logits[static_cast<std::size_t>(id)] = 10.0f;
    ++forbidden;
  }
  auto chosen = choose_token(logits, grammar_, scratch_);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->token, a_);
  EXPECT_FLOAT_EQ(chosen->probability, three_to_one);

  // One forbidden token less: a is among the forty and b is not, so a's
  // probability counts only what the forty allow.
  logits[1000] = -100.0f;
  chosen = choose_token(logits, grammar_, scratch_);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->token, a_);
  EXPECT_FLOAT_EQ(chosen->probability, 1.0f);

  // Nothing allowed anywhere: after "a" the grammar wants only the end, and
  // every end token has the logit -inf.
  llama_sampler_accept(grammar_, a_);
  EXPECT_EQ(choose_token(row({{a_, 5.0f}, {b_, 5.0f}}, -kInf), grammar_, scratch_), std::nullopt);
  const auto end = choose_token(row({{a_, 5.0f}, {b_, 5.0f}}), grammar_, scratch_);
  ASSERT_TRUE(end);
  EXPECT_TRUE(llama_vocab_is_eog(vocab_, end->token));
}

TEST_F(TokenChoice, TokenizeReadsSpecialTokensAndAddsTheStartTokenOnce) {
  const llama_token bos = llama_vocab_bos(vocab_);
  ASSERT_TRUE(llama_vocab_get_add_bos(vocab_));
  EXPECT_EQ(tokenize(model_, ""), std::vector<llama_token>{bos});

  const auto end = tokenize(model_, "<|end|>");
  ASSERT_EQ(end.size(), 2u);
  EXPECT_EQ(end[0], bos);
  EXPECT_TRUE(llama_vocab_is_eog(vocab_, end[1]));

  const auto plain = tokenize(model_, "Dan at Parker kitchen");
  const auto with_start = tokenize(model_, "<s>Dan at Parker kitchen");
  EXPECT_EQ(plain.front(), bos);
  EXPECT_NE(plain[1], bos);
  EXPECT_EQ(with_start.front(), bos);
  EXPECT_NE(with_start[1], bos);

  // A long text takes the retry with the room llama.cpp asks for.
  const std::string long_text(3000, '7');
  EXPECT_GT(tokenize(model_, long_text).size(), 1u);
}

// feed_tokens keeps sequence 0 of a real context in step with the token list.
class FeedTokens : public TokenChoice {
 protected:
  static std::vector<llama_token> tokens(std::size_t n, llama_token first = 100) {
    std::vector<llama_token> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = first + static_cast<llama_token>(i % 700);
    return out;
  }
  static llama_pos last_position(llama_context* context) {
    return llama_memory_seq_pos_max(llama_get_memory(context), 0);
  }
};

TEST_F(FeedTokens, DecodesInBatchesOf512WithLogitsForTheLastTokenOnly) {
  EngineState state;
  state.context = testing::new_context(model_);
  const auto prompt = tokens(1000);
  reset_counters(state.context);
  EXPECT_EQ(feed_tokens(state, prompt), 487);  // 512 + 488, the last of the second batch
  EXPECT_EQ(state.context_tokens, prompt);
  EXPECT_EQ(last_position(state.context), 999);
  EXPECT_EQ(decoded(state.context).n_p_eval, 1000);
  EXPECT_NE(llama_get_logits_ith(state.context, 487), nullptr);
  EXPECT_EQ(llama_get_logits_ith(state.context, 486), nullptr);
  llama_free(state.context);
}

TEST_F(FeedTokens, DecodesOnlyWhatFollowsTheSharedStart) {
  const auto prompt = tokens(400);
  EngineState state;
  state.context = testing::new_context(model_);
  // The context holds the prompt's first 300 tokens and then something else.
  std::vector<llama_token> held(prompt.begin(), prompt.begin() + 300);
  const auto other = tokens(50, 5000);
  held.insert(held.end(), other.begin(), other.end());
  ASSERT_TRUE(feed_tokens(state, held));

  reset_counters(state.context);
  EXPECT_EQ(feed_tokens(state, prompt), 99);
  EXPECT_EQ(state.context_tokens, prompt);
  EXPECT_EQ(last_position(state.context), 399);
  EXPECT_EQ(decoded(state.context).n_p_eval, 100);

  // The kept start serves as well as decoding the whole prompt afresh.
  EngineState fresh;
  fresh.context = testing::new_context(model_);
  ASSERT_EQ(feed_tokens(fresh, prompt), 399);
  const int n_vocab = llama_vocab_n_tokens(vocab_);
  const float* kept = llama_get_logits_ith(state.context, 99);
  const float* whole = llama_get_logits_ith(fresh.context, 399);
  for (int i = 0; i < n_vocab; ++i) ASSERT_NEAR(kept[i], whole[i], 1e-3f) << i;

  // The whole prompt already there: its last token is decoded again, alone.
  reset_counters(state.context);
  EXPECT_EQ(feed_tokens(state, prompt), 0);
  EXPECT_EQ(state.context_tokens, prompt);
  EXPECT_EQ(last_position(state.context), 399);
  EXPECT_EQ(decoded(state.context).n_eval, 1);
  EXPECT_EQ(decoded(state.context).t_p_eval_ms, 0.0);
  llama_free(state.context);
  llama_free(fresh.context);
}

TEST_F(FeedTokens, ADecodeFailureEmptiesTheTokenList) {
  EngineState state;
  state.context = testing::new_context(model_, 256);
  const auto prompt = tokens(270);
  ASSERT_TRUE(feed_tokens(state, std::span(prompt).first(250)));
  std::optional<std::int32_t> index = 0;
  const std::string written = standard_error_of([&] { index = feed_tokens(state, prompt); });
  EXPECT_EQ(index, std::nullopt);
  EXPECT_TRUE(state.context_tokens.empty());
  EXPECT_EQ(written, "[llm] decode failed: no room in the context for the batch (1)\n");

  // The next call starts again from position 0.
  EXPECT_EQ(feed_tokens(state, std::span(prompt).first(200)), 199);
  EXPECT_EQ(last_position(state.context), 199);
  llama_free(state.context);
}

TEST(DecodeErrorText, NamesTheResultCode) {
  EXPECT_EQ(decode_error_text(1), "no room in the context for the batch (1)");
  EXPECT_EQ(decode_error_text(-1), "the batch held no tokens or was not valid (-1)");
  EXPECT_EQ(decode_error_text(2), "unknown error 2");
  EXPECT_EQ(decode_error_text(-3), "unknown error -3");
}

}  // namespace
}  // namespace kestrova
