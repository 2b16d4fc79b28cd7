// Real FTP servers for the tests, on 127.0.0.1 with a free port, a temporary root, one
// user and a random password: the scripted pyftpdlib server of scripted_ftpd.py, and
// vsftpd and ProFTPD with configurations of our own. ProFTPD cannot be installed beside
// vsftpd, so scripts/unpack-proftpd (run by scripts/setup) unpacks its Debian package
// into a cache folder of the tests. Start waits until the server listens; Stop (or the
// destructor) ends the process and removes the root.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ul::test {

enum class ServerKind { kPyftpdlib, kVsftpd, kProftpd };

const char* ServerName(ServerKind kind);

class FtpServer {
 public:
  FtpServer() = default;
  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;
  ~FtpServer();

  // `scriptOptions` go to the scripted server; for vsftpd and ProFTPD they are further
  // lines of its configuration ("dirlist_enable=NO" for a drop box). False with `why`
  // when the server cannot be started.
  bool Start(ServerKind kind, const std::vector<std::string>& scriptOptions, std::string& why);
  void Stop();

  std::string Url() const { return "127.0.0.1:" + std::to_string(port_); }
  std::uint16_t Port() const { return port_; }
  const std::string& User() const { return user_; }
  const std::string& Password() const { return password_; }
  // The server's root on disk.
  const std::string& Root() const { return root_; }
  // The remote path of a path below the root ("" for the root itself).
  std::string RemotePath(const std::string& relative) const;
  // Makes a directory below the root that the server's user may write into (on the system
  // servers, owned by that user).
  void MakeDirectory(const std::string& relative) const;

 private:
  bool StartScripted(const std::vector<std::string>& options, std::string& why);
  bool StartVsftpd(std::string& why);
  bool StartProftpd(std::string& why);
  // Takes the one FTP user of the system servers for this server, with its password.
  bool TakeSystemUser(std::string& why);
  // How one launch of a system server on port_ ended: kPortTaken when another process
  // took the port first, kFailed (with `why`) when another port would not help.
  enum class LaunchResult { kListening, kPortTaken, kFailed };
  // Runs `launch` on free ports until the server listens there or fails for another
  // reason; false with `why` (the server stopped) when it does not start.
  bool StartOnFreePort(const std::function<LaunchResult()>& launch, std::string& why);
  LaunchResult LaunchVsftpd(const std::string& emptyDir, std::string& why);
  // Writes ProFTPD's own user file (the system user's ids, the test's password, the root
  // as home) and gives its path; empty with `why` when the password cannot be hashed.
  std::string WriteProftpdUsers(std::string& why);
  LaunchResult LaunchProftpd(const std::string& program, const std::string& users,
                             std::string& why);
  // Waits until the server started as pid_ listens on port_.
  LaunchResult AwaitListening(std::string& why);

  ServerKind kind_ = ServerKind::kPyftpdlib;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  std::string base_;  // temporary folder holding the root and any configuration
  std::string root_;
  std::string user_;
  std::string password_;
  std::vector<std::string> configLines_;  // further configuration lines
  int userLock_ = -1;                     // held while this server owns the shared FTP user
  uid_t ownerUid_ = 0;
  gid_t ownerGid_ = 0;
};

// Under CI=true a server that cannot start fails the test; elsewhere it is skipped.
bool MissingServerIsFailure();

// A random text for passwords, never written to any file.
std::string RandomSecret();

}  // namespace ul::test
