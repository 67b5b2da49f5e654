// The output path's rules, attacked through the program as it is run: what
// is not a regular file, links, sticky folders, descriptors, signals, limits,
// and what another user changes while the file is written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/Inspector.h"
#include "tests/support/Process.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/TempDir.h"

namespace {

// Makes args a run of the program as the user nobody. nobody runs a copy in
// bin, a folder of the test's own: the build tree may lie where nobody
// cannot go (a clone in /root, mode 0700). The program loads only the
// system's libraries. Returns why that cannot be done here, or "".
std::string AsNobody(const TempDir &bin, std::vector<std::string> *args) {
  if (!IsRoot() || access("/usr/bin/setpriv", X_OK) != 0) return "needs root and setpriv";
  std::string copy = bin.Path("velmora-inspector");
  std::error_code error;
  std::filesystem::copy_file(VELMORA_INSPECTOR, copy, error);
  if (error || chmod(bin.Root().c_str(), 0755) != 0 || chmod(copy.c_str(), 0755) != 0)
    return "cannot copy the program to " + bin.Root();
  std::vector<std::string> asNobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                       "--clear-groups"};
  std::vector<std::string> probe = asNobody;
  probe.insert(probe.end(), {copy, "--version"});
  ProcessResult r = RunProcess(probe, Env());
  if (r.Status != 0)
    return "nobody cannot run the program's copy in " + bin.Root() +
           " (a folder above it is closed to other users?): " + r.Err;
  asNobody.push_back(copy);
  args->insert(args->begin(), asNobody.begin(), asNobody.end());
  return "";
}

std::string ExpectedOpenFailure(int code) { return std::string(": ") + std::strerror(code); }

}  // namespace

TEST(CommandLineOutput, TargetsThatAreNotRegularFilesAreRefused) {
  TempDir dir;
  ASSERT_EQ(0, mkfifo(dir.Path("fifo").c_str(), 0644));
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::string socketPath = dir.Path("socket");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address));
  ASSERT_EQ(0, mkdir(dir.Path("folder").c_str(), 0755));
  ASSERT_EQ(0, symlink("folder", dir.Path("folder-link").c_str()));

  struct Case {
    std::string path;
    mode_t type;
  } cases[] = {{"/dev/null", S_IFCHR},        {"/dev/full", S_IFCHR},
               {dir.Path("fifo"), S_IFIFO},   {socketPath, S_IFSOCK},
               {dir.Path("folder"), S_IFDIR}, {dir.Path("folder-link"), S_IFLNK}};
  for (const Case &c : cases) {
    ProcessResult r = Inspector({"--name", "PC", "--output", c.path});
    EXPECT_EQ(2, r.Status) << c.path;
    EXPECT_NE(std::string::npos,
              r.Err.find("Грешка при записа на файла с хадуерната информация.\n" + c.path +
                         ": не е обикновен файл"))
        << r.Err;
    struct stat st;
    ASSERT_EQ(0, lstat(c.path.c_str(), &st)) << c.path;
    EXPECT_EQ(c.type, st.st_mode & S_IFMT) << c.path << " was replaced";
  }
  close(listener);
  EXPECT_EQ(4u, dir.Count());  // nothing left beside them
  EXPECT_EQ(0u, TempDir::CountIn(dir.Path("folder")));
}

TEST(CommandLineOutput, DashWritesTheFileToStandardOutput) {
  TempDir dir;
  std::string path = dir.Path("pc.si");
  ASSERT_EQ(0, Inspector({"--name", "PC", "--description", "a;b", "--output", path}).Status);
  ProcessResult r = Inspector({"--name", "PC", "--description", "a;b", "--output", "-"});
  ASSERT_EQ(0, r.Status) << r.Err;
  EXPECT_EQ(ReadFile(path), r.Out);  // the bytes alone: the message goes to stderr
  EXPECT_NE(std::string::npos, r.Err.find("създаден успешно"));
  EXPECT_EQ(1u, dir.Count());
}

TEST(CommandLineOutput, SymbolicLinksAreFollowed) {
  TempDir links, files;
  WriteFile(files.Path("real.si"), "previous");
  ASSERT_EQ(0, symlink(files.Path("real.si").c_str(), links.Path("absolute.si").c_str()));
  ASSERT_EQ(0, symlink("absolute.si", links.Path("chain.si").c_str()));
  ASSERT_EQ(
      0,
      symlink(("../" + std::filesystem::path(files.Root()).filename().string() + "/new.si").c_str(),
              links.Path("dangling.si").c_str()));
  for (const char *link : {"absolute.si", "chain.si", "dangling.si"}) {
    ProcessResult r = Inspector({"--name", link, "--output", links.Path(link)});
    ASSERT_EQ(0, r.Status) << link << r.Err;
    struct stat st;
    ASSERT_EQ(0, lstat(links.Path(link).c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link << " is no longer a link";
  }
  EXPECT_EQ(0u, ReadFile(files.Path("real.si")).find("( MachineName=chain.si;\r\n"));
  EXPECT_EQ(0u, ReadFile(files.Path("new.si")).find("( MachineName=dangling.si;\r\n"));
  EXPECT_EQ(3u, links.Count());
  EXPECT_EQ(2u, files.Count());  // the temporary files were made, and gone, here
}

TEST(CommandLineOutput, ReplacedFileKeepsOwnerGroupAndModeButNoSpecialBits) {
  if (!IsRoot()) GTEST_SKIP() << "giving a file to another user needs root";
  TempDir dir;
  std::string path = dir.Path("pc.si");
  WriteFile(path, "previous");
  ASSERT_EQ(0, chown(path.c_str(), 65534, 65534));
  ASSERT_EQ(0, chmod(path.c_str(), 06751));
  ProcessResult r = Inspector({"--name", "PC", "--output", path});
  ASSERT_EQ(0, r.Status) << r.Err;
  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(65534u, st.st_uid);
  EXPECT_EQ(65534u, st.st_gid);
  EXPECT_EQ(0751u, st.st_mode & 07777);
  EXPECT_EQ(0u, ReadFile(path).find("( MachineName=PC;"));
}

TEST(CommandLineOutput, FileTheUserCannotWriteIsRefused) {
  TempDir dir;
  ASSERT_EQ(0, chmod(dir.Root().c_str(), 0777));  // the folder is writable by all
  std::string path = dir.Path("pc.si");
  WriteFile(path, "previous");
  ASSERT_EQ(0, chmod(path.c_str(), 0444));
  std::vector<std::string> args = {"--name", "PC", "--output", path};
  TempDir bin;
  std::string why = AsNobody(bin, &args);
  if (!why.empty()) GTEST_SKIP() << why;
  ProcessResult r = RunProcess(args, Env());
  EXPECT_EQ(2, r.Status) << r.Err;
  EXPECT_NE(std::string::npos, r.Err.find(path + ExpectedOpenFailure(EACCES))) << r.Err;
  EXPECT_EQ("previous", ReadFile(path));
  EXPECT_EQ(1u, dir.Count());
}

TEST(CommandLineOutput, NamesUpToTheFileSystemLimit) {
  TempDir dir;
  for (size_t length : {247u, 248u, 255u}) {
    std::string name = std::string(length - 3, 'n') + ".si";
    ProcessResult r = Inspector({"--name", "PC", "--output", dir.Path(name)});
    EXPECT_EQ(0, r.Status) << length << r.Err;
    EXPECT_EQ(0u, ReadFile(dir.Path(name)).find("( MachineName=PC;")) << length;
  }
  EXPECT_EQ(3u, dir.Count());
}

namespace {

// Runs the program on args with the kernel holding it (fanotify) at the
// first open of a file in folder whose name starts with prefix; act runs
// then, and the program goes on once act has returned. Returns the wait
// status, or -1 when fanotify is not available here.
int HoldAtOpen(const std::string &folder, const std::string &prefix, std::vector<std::string> args,
               const std::function<void(pid_t)> &act, bool *held) {
  *held = false;
  int watch = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
  if (watch < 0) return -1;
  if (fanotify_mark(watch, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                    folder.c_str()) != 0) {
    close(watch);
    return -1;
  }
  args.insert(args.begin(), VELMORA_INSPECTOR);
  std::vector<std::string> env = Env();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char *> argv, envp;
    for (std::string &arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    for (std::string &e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  while (!*held) {
    struct pollfd poller = {watch, POLLIN, 0};
    if (poll(&poller, 1, 60000) != 1) break;  // it never opened such a file
    fanotify_event_metadata events[8];
    ssize_t n = read(watch, events, sizeof events);
    if (n <= 0) break;
    for (fanotify_event_metadata *e = events; FAN_EVENT_OK(e, n); e = FAN_EVENT_NEXT(e, n)) {
      char link[64], opened[4096] = {};
      std::snprintf(link, sizeof link, "/proc/self/fd/%d", e->fd);
      ssize_t length = readlink(link, opened, sizeof opened - 1);
      std::string name = length > 0 ? std::string(opened, length) : std::string();
      name = name.substr(name.rfind('/') + 1);
      if (!*held && e->pid == pid && name.compare(0, prefix.size(), prefix) == 0) {
        act(pid);
        *held = true;
      }
      fanotify_response answer = {e->fd, FAN_ALLOW};
      if (write(watch, &answer, sizeof answer) != static_cast<ssize_t>(sizeof answer)) break;
      close(e->fd);
    }
  }
  close(watch);  // any open still held is allowed
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// Runs a shell command as the attacker, uid and gid 4242.
int AsAttacker(const std::string &script, const std::vector<std::string> &args) {
  std::vector<std::string> argv = {
      "/usr/bin/setpriv", "--reuid=4242", "--regid=4242", "--clear-groups",
      "/bin/sh",          "-c",           script,         "sh"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, Env()).Status;
}

struct FileState {
  uid_t Owner;
  mode_t Mode;
  std::string Content;
  bool operator==(const FileState &other) const {
    return Owner == other.Owner && Mode == other.Mode && Content == other.Content;
  }
};

FileState StateOf(const std::string &path) {
  struct stat st = {};
  lstat(path.c_str(), &st);
  return {st.st_uid, st.st_mode, ReadFile(path)};
}

}  // namespace

// A signal that arrives while the file is being written removes the
// temporary file, leaves the target as it was and ends with 128 + signal:
// every signal that would end the program and can be caught. The kernel
// holds the program at the open of its temporary file while the signal is
// sent, so the signal meets it there every time.
TEST(CommandLineOutput, SignalDuringTheWriteLeavesNothingBehind) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                     SIGPROF, SIGPIPE, SIGXCPU, SIGSYS, SIGRTMIN}) {
    TempDir dir;
    std::string path = dir.Path("pc.si");
    WriteFile(path, "previous");
    bool held = false;
    int status = HoldAtOpen(
        dir.Root(), ".velmora-", {"--name", "PC", "--output", path},
        [signal](pid_t pid) { kill(pid, signal); }, &held);
    if (status < 0) GTEST_SKIP() << "fanotify is not available here: " << std::strerror(errno);
    ASSERT_TRUE(held) << "the program never opened its temporary file";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(128 + signal, WEXITSTATUS(status));
    EXPECT_EQ("previous", ReadFile(path));
    EXPECT_EQ(1u, dir.Count()) << "signal " << signal;
  }
}

// A signal the caller ignores (nohup) stays ignored through the write: the
// program goes on, replaces the file and keeps nothing else.
TEST(CommandLineOutput, SignalTheCallerIgnoresStaysIgnored) {
  TempDir dir;
  std::string path = dir.Path("pc.si");
  WriteFile(path, "previous");
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(0, sigaction(SIGHUP, &ignore, &previous));  // (the child inherits it)
  bool held = false;
  int status = HoldAtOpen(
      dir.Root(), ".velmora-", {"--name", "PC", "--output", path},
      [](pid_t pid) { kill(pid, SIGHUP); }, &held);
  sigaction(SIGHUP, &previous, nullptr);
  if (status < 0) GTEST_SKIP() << "fanotify is not available here: " << std::strerror(errno);
  ASSERT_TRUE(held) << "the program never opened its temporary file";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ(0u, ReadFile(path).find("( MachineName=PC;"));
  EXPECT_EQ(1u, dir.Count());
}

// The attack on a root run in a shared sticky folder: the user who owns
// the folder and the old file (any other user's file is refused there)
// swaps it for a link to a file of root's while the program writes. Held at each moment of the
// write, the swap changes nothing outside the target: the new file takes the link's place.
TEST(CommandLineOutput, TargetSwappedForALinkDuringTheWrite) {
  if (!IsRoot() || access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv, to act as another user";
  for (const char *moment : {"pc.si", ".velmora-"}) {
    TempDir shared, elsewhere;
    ASSERT_EQ(0, chmod(shared.Root().c_str(), 01777));
    ASSERT_EQ(0, chown(shared.Root().c_str(), 4242, 4242));
    if (AsAttacker("test -w \"$1\" && test -x \"$1\"", {shared.Root()}) != 0)
      GTEST_SKIP() << "uid 4242 cannot reach " << shared.Root() << ": a folder above it is closed";
    std::string target = shared.Path("pc.si"), secret = elsewhere.Path("shadow");
    WriteFile(secret, "root's own");
    ASSERT_EQ(0, chmod(secret.c_str(), 0600));
    WriteFile(target, "previous");
    ASSERT_EQ(0, chown(target.c_str(), 4242, 4242));
    ASSERT_EQ(0, chmod(target.c_str(), 0666));
    FileState before = StateOf(secret);
    bool held = false;
    int status = HoldAtOpen(
        shared.Root(), moment, {"--name", "PC", "--output", target},
        [&](pid_t) {
          EXPECT_EQ(0, AsAttacker("rm -f \"$1\" && ln -s \"$2\" \"$1\"", {target, secret}));
        },
        &held);
    if (status < 0) GTEST_SKIP() << "fanotify is not available here";
    ASSERT_TRUE(held) << moment;
    EXPECT_TRUE(WIFEXITED(status)) << moment;
    EXPECT_TRUE(before == StateOf(secret)) << moment << ": the file elsewhere was changed";
    struct stat st;
    ASSERT_EQ(0, lstat(target.c_str(), &st)) << moment;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << moment;
    EXPECT_EQ(0u, ReadFile(target).find("( MachineName=PC;")) << moment;
    EXPECT_EQ(1u, shared.Count()) << moment;
  }
}

// The same attack one level up: the user who owns the target's folder
// swaps that folder for a link to a folder of root's while the program
// writes. The folder is held open, so the file lands in the folder the
// path named at the start.
TEST(CommandLineOutput, TargetFolderSwappedForALinkDuringTheWrite) {
  if (!IsRoot() || access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv, to act as another user";
  for (const char *moment : {"pc.si", ".velmora-"}) {
    TempDir shared, elsewhere;
    ASSERT_EQ(0, chmod(shared.Root().c_str(), 01777));
    if (AsAttacker("test -w \"$1\" && test -x \"$1\"", {shared.Root()}) != 0)
      GTEST_SKIP() << "uid 4242 cannot reach " << shared.Root() << ": a folder above it is closed";
    std::string folder = shared.Path("d"), target = folder + "/pc.si";
    std::string secret = elsewhere.Path("pc.si");
    WriteFile(secret, "root's own");
    ASSERT_EQ(0, chmod(secret.c_str(), 0600));
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    WriteFile(target, "previous");
    ASSERT_EQ(0, chown(folder.c_str(), 4242, 4242));
    ASSERT_EQ(0, chown(target.c_str(), 4242, 4242));
    FileState before = StateOf(secret);
    bool held = false;
    int status = HoldAtOpen(
        folder, moment, {"--name", "PC", "--output", target},
        [&](pid_t) {
          EXPECT_EQ(0, AsAttacker("mv \"$1\" \"$1.old\" && ln -s \"$2\" \"$1\"",
                                  {folder, elsewhere.Root()}));
        },
        &held);
    if (status < 0) GTEST_SKIP() << "fanotify is not available here";
    ASSERT_TRUE(held) << moment;
    EXPECT_TRUE(WIFEXITED(status)) << moment;
    EXPECT_TRUE(before == StateOf(secret)) << moment << ": the file elsewhere was changed";
    EXPECT_EQ(1u, elsewhere.Count()) << moment;
    EXPECT_EQ(0u, ReadFile(folder + ".old/pc.si").find("( MachineName=PC;")) << moment;
    EXPECT_EQ(1u, TempDir::CountIn(folder + ".old")) << moment;
  }
}

// Links are followed as the kernel follows them (fs.protected_symlinks): in
// a sticky folder that anyone may write, only a link of the folder's owner
// or of the one following it; a link that names a folder of the path as
// much as one that names the file.
TEST(CommandLineOutput, LinksInSharedStickyFolders) {
  if (!IsRoot()) GTEST_SKIP() << "giving a link to another user needs root";
  struct Case {
    mode_t folderMode;
    uid_t folderOwner, linkOwner;
    bool followed;
  } cases[] = {{01777, 0, 4242, false}, {01777, 0, 0, true},        {01777, 4242, 4242, true},
               {01777, 4242, 0, true},  {01777, 4242, 4243, false}, {0777, 0, 4242, true},
               {0755, 0, 4242, true}};
  // Where the link stands: the file itself, its folder, the folder above.
  for (const char *below : {"", "/real.si", "/sub/real.si"}) {
    for (const Case &c : cases) {
      TempDir shared, elsewhere;
      ASSERT_EQ(0, chmod(shared.Root().c_str(), c.folderMode));
      ASSERT_EQ(0, chown(shared.Root().c_str(), c.folderOwner, c.folderOwner));
      ASSERT_EQ(0, mkdir(elsewhere.Path("sub").c_str(), 0755));
      std::string link = shared.Path("pc.si"), target = link + below;
      std::string named = *below == '\0' ? elsewhere.Path("real.si") : elsewhere.Root();
      std::string file = elsewhere.Root() + (*below == '\0' ? "/real.si" : below);
      WriteFile(file, "previous");
      ASSERT_EQ(0, symlink(named.c_str(), link.c_str()));
      ASSERT_EQ(0, lchown(link.c_str(), c.linkOwner, c.linkOwner));
      ProcessResult r = Inspector({"--name", "PC", "--output", target});
      std::string what = target + " " + std::to_string(c.folderMode) + "/" +
                         std::to_string(c.folderOwner) + "/" + std::to_string(c.linkOwner);
      EXPECT_EQ(c.followed ? 0 : 2, r.Status) << what << r.Err;
      EXPECT_EQ(c.followed, ReadFile(file) != "previous") << what;
      if (!c.followed) {
        EXPECT_NE(std::string::npos, r.Err.find(link + ": символната връзка не се следва"))
            << r.Err;
      }
      struct stat st;
      ASSERT_EQ(0, lstat(link.c_str(), &st));
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << what;
      EXPECT_EQ(1u, shared.Count()) << what;
      bool deep = std::strcmp(below, "/sub/real.si") == 0;
      EXPECT_EQ(deep ? 1u : 2u, elsewhere.Count()) << what;
      EXPECT_EQ(deep ? 1u : 0u, TempDir::CountIn(elsewhere.Path("sub"))) << what;
    }
  }
}

// Files are replaced as the kernel's fs.protected_regular lets them be
// opened: in a sticky folder that anyone may write, a file of neither the
// folder's owner nor the caller is refused. Elsewhere root's new file takes
// the old one's owner, mode and ACL only where root could have replaced it
// by the owners and modes alone; else it is root's, with a plain create's
// mode and no ACL, and the old file's owner cannot rewrite it.
TEST(CommandLineOutput, ForeignFilesInSharedFolders) {
  if (!IsRoot() || access("/usr/bin/setfacl", X_OK) != 0)
    GTEST_SKIP() << "needs root and setfacl, to give a file and an ACL to another user";
  mode_t mask = umask(0);
  umask(mask);
  struct Case {
    mode_t folderMode;
    uid_t folderOwner, fileOwner;
    enum { Refused, Carried, Root } outcome;
  } cases[] = {{01777, 0, 4242, Case::Refused}, {01777, 4242, 4243, Case::Refused},
               {01777, 4242, 4242, Case::Root}, {01777, 0, 0, Case::Carried},
               {01777, 4242, 0, Case::Carried}, {0777, 0, 4242, Case::Carried},
               {0755, 0, 4242, Case::Carried},  {0755, 4242, 4242, Case::Root},
               {0775, 4242, 4242, Case::Root}};
  for (const Case &c : cases) {
    TempDir shared;
    std::string path = shared.Path("pre.si");
    WriteFile(path, "previous");
    ASSERT_EQ(0, chown(path.c_str(), c.fileOwner, c.fileOwner));
    ASSERT_EQ(0, chmod(path.c_str(), 0666));
    ASSERT_EQ(0, RunProcess({"/usr/bin/setfacl", "-m", "u:4244:rw", path}, Env()).Status);
    ASSERT_EQ(0, chown(shared.Root().c_str(), c.folderOwner, c.folderOwner));
    ASSERT_EQ(0, chmod(shared.Root().c_str(), c.folderMode));
    ProcessResult r = Inspector({"--name", "PC", "--output", path});
    std::string what = std::to_string(c.folderMode) + "/" + std::to_string(c.folderOwner) + "/" +
                       std::to_string(c.fileOwner);
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st)) << what;
    bool acl = getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) > 0;
    if (c.outcome == Case::Refused) {
      EXPECT_EQ(2, r.Status) << what << r.Err;
      EXPECT_NE(std::string::npos,
                r.Err.find(path + ": файлът не се заменя: лежи в споделена папка с лепкав бит"))
          << what << r.Err;
      EXPECT_NE(std::string::npos, r.Err.find("protected_regular")) << r.Err;
      EXPECT_EQ("previous", ReadFile(path)) << what;
      EXPECT_EQ(c.fileOwner, st.st_uid) << what;
    } else {
      EXPECT_EQ(0, r.Status) << what << r.Err;
      EXPECT_EQ(0u, ReadFile(path).find("( MachineName=PC;")) << what;
      bool carried = c.outcome == Case::Carried;
      EXPECT_EQ(carried ? c.fileOwner : 0u, st.st_uid) << what;
      EXPECT_EQ(carried ? c.fileOwner : 0u, st.st_gid) << what;
      EXPECT_EQ(carried ? 0666u : 0666u & ~mask, st.st_mode & 07777) << what;
      EXPECT_EQ(carried, acl) << what;
    }
    EXPECT_EQ(1u, shared.Count()) << what;
  }
}

// A path that cannot be written says why, naming the part of the path that
// is at fault; nothing in /proc is a file to replace.
TEST(CommandLineOutput, ReasonsNameThePartAtFault) {
  TempDir dir;
  WriteFile(dir.Path("file"), "text");
  ASSERT_EQ(0, symlink("loop-b", dir.Path("loop-a").c_str()));
  ASSERT_EQ(0, symlink("loop-a", dir.Path("loop-b").c_str()));
  ASSERT_EQ(0, symlink("gone/deeper", dir.Path("dangling").c_str()));
  struct Case {
    std::string target, shown;
  } cases[] = {
      {dir.Path("loop-a/x.si"), ": " + std::string(std::strerror(ELOOP))},
      {dir.Path("loop-a"), dir.Path("loop-a: ") + std::strerror(ELOOP)},
      {dir.Path("dangling/x.si"), dir.Path("gone: ") + std::strerror(ENOENT)},
      {dir.Path("file/x.si"), dir.Path("file: ") + std::strerror(ENOTDIR)},
      {dir.Path("missing/.."), dir.Path("missing: ") + std::strerror(ENOENT)},
      {dir.Path("missing/x.si"), dir.Path("missing: ") + std::strerror(ENOENT)},
      {"/proc/self/comm", "/proc/self/comm: не е обикновен файл"},
      {"/proc/1/comm", "/proc/1/comm: не е обикновен файл"},
  };
  for (const Case &c : cases) {
    ProcessResult r = Inspector({"--name", "PC", "--output", c.target});
    EXPECT_EQ(2, r.Status) << c.target << r.Err;
    EXPECT_NE(std::string::npos, r.Err.find(c.shown)) << c.target << "\n" << r.Err;
  }
  EXPECT_EQ(4u, dir.Count());
}

// An append-only or immutable folder would keep the temporary file for
// good: such a folder is refused, naming it, before anything is made there.
TEST(CommandLineOutput, AppendOnlyOrImmutableFolderIsRefused) {
  if (!IsRoot() || access("/usr/bin/chattr", X_OK) != 0)
    GTEST_SKIP() << "needs root and chattr, to lock a folder";
  for (const char *flag : {"+a", "+i"}) {
    for (bool exists : {false, true}) {
      TempDir dir;
      std::string path = dir.Path("pc.si");
      if (exists) WriteFile(path, "previous");
      if (RunProcess({"/usr/bin/chattr", flag, dir.Root()}, Env()).Status != 0)
        GTEST_SKIP() << "chattr " << flag << " is not supported on " << dir.Root();
      ProcessResult r = Inspector({"--name", "PC", "--output", path});
      unsigned left = dir.Count();
      std::string content = ReadFile(path);
      RunProcess({"/usr/bin/chattr", std::string("-") + (flag + 1), dir.Root()}, Env());
      EXPECT_EQ(2, r.Status) << flag << r.Err;
      EXPECT_NE(std::string::npos, r.Err.find(dir.Root() + ": в папката може само да се добавя"))
          << r.Err;
      EXPECT_EQ(exists ? 1u : 0u, left) << flag << ": a file was left behind";
      EXPECT_EQ(exists ? "previous" : "", content) << flag;
    }
  }
}

// The folder is looked up once: renamed while the file is written, the file
// still lands in it, and nothing is left behind.
TEST(CommandLineOutput, FolderRenamedDuringTheWrite) {
  TempDir dir;
  std::string folder = dir.Path("a"), moved = dir.Path("b");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  WriteFile(folder + "/pc.si", "previous");
  bool held = false;
  int status = HoldAtOpen(
      folder, ".velmora-", {"--name", "PC", "--output", folder + "/pc.si"},
      [&](pid_t) { ASSERT_EQ(0, rename(folder.c_str(), moved.c_str())); }, &held);
  if (status < 0) GTEST_SKIP() << "fanotify is not available here";
  ASSERT_TRUE(held);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ(0u, ReadFile(moved + "/pc.si").find("( MachineName=PC;"));
  EXPECT_EQ(1u, TempDir::CountIn(moved));
  EXPECT_EQ(1u, dir.Count());
}

// Names of this process's descriptors are streams, as "-" is: written to,
// never replaced. A link that leads into /proc is not followed there.
TEST(CommandLineOutput, DescriptorNamesAreWrittenAsStreams) {
  TempDir dir;
  std::string log = dir.Path("audit.log"), reference = dir.Path("pc.si");
  ASSERT_EQ(0, Inspector({"--name", "PC", "--output", reference}).Status);
  for (const char *target : {"/dev/stdout", "/proc/self/fd/1", "/dev/fd/1", "/dev/fd/3"}) {
    WriteFile(log, "earlier lines\n");
    std::string redirect = std::strcmp(target, "/dev/fd/3") == 0 ? " 3>>\"$log\"" : " >>\"$log\"";
    ProcessResult r = Shell("log=$1; shift; exec \"$0\" \"$@\"" + redirect,
                            {log, "--name", "PC", "--output", target});
    EXPECT_EQ(0, r.Status) << target << r.Err;
    EXPECT_EQ("earlier lines\n" + ReadFile(reference), ReadFile(log)) << target;
    // The message goes where the file's bytes do not.
    bool onOutput = std::strcmp(target, "/dev/fd/3") == 0;
    EXPECT_NE(std::string::npos, (onOutput ? r.Out : r.Err).find("създаден успешно")) << target;
  }
  ProcessResult closed = Inspector({"--name", "PC", "--output", "/dev/fd/9"});
  EXPECT_EQ(2, closed.Status);
  EXPECT_NE(std::string::npos, closed.Err.find("/dev/fd/9: " + std::string(std::strerror(EBADF))))
      << closed.Err;
  WriteFile(log, "earlier lines\n");
  ASSERT_EQ(0, symlink("/proc/self/fd/1", dir.Path("out.si").c_str()));
  ProcessResult linked = Shell("log=$1; shift; exec \"$0\" \"$@\" >>\"$log\"",
                               {log, "--name", "PC", "--output", dir.Path("out.si")});
  EXPECT_EQ(2, linked.Status) << linked.Err;
  EXPECT_NE(std::string::npos, linked.Err.find("не е обикновен файл")) << linked.Err;
  EXPECT_EQ("earlier lines\n", ReadFile(log));
  EXPECT_EQ(3u, dir.Count());
}

// A file-size limit fails the write (status 2, with the reason) instead of
// ending the program, and the old file stays.
TEST(CommandLineOutput, FileSizeLimitIsAWriteError) {
  TempDir dir;
  std::string path = dir.Path("pc.si");
  WriteFile(path, "previous");
  ProcessResult r = Shell("ulimit -f 0 && exec \"$0\" \"$@\"", {"--name", "PC", "--output", path});
  EXPECT_EQ(2, r.Status) << r.Err;
  EXPECT_NE(std::string::npos, r.Err.find(path + ": " + std::strerror(EFBIG))) << r.Err;
  EXPECT_EQ("previous", ReadFile(path));
  EXPECT_EQ(1u, dir.Count());
}

// A replaced file keeps its extended attributes: user attributes and POSIX
// ACLs (security labels go the same way, where a security module sets them).
TEST(CommandLineOutput, ReplacedFileKeepsExtendedAttributes) {
  TempDir dir;
  std::string path = dir.Path("pc.si");
  WriteFile(path, "previous");
  if (setxattr(path.c_str(), "user.velmora.note", "kept", 4, 0) != 0)
    GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
  bool acl = access("/usr/bin/setfacl", X_OK) == 0 &&
             RunProcess({"/usr/bin/setfacl", "-m", "u:65534:r", path}, Env()).Status == 0;
  ASSERT_EQ(
      0,
      RunProcess({"/usr/bin/setfattr", "-n", "user.second", "-v", "0x00ff", path}, Env()).Status);
  auto Attributes = [](const std::string &file) {
    std::vector<std::string> values;
    for (const char *name : {"user.velmora.note", "user.second", "system.posix_acl_access"}) {
      char value[256];
      ssize_t n = getxattr(file.c_str(), name, value, sizeof value);
      values.push_back(n < 0 ? std::string("-") : std::string(value, n));
    }
    return values;
  };
  std::vector<std::string> before = Attributes(path);
  ASSERT_EQ(0, Inspector({"--name", "PC", "--output", path}).Status);
  EXPECT_EQ(0u, ReadFile(path).find("( MachineName=PC;"));
  EXPECT_EQ(before, Attributes(path));
  EXPECT_EQ("kept", before[0]);
  if (acl) {
    ProcessResult shown = RunProcess({"/usr/bin/getfacl", "-c", path}, Env());
    EXPECT_NE(std::string::npos, shown.Out.find("user:nobody:r--")) << shown.Out;
  }
  EXPECT_EQ(1u, dir.Count());
}
