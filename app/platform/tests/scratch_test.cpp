/*
 * Tests the scratch-folder layer: choosing the temp folder from the environment, sweeping stale
 * "kestrova-session-<pid>" folders, creating and removing a process's own folder, the clean-up
 * helper that removes a folder once its owner ends, and a few process queries. Each test builds
 * its fixture inside fresh TempDir folders, makes one call, then checks which entries survive.
 * Presence is checked with symlink_status, so links count as entries in their own right. Link
 * targets are kept in a second TempDir so the tests can show that nothing was followed out of the
 * tree. Environment changes go through ScopedEnv, which restores the previous values after each
 * case.
 */
#include "platform/scratch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ended_process.h"
#include "failure_of.h"
#include "platform/process.h"
#include "temp_dir.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using testing::ended_process;
using testing::TempDir;

// Creates or truncates p. Most tests need only the file to exist, so the default text is enough.
void write_file(const fs::path& p, const std::string& text = "x") {
  std::ofstream(p) << text;
}

// Uses lstat, so a link reports its own mode rather than its target's. The mask keeps the
// permission, setuid, setgid and sticky bits, so a result compares directly with 0700. If lstat
// fails, st stays zeroed and the result is 0 after a non-fatal failure.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// A child that runs until it is killed, or for `seconds`.
pid_t sleeping_child(const char* seconds) {
  // The child execs sleep. If exec fails, _exit(127) ends it without running the forked copy of
  // the test runner's exit handlers or flushing its buffers. The caller owns the returned pid and
  // must kill and reap it.
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sleep", "sleep", seconds, static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// Sets or, given nullptr, unsets one variable, and puts back the earlier value or absence on
// destruction. name_ is kept as a pointer, so the name must outlive the object; string literals
// do.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The getenv pointer is copied at once because the following setenv or unsetenv may invalidate
    // it.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// ---------------------------------------------------------------------------
// Where scratch folders live

TEST(TempFolder, PrefersTheRuntimeFolder) {
  // Each row gives XDG_RUNTIME_DIR, TMPDIR and the folder expected. A runtime folder is used only
  // when it is absolute and non-empty. An empty or unset TMPDIR falls back to P_tmpdir from
  // <stdio.h>.
  const struct {
    const char* runtime;
    const char* tmpdir;
    const char* expected;
  } cases[] = {
      {"/run/user/1000", "/data/temp", "/run/user/1000"},
      {"relative/dir", "/data/temp", "/data/temp"},  // not absolute: ignored
      {"", "/data/temp", "/data/temp"},
      {nullptr, "/data/temp", "/data/temp"},
      {nullptr, "", P_tmpdir},
      {nullptr, nullptr, P_tmpdir},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.runtime ? c.runtime : "(unset)") + " " +
                 (c.tmpdir ? c.tmpdir : "(unset)"));
    // Both objects are destroyed at the end of each iteration, so every case starts from the
    // runner's own environment.
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
    ScopedEnv tmpdir("TMPDIR", c.tmpdir);
    EXPECT_EQ(temp_folder(), fs::path(c.expected));
  }
  // The name is the fixed prefix followed by the decimal process id, so 4172 gives
  // "kestrova-session-4172".
  EXPECT_EQ(scratch_name(4172), "kestrova-session-4172");
}

// ---------------------------------------------------------------------------
// The sweep at start-up

TEST(Sweep, RemovesOnlyStaleFoldersOfOurs) {
  TempDir temp;
  TempDir outside;
  const fs::path& t = temp.path();
  write_file(outside.path() / "keep.txt");

  // Three owners: this process, whose folder must survive, the id from ended_process(), whose
  // folder must go, and the parent, which runs for the whole test.
  const pid_t self = getpid();
  const pid_t dead = ended_process();
  const pid_t alive = getppid();
  const std::string dead_name = scratch_name(dead);
  const std::string alive_name = scratch_name(alive);
  const std::string own_name = scratch_name(self);

  // A stale folder with a nested tree and links that point out of it.
  fs::create_directories(t / dead_name / "webview" / "data" / "deep");
  write_file(t / dead_name / "webview" / "data" / "deep" / "f");
  fs::create_directory_symlink(outside.path(), t / dead_name / "webview" / "dir-link");
  fs::create_symlink(outside.path() / "keep.txt", t / dead_name / "file-link");
  // These three names carry the prefix but an empty, non-numeric or out-of-range suffix, and the
  // table below expects all three to be removed.
  fs::create_directory(t / "kestrova-session-");
  fs::create_directory(t / "kestrova-session-abc");
  fs::create_directory(t / "kestrova-session-99999999999");  // not a process id
  fs::create_directory(t / alive_name);
  fs::create_directory(t / own_name);
  write_file(t / own_name / "kept");
  fs::create_directory(t / "kestrova-session");
  fs::create_directory(t / "other");
  write_file(t / "kestrova-session-file");
  fs::create_directory_symlink(outside.path(), t / "kestrova-session-link");

  // One sweep with this process as the owner to spare; every check below runs after it.
  sweep_stale_scratch(t, self);

  const struct {
    std::string name;
    bool kept;
  } cases[] = {
      {dead_name, false},
      {"kestrova-session-", false},
      {"kestrova-session-abc", false},
      {"kestrova-session-99999999999", false},
      {alive_name, true},  // its owner still runs
      {own_name, true},
      {"kestrova-session", true},  // no final hyphen: not ours
      {"other", true},
      {"kestrova-session-file", true},  // a file is refused by the removal
      {"kestrova-session-link", true},  // a link is never followed or removed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // symlink_status makes a link count as present by itself, even if its target were gone.
    EXPECT_EQ(fs::exists(fs::symlink_status(t / c.name)), c.kept);
  }
  // The spared folder keeps its contents. keep.txt surviving shows that neither dir-link nor
  // file-link was followed.
  EXPECT_TRUE(fs::exists(t / own_name / "kept"));
  EXPECT_TRUE(fs::exists(outside.path() / "keep.txt"));
}

// There are no expectations here: the test passes as long as sweeping a missing path or a regular
// file neither throws nor crashes.
TEST(Sweep, MissingTempFolderIsQuiet) {
  TempDir temp;
  sweep_stale_scratch(temp.path() / "missing", getpid());
  write_file(temp.path() / "file");
  sweep_stale_scratch(temp.path() / "file", getpid());
}

// ---------------------------------------------------------------------------
// The process's own folder

TEST(CreateScratch, NewFolderIsPrivate) {
  TempDir temp;
  // Two missing levels, "a" and "b", come before the folder itself.
  const fs::path parent = temp.path() / "a" / "b";  // missing parents are created
  const auto folder = create_scratch_folder(parent, 4172);
  ASSERT_TRUE(folder) << folder.error().detail;
  EXPECT_EQ(*folder, parent / "kestrova-session-4172");
  EXPECT_TRUE(fs::is_directory(*folder));
  EXPECT_EQ(mode_of(*folder), 0700u);
}

TEST(CreateScratch, OwnExistingFolderIsReusedAndTightened) {
  TempDir temp;
  const fs::path existing = temp.path() / "kestrova-session-7";
  fs::create_directory(existing);
  // A wider mode and a leftover file show that reuse narrows the mode to 0700 but does not empty
  // the folder.
  chmod(existing.c_str(), 0755);
  write_file(existing / "left");
  const auto folder = create_scratch_folder(temp.path(), 7);
  ASSERT_TRUE(folder) << folder.error().detail;
  EXPECT_EQ(mode_of(*folder), 0700u);
  EXPECT_TRUE(fs::exists(existing / "left"));
}

TEST(CreateScratch, RefusesWhatIsNotAFolderOfOurs) {
  TempDir temp;
  TempDir elsewhere;
  fs::create_directory_symlink(elsewhere.path(), temp.path() / "kestrova-session-1");
  write_file(temp.path() / "kestrova-session-2");
  fs::create_directory(temp.path() / "kestrova-session-3");
  // Giving a folder to uid 12345 works only with root privileges, so can_chown decides whether
  // case 3 can be checked at all.
  const bool can_chown = chown((temp.path() / "kestrova-session-3").c_str(), 12345, 12345) == 0;
  write_file(temp.path() / "plain");

  const struct {
    fs::path temp;
    pid_t pid;
    FileErrorKind kind;
    std::string error;
  } cases[] = {
      {temp.path(), 1, FileErrorKind::Other,
       (temp.path() / "kestrova-session-1").string() + " is a symbolic link"},
      {temp.path(), 2, FileErrorKind::Other,
       (temp.path() / "kestrova-session-2").string() + " is not a folder"},
      {temp.path(), 3, FileErrorKind::Other,
       (temp.path() / "kestrova-session-3").string() + " belongs to another user"},
      {temp.path() / "plain", 4, FileErrorKind::NotFound,
       "cannot create " + (temp.path() / "plain").string() + ": Not a directory (os error 20)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    if (c.pid == 3 && !can_chown) continue;  // only root can give a folder away
    EXPECT_EQ(testing::failure_of(create_scratch_folder(c.temp, c.pid)),
              FileError(c.kind, c.error));
  }
  // The link in case 1 was refused without creating anything inside its target.
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  EXPECT_EQ(mode_of(elsewhere.path()), 0700u);  // mkdtemp's mode, untouched
}

// ---------------------------------------------------------------------------
// Removal

TEST(RemoveFolder, RemovesTheTreeWithoutFollowingLinks) {
  TempDir temp;
  TempDir outside;
  write_file(outside.path() / "keep.txt");
  const fs::path f = temp.path() / "kestrova-session-5";
  fs::create_directories(f / "a" / "b" / "c");
  write_file(f / "a" / "b" / "c" / "file");
  chmod((f / "a" / "b").c_str(), 0500);  // read-only folders are emptied too (as owner)
  fs::create_directory_symlink(outside.path(), f / "a" / "link");
  fs::create_symlink(outside.path() / "keep.txt", f / "file-link");
  fs::create_symlink("dangling", f / "dangling");

  // A trailing separator makes no difference.
  const auto removed = remove_folder(f.string() + "/");
  // Root bypasses the 0500 permission, so a single pass removes everything.
  if (geteuid() != 0) {
    // Without root, the read-only folder keeps its entry; a second pass after
    // making it writable finishes.
    chmod((f / "a" / "b").c_str(), 0700);
    ASSERT_TRUE(remove_folder(f)) << removed.error().detail;
  } else {
    ASSERT_TRUE(removed) << removed.error().detail;
  }
  // The path must be gone as an entry of any kind, not merely unresolvable.
  EXPECT_FALSE(fs::exists(fs::symlink_status(f)));
  EXPECT_TRUE(fs::exists(outside.path() / "keep.txt"));
}

TEST(RemoveFolder, RefusesLinksFilesAndMissingFolders) {
  TempDir temp;
  TempDir outside;
  write_file(outside.path() / "keep.txt");
  fs::create_directory_symlink(outside.path(), temp.path() / "link");
  write_file(temp.path() / "file");
  const struct {
    std::string name;
    FileError error;
  } cases[] = {
      {"link", {FileErrorKind::Other, "it is a symbolic link"}},
      {"link/", {FileErrorKind::Other, "it is a symbolic link"}},
      {"file", {FileErrorKind::Other, "it is not a folder"}},
      {"missing", {FileErrorKind::NotFound, "No such file or directory (os error 2)"}},
      {"..", {FileErrorKind::Other, "not a folder name"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(testing::failure_of(remove_folder(temp.path() / c.name)), c.error);
  }
  EXPECT_TRUE(fs::exists(outside.path() / "keep.txt"));
  EXPECT_TRUE(fs::exists(temp.path() / "file"));
}

// ---------------------------------------------------------------------------
// The clean-up helper

TEST(Helper, AcceptsOnlyScratchFoldersDirectlyInTheTempFolder) {
  // Doubled separators are accepted, but "." and ".." components, nested folders, other parents
  // and relative paths are refused rather than normalised. Only the name's prefix is checked, so
  // "kestrova-session-" and "kestrova-session-x" pass.
  const fs::path temp = "/run/user/7";
  const struct {
    const char* folder;
    bool accepted;
  } cases[] = {
      {"/run/user/7/kestrova-session-12", true},
      {"/run/user/7/kestrova-session-12/", true},
      {"/run/user/7//kestrova-session-12", true},
      {"/run/user/7/kestrova-session-", true},
      {"/run/user/7/kestrova-session-x", true},
      {"/run/user/7/kestrova-session", false},
      {"/run/user/7/other", false},
      {"/run/user/7", false},
      {"/run/user/7/", false},
      {"/run/user/7/sub/kestrova-session-12", false},
      {"/run/user/7/./kestrova-session-12", false},
      {"/run/user/7/kestrova-session-12/..", false},
      {"/run/user/7/../7/kestrova-session-12", false},
      {"/elsewhere/kestrova-session-12", false},
      {"kestrova-session-12", false},
      {"/", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(is_scratch_path(c.folder, temp), c.accepted);
    // The same table with a trailing separator on the temp folder must give the same answers.
    EXPECT_EQ(is_scratch_path(c.folder, "/run/user/7/"), c.accepted);
  }
}

TEST(Helper, OwnerIdsThatAreNeverWaitedFor) {
  const struct {
    std::uint32_t id;
    bool waitable;
  } cases[] = {
      {0, false},  // would name our process group
      {static_cast<std::uint32_t>(getpid()), false},
      {2147483648u, false},  // -2147483648 as a pid_t
      {4294967295u, false},  // -1 as a pid_t: every process
      {1, true},
      {2147483647u, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(waitable_process(c.id).has_value(), c.waitable);
  }
}

TEST(Helper, RefusesAForeignFolderAtOnce) {
  TempDir temp;
  TempDir elsewhere;
  const fs::path foreign = elsewhere.path() / "kestrova-session-3";
  fs::create_directory(foreign);
  // The owner still runs: a helper that waited would wait the full 30 s.
  const HelperResult result = remove_scratch_helper(foreign.string(), getppid(), temp.path());
  EXPECT_EQ(result, HelperResult::Refused);
  EXPECT_TRUE(fs::exists(foreign));
}

TEST(Helper, MissingFolderIsDone) {
  TempDir temp;
  const fs::path folder = temp.path() / "kestrova-session-3";
  // Owner 0 is not waitable, so there is no wait. A folder that is already missing counts as
  // Removed.
  EXPECT_EQ(remove_scratch_helper(folder.string(), 0, temp.path()), HelperResult::Removed);
}

TEST(Helper, WaitsForTheOwnerToEndFirst) {
  TempDir temp;
  const fs::path folder = temp.path() / "kestrova-session-3";
  fs::create_directories(folder / "webview");
  // The owner ends by itself after 0.3 s, so the helper has to wait for it before removing the
  // folder.
  const pid_t owner = sleeping_child("0.3");
  EXPECT_EQ(remove_scratch_helper(folder.string(), owner, temp.path()), HelperResult::Removed);
  // The owner had ended before the helper went on.
  int status = 0;
  // WNOHANG returns the pid only for a child that has already ended and is still unreaped. This
  // shows the helper saw the end without reaping the child itself.
  EXPECT_EQ(waitpid(owner, &status, WNOHANG), owner);
  EXPECT_FALSE(fs::exists(folder));
}

TEST(Helper, StopsWaitingForAnOwnerThatDoesNotEnd) {
  TempDir temp;
  const fs::path folder = temp.path() / "kestrova-session-3";
  fs::create_directory(folder);
  const pid_t owner = sleeping_child("600");
  // With these shortened timings the helper stops waiting for a 600 s sleeper and removes the
  // folder anyway. The owner is then still running, which is why it is killed and reaped below.
  const HelperTiming timing{std::chrono::milliseconds(100), 120, std::chrono::milliseconds(500)};
  EXPECT_EQ(remove_scratch_helper(folder.string(), owner, temp.path(), timing),
            HelperResult::Removed);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(process_running(owner));
  kill(owner, SIGKILL);
  waitpid(owner, nullptr, 0);
}

TEST(Helper, GivesUpOnAFolderThatStays) {
  TempDir temp;
  TempDir elsewhere;
  // A link with a scratch name is never removed, like a folder that stays locked.
  const fs::path folder = temp.path() / "kestrova-session-3";
  // Because the helper never removes a link, each attempt allowed by the timing fails and the
  // result is Stuck; the link's target survives.
  fs::create_directory_symlink(elsewhere.path(), folder);
  const HelperTiming timing{std::chrono::milliseconds(0), 3, std::chrono::milliseconds(1)};
  EXPECT_EQ(remove_scratch_helper(folder.string(), 0, temp.path(), timing), HelperResult::Stuck);
  EXPECT_TRUE(fs::exists(elsewhere.path()));
}

// ---------------------------------------------------------------------------
// Processes

TEST(Process, DetachedStartRunsInItsOwnSession) {
  TempDir temp;
  const fs::path marker = temp.path() / "marker";
  // Field 6 of /proc/$$/stat is the shell's session id. It is written to a .tmp file and then
  // renamed, so the marker appears only when complete and the reader never sees a partial number.
  const std::string script = "cut -d' ' -f6 /proc/$$/stat > '" + marker.string() + ".tmp' && mv '" +
                             marker.string() + ".tmp' '" + marker.string() + "'";
  const auto started = start_detached("/bin/sh", {"-c", script});
  ASSERT_TRUE(started) << started.error().detail;
  // Generous: only the outcome is checked, never how long it took.
  for (int i = 0; i < 600 && !fs::exists(marker); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(fs::exists(marker));
  std::ifstream in(marker);
  pid_t sid = 0;
  in >> sid;
  // A session id different from the test's own shows that the child left the test's session.
  EXPECT_NE(sid, getsid(0));
  // A program that cannot be started says why.
  EXPECT_EQ(testing::failure_of(start_detached(temp.path() / "no-such-program", {})),
            FileError(FileErrorKind::NotFound, "No such file or directory (os error 2)"));
  // The file is created without execute permission, so starting it maps EACCES to
  // PermissionDenied.
  write_file(temp.path() / "not-executable");
  EXPECT_EQ(testing::failure_of(start_detached(temp.path() / "not-executable", {})),
            FileError(FileErrorKind::PermissionDenied, "Permission denied (os error 13)"));
}

TEST(Process, ChildProcessesByName) {
  const pid_t child = sleeping_child("600");
  // exec may not have happened yet; the name changes to "sleep" when it has.
  for (int i = 0; i < 600 && child_processes("sleep").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(child_processes("sleep"), std::vector<pid_t>{child});
  // A partial name matches as well.
  EXPECT_EQ(child_processes("sle"), std::vector<pid_t>{child});
  EXPECT_TRUE(child_processes("WebKit").empty());
  kill(child, SIGKILL);
  // Ended but not yet waited for: no longer counted.
  for (int i = 0; i < 600 && !child_processes("sleep").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(child_processes("sleep").empty());
  // The child is reaped only after the check, since an ended but unreaped child must already be
  // excluded.
  waitpid(child, nullptr, 0);
}

TEST(Process, OwnExecutableAndPeakMemory) {
  const auto exe = own_executable();
  ASSERT_TRUE(exe);
  // The executable found is this test binary itself.
  EXPECT_EQ(exe->filename(), "scratch_test");
  const auto peak = peak_memory_bytes();
  ASSERT_TRUE(peak);
  EXPECT_GT(*peak, 0u);
  EXPECT_FALSE(process_running(ended_process()));
  EXPECT_TRUE(process_running(getppid()));
}

}  // namespace
}  // namespace kestrova
