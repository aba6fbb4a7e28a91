/*
 * Checks the SmartMatcher interface from both sides. A NoModel instance reports itself unavailable
 * and answers every query with no opinion or no value. A scripted subclass shows that verdicts,
 * guesses and free-text entries come back through a base-class reference. Every call goes through
 * SmartMatcher references or pointers, so the overrides are reached by virtual dispatch.
 */
#include "matcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrova {
namespace {

TEST(NoModel, HasNoOpinionOnAnything) {
  // Held as a const SmartMatcher behind a unique_ptr, so each call below resolves through the
  // interface rather than through NoModel directly.
  const std::unique_ptr<const SmartMatcher> owned = std::make_unique<NoModel>();
  const SmartMatcher& matcher = *owned;
  const std::vector<std::string> names = {"Rick K", "Richard Keller", "Dan Lee"};
  const std::vector<std::string> none;

  EXPECT_FALSE(matcher.is_available());
  // The pairs include an identical pair and two empty strings; expecting NoOpinion even for "x"
  // against "x" shows that NoModel never compares the text it is given.
  for (const auto& [a, b] :
       {std::pair{"Rick K", "Richard Keller"}, std::pair{"x", "x"}, std::pair{"", ""}}) {
    EXPECT_EQ(matcher.judge_same_person(a, b, names), Verdict::NoOpinion);
    EXPECT_EQ(matcher.judge_same_site(a, b, none), Verdict::NoOpinion);
  }
  EXPECT_EQ(matcher.guess_cell_meaning("PTO?", "day", names), std::nullopt);
  EXPECT_EQ(matcher.guess_column_role("Column 2", names), std::nullopt);
  EXPECT_EQ(matcher.read_free_text("Dan and Rick at Parker kitchen Mon-Wed", names, none),
            std::nullopt);
}

// A matcher with opinions, to show the interface carries every kind of reply.
class Scripted final : public SmartMatcher {
 public:
  Verdict judge_same_person(std::string_view a, std::string_view b,
                            std::span<const std::string>) const override {
    // Same when the first characters match: "Rick K" against "Richard Keller" gives Same, while
    // "Rick K" against "Dan Lee" gives Different.
    return a.front() == b.front() ? Verdict::Same : Verdict::Different;
  }
  Verdict judge_same_site(std::string_view, std::string_view,
                          std::span<const std::string>) const override {
    return Verdict::Different;
  }
  std::optional<std::string> guess_cell_meaning(std::string_view, std::string_view,
                                                std::span<const std::string>) const override {
    return "status";
  }
  std::optional<std::string> guess_column_role(std::string_view,
                                               std::span<const std::string>) const override {
    return "person";
  }
  std::optional<std::vector<FreeTextEntry>> read_free_text(
      std::string_view, std::span<const std::string> people,
      std::span<const std::string>) const override {
    std::vector<FreeTextEntry> out;
    // One entry per given person, in order, each on "Mon" at "Parker kitchen", so the caller can
    // predict what sits at each index.
    for (const auto& p : people) out.push_back({p, "Mon", "Parker kitchen", std::nullopt});
    return out;
  }
  bool is_available() const override { return true; }
};

TEST(SmartMatcherInterface, DispatchesToTheImplementation) {
  const Scripted scripted;
  const NoModel no_model;
  const std::vector<std::string> people = {"Dan Lee", "Tom Shah"};
  // matchers and available are parallel arrays: available[i] is the expected availability of
  // matchers[i], and read_free_text is expected to return a value exactly when the matcher is
  // available.
  const SmartMatcher* matchers[] = {&scripted, &no_model};
  const bool available[] = {true, false};
  for (int i = 0; i < 2; ++i) {
    const SmartMatcher& m = *matchers[i];
    EXPECT_EQ(m.is_available(), available[i]);
    const auto entries = m.read_free_text("Dan, Tom Parker kitchen Mon", people, {});
    EXPECT_EQ(entries.has_value(), available[i]);
    if (entries) {
      ASSERT_EQ(entries->size(), 2u);
      // Index 1 is "Tom Shah" because Scripted echoes the people list in the order it was passed.
      EXPECT_EQ((*entries)[1], (FreeTextEntry{"Tom Shah", "Mon", "Parker kitchen", std::nullopt}));
    }
  }
  EXPECT_EQ(scripted.judge_same_person("Rick K", "Richard Keller", people), Verdict::Same);
  EXPECT_EQ(scripted.judge_same_person("Rick K", "Dan Lee", people), Verdict::Different);
}

}  // namespace
}  // namespace kestrova
