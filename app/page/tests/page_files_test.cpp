/*
 * Checks the page files and origin rules: which paths resolve and with what content type, that
 * real data decodes and damaged data fails, the HTML document's head and regions, the stylesheet's
 * light and dark colour tokens, and which addresses count as the page origin. The helpers record a
 * failure and return empty text instead of aborting, so later checks in a test still run.
 */
#include "page/page_files.h"

#include <gtest/gtest.h>

#include <string>

#include "base/regex.h"
#include "page/config.h"

namespace kestrova {
namespace {

// A missing file or a failed decode yields empty text, so a caller's search fails the test rather
// than crashing it.
std::string page_text(std::string_view path) {
  const PageFile* file = find_page_file(path);
  EXPECT_NE(file, nullptr) << path;
  if (file == nullptr) return {};
  auto text = decode_page_file(*file);
  EXPECT_TRUE(text) << path;
  return text ? *text : std::string();
}

// The search restarts one past each hit, so overlapping matches count: "aa" occurs twice in "aaa".
std::size_t count(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

TEST(PageFiles, ServedPathsAndTypes) {
  const struct {
    std::string_view path;
    std::string_view type;
  } cases[] = {
      {"/index.html", "text/html"},
      {"/", "text/html"},
      {"/assets/app.js", "text/javascript"},
      {"/assets/style.css", "text/css"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const PageFile* file = find_page_file(c.path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->content_type, c.type);
    EXPECT_FALSE(page_text(c.path).empty());
  }
  // Near misses: no leading slash, a trailing slash, a parent step, a missing letter, wrong case,
  // and the empty path. Each must find nothing.
  for (const char* path : {"", "index.html", "/index.htm", "/assets/", "/../index.html",
                           "/assets/app.js/", "/INDEX.HTML"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(find_page_file(path), nullptr);
  }
  EXPECT_EQ(page_files().size(), 3u);
}

TEST(PageFiles, DamagedDataFailsToDecode) {
  // Five bytes that do not form a valid Brotli stream, so the decoder reports an error and the
  // message names the path.
  static const unsigned char garbage[] = {0xff, 0xfe, 0x00, 0x41, 0x42};
  const PageFile damaged{"/x", "text/plain", garbage};
  const auto text = decode_page_file(damaged);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "/x does not decompress");
  // Empty data leaves the decoder still waiting for input, which decode_page_file treats as
  // failure, not as an empty file.
  const PageFile empty{"/y", "text/plain", {}};
  EXPECT_FALSE(decode_page_file(empty));
}

TEST(PageDocument, HeadAndNoInlineCode) {
  const std::string html = page_text("/index.html");
  EXPECT_NE(html.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(html.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
            std::string::npos);
  EXPECT_NE(html.find("<title>Kestrova</title>"), std::string::npos);
  EXPECT_NE(html.find("<link rel=\"stylesheet\" href=\"/assets/style.css\">"), std::string::npos);
  EXPECT_NE(html.find("<script type=\"module\" src=\"/assets/app.js\"></script>"),
            std::string::npos);
  // The one script is the module above; no inline script, style or handler.
  EXPECT_EQ(count(html, "<script"), 1u);
  EXPECT_EQ(count(html, "<style"), 0u);
  // The leading whitespace means only a real attribute matches, so an id or class merely
  // containing "style" passes. The second pattern catches any on-event handler, such as onclick.
  EXPECT_FALSE(Regex(R"(\sstyle\s*=)").is_match(html));
  EXPECT_FALSE(Regex(R"(\son[a-z]+\s*=)").is_match(html));
  // A javascript: URL in a link or form would run code outside the module.
  EXPECT_EQ(count(html, "javascript:"), 0u);
}

TEST(PageDocument, EveryRegionOnce) {
  const std::string html = page_text("/index.html");
  for (const char* id : {"brand-from",      "open",           "paste",           "save",
                         "workdays",        "about",          "source-name",     "smart-status",
                         "example",         "problem-banner", "grid-panel",      "grid-h",
                         "grid-body",       "jobs-panel",     "jobs-h",          "jobs-body",
                         "table-panel",     "table-h",        "table-toggle",    "table-body",
                         "findings-panel",  "findings-h",     "findings-count",  "findings-body",
                         "questions-panel", "questions-h",    "questions-count", "questions-body",
                         "read-panel",      "read-h",         "read-body",       "drop-overlay",
                         "toast",           "paste-dialog",   "paste-h",         "paste-text",
                         "paste-go",        "about-dialog",   "about-h",         "about-body",
                         "diag-button",     "diag-dialog",    "diag-h",          "diag-text",
                         "diag-save"}) {
    SCOPED_TRACE(id);
    // The closing quote stops prefix matches, so "paste" is not counted inside "paste-dialog".
    // Requiring exactly one match fails a duplicate as well as a missing id.
    EXPECT_EQ(count(html, std::string("id=\"") + id + "\""), 1u);
  }
}

TEST(PageStyles, ColourTokens) {
  const std::string css = page_text("/assets/style.css");
  // Everything before the dark media query counts as the light scheme.
  const auto dark_at = css.find("@media (prefers-color-scheme: dark)");
  ASSERT_NE(dark_at, std::string::npos);
  const std::string light = css.substr(0, dark_at);
  // The dark block ends at the first "}\n}", the close of its inner rule followed by the media
  // block's close. If that is absent, npos minus dark_at clamps the substring to the end of the
  // file.
  const std::string dark = css.substr(dark_at, css.find("}\n}", dark_at) - dark_at);
  const struct {
    const char* token;
    const char* light;
    const char* dark;
  } cases[] = {
      {"bg", "#f6f6f4", "#17191b"},         {"panel", "#fff", "#212427"},
      {"ink", "#1b1d1f", "#eceeef"},        {"muted", "#555b61", "#a9b0b6"},
      {"line", "#d6d8da", "#3a3f44"},       {"accent", "#0b5cad", "#5aa6f0"},
      {"accent-ink", "#fff", "#0b1620"},    {"red-bg", "#f8c9c4", "#5c1d17"},
      {"red-ink", "#7a1209", "#ffd9d4"},    {"red-edge", "#c0392b", "#e35d4f"},
      {"amber-bg", "#fce3a6", "#574114"},   {"amber-ink", "#5c3d00", "#ffe9b5"},
      {"amber-edge", "#b7791f", "#e0a43a"}, {"stripe", "#b0b0b0", "#5f6469"},
      {"off-bg", "#ececea", "#2b2e31"},     {"good", "#1e6b34", "#7fd49a"},
      {"focus", "#ffbf47", "#ffbf47"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    // Exactly one definition per scheme, so a token that is defined twice fails just as a wrong
    // value does.
    EXPECT_EQ(count(light, std::string("--") + c.token + ": " + c.light + ";"), 1u);
    EXPECT_EQ(count(dark, std::string("--") + c.token + ": " + c.dark + ";"), 1u);
  }
}

TEST(PageOrigin, OnlyOurOwnAddresses) {
  const struct {
    const char* uri;
    bool ours;
  } cases[] = {
      {"kestrova://app/index.html", true},
      {"kestrova://app/", true},
      {"kestrova://app/assets/app.js?x#y", true},
      {"kestrova://app", false},
      {"kestrova://app.evil/index.html", false},
      {"kestrova://app@evil/index.html", false},
      {"kestrova://app:80/index.html", false},
      {"kestrova://other/index.html", false},
      {"kestrova:app/index.html", false},
      {"http://app/index.html", false},
      {"file:///index.html", false},
      {"data:text/html,<p>x", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(is_page_uri(c.uri), c.ours);
  }
  EXPECT_EQ(page_uri("index.html"), "kestrova://app/index.html");
  // The web view's data folder is the scratch folder with "webview" appended.
  EXPECT_EQ(main_window_spec("/s/kestrova-session-1").data_folder,
            std::filesystem::path("/s/kestrova-session-1/webview"));
}

}  // namespace
}  // namespace kestrova
