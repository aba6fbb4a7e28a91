// The engine end to end on a tiny random-weight model: the grammar of each
// test forces the reply it needs, and the decode counters of the context show
// what the model was asked to do.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "base/regex.h"
#include "generate.h"
#include "lib.h"
#include "prompts.h"
#include "tiny_model.h"

namespace kestrova {
namespace {

using ::kestrova::testing::decoded;
using ::kestrova::testing::reset_counters;
using ::kestrova::testing::standard_error_of;
using Json = nlohmann::json;
using Texts = std::vector<std::string>;

// A grammar whose only sentence is `text`.
std::string forced(std::string_view text) {
  // Escapes quotes and backslashes so the GBNF string literal matches text byte for byte:
  // forced(R"({"a":1})") gives root ::= "{\"a\":1}".
  std::string rule = "root ::= \"";
  for (const char c : text) {
    if (c == '"' || c == '\\') rule += '\\';
    rule += c;
  }
  return rule + "\"";
}

// Every task's reply is forced, so the random-weight model gives fixed results: Different for both
// pair tasks, Status, Person and an empty group list.
const std::map<SmartTask, std::string> kDefaultGrammars = {
    {SmartTask::SamePerson, forced(R"({"answer":"different"})")},
    {SmartTask::SameSite, forced(R"({"answer":"different"})")},
    {SmartTask::CellMeaning, forced(R"({"answer":"status"})")},
    {SmartTask::ColumnRole, forced(R"({"answer":"person"})")},
    {SmartTask::FreeText, forced(R"({"groups":[]})")},
};

// The tiny model is loaded once for the suite and shared. Each engine() call makes a fresh context
// and keeps it in context_, so a test reads the counters of the engine it made last.
class Engine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // release() hands the model to the raw static pointer, which TearDownTestSuite frees with
    // llama_model_free.
    model_ = testing::tiny_model().release();
    chat_template_ = testing::stored_chat_template(model_);
  }
  static void TearDownTestSuite() { llama_model_free(model_); }

  static EngineSetup setup(std::map<SmartTask, std::string> grammar_changes = {}) {
    EngineSetup s;
    // Name and text are both the model's stored template, so llama.cpp is handed the template
    // itself and the hand-built fallback is not reached.
    s.chat_template = {.name = chat_template_, .text = chat_template_};
    // Only SamePerson carries a few-shot example, so its prompt has a longer shared prefix; its
    // "same" reply does not steer the output, since the grammars force it.
    s.prompt_table = {
        {SmartTask::SamePerson,
         "Do the two names belong to one person?",
         {{R"({"a":"Rick","b":"Richard","others_on_roster":[]})", R"({"answer":"same"})"}}},
        {SmartTask::SameSite, "Are the two jobs one job?", {}},
        {SmartTask::CellMeaning, "What does the cell mean?", {}},
        {SmartTask::ColumnRole, "What does the column hold?", {}},
        {SmartTask::FreeText, "Who works where on which day?", {}},
    };
    s.grammars = kDefaultGrammars;
    // Changes replace or add single task grammars on top of the defaults. The threshold of 0 lets
    // any "same" reply count as Same.
    for (auto& [task, grammar] : grammar_changes) s.grammars[task] = grammar;
    s.same_threshold = 0.0f;
    s.time_limit = std::chrono::minutes(1);
    return s;
  }

  // An engine on a new context; context_ stays readable for the counters.
  std::unique_ptr<SmartEngine> engine(EngineSetup s, std::uint32_t n_ctx = 2048) {
    // Each call replaces context_; earlier contexts stay with their engines.
    context_ = testing::new_context(model_, n_ctx);
    return std::make_unique<SmartEngine>(model_, context_, std::move(s));
  }

  // The tokens of the prompt that `input` gets for the task.
  static std::vector<llama_token> prompt_tokens(SmartTask task, const Json& input) {
    const EngineSetup s = setup();
    return tokenize(model_,
                    *build_prompt(s.chat_template, s.prompt_table, task, render_json(input)));
  }
  // The prompts for "{}" and "[]" part at the input's first character, so their common token run
  // is the part every input of the task shares.
  static std::vector<llama_token> prefix_tokens(SmartTask task) {
    const EngineSetup s = setup();
    const auto object =
        tokenize(model_, *build_prompt(s.chat_template, s.prompt_table, task, "{}"));
    const auto array = tokenize(model_, *build_prompt(s.chat_template, s.prompt_table, task, "[]"));
    return {object.begin(), object.begin() + shared_start(object, array)};
  }
  // Length of the common leading run. The four-iterator mismatch stops at the end of the shorter
  // vector.
  static std::ptrdiff_t shared_start(const std::vector<llama_token>& a,
                                     const std::vector<llama_token>& b) {
    return std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
  }

  // An input built by `make` from a padding of k words whose prompt has exactly
  // `target` tokens.
  template <typename Make>
  static Json input_with_prompt_tokens(SmartTask task, std::size_t target, Make make) {
    // count(k) builds a padding of k+1 words "a a ... a" and returns the prompt's token count with
    // the input made from it. make is called twice with the same padding.
    const auto count = [&](std::size_t k) {
      std::string padding = "a";
      for (std::size_t i = 0; i < k; ++i) padding += " a";
      return std::pair{prompt_tokens(task, make(padding)).size(), make(padding)};
    };
    // Binary search for the least k whose prompt reaches target, taking the count to grow with k.
    // high starts at target on the premise that each word adds at least one token. If counts were
    // 100+k and target 103, mid runs 51, 25, 12, 6, 3, 1, 2 and the search ends at 3.
    std::size_t low = 0, high = target;
    while (low < high) {  // the least padding that reaches the target
      const std::size_t mid = (low + high) / 2;
      if (count(mid).first < target) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    auto [n, input] = count(low);
    // The least reaching padding may overshoot when one word adds several tokens; this check
    // reports it.
    EXPECT_EQ(n, target) << "no padding gives " << target << " tokens";
    return input;
  }

  static inline llama_model* model_ = nullptr;
  static inline std::string chat_template_;
  llama_context* context_ = nullptr;
};

// Whether the whole text matches the pattern.
bool matches(std::string_view pattern, std::string_view text) {
  // The non-capturing group and anchors make an alternation in pattern apply to the whole text,
  // not just one end.
  return Regex("^(?:" + std::string(pattern) + ")$").is_match(text);
}

// The line of a reply: the task, the counts and times, the input and the reply.
void expect_success_line(const std::string& written, std::string_view task, const Json& input,
                         const std::string& reply_pattern) {
  // Task name, prompt tokens and seconds, output tokens and seconds, and sampling seconds, each
  // time with two decimals, then the rest. [\s\S] lets the rest span newlines.
  const Regex line("^\\[llm\\] " + std::string(task) +
                   " prompt \\d+ tok \\d+\\.\\d\\ds, output \\d+ tok \\d+\\.\\d\\ds "
                   "\\(sampling \\d+\\.\\d\\ds\\): (?P<rest>[\\s\\S]*)$");
  const auto m = line.captures(written);
  ASSERT_TRUE(m) << written;
  const std::string_view rest = m->text("rest");
  const std::string rendered = render_json(input) + " -> ";
  // The rendered input and " -> " must open the rest exactly; only the reply is matched as a
  // pattern.
  ASSERT_EQ(rest.substr(0, rendered.size()), rendered) << written;
  // The reply pattern must cover everything after the arrow, including the line's closing newline.
  EXPECT_TRUE(matches(reply_pattern + "\n", rest.substr(rendered.size()))) << written;
}

// Each case reads back, from the debug line, the input object the engine builds from the call's
// arguments.
TEST_F(Engine, SendsEachTaskItsInputObject) {
  struct Case {
    const char* what;
    std::function<void(const SmartEngine&)> ask;
    SmartTask task;
    Json input;
    std::string reply;
  };
  // "bob" differs from "Bob" in case, so it stays on the roster while both copies of "Bob", the a
  // argument, are removed.
  const Texts roster = {"Ann", "Bob", "Robert", "Bob", "bob"};
  const Texts twenty = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
                        "11", "12", "13", "14", "15", "16", "17", "18", "19", "20"};
  // The engine adds a confidence to the forced reply. Keys come out sorted, so "confidence"
  // follows "answer" and precedes "groups".
  const std::string different = R"(\{"answer":"different","confidence":[01](\.\d+)?\})";
  const Case cases[] = {
      {"every a and b leaves the roster; bob is not Bob",
       [&](const SmartEngine& e) { e.judge_same_person("Bob", "Robert", roster); },
       SmartTask::SamePerson,
       Json::parse(R"({"a":"Bob","b":"Robert","others_on_roster":["Ann","bob"]})"), different},
      {"a roster of only a and b",
       [&](const SmartEngine& e) {
         // Every copy of a and b is removed, which leaves an empty roster.
         e.judge_same_person("Ann", "Bo", Texts{"Bo", "Ann", "Bo"});
       },
       SmartTask::SamePerson, Json::parse(R"({"a":"Ann","b":"Bo","others_on_roster":[]})"),
       different},
      {"other sites, white space counts",
       [&](const SmartEngine& e) {
         // "12 Elm " with its trailing space is no copy of "12 Elm". The two "Shop" entries both
         // stay, so duplicates are kept.
         e.judge_same_site("12 Elm", "12 Elm St", Texts{"12 Elm ", "Shop", "12 Elm St", "Shop"});
       },
       SmartTask::SameSite,
       Json::parse(R"({"a":"12 Elm","b":"12 Elm St","other_sites":["12 Elm ","Shop","Shop"]})"),
       different},
      {"the first three neighbours",
       [&](const SmartEngine& e) {
         e.guess_cell_meaning("PTO?", "Mon", Texts{"Dan", "Rick", "Tom", "Ann", "Bo"});
       },
       SmartTask::CellMeaning,
       Json::parse(R"({"cell":"PTO?","column":"Mon","neighbors":["Dan","Rick","Tom"]})"),
       R"(\{"answer":"status","confidence":[01](\.\d+)?\})"},
      {"the first eight samples",
       [&](const SmartEngine& e) { e.guess_column_role("Crew", twenty); }, SmartTask::ColumnRole,
       Json::parse(R"({"header":"Crew","samples":["1","2","3","4","5","6","7","8"]})"),
       R"(\{"answer":"person","confidence":[01](\.\d+)?\})"},
      {"no samples", [&](const SmartEngine& e) { e.guess_column_role("", Texts{}); },
       SmartTask::ColumnRole, Json::parse(R"({"header":"","samples":[]})"),
       R"(\{"answer":"person","confidence":[01](\.\d+)?\})"},
      {"free text keeps both lists whole, duplicates included",
       [&](const SmartEngine& e) {
         // The rendered object lists its keys alphabetically, whatever order the engine sets them
         // in.
         e.read_free_text("Dan at Parker Mon", Texts{"Dan", "Dan", "Rick"}, Texts{"Parker"});
       },
       SmartTask::FreeText,
       Json::parse(
           R"({"known_people":["Dan","Dan","Rick"],"known_sites":["Parker"],"line":"Dan at Parker Mon"})"),
       R"(\{"confidence":[01](\.\d+)?,"groups":\[\]\})"},
  };
  const auto e = engine(setup());
  EXPECT_TRUE(e->is_available());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only what the call writes to standard error is checked; its return value is dropped.
    const std::string written = standard_error_of([&] { c.ask(*e); });
    expect_success_line(written, task_name(c.task), c.input, c.reply);
  }
}

TEST_F(Engine, ForcedRepliesBecomeTheInterfacesResults) {
  const Texts none;
  const std::string renee_reply =
      R"({"groups":[{"site":"12 elm","days":["mon"],"people":["renee"]}]})";
  {
    auto s = setup({{SmartTask::SamePerson, forced(R"({"answer":"same"})")}});
    s.same_threshold = 0.0f;
    EXPECT_EQ(engine(s)->judge_same_person("Rick", "Richard", none), Verdict::Same);
    // 1.5 lies above any confidence the engine reports, so the forced "same" falls short and gives
    // NoOpinion.
    s.same_threshold = 1.5f;  // above any confidence
    EXPECT_EQ(engine(s)->judge_same_person("Rick", "Richard", none), Verdict::NoOpinion);
  }
  EXPECT_EQ(engine(setup())->judge_same_site("Elm", "Oak", none), Verdict::Different);
  // "Same" with a capital is compared byte for byte against "same" and so is no answer.
  EXPECT_EQ(engine(setup({{SmartTask::SamePerson, forced(R"({"answer":"Same"})")}}))
                ->judge_same_person("Rick", "Richard", none),
            Verdict::NoOpinion);
  // A number and an empty text are not one of the known answers, so both give no guess.
  EXPECT_EQ(engine(setup({{SmartTask::ColumnRole, forced(R"({"answer":42})")}}))
                ->guess_column_role("Crew", none),
            std::nullopt);
  EXPECT_EQ(engine(setup({{SmartTask::ColumnRole, forced(R"({"answer":""})")}}))
                ->guess_column_role("Crew", none),
            std::nullopt);
  EXPECT_EQ(engine(setup({{SmartTask::ColumnRole, forced(R"({"answer":"site"})")}}))
                ->guess_column_role("Crew", none),
            ColumnGuess::Site);
  EXPECT_EQ(engine(setup({{SmartTask::CellMeaning, forced(R"({"answer":"note"})")}}))
                ->guess_cell_meaning("call first", "Tue", none),
            CellGuess::Note);

  const auto renee = engine(setup({{SmartTask::FreeText, forced(renee_reply)}}));
  // The literal is split after \xA9 because a hex escape would otherwise take the following e as
  // another hex digit. The reply's plain "renee" still matches the accented line.
  EXPECT_EQ(renee->read_free_text("Ren\xC3\xA9"
                                  "e at 12 Elm mon",
                                  none, none),
            (std::vector<FreeTextEntry>{{"renee", "mon", "12 elm", std::nullopt}}));
  // The reply names renee, who is not in this line, so the whole reply is refused.
  EXPECT_EQ(renee->read_free_text("Bo at 12 Elm mon", none, none), std::nullopt);
}

TEST(SmartTask, HasItsCodeAndName) {
  const std::pair<SmartTask, std::string_view> tasks[] = {
      {SmartTask::SamePerson, "SamePerson"},   {SmartTask::SameSite, "SameSite"},
      {SmartTask::CellMeaning, "CellMeaning"}, {SmartTask::ColumnRole, "ColumnRole"},
      {SmartTask::FreeText, "FreeText"},
  };
  // The enumerator values are fixed at 0 to 4 in declaration order, so each code indexes its own
  // pair.
  for (int code = 0; code < 5; ++code) {
    EXPECT_EQ(static_cast<int>(tasks[code].first), code);
    EXPECT_EQ(task_name(tasks[code].first), tasks[code].second);
  }
}

TEST_F(Engine, ReadsPairReplies) {
  struct Case {
    const char* what;
    std::optional<Json> reply;
    float threshold;
    Verdict verdict;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Cases show the rules: a missing or non-numeric confidence counts as 0; a confidence equal to
  // the threshold is enough; "different" gives Different at any confidence; and a NaN threshold is
  // never reached, since every comparison with NaN is false.
  const Case cases[] = {
      {"no reply", std::nullopt, 0.0f, Verdict::NoOpinion},
      {"different at confidence 0", Json::parse(R"({"answer":"different","confidence":0})"), 0.9f,
       Verdict::Different},
      {"different without confidence", Json::parse(R"({"answer":"different"})"), 0.9f,
       Verdict::Different},
      {"same without confidence counts 0", Json::parse(R"({"answer":"same"})"), 0.5f,
       Verdict::NoOpinion},
      {"same at 0 with threshold 0", Json::parse(R"({"answer":"same"})"), 0.0f, Verdict::Same},
      {"same exactly at the threshold", Json::parse(R"({"answer":"same","confidence":0.877})"),
       0.877f, Verdict::Same},
      {"same just below", Json::parse(R"({"answer":"same","confidence":0.876})"), 0.877f,
       Verdict::NoOpinion},
      {"an unsigned confidence", Json::parse(R"({"answer":"same","confidence":1})"), 1.0f,
       Verdict::Same},
      {"a negative one", Json::parse(R"({"answer":"same","confidence":-1})"), -2.0f, Verdict::Same},
      {"a text confidence counts 0", Json::parse(R"({"answer":"same","confidence":"1"})"), 0.5f,
       Verdict::NoOpinion},
      {"another case", Json::parse(R"({"answer":"Same","confidence":1})"), 0.0f,
       Verdict::NoOpinion},
      {"a space after", Json::parse(R"({"answer":"same ","confidence":1})"), 0.0f,
       Verdict::NoOpinion},
      {"another word", Json::parse(R"({"answer":"maybe","confidence":1})"), 0.0f,
       Verdict::NoOpinion},
      {"an answer that is no text", Json::parse(R"({"answer":1,"confidence":1})"), 0.0f,
       Verdict::NoOpinion},
      {"no answer", Json::parse(R"({"confidence":1})"), 0.0f, Verdict::NoOpinion},
      {"a NaN threshold", Json::parse(R"({"answer":"same","confidence":1})"), nan,
       Verdict::NoOpinion},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(verdict_from_reply(read_pair_reply(c.reply), c.threshold), c.verdict) << c.what;
  }
  // read_answer_text yields the answer only when it is a text; null, no key and no reply all give
  // nothing.
  EXPECT_EQ(read_answer_text(Json::parse(R"({"answer":"status"})")), "status");
  EXPECT_EQ(read_answer_text(Json::parse(R"({"answer":null})")), std::nullopt);
  EXPECT_EQ(read_answer_text(Json::parse(R"({})")), std::nullopt);
  EXPECT_EQ(read_answer_text(std::nullopt), std::nullopt);
}

// Only the answers the grammars write are read, byte for byte; anything else
// is no answer, so the reader asks the user as it does without a model.
TEST(SmartTask, ReadsCellMeaningAndColumnRoleAnswers) {
  struct Case {
    const char* what;
    std::optional<Json> reply;
    std::optional<CellGuess> cell;
    std::optional<ColumnGuess> column;
  };
  const auto answer = [](Json value) { return Json{{"answer", std::move(value)}}; };
  // A cell word gives no column guess and a column word gives no cell guess; each reader accepts
  // only its own words.
  const Case cases[] = {
      {"status", answer("status"), CellGuess::Status, std::nullopt},
      {"note", answer("note"), CellGuess::Note, std::nullopt},
      {"empty", answer("empty"), CellGuess::Empty, std::nullopt},
      {"person", answer("person"), std::nullopt, ColumnGuess::Person},
      {"site", answer("site"), std::nullopt, ColumnGuess::Site},
      {"another case", answer("Person"), std::nullopt, std::nullopt},
      {"another case for a cell", answer("Status"), std::nullopt, std::nullopt},
      {"a space after", answer("site "), std::nullopt, std::nullopt},
      {"an empty answer", answer(""), std::nullopt, std::nullopt},
      {"an answer that is no text", answer(1), std::nullopt, std::nullopt},
      {"no answer", Json::object(), std::nullopt, std::nullopt},
      {"no reply", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_cell_guess(c.reply), c.cell) << c.what;
    EXPECT_EQ(read_column_guess(c.reply), c.column) << c.what;
  }
}

TEST_F(Engine, ReadsFreeTextGroupsAndChecksThemAgainstTheLine) {
  struct Case {
    const char* what;
    std::string line;
    std::optional<Json> reply;
    std::optional<std::vector<FreeTextEntry>> entries;
  };
  const std::string renee =
      "Ren\xC3\xA9"
      "e at 12 Elm mon";
  const auto group = [](const char* site, Json days, Json people) {
    return Json{{"site", site}, {"days", std::move(days)}, {"people", std::move(people)}};
  };
  // The groups are an explicit array: a braced list of one json value is a
  // copy of it for some compilers and a one-element array for others.
  const auto reply = [](Json groups) { return Json{{"groups", std::move(groups)}}; };
  // Entries keep the spelling of the reply, not the folded form used to check it against the line.
  const FreeTextEntry renee_mon{"renee", "mon", "12 elm", std::nullopt};
  // A numeric time is dropped, so this group gives an entry without a time.
  Json timed_nine = group("12 elm", {"mon"}, {"renee"});
  timed_nine["time"] = 9;
  // The text time is kept. The day "fri" is accepted though it is not in the line, and "RENEE"
  // passes the check after folding.
  Json timed_text = group("12 elm", {"fri"}, {"RENEE"});
  timed_text["time"] = "7-3";
  // The entry order is day first, then person, so a group of two days and two people gives Mon
  // Ann, Mon Bo, Tue Ann, Tue Bo.
  const Case cases[] = {
      {"folding drops accents and case on both sides", renee,
       reply(Json::array({group("12 elm", {"mon"}, {"renee"})})), std::vector{renee_mon}},
      {"one person not in the line refuses everything", renee,
       reply(Json::array({group("12 elm", {"mon"}, {"renee", "Ann"})})), std::nullopt},
      {"each day with each person", "Ann and Bo at Oak mon tue",
       reply(Json::array({group("Oak", {"Mon", "Tue"}, {"Ann", "Bo"})})),
       std::vector<FreeTextEntry>{{"Ann", "Mon", "Oak", std::nullopt},
                                  {"Bo", "Mon", "Oak", std::nullopt},
                                  {"Ann", "Tue", "Oak", std::nullopt},
                                  {"Bo", "Tue", "Oak", std::nullopt}}},
      {"a group without a site is skipped", renee,
       reply(Json::array(
           {Json{{"days", {"mon"}}, {"people", {"renee"}}}, group("12 elm", {"mon"}, {"renee"})})),
       std::vector{renee_mon}},
      {"days as a text is skipped, and nothing is left", renee,
       reply(Json::array({Json{{"site", "12 elm"}, {"days", "mon"}, {"people", {"renee"}}}})),
       std::nullopt},
      {"a number as the time is no time", renee, reply(Json::array({timed_nine})),
       std::vector{renee_mon}},
      {"a text time and the day are not checked", renee, reply(Json::array({timed_text})),
       std::vector<FreeTextEntry>{{"RENEE", "fri", "12 elm", "7-3"}}},
      {"elements that are no texts are skipped", renee,
       reply(Json::array({group("12 elm", {"mon", 3}, {nullptr, "renee"}), 7})),
       std::vector{renee_mon}},
      {"an empty list of groups", renee, reply(Json::array()), std::nullopt},
      {"groups that are no list", renee, Json{{"groups", "mon"}}, std::nullopt},
      {"no groups", renee, Json::object(), std::nullopt},
      {"a person that folds to nothing", renee,
       reply(Json::array({group("12 elm", {"mon"}, {" "})})), std::nullopt},
      {"an empty site", renee, reply(Json::array({group("", {"mon"}, {"renee"})})), std::nullopt},
      {"no reply", renee, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_free_text_reply(c.reply, c.line), c.entries) << c.what;
  }
}

// Every outcome of generate, failures included, is cached. A repeat call writes nothing and
// decodes nothing.
TEST_F(Engine, KeepsEveryOutcomeAndAsksTheModelOnce) {
  struct Case {
    const char* what;
    EngineSetup setup;
    std::string first_line;  // a pattern
    bool reply;
  };
  const Json input = Json::parse(R"({"header":"Crew","samples":["Dan"]})");
  auto over_time = setup();
  // A zero limit is already passed when generation starts, so the call gives up and logs the
  // input.
  over_time.time_limit = std::chrono::nanoseconds(0);
  auto unknown_template = setup();
  // llama.cpp does not know this template, and its text has no turn marker, so build_prompt
  // returns nothing.
  unknown_template.chat_template = {.name = "{{ unknown }}", .text = "{{ unknown }}"};
  const Case cases[] = {
      {"a reply", setup(), R"(\[llm\] ColumnRole prompt .*\n)", true},
      {"over the time limit", std::move(over_time),
       R"(\[llm\] ColumnRole over the time limit: \{"header":"Crew","samples":\["Dan"\]\}\n)",
       false},
      {"no object before the token limit", setup({{SmartTask::ColumnRole, "root ::= \"x\" root"}}),
       R"(\[llm\] ColumnRole unparsed output: x+\n)", false},
      {"an array is no reply", setup({{SmartTask::ColumnRole, forced("[1]")}}),
       R"(\[llm\] ColumnRole unparsed output: \[1\]\n)", false},
      {"a number is no reply", setup({{SmartTask::ColumnRole, forced("42")}}),
       R"(\[llm\] ColumnRole unparsed output: 42\n)", false},
      {"the end of generation first", setup({{SmartTask::ColumnRole, "root ::= \"\""}}),
       R"(\[llm\] ColumnRole unparsed output: \n)", false},
      // llama.cpp itself reports the grammar error; the engine writes nothing.
      {"a grammar llama.cpp refuses", setup({{SmartTask::ColumnRole, "root ::= ("}}),
       R"(((?!\[llm\])[\s\S])*)", false},
      {"a template that cannot be applied", std::move(unknown_template),
       R"(\[llm\] chat template failed: .*\n)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto e = engine(c.setup);
    std::optional<Json> first;
    const std::string written =
        standard_error_of([&] { first = e->generate(SmartTask::ColumnRole, input); });
    EXPECT_TRUE(matches(c.first_line, written)) << written;
    EXPECT_EQ(first.has_value(), c.reply);

    // Asked again, with the keys added in another order: the same outcome, at once.
    Json again = Json::object();
    again["samples"] = Json::array({"Dan"});
    again["header"] = "Crew";
    reset_counters(context_);
    std::optional<Json> second;
    EXPECT_EQ(standard_error_of([&] { second = e->generate(SmartTask::ColumnRole, again); }), "");
    EXPECT_EQ(second, first);
    // Zero prompt-eval and eval times mean the second answer came from the cache without touching
    // the model.
    EXPECT_EQ(decoded(context_).t_p_eval_ms, 0.0);
    EXPECT_EQ(decoded(context_).t_eval_ms, 0.0);
  }
}

TEST_F(Engine, StopsAtTheFirstCompleteObject) {
  // The grammar forces a full object followed by more text. Generation has to stop as soon as the
  // object closes for a reply to come back.
  const auto e =
      engine(setup({{SmartTask::SamePerson, forced("{\"answer\":\"same\"}\nand more")}}));
  const Json input = pair_input(SmartTask::SamePerson, "Rick", "Richard", Texts{});
  reset_counters(context_);
  std::optional<Json> reply;
  const std::string written =
      standard_error_of([&] { reply = e->generate(SmartTask::SamePerson, input); });
  ASSERT_TRUE(reply) << written;
  EXPECT_EQ((*reply)["answer"], "same");
  const float confidence = (*reply)["confidence"].get<float>();
  EXPECT_GT(confidence, 0.0f);
  EXPECT_LE(confidence, 1.0f);
  // The confidence is already rounded, so it is its own rounding.
  EXPECT_EQ(confidence, rounded_confidence(confidence));

  // Every output token but the last is decoded; the newline is never asked for.
  const Regex output(", output (?P<n>\\d+) tok");
  const auto m = output.captures(written);
  ASSERT_TRUE(m) << written;
  const int generated = std::stoi(std::string(m->text("n")));
  ASSERT_GE(generated, 3);
  // The token that closes the object is sampled but never decoded, so the decode count is one
  // below the number generated.
  EXPECT_EQ(decoded(context_).n_eval, generated - 1);
}

TEST_F(Engine, LimitsPromptTokensToWhatLeavesRoomForTheReply) {
  struct Case {
    SmartTask task;
    std::size_t fits;  // prompt tokens plus new tokens make 2047
  };
  // With 2048 tokens of context these leave room for 200 new tokens for FreeText and 24 for
  // CellMeaning.
  const Case cases[] = {{SmartTask::FreeText, 1847}, {SmartTask::CellMeaning, 2023}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(task_name(c.task)));
    const auto make = [&](const std::string& padding) {
      return c.task == SmartTask::FreeText ? free_text_input(padding, Texts{}, Texts{})
                                           : cell_meaning_input(padding, "Mon", Texts{});
    };
    const Json fits = input_with_prompt_tokens(c.task, c.fits, make);
    const Json too_long = input_with_prompt_tokens(c.task, c.fits + 1, make);
    const auto e = engine(setup());
    // The prompt of exactly the fitting length is still answered.
    EXPECT_TRUE(e->generate(c.task, fits));

    reset_counters(context_);
    // refused starts as a value, so the check below proves generate returned nothing. The empty
    // output and zero prompt time show a prompt one token too long is refused before anything is
    // decoded.
    std::optional<Json> refused = Json::object();
    EXPECT_EQ(standard_error_of([&] { refused = e->generate(c.task, too_long); }), "");
    EXPECT_EQ(refused, std::nullopt);
    EXPECT_EQ(decoded(context_).t_p_eval_ms, 0.0);
  }
}

TEST_F(Engine, DecodesEachTasksSharedPrefixOnceAndRestoresIt) {
  const auto ask = [](const SmartEngine& e, const char* a) {
    return e.generate(SmartTask::SamePerson,
                      pair_input(SmartTask::SamePerson, a, "Richard", Texts{}));
  };
  const auto prompt = [](const char* a) {
    return prompt_tokens(SmartTask::SamePerson,
                         pair_input(SmartTask::SamePerson, a, "Richard", Texts{}));
  };
  const auto prefix = prefix_tokens(SmartTask::SamePerson);
  // A prefix longer than ten tokens keeps the restore check below from passing on a trivially
  // short prefix.
  ASSERT_GT(prefix.size(), 10u);

  const auto e = engine(setup());
  std::string written;
  // The first call decodes the prefix and then the rest of its prompt.
  reset_counters(context_);
  written += standard_error_of([&] { ASSERT_TRUE(ask(*e, "Rick")); });
  // The first call decodes the whole prompt, prefix included.
  EXPECT_EQ(decoded(context_).n_p_eval, static_cast<int>(prompt("Rick").size()));

  // Another task fills sequence 0 with its own prompt.
  written += standard_error_of([&] { ASSERT_TRUE(e->guess_column_role("Crew", Texts{})); });

  // Back to the first task: its prefix is restored, and only the rest is decoded.
  reset_counters(context_);
  std::optional<Json> restored;
  written += standard_error_of([&] { restored = ask(*e, "Dick"); });
  // Only the tokens after the prefix are decoded; the prefix comes back from its saved state.
  EXPECT_EQ(decoded(context_).n_p_eval, static_cast<int>(prompt("Dick").size() - prefix.size()));

  // The prefix still in place: decoding starts where the prompts part.
  reset_counters(context_);
  written += standard_error_of([&] { ASSERT_TRUE(ask(*e, "Dicky")); });
  // Tokens shared with the previous prompt that are still in the context are reused, so decoding
  // starts where "Dick" and "Dicky" part.
  EXPECT_EQ(
      decoded(context_).n_p_eval,
      static_cast<int>(prompt("Dicky").size() - shared_start(prompt("Dicky"), prompt("Dick"))));
  // Saving and restoring the prefix writes no debug line that mentions it.
  EXPECT_EQ(written.find("prefix"), std::string::npos) << written;

  // A restored prefix serves exactly as a freshly decoded one.
  const auto fresh = engine(setup());
  // A fresh engine decodes the whole prompt; its reply must equal the one built on the restored
  // prefix.
  EXPECT_EQ(ask(*fresh, "Dick"), restored);
}

TEST_F(Engine, ADecodeFailureEndsTheCallAndTheNextOneStartsAfresh) {
  // A context of 256 tokens, below what the engine needs, and a prompt of 255:
  // the second generated token has no room.
  const Json input = input_with_prompt_tokens(SmartTask::FreeText, 255, [](const std::string& p) {
    return free_text_input(p, Texts{}, Texts{});
  });
  // 256 tokens of context with a prompt of 255 leave one position, so the first generated token
  // fits and the second does not.
  const auto e = engine(setup(), 256);
  // reply starts as a value, so the check sees generate really returned nothing.
  std::optional<Json> reply = Json::object();
  const std::string written =
      standard_error_of([&] { reply = e->generate(SmartTask::FreeText, input); });
  EXPECT_EQ(reply, std::nullopt);
  EXPECT_EQ(written, "[llm] decode failed: no room in the context for the batch (1)\n");

  // The next call succeeds, so the failed decode left no state that blocks the engine.
  EXPECT_TRUE(e->generate(SmartTask::FreeText, free_text_input("Dan at Oak", Texts{}, Texts{})));
}

TEST_F(Engine, AProgrammingErrorAbortsThePassAndSilencesTheEngine) {
  struct Case {
    const char* what;
    EngineSetup setup;
    std::string error;
  };
  auto no_record = setup();
  // The ColumnRole record is removed, so prompt_record throws.
  std::erase_if(no_record.prompt_table,
                [](const PromptSet& p) { return p.task == SmartTask::ColumnRole; });
  auto no_grammar = setup();
  // Without its grammar, the ColumnRole grammar lookup throws an InternalError with this text.
  no_grammar.grammars.erase(SmartTask::ColumnRole);
  const Case cases[] = {
      {"a task without a prompt record", std::move(no_record), "every task has a prompt"},
      {"a task without a grammar", std::move(no_grammar), "no entry found for key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto e = engine(c.setup);
    try {
      e->guess_column_role("Crew", Texts{});
      ADD_FAILURE() << "no error";
    } catch (const InternalError& error) {
      // The error keeps its message as it leaves the engine.
      EXPECT_STREQ(error.what(), c.error.c_str());
    }
    reset_counters(context_);
    Verdict verdict = Verdict::Same;
    EXPECT_EQ(
        standard_error_of([&] { verdict = e->judge_same_person("Rick", "Richard", Texts{}); }), "");
    // After the error every call is answered with NoOpinion, writing nothing and decoding nothing,
    // as the empty output and zero prompt time show.
    EXPECT_EQ(verdict, Verdict::NoOpinion);
    EXPECT_EQ(decoded(context_).t_p_eval_ms, 0.0);
  }
}

TEST_F(Engine, WritesDebugLinesOnlyWhileTheVariableIsSet) {
  const auto e = engine(setup());
  std::optional<ColumnGuess> role;
  const std::string written = standard_error_of(
      [&] { role = e->guess_column_role("Crew", Texts{"Dan"}); }, /*debug=*/false);
  EXPECT_EQ(written, "");
  EXPECT_EQ(role, ColumnGuess::Person);
}

TEST_F(Engine, ServesCallsFromSeveralThreads) {
  const auto e = engine(setup());
  const std::vector<std::string> names = {"Ann", "Bo", "Cy", "Di", "Ed", "Flo"};
  std::vector<std::thread> threads;
  std::vector<Verdict> verdicts(names.size(), Verdict::NoOpinion);
  // Thread t takes indices t and t+3, so each verdict slot is written by one thread only.
  for (std::size_t t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t i = t; i < names.size(); i += 3) {
        // names holds the a argument but never "Sam", so the forced "different" applies to each
        // call.
        verdicts[i] = e->judge_same_person(names[i], "Sam", names);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(verdicts, std::vector<Verdict>(names.size(), Verdict::Different));

  reset_counters(context_);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(e->judge_same_person(names[i], "Sam", names), Verdict::Different);
  }
  // Each of the six inputs was answered once during the threaded pass, so all are now served from
  // the cache with no prompt decoded.
  EXPECT_EQ(decoded(context_).t_p_eval_ms, 0.0);
}

}  // namespace
}  // namespace kestrova
