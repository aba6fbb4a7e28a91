/*
 * Checks build_prompt, which turns a chat template, a table of PromptSet records, a task and an
 * input text into one prompt string, or into nothing. A template llama.cpp knows by name is
 * applied to the task's first record. A template it cannot apply whose text holds the opening turn
 * marker is laid out by hand. Any other failure gives nothing and one line on standard error. A
 * NUL byte gives nothing silently, and a task with no record throws. standard_error_of captures
 * what is written to standard error.
 */
#include "prompts.h"

#include <gguf.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "tiny_model.h"

namespace kestrova {
namespace {

using ::kestrova::testing::standard_error_of;

// Two SamePerson records, so the cases show that only the first one ("S" with one example) is
// used. There is no record for CellMeaning, which makes that task the one with no record.
const std::vector<PromptSet> kTable = {
    {.task = SmartTask::SamePerson, .system = "S", .examples = {{.user = "U", .reply = "R"}}},
    {.task = SmartTask::FreeText, .system = "Read the line.", .examples = {}},
    {.task = SmartTask::SamePerson, .system = "second record", .examples = {}},
};

// A template llama.cpp cannot apply, whose text uses turn markers (not at its start).
const ChatTemplate kTurnTemplate{.name = "{{ unknown }}", .text = "{{ bos }}<|turn>{{ role }}"};

TEST(BuildPrompt, AppliesTheChatTemplateWithTheFirstRecordOfTheTask) {
  struct Case {
    const char* what;
    ChatTemplate chat_template;
    SmartTask task;
    std::string input;
    std::string expected;
  };
  // Each template is given by a name llama.cpp knows, with empty text, and each expected string is
  // the full output, ending in an open assistant turn.
  const Case cases[] = {
      {"chatml by name, one example",
       {"chatml", ""},
       SmartTask::SamePerson,
       "I",
       "<|im_start|>system\nS<|im_end|>\n<|im_start|>user\nU<|im_end|>\n"
       "<|im_start|>assistant\nR<|im_end|>\n<|im_start|>user\nI<|im_end|>\n"
       "<|im_start|>assistant\n"},
      {"phi3 by name, no examples",
       {"phi3", ""},
       SmartTask::FreeText,
       "{\"line\":\"x\"}",
       "<|system|>\nRead the line.<|end|>\n<|user|>\n{\"line\":\"x\"}<|end|>\n<|assistant|>\n"},
      // Nothing to lay out but the markers: the first buffer is too small, and
      // the call is repeated with the length llama.cpp reports.
      {"empty texts need the retry",
       {"chatml", ""},
       SmartTask::FreeText,
       "",
       "<|im_start|>system\nRead the line.<|im_end|>\n<|im_start|>user\n<|im_end|>\n"
       "<|im_start|>assistant\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(build_prompt(c.chat_template, kTable, c.task, c.input), c.expected) << c.what;
  }

  // An empty system text still yields a system turn, with an empty body.
  const std::vector<PromptSet> empty_system = {
      {.task = SmartTask::ColumnRole, .system = "", .examples = {}}};
  EXPECT_EQ(
      build_prompt({"chatml", ""}, empty_system, SmartTask::ColumnRole, ""),
      "<|im_start|>system\n<|im_end|>\n<|im_start|>user\n<|im_end|>\n<|im_start|>assistant\n");
}

TEST(BuildPrompt, LaysOutTurnMarkersByHandWhenTheTemplateFails) {
  // In the hand-built form, the system text comes first, then each example as a user turn and a
  // model turn, then the input and an open model turn. Every turn is closed by "<turn|>" and a
  // newline.
  EXPECT_EQ(build_prompt(kTurnTemplate, kTable, SmartTask::SamePerson, "I"),
            "<|turn>system\nS<turn|>\n"
            "<|turn>user\nU<turn|>\n<|turn>model\nR<turn|>\n"
            "<|turn>user\nI<turn|>\n<|turn>model\n");
  // The escaped newline in the input comes through as written: texts are put into the hand-built
  // form unchanged.
  EXPECT_EQ(build_prompt(kTurnTemplate, kTable, SmartTask::FreeText, "{\"a\":\"\\n\"}"),
            "<|turn>system\nRead the line.<turn|>\n<|turn>user\n{\"a\":\"\\n\"}<turn|>\n"
            "<|turn>model\n");
}

TEST(BuildPrompt, TheBundledTurnMarkerTemplateTakesTheHandBuiltForm) {
  // The chat template stored with a real turn-marker vocabulary, which this
  // llama.cpp does not know.
  const std::string path = std::string(KESTROVA_LLAMA_VOCABS) + "/ggml-vocab-gemma-4.gguf";
  // no_alloc reads only the file's metadata, which is all the template needs.
  gguf_context* vocab = gguf_init_from_file(path.c_str(), {.no_alloc = true, .ctx = nullptr});
  ASSERT_NE(vocab, nullptr);
  const std::string text = gguf_get_val_str(vocab, gguf_find_key(vocab, "tokenizer.chat_template"));
  gguf_free(vocab);

  // Name and text are both the stored template, so llama.cpp sees the whole text and still cannot
  // apply it.
  const auto prompt = build_prompt({text, text}, kTable, SmartTask::FreeText, "{}");
  EXPECT_EQ(prompt, "<|turn>system\nRead the line.<turn|>\n<|turn>user\n{}<turn|>\n<|turn>model\n");
}

TEST(BuildPrompt, GivesNothingWhenTheTemplateFailsWithoutTurnMarkers) {
  // The text holds only the closing marker, not "<|turn>", so the hand-built form does not apply.
  const ChatTemplate closing_only{.name = "{{ unknown }}", .text = "<turn|> only closes"};
  // Starting from "unset" shows that nullopt came from build_prompt itself.
  std::optional<std::string> prompt = "unset";
  const std::string written = standard_error_of(
      [&] { prompt = build_prompt(closing_only, kTable, SmartTask::SamePerson, "I"); });
  EXPECT_EQ(prompt, std::nullopt);
  // rfind at 0 tests the prefix, and the two checks below require exactly one line, ending in its
  // newline.
  EXPECT_EQ(written.rfind("[llm] chat template failed: ", 0), 0u) << written;
  EXPECT_EQ(written.back(), '\n');
  EXPECT_EQ(written.find('\n'), written.size() - 1);
}

TEST(BuildPrompt, GivesNothingForATextWithANulByte) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded NUL, which a plain C string would end at.
  const std::vector<PromptSet> nul_system = {
      {.task = SmartTask::SameSite, .system = "a\0b"s, .examples = {}}};
  const std::vector<PromptSet> nul_example = {
      {.task = SmartTask::SameSite, .system = "S", .examples = {{.user = "U", .reply = "\0"s}}}};
  const std::string written = standard_error_of([&] {
    for (const ChatTemplate& t : {ChatTemplate{"chatml", ""}, kTurnTemplate}) {
      EXPECT_EQ(build_prompt(t, kTable, SmartTask::SamePerson, "x\0y"s), std::nullopt);
      EXPECT_EQ(build_prompt(t, nul_system, SmartTask::SameSite, "x"), std::nullopt);
      EXPECT_EQ(build_prompt(t, nul_example, SmartTask::SameSite, "x"), std::nullopt);
    }
  });
  // With debug output on, the NUL cases still write nothing, on both the named-template and
  // hand-built paths.
  EXPECT_EQ(written, "");
}

TEST(BuildPrompt, ObjectAndArrayPromptsDifferOnlyAtTheInput) {
  for (const ChatTemplate& t : {ChatTemplate{"chatml", ""}, kTurnTemplate}) {
    const auto object_prompt = build_prompt(t, kTable, SmartTask::SamePerson, "{}");
    const auto array_prompt = build_prompt(t, kTable, SmartTask::SamePerson, "[]");
    ASSERT_TRUE(object_prompt && array_prompt);
    // The input follows the system text and the examples, so its last occurrence is the input
    // itself.
    const auto input_at = object_prompt->rfind("{}");
    ASSERT_NE(input_at, std::string::npos);
    std::string expected = *object_prompt;
    expected.replace(input_at, 2, "[]");
    EXPECT_EQ(*array_prompt, expected) << t.name;
  }
}

TEST(BuildPrompt, ATaskWithoutARecordIsAProgrammingError) {
  // FAIL is reached only if no exception is thrown, and an exception of any other type escapes and
  // fails the test.
  try {
    build_prompt({"chatml", ""}, kTable, SmartTask::CellMeaning, "{}");
    FAIL() << "no error";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "every task has a prompt");
  }
}

}  // namespace
}  // namespace kestrova
