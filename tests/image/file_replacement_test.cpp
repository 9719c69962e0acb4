// Saves replace the user's file whole: a save that fails or dies half-way leaves the old file and
// nothing beside it, permissions and the user's symbolic links stay, a link that another user left
// in a sticky directory leads nowhere, a file that cannot be replaced whole is not saved, and what
// is no regular file is written in place.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "lib/core/lib_error.h"
#include "lib/image/bmp_transfer.h"
#include "lib/image/raw_image.h"
#include "lib/panel/settings_file.h"
#include "tests/image/image_rig.h"

namespace tessel::test {
namespace {

namespace fs = std::filesystem;

struct Save {
  const char* name;
  std::function<int32_t(LibraryState&, const char*)> run;
  size_t size;  // bytes of a whole file
};

const Save kSaves[] = {
    {"raw", [](LibraryState& s, const char* path) { return storeRawImage(s, path); }, 327680},
    {"bmp", [](LibraryState& s, const char* path) { return saveBmp(s, path, 0, 0, 640, 512); },
     1078 + 327680},
};

std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A directory of its own for the files of one case.
std::string freshDirectory(ImageRig& rig, const char* name) {
  const std::string directory = rig.path(name);
  fs::create_directory(directory);
  return directory;
}

TEST(FileReplacement, FailedSaveKeepsTheOldFileAndLeavesNothingBeside) {
  for (const Save& save : kSaves) {
    SCOPED_TRACE(save.name);
    ImageRig rig;
    const std::string directory = freshDirectory(rig, "failed");
    const std::string path = directory + "/picture";
    const std::vector<uint8_t> old(5000, 0x5A);
    writeFileBytes(path, old);
    rig.fillWindow(1);
    rig.files().writeBudget = 200000;  // the disk fills half-way
    EXPECT_EQ(save.run(rig.state(), path.c_str()), 0);
    EXPECT_EQ(rig.state().lastError, ErrFileWrite);
    EXPECT_EQ(readFileBytes(path), old);
    EXPECT_EQ(namesIn(directory), std::vector<std::string>{"picture"});
  }
}

// The process dies in the middle of writing: the old file is still there, whole.
TEST(FileReplacement, SaveKilledHalfWayKeepsTheOldFile) {
  for (const Save& save : kSaves) {
    SCOPED_TRACE(save.name);
    ImageRig rig;
    const std::string path = rig.path("picture");
    const std::vector<uint8_t> old(5000, 0xA5);
    writeFileBytes(path, old);
    rig.fillWindow(2);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      rig.files().writeBudget = 200000;
      rig.files().killWhenFull = true;
      save.run(rig.state(), path.c_str());
      _exit(0);  // not reached: the save is killed
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not killed";
    EXPECT_EQ(readFileBytes(path), old);
  }
}

TEST(FileReplacement, KeepsPermissionsAndSymbolicLinks) {
  for (const Save& save : kSaves) {
    SCOPED_TRACE(save.name);
    ImageRig rig;
    rig.fillWindow(3);
    const std::string directory = freshDirectory(rig, "links");
    const std::string target = directory + "/target", link = directory + "/link";
    writeFileBytes(target, std::vector<uint8_t>(10, 1));
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    fs::create_symlink("target", link);  // relative, from the link's directory

    ASSERT_EQ(save.run(rig.state(), link.c_str()), 1);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "target");
    EXPECT_EQ(readFileBytes(target).size(), save.size);
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(namesIn(directory), (std::vector<std::string>{"link", "target"}));

    // A link to a file that does not exist yet makes that file.
    fs::create_symlink(directory + "/later", directory + "/dangling");
    ASSERT_EQ(save.run(rig.state(), (directory + "/dangling").c_str()), 1);
    EXPECT_TRUE(fs::is_symlink(directory + "/dangling"));
    EXPECT_EQ(readFileBytes(directory + "/later").size(), save.size);
  }
}

TEST(FileReplacement, NewFileTakesTheUmask) {
  ImageRig rig;
  const mode_t old = umask(027);
  const std::string path = rig.path("new.raw");
  EXPECT_EQ(storeRawImage(rig.state(), path.c_str()), 1);
  umask(old);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A device is written where it is: nothing may be renamed over it.
TEST(FileReplacement, DeviceIsWrittenInPlace) {
  for (const Save& save : kSaves) {
    SCOPED_TRACE(save.name);
    ImageRig rig;
    EXPECT_EQ(save.run(rig.state(), "/dev/null"), 1);
    struct stat info {};
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
  }
}

// The three saves of the kit, as the result a program sees: 0 for a save made, else the library
// error it left.
struct AnySave {
  const char* name;
  std::function<int32_t(LibraryState&, const char*)> run;
};

const AnySave kAllSaves[] = {
    {"raw", [](LibraryState& s, const char* path) { return storeRawImage(s, path) == 1 ? 0 : s.lastError; }},
    {"bmp", [](LibraryState& s,
               const char* path) { return saveBmp(s, path, 0, 0, 640, 512) == 1 ? 0 : s.lastError; }},
    {"settings", [](LibraryState& s,
                    const char* path) { return panel::writeSettings(s.boardControl, *s.env.files, path); }},
};

// A directory that other users may enter, for the cases that run a save as another user; removed
// with what it holds.
class OpenDirectory {
 public:
  OpenDirectory() {
    std::string pattern = (fs::temp_directory_path() / "tessel-files-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    if (!path_.empty()) chmod(path_.c_str(), 0755);
  }
  ~OpenDirectory() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Users of no account: the system knows a user by number alone.
constexpr uid_t kVictim = 61001;
constexpr uid_t kAttacker = 61002;

// Runs `work` in a child process as user `uid` (with the group of the same number) and gives its
// exit status, or -1 when the child could not become that user or did not end normally.
int asUser(uid_t uid, const std::function<int()>& work) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(255);
    _exit(work());
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

std::string readText(const std::string& path) {
  const std::vector<uint8_t> bytes = readFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// In a directory that is sticky and writable by all, a link that another user put there leads a
// save nowhere (the system's rule for following links there); links of the saving user, and of
// the directory's owner, are followed as anywhere.
TEST(FileReplacement, LinkOfAnotherUserInAStickyDirectoryIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "links of another user and a save as a third need root";
  OpenDirectory base;
  ASSERT_FALSE(base.path().empty());
  const std::string shared = base.path() + "/shared", home = base.path() + "/victim";
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  ASSERT_EQ(chown(home.c_str(), kVictim, kVictim), 0);
  auto fileOfVictim = [&](const std::string& name) {
    const std::string path = home + "/" + name;
    writeFileBytes(path, std::vector<uint8_t>{'o', 'l', 'd'});
    EXPECT_EQ(chown(path.c_str(), kVictim, kVictim), 0);
    return path;
  };
  auto linkOf = [&](const std::string& name, const std::string& target, uid_t owner) {
    const std::string link = shared + "/" + name;
    fs::create_symlink(target, link);
    EXPECT_EQ(lchown(link.c_str(), owner, owner), 0);
    return link;
  };

  for (const AnySave& save : kAllSaves) {
    SCOPED_TRACE(save.name);
    ImageRig rig;
    rig.fillWindow(4);
    const std::string planted =
        linkOf(std::string("planted.") + save.name, fileOfVictim("precious"), kAttacker);
    const std::string dangling = linkOf(std::string("dangling.") + save.name, home + "/made", kAttacker);
    const std::string own = linkOf(std::string("own.") + save.name, fileOfVictim("mine"), kVictim);
    const std::string owners = linkOf(std::string("owners.") + save.name, fileOfVictim("owners"), 0);
    auto saveAsVictim = [&](const std::string& path) {
      return asUser(kVictim, [&] { return save.run(rig.state(), path.c_str()); });
    };

    EXPECT_EQ(saveAsVictim(planted), ErrFileOpen);
    EXPECT_EQ(readText(home + "/precious"), "old");
    EXPECT_EQ(saveAsVictim(dangling), ErrFileOpen);
    EXPECT_FALSE(fs::exists(home + "/made"));
    EXPECT_TRUE(fs::is_symlink(planted) && fs::is_symlink(dangling));

    EXPECT_EQ(saveAsVictim(own), 0);
    EXPECT_NE(readText(home + "/mine"), "old");
    EXPECT_EQ(saveAsVictim(owners), 0);
    EXPECT_NE(readText(home + "/owners"), "old");
    EXPECT_TRUE(fs::is_symlink(own) && fs::is_symlink(owners));
    EXPECT_EQ(namesIn(home), (std::vector<std::string>{"mine", "owners", "precious"}));
    for (const auto& entry : fs::directory_iterator(home)) fs::remove(entry.path());
  }
}

// A file the user may write, in a directory that takes no new file, cannot be replaced whole: the
// save is refused and the file stays as it was, instead of being emptied and written in place.
TEST(FileReplacement, DirectoryThatTakesNoNewFileRefusesTheSave) {
  OpenDirectory base;
  ASSERT_FALSE(base.path().empty());
  const std::string directory = base.path() + "/closed", path = directory + "/file";
  ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
  writeFileBytes(path, std::vector<uint8_t>{'o', 'l', 'd'});
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(chmod(directory.c_str(), 0555), 0);
  // Root writes into any directory: the save then runs as another user.
  const bool root = geteuid() == 0;
  for (const AnySave& save : kAllSaves) {
    SCOPED_TRACE(save.name);
    ImageRig rig;
    rig.fillWindow(5);
    auto run = [&] { return save.run(rig.state(), path.c_str()); };
    EXPECT_EQ(root ? asUser(kVictim, run) : run(), ErrFileOpen);
    EXPECT_EQ(readText(path), "old");
    EXPECT_EQ(namesIn(directory), std::vector<std::string>{"file"});
  }
  chmod(directory.c_str(), 0755);
}

// A file the user may not write stays as it was, although its directory takes new files.
TEST(FileReplacement, WriteProtectedFileStaysAsItWas) {
  OpenDirectory base;
  ASSERT_FALSE(base.path().empty());
  const std::string path = base.path() + "/protected";
  writeFileBytes(path, std::vector<uint8_t>{'o', 'l', 'd'});
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  // Root writes any file: the save then runs as the owner of the directory and the file.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(base.path().c_str(), kVictim, kVictim), 0);
    ASSERT_EQ(chown(path.c_str(), kVictim, kVictim), 0);
  }
  for (const AnySave& save : kAllSaves) {
    SCOPED_TRACE(save.name);
    ImageRig rig;
    auto run = [&] { return save.run(rig.state(), path.c_str()); };
    EXPECT_EQ(root ? asUser(kVictim, run) : run(), ErrFileOpen);
    EXPECT_EQ(readText(path), "old");
    EXPECT_EQ(namesIn(base.path()), std::vector<std::string>{"protected"});
  }
}

// What a child traced by this process did: killed on entering one of its requests of the system
// (`request`, the system's number of it), or ended by itself.
struct TracedRun {
  bool traced = false;  // false: the system does not let this process trace its child
  bool killed = false;
  long request = -1;
};

// Runs `work` in a child and kills it (SIGKILL) as it enters its `n`th request of the system after
// `work` began, counting from 1.
TracedRun runKilledAt(int n, const std::function<void()>& work) {
  TracedRun run;
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(99);
    raise(SIGSTOP);  // the tracer counts from here on
    work();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFSTOPPED(status)) return run;
  run.traced = ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) == 0;
  int entered = 0, pending = 0;
  while (run.traced && ptrace(PTRACE_SYSCALL, child, nullptr, pending) == 0) {
    pending = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return run;  // ended by itself
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      pending = WSTOPSIG(status);  // a signal of its own: delivered
      continue;
    }
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) {
      run.traced = false;  // a system too old to tell a request's entry from its return
      break;
    }
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY && ++entered == n) {
      run.killed = true;
      run.request = static_cast<long>(info.entry.nr);
      break;
    }
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return run;
}

// A save killed at any of its requests of the system leaves the old file or the whole new one, and
// no other file; where there was no file, none or the whole new one.
TEST(FileReplacement, SaveKilledAtEveryRequestLeavesTheOldOrTheWholeNewFile) {
  for (const AnySave& save : kAllSaves) {
    for (const bool replaces : {true, false}) {
      SCOPED_TRACE(std::string(save.name) + (replaces ? ", over a file" : ", a new file"));
      ImageRig rig;
      rig.fillWindow(6);
      rig.state().boardControl.gamma = 1.25;
      const std::string reference = rig.path("reference");
      ASSERT_EQ(save.run(rig.state(), reference.c_str()), 0);
      const std::vector<uint8_t> whole = readFileBytes(reference), old(700, 0x3C);
      const std::string directory = freshDirectory(rig, "killed"), path = directory + "/saved";

      bool ended = false;
      for (int n = 1; n < 1000 && !ended; ++n) {
        fs::remove_all(directory);
        fs::create_directory(directory);
        if (replaces) writeFileBytes(path, old);
        const TracedRun run = runKilledAt(n, [&] { save.run(rig.state(), path.c_str()); });
        if (!run.traced) GTEST_SKIP() << "this system does not let a process trace its child";
        ended = !run.killed;
        SCOPED_TRACE("killed at request " + std::to_string(n) + " (system call " +
                     std::to_string(run.request) + ")");

        std::vector<std::string> others;
        for (const std::string& name : namesIn(directory))
          if (name != "saved") others.push_back(name);
        if (ended) {
          EXPECT_TRUE(readFileBytes(path) == whole) << "the save ran to its end";
        } else if (fs::exists(path)) {
          const std::vector<uint8_t> found = readFileBytes(path);
          EXPECT_TRUE(found == (replaces ? old : whole) || found == whole) << found.size() << " bytes";
        }
        if (others.empty()) continue;
        // The one moment no request of the system closes: over an old file the whole new one needs
        // a name of its own before rename puts it in place, and a kill can come between the two.
        const bool renamePending =
            run.request == SYS_rename || run.request == SYS_renameat || run.request == SYS_renameat2;
        EXPECT_TRUE(renamePending && replaces && others.size() == 1 &&
                    readFileBytes(directory + "/" + others[0]) == whole)
            << "left beside: " << others[0];
      }
      EXPECT_TRUE(ended) << "the save did not end";
    }
  }
}

}  // namespace
}  // namespace tessel::test

namespace tessel::test {
namespace {

// commitNew puts the file in place only where no file has the name when it is complete: one that
// came meanwhile stays as it was, and nothing is left beside it.
TEST(FileReplacement, CommitNewNeverReplacesAFile) {
  ImageRig rig;
  const std::string directory = freshDirectory(rig, "new");
  const std::string path = directory + "/picture";
  auto fresh = platform::systemFiles().createReplacement(path.c_str());
  ASSERT_NE(fresh, nullptr);
  size_t done = 0;
  ASSERT_TRUE(fresh->write("new", 3, done));
  ASSERT_TRUE(fresh->commitNew());
  fresh.reset();
  EXPECT_EQ(readFileBytes(path), (std::vector<uint8_t>{'n', 'e', 'w'}));

  auto late = platform::systemFiles().createReplacement((directory + "/late").c_str());
  ASSERT_NE(late, nullptr);
  ASSERT_TRUE(late->write("mine", 4, done));
  const std::vector<uint8_t> theirs = {'t', 'h', 'e', 'i', 'r', 's'};
  writeFileBytes(directory + "/late", theirs);  // another program's file, made meanwhile
  EXPECT_FALSE(late->commitNew());
  EXPECT_EQ(platform::lastError(), static_cast<uint32_t>(EEXIST));
  late.reset();
  EXPECT_EQ(readFileBytes(directory + "/late"), theirs);
  EXPECT_EQ(namesIn(directory), (std::vector<std::string>{"late", "picture"}));
}

}  // namespace
}  // namespace tessel::test
