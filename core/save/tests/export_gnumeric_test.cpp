// The check workbook and the findings CSV as a real spreadsheet program reads
// them: gnumeric's ssconvert converts them, and every visible cell must come
// back as written; a workbook it saves again must still restore.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "check_samples.h"
#include "core/save/export.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;
using samples::sheet_texts;

bool have_ssconvert() {
  return std::system("command -v ssconvert >/dev/null 2>&1") == 0;
}

// A fresh folder for one test, removed afterwards.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "kestrova-export-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}
Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs ssconvert on two paths inside the scratch folder, with extra options.
bool ssconvert(const std::string& options, const fs::path& from, const fs::path& to) {
  const std::string command =
      "ssconvert " + options + " '" + from.string() + "' '" + to.string() + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The rows of a CSV text as gnumeric writes it: fields split at commas, double
// quotes around fields that need them, every row cut after its last non-empty
// field, trailing empty rows dropped.
std::vector<Texts> parse_csv(std::string_view text) {
  std::vector<Texts> rows(1, Texts(1));
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        rows.back().back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        rows.back().back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\n') {
      rows.emplace_back(1);
    } else if (c != '\r') {
      rows.back().back() += c;
    }
  }
  for (Texts& row : rows) {
    while (!row.empty() && row.back().empty()) row.pop_back();
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

TEST(CheckWorkbookInGnumeric, VisibleSheetsReadBackCellForCell) {
  if (!have_ssconvert()) GTEST_SKIP() << "ssconvert (Debian package gnumeric) is not installed";
  Scratch scratch;
  ASSERT_FALSE(scratch.dir().empty());
  const Session session = samples::answered_session();
  const Analysis analysis = samples::week_analysis();
  const fs::path book = scratch.dir() / "check.xlsx";
  write_file(book, check_workbook(session, analysis));

  ASSERT_TRUE(ssconvert("-S -T Gnumeric_stf:stf_csv", book, scratch.dir() / "sheet%n.csv"));
  const std::vector<ExportSheet> sheets = export_sheets(session, analysis);
  for (std::size_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(sheets[n].name);
    const Bytes csv = read_file(scratch.dir() / ("sheet" + std::to_string(n) + ".csv"));
    EXPECT_EQ(parse_csv(std::string(csv.begin(), csv.end())), sheet_texts(sheets[n]));
  }

  // Gnumeric keeps the state sheet very hidden.
  ASSERT_TRUE(ssconvert("-T Gnumeric_XmlIO:sax:0", book, scratch.dir() / "check.xml"));
  const Bytes xml = read_file(scratch.dir() / "check.xml");
  const std::string text(xml.begin(), xml.end());
  const std::size_t state = text.find("<gnm:Name>KestrovaState</gnm:Name>");
  ASSERT_NE(state, std::string::npos);
  const std::size_t sheet_start = text.rfind("<gnm:Sheet ", state);
  ASSERT_NE(sheet_start, std::string::npos);
  EXPECT_NE(text.substr(sheet_start, state - sheet_start).find("GNM_SHEET_VISIBILITY_VERY_HIDDEN"),
            std::string::npos);
  for (const std::string_view visible : {"Findings", "Week grid"}) {
    const std::size_t at = text.find("<gnm:Name>" + std::string(visible) + "</gnm:Name>");
    ASSERT_NE(at, std::string::npos);
    const std::size_t start = text.rfind("<gnm:Sheet ", at);
    EXPECT_NE(text.substr(start, at - start).find("GNM_SHEET_VISIBILITY_VISIBLE"),
              std::string::npos);
  }
}

TEST(CheckWorkbookInGnumeric, SavedAgainStillRestores) {
  if (!have_ssconvert()) GTEST_SKIP() << "ssconvert (Debian package gnumeric) is not installed";
  Scratch scratch;
  ASSERT_FALSE(scratch.dir().empty());
  Session session = samples::answered_session();
  // Long enough for several state rows.
  session.source = PasteSource{std::string(65'000, 'x') + "\u00E9"};
  const fs::path book = scratch.dir() / "check.xlsx";
  write_file(book, check_workbook(session, samples::week_analysis()));
  for (const char* type : {"Gnumeric_Excel:xlsx2", "Gnumeric_OpenCalc:odf"}) {
    SCOPED_TRACE(type);
    const fs::path again =
        scratch.dir() / (std::string(type).ends_with("odf") ? "again.ods" : "again.xlsx");
    ASSERT_TRUE(ssconvert(std::string("-T ") + type, book, again));
    const auto back = restore_session(read_file(again));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, session);
  }
}

TEST(FindingsCsvInGnumeric, OpensWithTheSameCells) {
  if (!have_ssconvert()) GTEST_SKIP() << "ssconvert (Debian package gnumeric) is not installed";
  Scratch scratch;
  ASSERT_FALSE(scratch.dir().empty());
  Analysis analysis = samples::week_analysis();
  analysis.info.push_back({OverlapKind::DuplicateEntry,
                           samples::ymd(2026, 10, 16),
                           "=SUM(A1)",
                           {"-Annex", "Lee, \"Dan\""},
                           "two\nlines"});
  const fs::path csv = scratch.dir() / "findings.csv";
  write_file(csv, findings_csv(analysis));
  const fs::path out = scratch.dir() / "out.csv";
  ASSERT_TRUE(ssconvert("-T Gnumeric_stf:stf_csv", csv, out));
  const Bytes back = read_file(out);

  // The apostrophe that guards a formula-like text marks a text cell, so the
  // program shows the text as written and runs nothing: "=SUM(A1)" comes back
  // as that text, not as its value.
  std::vector<Texts> expected = {{"Finding", "Date", "Person", "Job", "Details", "Matches used"}};
  for (const FindingRow& row : finding_rows(analysis)) {
    Texts& texts = expected.emplace_back(row.begin(), row.end());
    while (!texts.empty() && texts.back().empty()) texts.pop_back();
  }
  EXPECT_EQ(parse_csv(std::string(back.begin(), back.end())), expected);
}

}  // namespace
}  // namespace kestrova
