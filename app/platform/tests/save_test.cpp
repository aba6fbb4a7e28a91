/*
 * Tests the atomic save and its error sentences against real folders. Each test gets a fresh
 * folder from TempDir, saves into it, and checks three things: the user-facing sentence (outcome
 * maps success to "saved"), the file contents, and a sorted listing proving no temporary file is
 * left beside the target. Cases that need a process of their own run their body through in_child:
 * dropping capabilities, a file-size limit, or a private tmpfs mount. The body returns text lines,
 * and a first line "skip: why" is turned into a test skip by SKIP_IF_CHILD_SKIPPED.
 */
#include "platform/save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// Both PermissionDenied and ReadOnly errors map to this sentence. The locked-folder, full-disk and
// read-only-medium cases expect it too.
constexpr std::string_view kCannotWrite =
    "That folder can't be written to. Choose another place, such as Documents.";

// A fresh folder in the system's temporary folder, removed with everything in
// it (whatever its permissions were set to) at the end of the test.
class TempDir {
 public:
  // mkdtemp replaces the six X's in place and creates the folder with mode 0700. A failure throws,
  // so no test runs with an empty path.
  TempDir() {
    std::string templ = (fs::temp_directory_path() / "kestrova-save-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = templ;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Tests set folders to 0555, and remove_all cannot delete entries inside a folder without write
  // permission. So write and search bits are added back first, to the root and then to each nested
  // real folder. Links are skipped so that permissions outside the tree are never changed through
  // them. Every call takes ec, so the destructor never throws.
  ~TempDir() {
    std::error_code ec;
    // The root goes first so that the iteration below can enter it even if a test took its bits
    // away.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (const auto& entry : fs::recursive_directory_iterator(path_, ec)) {
      if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
      }
    }
    // remove_all removes symbolic links as links, so a link into another TempDir leaves that
    // folder's files alone.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Reads the whole file as bytes. A file that cannot be opened reads as the empty string, so a
// missing file compares unequal to any expected content.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The names in a folder, sorted, joined by ",".
std::string listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ",") + name;
  return out;
}

// Collapses a result into one string, so that each EXPECT_EQ compares the exact sentence the user
// would see.
std::string outcome(const std::expected<void, FileError>& result) {
  return result ? "saved" : save_error_message(result.error());
}

// Builds the temporary name the save is expected to use for a short name, e.g.
// ".week.xlsx.<pid>.saving". Names longer than 100 bytes get cut instead (see SavingPath), so this
// only fits short names.
std::string temp_name(std::string_view name) {
  return "." + std::string(name) + "." + std::to_string(::getpid()) + ".saving";
}

// ---------------------------------------------------------------------------
// Cases that need another process: no capabilities, a file-size limit or a
// mount of their own. The body runs in a forked child and reports lines of
// text; a first line "skip: why" skips the test.

std::vector<std::string> in_child(const std::function<std::vector<std::string>()>& body) {
  // A pipe failure returns a line that does not start with "skip: ", so the test fails instead of
  // being skipped.
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {"pipe failed"};
  const pid_t pid = ::fork();
  // In the child the body runs and its lines are written out in full, looping over short writes.
  // _exit ends the child without running the parent's exit handlers or test teardown. The bodies
  // report through their returned lines rather than gtest assertions, since nothing in the child
  // reaches the parent's test record.
  if (pid == 0) {
    ::close(pipe_fds[0]);
    std::string out;
    for (const auto& line : body()) out += line + "\n";
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::write(pipe_fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  // The parent reads until end of file, which comes once the child's write end closes at its exit.
  // Only then does it wait, so a child with more output than the pipe holds never blocks.
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal yields one line naming the signal, which no expected vector
  // matches.
  if (!WIFEXITED(status)) return {"child ended by signal " + std::to_string(WTERMSIG(status))};
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The substr(6) drops the six characters of "skip: ". This has to be a macro: GTEST_SKIP returns
// from the test function, which a helper function could not do for its caller.
#define SKIP_IF_CHILD_SKIPPED(lines)                          \
  if (!(lines).empty() && (lines)[0].starts_with("skip: ")) { \
    GTEST_SKIP() << (lines)[0].substr(6);                     \
  }

// Drops every capability, so that even root meets the folder's permissions.
bool drop_capabilities() {
  // Capability version 3 takes two data structs. Zeroed, they clear the effective, permitted and
  // inheritable sets of the calling process (pid 0). The sets cannot be regained, which is why
  // this runs only inside in_child.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  return ::syscall(SYS_capset, &header, data) == 0;
}

// A short write counts as failure, so a map is either written whole or reported as refused.
bool write_proc(const char* file, const std::string& text) {
  const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// Mounts a tmpfs of its own on folder, seen by this process only. Root uses a
// mount namespace; any other user needs an unprivileged user namespace.
std::string mount_private_tmpfs(const fs::path& folder, unsigned long flags,
                                const std::string& options) {
  // Root only needs a mount namespace of its own.
  if (::geteuid() == 0) {
    if (::unshare(CLONE_NEWNS) != 0) return "skip: no mount namespace";
  } else {
    // The ids are read before unshare, because inside the new user namespace they appear unmapped
    // until the maps are written.
    const std::string uid = std::to_string(::geteuid());
    const std::string gid = std::to_string(::getegid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return "skip: no user namespace";
    // Writing "deny" to setgroups must come before gid_map for an unprivileged process. The maps
    // "0 <id> 1" make the user root inside the namespace, which grants the right to mount there.
    if (!write_proc("/proc/self/setgroups", "deny") ||
        !write_proc("/proc/self/uid_map", "0 " + uid + " 1") ||
        !write_proc("/proc/self/gid_map", "0 " + gid + " 1")) {
      return "skip: user namespace maps refused";
    }
  }
  // Making every mount private stops the tmpfs from propagating back into the parent's mount
  // namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return "skip: mounts cannot be made private";
  }
  // The empty string means success. Callers return any non-empty result as the child's single skip
  // line.
  if (::mount("tmpfs", folder.c_str(), "tmpfs", flags, options.c_str()) != 0) {
    return "skip: tmpfs cannot be mounted";
  }
  return "";
}

// ---------------------------------------------------------------------------
// Error sentences

TEST(SaveErrors, OneSentencePerKind) {
  using Kind = FileErrorKind;
  // Each errno maps to a kind and a sentence. Errors of kind Other carry the system's text
  // followed by "(os error N)" inside the generic sentence.
  const struct {
    FileError error;
    Kind kind;
    std::string_view sentence;
  } cases[] = {
      {os_error(ENOENT), Kind::NotFound, "That folder no longer exists."},
      {os_error(ENOTDIR), Kind::NotFound, "That folder no longer exists."},
      {os_error(EACCES), Kind::PermissionDenied, kCannotWrite},
      {os_error(EPERM), Kind::PermissionDenied, kCannotWrite},
      {os_error(EROFS), Kind::ReadOnly, kCannotWrite},
      {os_error(ENOSPC), Kind::StorageFull, "The disk is full."},
      {os_error(EDQUOT), Kind::StorageFull, "The disk is full."},
      {os_error(EXDEV), Kind::Other,
       "The file couldn't be saved (Invalid cross-device link (os error 18))."},
      {os_error(EISDIR), Kind::Other, "The file couldn't be saved (Is a directory (os error 21))."},
      {os_error(EBUSY), Kind::Other,
       "The file couldn't be saved (Device or resource busy (os error 16))."},
      {write_zero_error(), Kind::Other,
       "The file couldn't be saved (failed to write whole buffer)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    EXPECT_EQ(c.error.error, c.kind);
    EXPECT_EQ(save_error_message(c.error), c.sentence);
  }
  // Pins the exact form os_error builds: the system message, then the errno value in parentheses.
  EXPECT_EQ(os_error(ENOENT),
            FileError(FileErrorKind::NotFound, "No such file or directory (os error 2)"));
}

// /dev/full refuses writes with ENOSPC, so the full-disk sentence comes back. After the failure
// the descriptor must already be closed: fcntl on it fails with EBADF.
TEST(SaveErrors, WriteAndFlushReportsAFullDeviceAndCloses) {
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string bytes(10000, 'x');
  const auto result = write_and_flush(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), fd);
  ASSERT_FALSE(result);
  EXPECT_EQ(save_error_message(result.error()), "The disk is full.");
  // errno is cleared first so that the EBADF seen below can only come from this fcntl.
  errno = 0;
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
}

// ---------------------------------------------------------------------------
// The temporary file's name

TEST(SavingPath, BesideTheTargetWithTheProcessId) {
  // The temporary file sits beside the target, in its folder as written. A bare name gets "./"
  // before it, and a path with no file name ("/jobs/..", "/") takes the fixed name schedule-check.
  const std::string pid = std::to_string(::getpid());
  const struct {
    std::string_view path;
    std::string expected;
  } cases[] = {
      {"/jobs/week.xlsx", "/jobs/.week.xlsx." + pid + ".saving"},
      {"week.xlsx", "./.week.xlsx." + pid + ".saving"},
      {"jobs/Kestrova diagnostics.txt", "jobs/.Kestrova diagnostics.txt." + pid + ".saving"},
      {"/jobs/..", "/jobs/.schedule-check." + pid + ".saving"},
      {"/", "/.schedule-check." + pid + ".saving"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(saving_path(c.path).string(), c.expected);
  }
}

// A name too long to carry whole keeps its beginning and a tag of the whole
// name, so the temporary name stays short; a name of 100 bytes or fewer is
// carried whole.
TEST(SavingPath, ALongNameIsCutToAShortTemporaryName) {
  // Worked numbers, with the tag being "~" and eight digits, 9 bytes. A 242-byte name keeps 91
  // bytes, and 91 + 9 = 100. A 101-byte name also keeps 91. The accented name is 2 + 120×2 + 5
  // bytes; 91 bytes would end inside a two-byte letter, so 90 are kept, giving 99. A 100-byte name
  // stays whole.
  const std::string suffix = "." + std::to_string(::getpid()) + ".saving";
  const std::string hundred(96, 'w');
  const std::string long_ascii = std::string(237, 'w') + ".xlsx";
  std::string accents = "xx";
  for (int i = 0; i < 120; ++i) accents += "\u00e9";  // é, two bytes
  accents += ".xlsx";
  const struct {
    std::string name;
    std::string kept;  // the name as the temporary name begins, after its dot
    const char* what;
  } cases[] = {
      {hundred + ".csv", hundred + ".csv", "exactly 100 bytes, kept whole"},
      {long_ascii, std::string(91, 'w'), "242 bytes"},
      {accents, accents.substr(0, 90), "two-byte letters, never cut inside one"},
      {std::string(101, 'w'), std::string(91, 'w'), "one byte over"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string temp = saving_path("/jobs/" + c.name).filename().string();
    EXPECT_TRUE(temp.starts_with("." + c.kept));
    EXPECT_TRUE(temp.ends_with(suffix));
    // The leading dot, at most 100 bytes of name, then ".<pid>.saving".
    EXPECT_LE(temp.size(), 1 + 100 + suffix.size());
    if (c.name.size() > 100) {
      // Whatever follows the kept part and precedes the suffix must be exactly the 9-byte tag.
      EXPECT_EQ(temp.size() - suffix.size() - 1 - c.kept.size(), 9u);  // "~" and eight digits
      EXPECT_EQ(temp[1 + c.kept.size()], '~');
    } else {
      EXPECT_EQ(temp, "." + c.name + suffix);
    }
  }
  // Two long names that begin alike save through files of their own.
  EXPECT_NE(saving_path(std::string(200, 'w') + "1.xlsx"),
            saving_path(std::string(200, 'w') + "2.xlsx"));
}

// ---------------------------------------------------------------------------
// Saving for real in a temporary folder

TEST(SaveAtomically, NewFileWithNothingLeftBeside) {
  // The umask is set to 022 so that a new file's mode is 0644 whatever the test runner's umask is.
  // It is restored right after the save.
  const TempDir dir;
  const mode_t mask = ::umask(022);
  EXPECT_EQ(outcome(save_atomically(dir / "week.xlsx", "PK\x03\x04 data")), "saved");
  ::umask(mask);
  EXPECT_EQ(read_file(dir / "week.xlsx"), "PK\x03\x04 data");
  // The listing proves that the temporary file was renamed away rather than left beside the
  // target.
  EXPECT_EQ(listing(dir.path()), "week.xlsx");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "week.xlsx").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// Empty bytes both create an empty new file and empty an existing one.
TEST(SaveAtomically, EmptyBytesGiveAnEmptyFile) {
  const TempDir dir;
  EXPECT_EQ(outcome(save_atomically(dir / "new.csv", "")), "saved");
  write_file(dir / "old.csv", "a,b\n");
  EXPECT_EQ(outcome(save_atomically(dir / "old.csv", "")), "saved");
  EXPECT_TRUE(fs::exists(dir / "new.csv"));
  EXPECT_EQ(fs::file_size(dir / "new.csv"), 0u);
  EXPECT_EQ(fs::file_size(dir / "old.csv"), 0u);
  EXPECT_EQ(listing(dir.path()), "new.csv,old.csv");
}

// A folder made under the expected temporary name in the current folder makes the save fail with
// EEXIST. That shows the save resolved the bare name against the current folder, and that it
// leaves what it did not create.
TEST(SaveAtomically, BareFileNameUsesTheCurrentFolder) {
  const TempDir dir;
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  // Something that is not ours under the temporary name shows which name and
  // folder the save uses: it stops the save and stays as it was.
  fs::create_directory(temp_name("week.xlsx"));
  // All saves happen before the current folder is restored. The checks come after, so the working
  // folder goes back to how it was before any assertion runs.
  const std::string blocked = outcome(save_atomically("week.xlsx", "one"));
  const bool left = fs::is_directory(temp_name("week.xlsx"));
  fs::remove(temp_name("week.xlsx"));
  const std::string saved = outcome(save_atomically("week.xlsx", "two"));
  fs::current_path(before);

  EXPECT_EQ(blocked, "The file couldn't be saved (File exists (os error 17)).");
  EXPECT_TRUE(left);
  EXPECT_EQ(saved, "saved");
  EXPECT_EQ(read_file(dir / "week.xlsx"), "two");
  EXPECT_EQ(listing(dir.path()), "week.xlsx");
}

// The new inode proves a rename replaced the file. The reader opened beforehand still sees the old
// content whole.
TEST(SaveAtomically, ReplacesTheOldFileWholeByRename) {
  const TempDir dir;
  write_file(dir / "week.xlsx", "the old content");
  // A reader that has the old file open keeps seeing it whole: the save never
  // writes into it, the rename swaps in a new file.
  std::ifstream old_reader(dir / "week.xlsx", std::ios::binary);
  struct stat before {};
  ASSERT_EQ(::stat((dir / "week.xlsx").c_str(), &before), 0);

  EXPECT_EQ(outcome(save_atomically(dir / "week.xlsx", "new")), "saved");

  EXPECT_EQ(read_file(dir / "week.xlsx"), "new");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old_reader), {}), "the old content");
  struct stat after {};
  ASSERT_EQ(::stat((dir / "week.xlsx").c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_EQ(listing(dir.path()), "week.xlsx");
}

// The target is a folder, so the rename fails with EISDIR. The listing shows the temporary file
// was removed, and the folder's contents are untouched.
TEST(SaveAtomically, FailedRenameRemovesTheTemporaryFile) {
  const TempDir dir;
  fs::create_directory(dir / "week.xlsx");
  write_file(dir / "week.xlsx" / "inside", "kept");
  EXPECT_EQ(outcome(save_atomically(dir / "week.xlsx", "new")),
            "The file couldn't be saved (Is a directory (os error 21)).");
  EXPECT_EQ(read_file(dir / "week.xlsx" / "inside"), "kept");
  EXPECT_EQ(listing(dir.path()), "week.xlsx");
}

// ENOENT from a removed folder and ENOTDIR from a file in the folder's place both give the
// NotFound sentence. The listing shows nothing was created.
TEST(SaveAtomically, MissingFolder) {
  const TempDir dir;
  fs::create_directory(dir / "gone");
  fs::remove(dir / "gone");
  write_file(dir / "a file", "x");
  const struct {
    fs::path path;
    std::string_view what;
  } cases[] = {
      {dir / "gone" / "week.xlsx", "deleted since the dialog"},
      {dir / "a file" / "week.xlsx", "a file where the folder was"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(outcome(save_atomically(c.path, "x")), "That folder no longer exists.");
  }
  EXPECT_EQ(listing(dir.path()), "a file");
}

// A link planted at the temporary name makes the save fail with EEXIST. Its target is neither
// written nor removed, and the link itself stays in place.
TEST(SaveAtomically, PlantedLinkIsNotFollowed) {
  const TempDir dir;
  const TempDir elsewhere;
  write_file(elsewhere / "victim", "precious");
  write_file(dir / "week.xlsx", "old");
  fs::create_symlink(elsewhere / "victim", dir / temp_name("week.xlsx"));

  EXPECT_EQ(outcome(save_atomically(dir / "week.xlsx", "new")),
            "The file couldn't be saved (File exists (os error 17)).");
  EXPECT_EQ(read_file(elsewhere / "victim"), "precious");
  EXPECT_EQ(read_file(dir / "week.xlsx"), "old");
  EXPECT_TRUE(fs::is_symlink(dir / temp_name("week.xlsx")));  // not ours to remove

  // A dangling link is refused the same way and nothing is created through it.
  fs::remove(elsewhere / "victim");
  EXPECT_EQ(outcome(save_atomically(dir / "week.xlsx", "new")),
            "The file couldn't be saved (File exists (os error 17)).");
  EXPECT_FALSE(fs::exists(elsewhere / "victim"));
}

// A regular file at this process's own temporary name is replaced. Its longer content would show
// through if the new bytes were written over it without truncating.
TEST(SaveAtomically, LeftoverTemporaryFileOfOursIsReplaced) {
  const TempDir dir;
  write_file(dir / temp_name("week.xlsx"), "a leftover from a crash, longer than the new bytes");
  EXPECT_EQ(outcome(save_atomically(dir / "week.xlsx", "new")), "saved");
  EXPECT_EQ(read_file(dir / "week.xlsx"), "new");
  EXPECT_EQ(listing(dir.path()), "week.xlsx");
}

// The mode is copied from the replaced file, including 0666, which is wider than the 022 umask
// allows, and 0464, whose owner cannot write.
TEST(SaveAtomically, KeepsTheReplacedFilesPermissions) {
  const struct {
    mode_t old_mode;
    const char* what;
  } cases[] = {
      {0600, "private to its owner"},
      {0640, "readable by the group"},
      {0464, "writable by the group alone"},
      {0755, "executable"},
      {0666, "wider than the umask allows new files"},
  };
  const mode_t mask = ::umask(022);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    write_file(dir / "week.xlsx", "old");
    ASSERT_EQ(::chmod((dir / "week.xlsx").c_str(), c.old_mode), 0);
    EXPECT_EQ(outcome(save_atomically(dir / "week.xlsx", "new")), "saved");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "week.xlsx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.old_mode);
    EXPECT_EQ(read_file(dir / "week.xlsx"), "new");
    EXPECT_EQ(listing(dir.path()), "week.xlsx");
  }
  ::umask(mask);
}

// Only root can chown to other ids. Ids 4242 and 4243 differ from root's own, so the check shows
// the owner was copied rather than set by the creating user.
TEST(SaveAtomically, KeepsTheReplacedFilesOwnerWhereAllowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  const TempDir dir;
  write_file(dir / "week.xlsx", "old");
  ASSERT_EQ(::chown((dir / "week.xlsx").c_str(), 4242, 4243), 0);
  ASSERT_EQ(::chmod((dir / "week.xlsx").c_str(), 0600), 0);
  EXPECT_EQ(outcome(save_atomically(dir / "week.xlsx", "new")), "saved");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "week.xlsx").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(st.st_gid, 4243u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// In each case the link stays a link, and the file it finally leads to gets the content. A
// dangling link creates "not yet.xlsx" in dir. The listings of all three folders show no temporary
// file left beside any resolved target.
TEST(SaveAtomically, ThroughASymbolicLinkSavesTheFileItLeadsTo) {
  const TempDir dir;
  const TempDir elsewhere;
  fs::create_directory(dir / "sub");
  write_file(dir / "week.xlsx", "old");
  write_file(elsewhere / "shared.xlsx", "old");
  write_file(dir / "sub" / "deep.xlsx", "old");
  fs::create_symlink("week.xlsx", dir / "relative");
  fs::create_symlink(elsewhere / "shared.xlsx", dir / "absolute");
  fs::create_symlink("relative", dir / "chain");
  fs::create_symlink("sub/deep.xlsx", dir / "into folder");
  fs::create_symlink("not yet.xlsx", dir / "dangling");
  const struct {
    const char* link;
    fs::path target;
    const char* what;
  } cases[] = {
      {"relative", dir / "week.xlsx", "a name in the same folder"},
      {"absolute", elsewhere / "shared.xlsx", "a file in another folder"},
      {"chain", dir / "week.xlsx", "a link to a link"},
      {"into folder", dir / "sub" / "deep.xlsx", "a relative path into a folder"},
      {"dangling", dir / "not yet.xlsx", "a name that does not exist yet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string content = std::string("saved through ") + c.link;
    EXPECT_EQ(outcome(save_atomically(dir / c.link, content)), "saved");
    EXPECT_TRUE(fs::is_symlink(dir / c.link));
    EXPECT_EQ(read_file(c.target), content);
  }
  EXPECT_EQ(listing(dir.path()),
            "absolute,chain,dangling,into folder,not yet.xlsx,relative,sub,week.xlsx");
  EXPECT_EQ(listing(elsewhere.path()), "shared.xlsx");
  EXPECT_EQ(listing(dir / "sub"), "deep.xlsx");
}

// Two links pointing at each other fail with ELOOP, and both links stay as they were.
TEST(SaveAtomically, LinksInACircleAreRefused) {
  const TempDir dir;
  fs::create_symlink("b", dir / "a");
  fs::create_symlink("a", dir / "b");
  EXPECT_EQ(outcome(save_atomically(dir / "a", "new")),
            "The file couldn't be saved (Too many levels of symbolic links (os error 40)).");
  EXPECT_EQ(listing(dir.path()), "a,b");
}

// Names up to the system's 255 bytes save, new or over an existing file,
// however little room the name leaves for the temporary file's additions.
TEST(SaveAtomically, LongestNamesSave) {
  // At 255 bytes the name plus ".<pid>.saving" could not fit the system limit, so this depends on
  // the cut name. The second save covers replacing the existing file.
  const TempDir dir;
  const struct {
    std::string name;
    const char* what;
  } cases[] = {
      {std::string(236, 'w') + ".xlsx", "241 bytes"},
      {std::string(250, 'w') + ".xlsx", "255 bytes, the longest a name may be"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(outcome(save_atomically(dir / c.name, "new")), "saved");
    EXPECT_EQ(outcome(save_atomically(dir / c.name, "again")), "saved");
    EXPECT_EQ(read_file(dir / c.name), "again");
    EXPECT_EQ(listing(dir.path()), c.name);
    fs::remove(dir / c.name);
  }
}

// What the user cannot mean to overwrite with a saved file is refused and
// stays as it was: a pipe, a device or a socket, and a file nobody may write
// (read-only even for root, who may write anything). A file that someone may
// write is replaced as before.
TEST(SaveAtomically, SpecialAndReadOnlyFilesAreRefused) {
  // The socket path must fit in sun_path, or bind would fail for a reason unrelated to the save.
  const TempDir dir;
  constexpr std::string_view kNotAFile = "The file couldn't be saved (it is not a regular file).";
  constexpr std::string_view kReadOnly = "The file couldn't be saved (it is read-only).";
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  // mknod may be refused without privilege. That case is then skipped below rather than failed.
  const bool device = ::mknod((dir / "device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (dir / "socket").string();
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const struct {
    const char* name;
    mode_t mode;  // of a regular file; 0 for the special files made above
    std::string_view outcome;
    const char* what;
  } cases[] = {
      {"pipe", 0, kNotAFile, "a named pipe"},
      {"device", 0, kNotAFile, "a device node"},
      {"socket", 0, kNotAFile, "a socket"},
      {"read-only.xlsx", 0444, kReadOnly, "read-only for everyone"},
      {"private read-only.xlsx", 0400, kReadOnly, "read-only for its owner alone"},
      {"read-only program", 0555, kReadOnly, "read-only and executable"},
      {"shared.xlsx", 0464, "saved", "writable by the group alone"},
      {"own.xlsx", 0644, "saved", "writable by its owner"},
  };
  for (const auto& c : cases) {
    // Mode 0 marks the special files already made above; only regular files are written and
    // chmodded here.
    if (c.mode == 0) continue;
    write_file(dir / c.name, "old");
    ASSERT_EQ(::chmod((dir / c.name).c_str(), c.mode), 0);
  }
  // The links check that the refusal applies to the file the link leads to, not to the link
  // itself.
  fs::create_symlink("read-only.xlsx", dir / "link to read-only");
  fs::create_symlink("pipe", dir / "link to pipe");
  const std::string before = listing(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string_view(c.name) == "device" && !device) continue;  // mknod needs privilege
    EXPECT_EQ(outcome(save_atomically(dir / c.name, "new")), c.outcome);
    const auto type = fs::symlink_status(dir / c.name).type();
    if (c.mode != 0) {
      EXPECT_EQ(type, fs::file_type::regular);
      EXPECT_EQ(read_file(dir / c.name), c.outcome == "saved" ? "new" : "old");
    } else {
      EXPECT_NE(type, fs::file_type::regular);
    }
  }
  EXPECT_EQ(outcome(save_atomically(dir / "link to read-only", "new")), kReadOnly);
  EXPECT_EQ(outcome(save_atomically(dir / "link to pipe", "new")), kNotAFile);
  EXPECT_EQ(read_file(dir / "read-only.xlsx"), "old");
  // An unchanged listing means no refusal created, removed or left anything in the folder.
  EXPECT_EQ(listing(dir.path()), before);
  ::close(sock);
}

// The id of a process that has ended: a child that exits at once.
pid_t ended_process() {
  // The child is reaped by waitpid, so its id named no running process when it is returned.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// A leftover is removed only when all of these hold: it is a regular file, with a leading dot, a
// non-empty name, a plain decimal id ending in ".saving", and that id's process has ended. The
// parent process stands in as one still running. The untouched victim shows the link was never
// followed.
TEST(SaveAtomically, RemovesTemporaryFilesOfEndedSaves) {
  const TempDir dir;
  const TempDir elsewhere;
  const std::string ended = std::to_string(ended_process());
  const std::string running = std::to_string(::getppid());
  const std::string self = std::to_string(::getpid());
  write_file(elsewhere / "victim", "precious");
  const struct {
    std::string name;
    const char* kind;  // "file", "link" or "folder"
    bool removed;
    const char* what;
  } cases[] = {
      {".week.xlsx." + ended + ".saving", "file", true, "the same name, its process ended"},
      {".other.csv." + ended + ".saving", "file", true, "another name, its process ended"},
      {".a.b.c." + ended + ".saving", "file", true, "a name with full stops"},
      {".week.xlsx." + running + ".saving", "file", false, "its process still runs"},
      {".notes.txt." + self + ".saving", "file", false, "a save of this process"},
      {".link." + ended + ".saving", "link", false, "a symbolic link"},
      {".folder." + ended + ".saving", "folder", false, "a folder"},
      {"week.xlsx." + ended + ".saving", "file", false, "no leading full stop"},
      {"." + ended + ".saving", "file", false, "no name before the id"},
      {".week.xlsx." + ended + "x.saving", "file", false, "not a number"},
      {".week.xlsx.-" + ended + ".saving", "file", false, "a negative number"},
      {".week.xlsx." + ended + ".saving.bak", "file", false, "another ending"},
  };
  std::vector<std::string> kept = {"week.xlsx"};
  write_file(dir / "week.xlsx", "old");
  for (const auto& c : cases) {
    const std::string_view kind = c.kind;
    if (kind == "file") write_file(dir / c.name, "left over");
    if (kind == "link") fs::create_symlink(elsewhere / "victim", dir / c.name);
    if (kind == "folder") fs::create_directory(dir / c.name);
    if (!c.removed) kept.push_back(c.name);
  }
  EXPECT_EQ(outcome(save_atomically(dir / "week.xlsx", "new")), "saved");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fs::symlink_status(dir / c.name).type() == fs::file_type::not_found, c.removed);
  }
  std::sort(kept.begin(), kept.end());
  std::string expected;
  for (const auto& name : kept) expected += (expected.empty() ? "" : ",") + name;
  EXPECT_EQ(listing(dir.path()), expected);
  EXPECT_EQ(read_file(elsewhere / "victim"), "precious");
}

// A folder that refuses new files while the target itself can be written: the
// target is not written over in place (a save stopped half-way would leave it
// neither old nor new), so it keeps its content and the user is told to save
// elsewhere, as for a new file there.
TEST(SaveAtomically, ReadOnlyFolderLeavesTheTargetAsItWas) {
  // Capabilities are dropped so that root is also held to the 0555 folder. If access still grants
  // write, the child skips. Both the existing and a new name must get the cannot-write sentence.
  const TempDir dir;
  fs::create_directory(dir / "locked");
  write_file(dir / "locked" / "week.xlsx", "old content, longer than the new");
  fs::permissions(dir / "locked", fs::perms(0555));

  const auto lines = in_child([&]() -> std::vector<std::string> {
    if (!drop_capabilities()) return {"skip: capabilities cannot be dropped"};
    if (::access((dir / "locked").c_str(), W_OK) == 0) {
      return {"skip: the folder stays writable for this user"};
    }
    return {outcome(save_atomically(dir / "locked" / "week.xlsx", "new")),
            outcome(save_atomically(dir / "locked" / "other.xlsx", "new"))};
  });
  SKIP_IF_CHILD_SKIPPED(lines);
  EXPECT_EQ(lines,
            (std::vector<std::string>{std::string(kCannotWrite), std::string(kCannotWrite)}));
  EXPECT_EQ(read_file(dir / "locked" / "week.xlsx"), "old content, longer than the new");
  EXPECT_EQ(listing(dir / "locked"), "week.xlsx");
}

// A save the folder refuses never opens the target for writing: under a
// file-size limit its content would be cut at the limit, and the answer would
// be the write's error rather than the folder's.
TEST(SaveAtomically, ReadOnlyFolderNeverWritesTheTarget) {
  // SIGXFSZ is ignored so that a write past the 100-byte limit returns an error instead of killing
  // the child. The old 40 bytes fit under the limit, and the new 1000 do not. Opening the target
  // for writing would empty or cut it, which the final read would show.
  const TempDir dir;
  fs::create_directory(dir / "locked");
  const std::string old(40, 'o');
  write_file(dir / "locked" / "week.xlsx", old);
  fs::permissions(dir / "locked", fs::perms(0555));

  const auto lines = in_child([&]() -> std::vector<std::string> {
    if (!drop_capabilities()) return {"skip: capabilities cannot be dropped"};
    if (::access((dir / "locked").c_str(), W_OK) == 0) {
      return {"skip: the folder stays writable for this user"};
    }
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return {"skip: no file-size limit"};
    return {outcome(save_atomically(dir / "locked" / "week.xlsx", std::string(1000, 'n')))};
  });
  SKIP_IF_CHILD_SKIPPED(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{std::string(kCannotWrite)}));
  EXPECT_EQ(read_file(dir / "locked" / "week.xlsx"), old);
  EXPECT_EQ(listing(dir / "locked"), "week.xlsx");
}

// A 64 KiB tmpfs cannot hold the 1 MiB content, so the first save reports a full disk. The old
// file stays, and the temporary file is gone. After chmod 0555 and dropping capabilities, the same
// save is refused for the folder before anything is written.
TEST(SaveAtomically, FullDisk) {
  const TempDir dir;
  fs::create_directory(dir / "small");
  const auto lines = in_child([&]() -> std::vector<std::string> {
    const std::string mounted = mount_private_tmpfs(dir / "small", 0, "size=64k,mode=755");
    if (!mounted.empty()) return {mounted};
    const fs::path folder = dir / "small";
    const std::string big(1 << 20, 'x');
    write_file(folder / "week.xlsx", "old");
    std::vector<std::string> out;
    // Through the temporary file.
    out.push_back(outcome(save_atomically(folder / "week.xlsx", big)));
    out.push_back(listing(folder));
    out.push_back(read_file(folder / "week.xlsx"));
    // A folder that refuses new files refuses before the disk is met.
    fs::permissions(folder, fs::perms(0555));
    if (!drop_capabilities()) return {"skip: capabilities cannot be dropped"};
    out.push_back(outcome(save_atomically(folder / "week.xlsx", big)));
    out.push_back(listing(folder));
    out.push_back(read_file(folder / "week.xlsx"));
    return out;
  });
  SKIP_IF_CHILD_SKIPPED(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"The disk is full.", "week.xlsx", "old",
                                             std::string(kCannotWrite), "week.xlsx", "old"}));
}

// The tmpfs is mounted read-only, so creating the temporary file fails with EROFS. That gives the
// cannot-write sentence, and the listing stays empty.
TEST(SaveAtomically, WriteProtectedMedium) {
  const TempDir dir;
  fs::create_directory(dir / "medium");
  const auto lines = in_child([&]() -> std::vector<std::string> {
    const std::string mounted = mount_private_tmpfs(dir / "medium", MS_RDONLY, "size=64k");
    if (!mounted.empty()) return {mounted};
    return {outcome(save_atomically(dir / "medium" / "week.xlsx", "x")), listing(dir / "medium")};
  });
  SKIP_IF_CHILD_SKIPPED(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{std::string(kCannotWrite), ""}));
}

}  // namespace
}  // namespace kestrova
