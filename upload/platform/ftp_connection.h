// The FTP client that the uploader works with: one logged-in control connection with a
// current directory, the directory operations, listings, and remote files written in
// blocks over active-mode data connections in binary type.
//
// Operations answer true/false and leave the reason in GetLastError(); an error reply of
// the server gives ErrorCode::kExtendedError and its text in GetLastResponseInfo().
// Opening the connection, opening a remote file and writing to it throw
// InternetException instead. One transfer at a time: while a RemoteFile is open every
// other operation fails with kInvalidState.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "active_data.h"
#include "control_channel.h"
#include "ftp_listing.h"
#include "internet_error.h"
#include "socket_io.h"

namespace ul::net {

enum class FtpState {
  kClosed,
  kConnecting,
  kGreeting,
  kUser,
  kPassword,
  kType,
  kReady,
  kCommand,
  kPort,
  kTransferStart,
  kTransferring,
  kTransferEnd,
  kCount
};

const char* FtpStateName(FtpState state);

class RemoteFile;

class FtpConnection {
 public:
  // Connects to host:port and logs in; throws InternetException. The password is kept
  // only to mask it in the server's replies. Once the server has accepted the login, every
  // wait on the server (replies, the reply to TYPE first, the server's data connection, a
  // listing) calls the host as `afterLogin` says; when the host asks to stop, the
  // operation fails with kCancelled and the connection closes at once.
  FtpConnection(const std::string& host, std::uint16_t port, const std::string& user,
                const std::string& password, HostCalls afterLogin = {});
  FtpConnection(const FtpConnection&) = delete;
  FtpConnection& operator=(const FtpConnection&) = delete;
  ~FtpConnection();

  bool SetCurrentDirectory(std::string_view directory);
  bool GetCurrentDirectory(std::string& directory);
  bool CreateDirectory(std::string_view directory);
  bool RemoveDirectory(std::string_view directory);
  bool Remove(std::string_view file);
  // LIST of `name` (the current directory when empty); false when the server gives no
  // listing. The listing is read whole, up to kMaxListingBytes; a longer one fails with
  // kProtocolError, and the connection stays usable when the server then answers.
  // `unparsed`, when given, receives the count of lines that were not understood.
  // The listing's data must have come by `listingEnd` (FtpTimeouts::listing from now
  // when not given).
  bool List(std::string_view name, std::vector<ListingEntry>& entries,
            std::size_t* unparsed = nullptr, std::optional<Deadline> listingEnd = std::nullopt);
  // Sends a command that only asks about `name` (SIZE, MDTM) and gives its final reply,
  // whatever its code; false when no reply came (the reason in GetLastError()).
  bool Ask(std::string_view verb, std::string_view name, Reply& reply);
  // The same for any command, where the argument may also be empty (FEAT).
  bool Exchange(std::string_view verb, std::string_view argument, Reply& reply);
  // STOR of `name` in binary type; throws InternetException when the server refuses.
  std::unique_ptr<RemoteFile> OpenFile(std::string_view name);
  // Says goodbye and closes; later operations fail.
  void Close();

  const LastError& GetLastError() const { return lastError_; }
  // The text of the server's last reply (lines joined with "\n").
  bool GetLastResponseInfo(std::string& text) const;
  FtpState State() const { return state_; }
  // False once the control connection is gone; every later operation fails.
  bool IsOpen() const { return channel_.IsOpen(); }

 private:
  friend class RemoteFile;

  void SetState(FtpState next);
  void Fail(LastError error);
  bool FailWithReply(const Reply& reply);
  bool ReadReply(Reply& reply);
  bool ReadReply(Reply& reply, Deadline deadline);
  // Sends one command and reads its final reply (preliminary 1xx replies are skipped).
  bool Command(std::string_view verb, std::string_view argument, Reply& reply);
  bool SimpleCommand(std::string_view verb, std::string_view argument);
  bool CheckArgument(std::string_view argument, bool allowEmpty);
  bool Ready();
  void Login(const std::string& host, std::uint16_t port, const std::string& user,
             const std::string& password, HostCalls afterLogin);
  // PORT/EPRT, the transfer command, its preliminary reply and the server's connection.
  int StartTransfer(std::string_view verb, std::string_view argument);
  bool FinishTransfer();
  bool FinishTransfer(Deadline deadline);
  // Waits until a transfer's final reply can be read or `deadline` passes, making the
  // call meanwhile: false when it asked to stop.
  bool AwaitFinalReply(Deadline deadline, const WhileWaiting& whileWaiting);
  // A final reply where a transfer should have begun; always -1.
  int TransferRefused(const Reply& reply);

  ControlChannel channel_;
  ActiveListener listener_;  // opened for the first transfer, kept for the session
  FtpState state_ = FtpState::kClosed;
  LastError lastError_;
  LastError closedBy_;  // the failure that closed the connection
  std::string lastResponse_;
  std::optional<Reply> earlyFinal_;    // a transfer's final reply that came before its data
  std::optional<Deadline> goodbyeBy_;  // after a stopped transfer, QUIT waits only until then
  HostCalls hostCalls_;
  bool hostCallsPaused_ = false;  // a stopped transfer's end: the host has had its say
  HostCalls* ActiveHostCalls() {
    return hostCalls_.Active() && !hostCallsPaused_ ? &hostCalls_ : nullptr;
  }
};

class RemoteFile {
 public:
  // Called while the transfer waits on the server (a send that waits for room, the wait
  // for the final reply), every FtpTimeouts::waitCall; true stops the transfer (Stop).
  using WaitCall = std::function<bool()>;

  RemoteFile(FtpConnection& connection, int dataSocket);
  RemoteFile(const RemoteFile&) = delete;
  RemoteFile& operator=(const RemoteFile&) = delete;
  // Ends an unclosed transfer without reporting.
  ~RemoteFile();

  // Sends all bytes; throws InternetException when the data connection fails. When
  // `whileWaiting` stops the transfer during the send, the rest of the bytes are still
  // handed over as after Stop.
  void Write(const void* data, std::size_t size, const WaitCall& whileWaiting = {});
  // Ends the transfer and reads the server's final reply: false (reason in the
  // connection's last error) unless the server confirmed the file with a 2xx reply.
  bool Close(const WaitCall& whileWaiting = {});
  // The transfer ends with the bytes written so far and those of the next Write, and
  // nothing holds the caller for long any more: from now on those bytes are handed to
  // the system without waiting for the server to read them (they reach it after the
  // call has returned, as the end of the file), and Close and the connection's goodbye
  // wait for their replies only until FtpTimeouts::stop has passed from now.
  void Stop();
  bool Stopped() const { return stopBy_.has_value(); }

 private:
  void HandOver(std::string_view bytes);

  FtpConnection& connection_;
  int data_;
  bool closed_ = false;
  TransferPace pace_;
  std::uint64_t sent_ = 0;
  std::optional<Deadline> stopBy_;
};

class InternetSession {
 public:
  // The agent name identifies the client to HTTP servers; FTP has no place for it.
  explicit InternetSession(std::string_view /*agent*/) {}
  std::unique_ptr<FtpConnection> GetFtpConnection(const std::string& server,
                                                  const std::string& user,
                                                  const std::string& password, std::uint16_t port,
                                                  HostCalls afterLogin = {});
  void Close() {}
};

}  // namespace ul::net
