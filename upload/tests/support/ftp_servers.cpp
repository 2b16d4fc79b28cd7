#include "ftp_servers.h"

#include <arpa/inet.h>
#include <crypt.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

// The current environment, passed unchanged to spawned programs and copied in StartScripted before
// the password is added.
extern char** environ;

namespace ul::test {

namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kVsftpd = "/usr/sbin/vsftpd";
constexpr const char* kVsftpdUser = "ulftptest";
constexpr const char* kProftpdInstalled = "/usr/sbin/proftpd";
// Where scripts/unpack-proftpd keeps ProFTPD's package, unpacked.
constexpr const char* kProftpdCache = "/var/cache/ul-test-proftpd";
// Bounds both the wait for the scripted server's port line and each wait in AwaitListening.
constexpr auto kStartTimeout = std::chrono::seconds(15);

// mkdtemp creates the folder with mode 0700; the chmod to 0755 lets server processes running as
// other users reach the root below it. Empty on failure, which Start checks.
std::string MakeTempFolder() {
  char pattern[] = "/tmp/ul-ftp-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) return {};
  chmod(made, 0755);
  return made;
}

// Binding port 0 makes the kernel pick an unused port, read back with getsockname. The port is
// only free at that moment, hence the retries in StartOnFreePort. Gives 0 when bind or getsockname
// fails.
std::uint16_t FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  std::uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

// A successful connect only shows that something accepts on the port, not that it is our server;
// AwaitListening therefore also asks ProcessListensOn.
bool Listens(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// True when the process `pid` holds the socket that listens on 127.0.0.1:port.
bool ProcessListensOn(pid_t pid, std::uint16_t port) {
  std::ifstream table("/proc/net/tcp");
  char wanted[32];
  // Rows in /proc/net/tcp show the local address as hex; port 2121, for example, gives
  // "0100007F:0849".
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  std::string line;
  std::string inode;
  // The header row never matches, and the loop stops at the first listening row for the port.
  while (inode.empty() && std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, node;
    // The tenth field is the socket's inode, which links the row to a file descriptor.
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
        timeout >> node;
    if (local == wanted && state == "0A") inode = node;  // 0A: listening
  }
  if (inode.empty()) return false;
  const std::string target = "socket:[" + inode + "]";
  std::error_code error;
  // If the fd folder cannot be opened, `error` is set, the loop runs zero times and the result is
  // false.
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code ignored;
    // A socket descriptor's link reads "socket:[inode]"; a failed read gives an empty path, which
    // never matches.
    if (std::filesystem::read_symlink(entry.path(), ignored).string() == target) return true;
  }
  return false;
}

// Runs a command with `input` on its standard input; true when it exits with 0.
bool RunWithInput(const std::vector<std::string>& argv, const std::string& input) {
  int pipeFds[2];
  // O_CLOEXEC keeps the write end out of the child, so the child sees end of input once the parent
  // closes it; dup2 onto fd 0 clears the flag on the copy.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // The program path must be absolute, because posix_spawn does no PATH search.
  const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent needs only the write end; the child holds its own copy of the read end as stdin.
  close(pipeFds[0]);
  if (spawned == 0 && !input.empty()) {
    [[maybe_unused]] const ssize_t written = write(pipeFds[1], input.data(), input.size());
  }
  // Closing the write end gives the child end of input, even when `input` is empty.
  close(pipeFds[1]);
  int status = 0;
  // A child killed by a signal or exiting with any nonzero code counts as failure.
  return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// vsftpd serves local users only: a dedicated system user without a home, whose
// password is set anew for each server. Needs root.
bool PrepareVsftpdUser(const std::string& password, uid_t& uid, gid_t& gid, std::string& why) {
  // Creates the user only when absent. chpasswd below reads "user:password" from stdin, which
  // keeps the password off every command line.
  if (getpwnam(kVsftpdUser) == nullptr &&
      !RunWithInput({"/usr/sbin/useradd", "--system", "--no-create-home", "--home-dir", "/",
                     "--shell", "/bin/sh", kVsftpdUser},
                    "")) {
    why = "useradd failed";
    return false;
  }
  if (!RunWithInput({"/usr/sbin/chpasswd"}, std::string(kVsftpdUser) + ":" + password + "\n")) {
    why = "chpasswd failed";
    return false;
  }
  // An existing user with another home is moved to "/".
  const passwd* entry = getpwnam(kVsftpdUser);
  // vsftpd enters the home folder before the configured root, so it must exist.
  if (entry != nullptr && std::string(entry->pw_dir) != "/" &&
      !RunWithInput({"/usr/sbin/usermod", "--home", "/", kVsftpdUser}, "")) {
    why = "usermod failed";
    return false;
  }
  // Looked up again because usermod may have changed the entry, and getpwnam's result is
  // overwritten by later calls.
  entry = getpwnam(kVsftpdUser);
  if (entry == nullptr) {
    why = "the FTP user is missing";
    return false;
  }
  uid = entry->pw_uid;
  gid = entry->pw_gid;
  return true;
}

// The server and every session process it forks share one process group, so that
// Stop ends them all.
int SpawnInOwnGroup(pid_t& pid, const char* path, const posix_spawn_file_actions_t* actions,
                    char* const* args, char* const* env) {
  // A process group of 0 makes the child's group id equal its pid, which is what Stop's
  // kill(-pid_) relies on. Gives posix_spawn's error number, 0 on success.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const int result = posix_spawn(&pid, path, actions, &attributes, args, env);
  posix_spawnattr_destroy(&attributes);
  return result;
}

// ProFTPD's server program: the installed one, or the one of its Debian package that
// scripts/unpack-proftpd (run by scripts/setup) unpacks into the tests' cache folder.
std::string ProftpdProgram(std::string& why) {
  // The installed program wins over the unpacked one.
  if (access(kProftpdInstalled, X_OK) == 0) return kProftpdInstalled;
  const std::string program = std::string(kProftpdCache) + "/root/usr/sbin/proftpd";
  if (access(program.c_str(), X_OK) == 0) return program;
  why = "no ProFTPD: neither " + std::string(kProftpdInstalled) + " nor " + program +
        " (scripts/setup unpacks it)";
  return {};
}

// A SHA-512 crypt hash of `password` for ProFTPD's user file.
std::string PasswordHash(const std::string& password) {
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  // "$6$" selects SHA-512. A count of 0 picks the default rounds, and null random bytes let the
  // library fetch its own randomness.
  if (crypt_gensalt_rn("$6$", 0, nullptr, 0, salt, sizeof salt) == nullptr) return {};
  crypt_data data{};
  const char* hash = crypt_r(password.c_str(), salt, &data);
  // A failing crypt may give a token that does not start with '$' instead of null, so both are
  // treated as failure.
  return hash != nullptr && hash[0] == '$' ? hash : std::string();
}

}  // namespace

const char* ServerName(ServerKind kind) {
  switch (kind) {
    case ServerKind::kPyftpdlib: return "pyftpdlib";
    case ServerKind::kVsftpd: return "vsftpd";
    case ServerKind::kProftpd: return "proftpd";
  }
  // Reached only for values outside the enumeration.
  return "?";
}

bool MissingServerIsFailure() {
  const char* ci = std::getenv("CI");
  // Only the exact text "true" counts; "1" or "yes" mean skip.
  return ci != nullptr && std::string(ci) == "true";
}

std::string RandomSecret() {
  std::random_device device;
  std::string secret = "Pw";
  // Each of 16 draws picks one of 32 characters, about 80 bits in all; 32 divides the generator's
  // range, so the modulo adds no bias.
  for (int i = 0; i < 16; ++i) secret += "abcdefghijkmnpqrstuvwxyz23456789"[device() % 32];
  return secret;
}

FtpServer::~FtpServer() { Stop(); }

bool FtpServer::Start(ServerKind kind, const std::vector<std::string>& scriptOptions,
                      std::string& why) {
  // Ending any earlier server first lets one object be started again.
  Stop();
  kind_ = kind;
  base_ = MakeTempFolder();
  if (base_.empty()) {
    why = "cannot make a temporary folder";
    return false;
  }
  root_ = base_ + "/root";
  mkdir(root_.c_str(), 0755);
  password_ = RandomSecret();
  // pyftpdlib takes its options as command-line arguments; the system servers append them to their
  // configuration files.
  configLines_ = kind == ServerKind::kPyftpdlib ? std::vector<std::string>{} : scriptOptions;
  if (kind == ServerKind::kPyftpdlib) return StartScripted(scriptOptions, why);
  return kind == ServerKind::kVsftpd ? StartVsftpd(why) : StartProftpd(why);
}

bool FtpServer::StartScripted(const std::vector<std::string>& options, std::string& why) {
  if (access(kPython, X_OK) != 0) {
    why = std::string(kPython) + " is missing";
    return false;
  }
  user_ = "uploader";
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    why = "pipe failed";
    return false;
  }
  // UPLOAD_TEST_SUPPORT_DIR comes from the build; the script reports its port as "PORT n" on
  // stdout.
  const std::string script = std::string(UPLOAD_TEST_SUPPORT_DIR) + "/scripted_ftpd.py";
  std::vector<std::string> argv = {kPython, script, "--root", root_, "--user", user_};
  argv.insert(argv.end(), options.begin(), options.end());
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // The password travels in the environment, never on a command line.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  environment.push_back("UL_TEST_FTP_PASSWORD=" + password_);
  std::vector<char*> env;
  for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout becomes the pipe, so its first line reaches the parent.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  const int spawned = SpawnInOwnGroup(pid_, kPython, &actions, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, read returns 0 as soon as the child exits, which ends the
  // loop early instead of waiting out the deadline.
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    pid_ = -1;
    why = "cannot start the scripted FTP server";
    return false;
  }
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  // Reads until a newline arrives or the deadline passes; the poll's 200 ms timeouts only re-check
  // the deadline.
  while (output.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd entry{pipeFds[0], POLLIN, 0};
    if (poll(&entry, 1, 200) <= 0) continue;
    char buffer[256];
    const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeFds[0]);
  unsigned port = 0;
  // "PORT 40123\n" gives 40123; any other output, 0 or a value above 65535 fails, and Stop kills
  // the child and removes the base folder.
  if (std::sscanf(output.c_str(), "PORT %u", &port) != 1 || port == 0 || port > 65535) {
    why = "the scripted FTP server did not start (is python3-pyftpdlib installed?)";
    Stop();
    return false;
  }
  port_ = static_cast<std::uint16_t>(port);
  return true;
}

bool FtpServer::TakeSystemUser(std::string& why) {
  // Root is needed for useradd, chpasswd and handing the root to the user.
  if (geteuid() != 0) {
    why = std::string(ServerName(kind_)) + " tests need root to serve their FTP user";
    return false;
  }
  user_ = kVsftpdUser;
  // Tests run in parallel processes, and each server sets the one user's password anew:
  // one such server at a time.
  userLock_ = open("/tmp/ul-ftp-vsftpd-user.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // flock blocks until any other test process running a system server closes its lock; the lock is
  // held until Stop closes the descriptor.
  if (userLock_ < 0 || flock(userLock_, LOCK_EX) != 0) {
    why = "cannot lock the FTP user";
    return false;
  }
  if (!PrepareVsftpdUser(password_, ownerUid_, ownerGid_, why)) return false;
  // The user must own the root to write uploads into it.
  if (chown(root_.c_str(), ownerUid_, ownerGid_) != 0) {
    why = "cannot hand the root to the FTP user";
    return false;
  }
  return true;
}

bool FtpServer::StartVsftpd(std::string& why) {
  if (access(kVsftpd, X_OK) != 0) {
    why = std::string(kVsftpd) + " is missing";
    return false;
  }
  if (!TakeSystemUser(why)) return false;
  // An empty folder for secure_chroot_dir, removed with the base folder.
  const std::string empty = base_ + "/empty";
  mkdir(empty.c_str(), 0755);
  // The lambda captures `empty` and `why` by reference; it is used only during this call.
  return StartOnFreePort([&] { return LaunchVsftpd(empty, why); }, why);
}

bool FtpServer::StartOnFreePort(const std::function<LaunchResult()>& launch, std::string& why) {
  // The port is chosen before the server binds it, so another process (a parallel test,
  // a build running the whole suite) may take it in between: then the server exits at
  // once and the next free port is tried.
  constexpr int kPortAttempts = 8;
  // kPortTaken tries a new port; kFailed stops at once, since another port would not help.
  for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
    port_ = FreePort();
    const LaunchResult started = launch();
    if (started == LaunchResult::kListening) return true;
    if (started == LaunchResult::kFailed) break;
  }
  // A launch may already have set `why`; eight lost ports in a row give the generic text.
  if (why.empty()) why = std::string(ServerName(kind_)) + " did not start";
  Stop();
  return false;
}

FtpServer::LaunchResult FtpServer::LaunchVsftpd(const std::string& emptyDir, std::string& why) {
  const std::string config = base_ + "/vsftpd.conf";
  std::ofstream file(config);
  // background=NO keeps vsftpd in the foreground, so pid_ is the listening process that
  // AwaitListening checks. The file is rewritten on each attempt with the new port_.
  file << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n"
       << "listen_port=" << port_ << "\n"
       << "background=NO\nseccomp_sandbox=NO\nanonymous_enable=NO\n"
       << "local_enable=YES\nwrite_enable=YES\nlocal_umask=022\n"
       << "local_root=" << root_ << "\n"
       << "chroot_local_user=NO\npam_service_name=vsftpd\n"
       << "userlist_enable=NO\nsecure_chroot_dir=" << emptyDir << "\n"
       << "connect_from_port_20=NO\nport_enable=YES\n"
       << "xferlog_enable=NO\nsyslog_enable=NO\nvsftpd_log_file=/dev/null\n"
       << "data_connection_timeout=20\nidle_session_timeout=60\n"
       // A refused login is answered at once, not a second later: with PAM's own
       // delay it came close to the tests' reply timeout.
       << "delay_failed_login=0\n";
  // Test lines come after the defaults, so they can override them.
  for (const std::string& line : configLines_) file << line << "\n";
  // Closing flushes the file before vsftpd reads it.
  file.close();
  char* args[] = {const_cast<char*>(kVsftpd), const_cast<char*>(config.c_str()), nullptr};
  if (SpawnInOwnGroup(pid_, kVsftpd, nullptr, args, environ) != 0) {
    pid_ = -1;
    why = "cannot start vsftpd";
    return LaunchResult::kFailed;
  }
  return AwaitListening(why);
}

FtpServer::LaunchResult FtpServer::AwaitListening(std::string& why) {
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  // Another server may already listen on the port: only a listener of our own process
  // counts as started.
  while (!Listens(port_) || !ProcessListensOn(pid_, port_)) {
    int status = 0;
    // WNOHANG reaps an exited child without blocking; clearing pid_ stops Stop from signalling a
    // reused pid.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Exited before listening: most likely the port was taken in the meantime.
      pid_ = -1;
      return LaunchResult::kPortTaken;
    }
    // On timeout pid_ stays set, so the Stop in StartOnFreePort kills the running server.
    if (std::chrono::steady_clock::now() > deadline) {
      why = std::string(ServerName(kind_)) + " did not start";
      return LaunchResult::kFailed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return LaunchResult::kListening;
}

bool FtpServer::StartProftpd(std::string& why) {
  const std::string program = ProftpdProgram(why);
  if (program.empty()) return false;
  if (!TakeSystemUser(why)) return false;
  const std::string users = WriteProftpdUsers(why);
  if (users.empty()) {
    // Stop releases the user lock taken above and removes the base folder.
    Stop();
    return false;
  }
  return StartOnFreePort([&] { return LaunchProftpd(program, users, why); }, why);
}

std::string FtpServer::WriteProftpdUsers(std::string& why) {
  const std::string hash = PasswordHash(password_);
  if (hash.empty()) {
    why = "cannot hash the password";
    return {};
  }
  const std::string users = base_ + "/users";
  {
    std::ofstream file(users);
    // A passwd-style line: user, hash, uid, gid, empty comment, the root as home, and a shell.
    file << user_ << ":" << hash << ":" << ownerUid_ << ":" << ownerGid_ << "::" << root_
         << ":/bin/sh\n";
  }
  // Only the owner may read the password hash.
  chmod(users.c_str(), 0600);
  return users;
}

FtpServer::LaunchResult FtpServer::LaunchProftpd(const std::string& program,
                                                 const std::string& users, std::string& why) {
  const std::string config = base_ + "/proftpd.conf";
  std::ofstream file(config);
  // Stock behaviour otherwise: ShowSymlinks is off unless the lines of a test say so.
  file << "ServerType standalone\nDefaultServer on\nUseIPv6 off\n"
       << "Port " << port_ << "\nDefaultAddress 127.0.0.1\nSocketBindTight on\n"
       << "User nobody\nGroup nogroup\n"
       << "PidFile " << base_ << "/proftpd.pid\nScoreboardFile " << base_ << "/scoreboard\n"
       << "DelayTable none\nWtmpLog off\nTransferLog none\nSystemLog " << base_ << "/log\n"
       << "UseReverseDNS off\nRequireValidShell off\nAuthOrder mod_auth_file.c\n"
       << "AuthUserFile " << users << "\nAllowOverwrite on\nUmask 022\n"
       << "ShowSymlinks off\n";
  for (const std::string& line : configLines_) file << line << "\n";
  file.close();
  const std::string configOption = "-c" + config;
  // -n keeps ProFTPD in the foreground so pid_ is the listener; -q quiets it; -c takes the
  // configuration path joined to the option.
  char* args[] = {const_cast<char*>(program.c_str()), const_cast<char*>("-n"),
                  const_cast<char*>("-q"), const_cast<char*>(configOption.c_str()), nullptr};
  if (SpawnInOwnGroup(pid_, program.c_str(), nullptr, args, environ) != 0) {
    pid_ = -1;
    why = "cannot start proftpd";
    return LaunchResult::kFailed;
  }
  return AwaitListening(why);
}

void FtpServer::Stop() {
  // The negative pid signals the whole group, sessions included, while waitpid reaps only the
  // leader. Each step resets its state, so repeated calls do nothing.
  if (pid_ > 0) {
    kill(-pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  if (userLock_ >= 0) {
    close(userLock_);  // releases the lock
    userLock_ = -1;
  }
  if (!base_.empty()) {
    std::error_code ignored;
    // Errors are ignored, so Stop never throws from the destructor.
    std::filesystem::remove_all(base_, ignored);
    base_.clear();
  }
}

std::string FtpServer::RemotePath(const std::string& relative) const {
  // The scripted server shows its root as "/"; the system servers run without chroot
  // and show the real path.
  const std::string top = kind_ == ServerKind::kPyftpdlib ? "" : root_;
  // With root "/tmp/ul-ftp-ab12Cd/root", "a/b" gives "/tmp/ul-ftp-ab12Cd/root/a/b" on vsftpd and
  // ProFTPD and "/a/b" on pyftpdlib; "" gives the root or "/".
  if (relative.empty()) return top.empty() ? "/" : top;
  return top + "/" + relative;
}

void FtpServer::MakeDirectory(const std::string& relative) const {
  const std::string path = root_ + "/" + relative;
  std::filesystem::create_directories(path);
  // The scripted server runs as the test's own user, which already owns what create_directories
  // made.
  if (kind_ == ServerKind::kPyftpdlib) return;
  std::string level = root_;
  // For "a/b" this chowns root/a, then root/a/b; the root itself was handed over in
  // TakeSystemUser.
  for (const auto& part : std::filesystem::path(relative)) {
    level += '/';
    level += part.string();
    [[maybe_unused]] const int changed = chown(level.c_str(), ownerUid_, ownerGid_);
  }
}

}  // namespace ul::test
