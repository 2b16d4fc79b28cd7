#include "ftp_connection.h"

#include <array>

#include "active_data.h"
#include "ftp_settings.h"
#include "socket_io.h"
#include "system_calls.h"

namespace ul::net {

namespace {

constexpr std::array<const char*, static_cast<std::size_t>(FtpState::kCount)> kStateNames = {
    "CLOSED", "CONNECTING", "GREETING", "USER",           "PASSWORD",     "TYPE",
    "READY",  "COMMAND",    "PORT",     "TRANSFER_START", "TRANSFERRING", "TRANSFER_END"};

LastError ClosedError() {
  return {ErrorCode::kInvalidState, "The connection to the FTP server is closed"};
}

}  // namespace

const char* FtpStateName(FtpState state) {
  const auto index = static_cast<std::size_t>(state);
  return index < kStateNames.size() ? kStateNames[index] : "?";
}

FtpConnection::FtpConnection(const std::string& host, std::uint16_t port, const std::string& user,
                             const std::string& password, HostCalls afterLogin) {
  Login(host, port, user, password, std::move(afterLogin));
}

FtpConnection::~FtpConnection() {
  try {
    Close();
  } catch (...) {
    channel_.Close();  // saying goodbye failed (no memory for a trace line): just close
  }
}

void FtpConnection::SetState(FtpState next) {
  if (next == state_) return;
  Trace(std::string("state ") + FtpStateName(state_) + " -> " + FtpStateName(next));
  state_ = next;
}

void FtpConnection::Fail(LastError error) {
  lastError_ = std::move(error);
  if (!channel_.IsOpen()) {
    SetState(FtpState::kClosed);
    // The failure that closed the connection stays its reason for every later step.
    if (closedBy_.code == ErrorCode::kNone) closedBy_ = lastError_;
  }
}

bool FtpConnection::FailWithReply(const Reply& reply) {
  Fail({ErrorCode::kExtendedError, reply.Text()});
  return false;
}

bool FtpConnection::ReadReply(Reply& reply) {
  return ReadReply(reply, DeadlineAfter(ActiveFtpTimeouts().reply));
}

bool FtpConnection::ReadReply(Reply& reply, Deadline deadline) {
  LastError error;
  if (!channel_.ReadReply(reply, error, deadline, ActiveHostCalls())) {
    Fail(std::move(error));
    return false;
  }
  lastResponse_ = reply.Text();
  if (!channel_.IsOpen()) SetState(FtpState::kClosed);  // 421: the server is leaving
  return true;
}

bool FtpConnection::CheckArgument(std::string_view argument, bool allowEmpty) {
  if (IsSafeArgument(argument) && (allowEmpty || !argument.empty())) return true;
  Fail({ErrorCode::kInvalidArgument,
        argument.empty() ? "An empty name was given for an FTP command"
                         : "A line break or NUL character in an FTP command argument was "
                           "refused"});
  return false;
}

bool FtpConnection::Ready() {
  if (state_ == FtpState::kReady && channel_.IsOpen()) return true;
  if (!channel_.IsOpen()) {
    SetState(FtpState::kClosed);
    // Closed: the failure that closed it says why, as the text of the closed state.
    LastError closed = ClosedError();
    if (closedBy_.code != ErrorCode::kNone) closed.text = closedBy_.text;
    Fail(std::move(closed));
  } else {
    Fail({ErrorCode::kInvalidState, "The FTP connection is busy with a transfer"});
  }
  return false;
}

bool FtpConnection::Command(std::string_view verb, std::string_view argument, Reply& reply) {
  if (!Ready()) return false;
  SetState(FtpState::kCommand);
  LastError error;
  if (!channel_.Send(verb, argument, error)) {
    Fail(std::move(error));
    return false;
  }
  // One deadline for the final reply: preliminary replies do not buy more time.
  const Deadline deadline = DeadlineAfter(ActiveFtpTimeouts().reply);
  do {
    if (!ReadReply(reply, deadline)) return false;
  } while (reply.IsPreliminary());
  if (channel_.IsOpen()) SetState(FtpState::kReady);
  return true;
}

bool FtpConnection::SimpleCommand(std::string_view verb, std::string_view argument) {
  if (!CheckArgument(argument, false)) return false;
  Reply reply;
  if (!Command(verb, argument, reply)) return false;
  return reply.IsPositive() || FailWithReply(reply);
}

void FtpConnection::Login(const std::string& host, std::uint16_t port, const std::string& user,
                          const std::string& password, HostCalls afterLogin) {
  const auto fail = [this](ErrorCode code, std::string text) {
    Fail({code, std::move(text)});
    channel_.Close();
    SetState(FtpState::kClosed);
    throw InternetException(lastError_);
  };
  if (!IsSafeArgument(user) || !IsSafeArgument(password))
    fail(ErrorCode::kInvalidArgument,
         "A line break or NUL character in the user name or password was refused");
  SetState(FtpState::kConnecting);
  LastError error;
  if (!channel_.Connect(host, port, error)) fail(error.code, error.text);
  // A server may echo what it was sent, and a reply is rewritten for display (control
  // bytes become '?') before it reaches an error text: mask the password in the raw
  // replies, for the whole session.
  channel_.SetSecret(password);
  SetState(FtpState::kGreeting);
  Reply reply;
  const Deadline greetingDeadline = DeadlineAfter(ActiveFtpTimeouts().reply);
  do {
    if (!ReadReply(reply, greetingDeadline)) fail(lastError_.code, lastError_.text);
  } while (reply.IsPreliminary());
  if (!reply.IsPositive())
    fail(ErrorCode::kCannotConnect, "The FTP server refused the connection: " + reply.Text());

  SetState(FtpState::kUser);
  if (!channel_.Send("USER", user, error)) fail(error.code, error.text);
  if (!ReadReply(reply)) fail(lastError_.code, lastError_.text);
  if (reply.IsIntermediate() && reply.code == 331) {
    SetState(FtpState::kPassword);
    if (!channel_.Send("PASS", password, error, "****")) fail(error.code, error.text);
    if (!ReadReply(reply)) fail(lastError_.code, lastError_.text);
  }
  if (!reply.IsPositive())
    fail(ErrorCode::kLoginFailure, "The FTP server refused the login: " + reply.Text());
  // Logged in: from here on every wait calls the host and ends on its stop.
  hostCalls_ = std::move(afterLogin);

  SetState(FtpState::kType);
  if (!channel_.Send("TYPE", "I", error)) fail(error.code, error.text);
  if (!ReadReply(reply)) fail(lastError_.code, lastError_.text);
  if (!reply.IsPositive())
    fail(ErrorCode::kExtendedError, "The FTP server refused binary transfers: " + reply.Text());
  SetState(FtpState::kReady);
}

bool FtpConnection::SetCurrentDirectory(std::string_view directory) {
  return SimpleCommand("CWD", directory);
}

bool FtpConnection::CreateDirectory(std::string_view directory) {
  return SimpleCommand("MKD", directory);
}

bool FtpConnection::RemoveDirectory(std::string_view directory) {
  return SimpleCommand("RMD", directory);
}

bool FtpConnection::Remove(std::string_view file) { return SimpleCommand("DELE", file); }

bool FtpConnection::GetCurrentDirectory(std::string& directory) {
  Reply reply;
  if (!Command("PWD", {}, reply)) return false;
  if (!reply.IsPositive()) return FailWithReply(reply);
  if (!ParseCurrentDirectoryReply(reply, directory) || !IsSafeArgument(directory)) {
    Fail(
        {ErrorCode::kProtocolError,
         "The FTP server did not name its current directory as an absolute path: " + reply.Text()});
    return false;
  }
  return true;
}

int FtpConnection::TransferRefused(const Reply& reply) {
  if (channel_.IsOpen()) SetState(FtpState::kReady);
  if (reply.IsPositive())
    Fail({ErrorCode::kProtocolError, "The FTP server ended the transfer before it began"});
  else FailWithReply(reply);
  return -1;
}

int FtpConnection::StartTransfer(std::string_view verb, std::string_view argument) {
  if (!Ready()) return -1;
  LastError error;
  Reply reply;
  SetState(FtpState::kPort);
  listener_.DropWaiting();
  if ((!listener_.IsOpen() && !listener_.Open(channel_.LocalAddress(), error)) ||
      !channel_.Send(listener_.Verb(), listener_.Argument(), error)) {
    Fail(std::move(error));
    if (channel_.IsOpen()) SetState(FtpState::kReady);
    return -1;
  }
  if (!ReadReply(reply)) return -1;
  if (!reply.IsPositive()) return TransferRefused(reply);

  SetState(FtpState::kTransferStart);
  if (!channel_.Send(verb, argument, error)) {
    Fail(std::move(error));
    return -1;
  }
  if (!ReadReply(reply)) return -1;
  if (!reply.IsPreliminary()) return TransferRefused(reply);

  // The server connects to the listener, or answers instead: an error reply means no
  // transfer; a final success may come before the connection is taken (a short listing
  // is sent and confirmed at once) and is kept for FinishTransfer.
  bool finalSeen = false;
  const auto takeEarlyReply = [&] {
    if (!ReadReply(reply)) return false;
    if (!reply.IsPositive()) {
      TransferRefused(reply);
      return false;
    }
    finalSeen = true;
    return true;
  };
  if (channel_.HasPendingInput() && !takeEarlyReply()) return -1;
  int data = listener_.Accept(channel_.PeerAddress(), finalSeen ? -1 : channel_.Descriptor(), error,
                              ActiveHostCalls());
  if (data < 0 && error.code == ErrorCode::kNone) {
    if (!takeEarlyReply()) return -1;
    data = listener_.Accept(channel_.PeerAddress(), -1, error, ActiveHostCalls());
  }
  if (data < 0) {
    // The server waits for a transfer that will not come: the connection is out of step.
    channel_.Close();
    Fail(std::move(error));
    return -1;
  }
  earlyFinal_ = finalSeen ? std::optional<Reply>(std::move(reply)) : std::nullopt;
  SetState(FtpState::kTransferring);
  return data;
}

bool FtpConnection::FinishTransfer() {
  return FinishTransfer(DeadlineAfter(ActiveFtpTimeouts().reply));
}

bool FtpConnection::AwaitFinalReply(Deadline deadline, const WhileWaiting& whileWaiting) {
  for (;;) {
    if (earlyFinal_ || channel_.HasPendingInput() || !channel_.IsOpen()) return true;
    const Deadline nextCall = std::min(deadline, DeadlineAfter(whileWaiting.interval));
    if (WaitReady(channel_.Descriptor(), POLLIN, nextCall) != 0) return true;
    if (Clock::now() >= deadline) return true;  // FinishTransfer reports the timeout
    if (whileWaiting.call()) return false;
  }
}

bool FtpConnection::FinishTransfer(Deadline deadline) {
  SetState(FtpState::kTransferEnd);
  Reply reply;
  if (earlyFinal_) {
    reply = std::move(*earlyFinal_);
    earlyFinal_.reset();
  } else if (!ReadReply(reply, deadline)) {
    return false;
  }
  if (channel_.IsOpen()) SetState(FtpState::kReady);
  return reply.IsPositive() || FailWithReply(reply);
}

bool FtpConnection::Ask(std::string_view verb, std::string_view name, Reply& reply) {
  return CheckArgument(name, false) && Command(verb, name, reply);
}

bool FtpConnection::Exchange(std::string_view verb, std::string_view argument, Reply& reply) {
  return CheckArgument(argument, true) && Command(verb, argument, reply);
}

bool FtpConnection::List(std::string_view name, std::vector<ListingEntry>& entries,
                         std::size_t* unparsed, std::optional<Deadline> listingEnd) {
  entries.clear();
  if (!CheckArgument(name, true)) return false;
  int data = StartTransfer("LIST", name);
  if (data < 0) return false;
  std::string text;
  LastError error;
  // A listing cut on the client's side (past its size or its time) leaves the control
  // connection in step once the server has answered.
  bool cut = false;
  const auto& timeouts = ActiveFtpTimeouts();
  const TransferPace pace(timeouts.dataTransfer, timeouts.minimumTransferRate,
                          timeouts.dataTransfer);
  if (!listingEnd) listingEnd = DeadlineAfter(timeouts.listing);
  const auto waitOnce = [data](Deadline until) { return WaitReady(data, POLLIN, until); };
  for (;;) {
    const Deadline deadline = std::min(pace.Next(text.size()), *listingEnd);
    HostCalls* calls = ActiveHostCalls();
    const int ready = calls != nullptr ? calls->Wait(waitOnce, deadline) : waitOnce(deadline);
    if (ready == kWaitStopped) {
      error = CancelledError();
      break;
    }
    if (ready == 0 && Clock::now() >= *listingEnd) {
      error = {ErrorCode::kTimeout, "The FTP server did not send the whole listing within " +
                                        std::to_string(timeouts.listing.count() / 1000) + " s"};
      cut = true;
      break;
    }
    if (ready == 0) {
      error = {ErrorCode::kTimeout, "The FTP server did not send the listing in time"};
      break;
    }
    char buffer[16384];
    const ssize_t got = ready < 0 ? -1 : RetryOnInterrupt([&] {
      return ActiveSystemCalls().recv(data, buffer, sizeof buffer, 0);
    });
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (got < 0) {
      error = {ErrorCode::kConnectionAborted, "The listing was cut off: " + ErrnoText(errno)};
      break;
    }
    if (got == 0) break;
    if (text.size() + static_cast<std::size_t>(got) > kMaxListingBytes) {
      error = {ErrorCode::kProtocolError, "The FTP server sent an oversized listing"};
      cut = true;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  CloseSocket(data);
  if (cut) {
    // Only the data connection is cut: the server's final reply (whatever it says) keeps
    // the control connection in step, so the folder can still receive files.
    FinishTransfer();
    if (!channel_.IsOpen()) error.text += ", and then: " + lastError_.text;
    Fail(std::move(error));
    return false;
  }
  if (error.code != ErrorCode::kNone) {
    // The final reply, if any, no longer matters; a timeout leaves the connection
    // out of step, so it ends here.
    channel_.Close();
    Fail(std::move(error));
    return false;
  }
  if (!FinishTransfer()) return false;
  entries = ParseListing(text, unparsed);
  return true;
}

std::unique_ptr<RemoteFile> FtpConnection::OpenFile(std::string_view name) {
  if (!CheckArgument(name, false)) throw InternetException(lastError_);
  const int data = StartTransfer("STOR", name);
  if (data < 0) throw InternetException(lastError_);
  return std::make_unique<RemoteFile>(*this, data);
}

void FtpConnection::Close() {
  if (state_ == FtpState::kReady && channel_.IsOpen()) {
    LastError error;
    Reply reply;
    // The outcome is known by now: the goodbye is a courtesy and never holds the host
    // for a reply timeout.
    const Deadline deadline = goodbyeBy_ ? *goodbyeBy_ : DeadlineAfter(ActiveFtpTimeouts().stop);
    if (channel_.Send("QUIT", {}, error)) channel_.ReadReply(reply, error, deadline);
  }
  channel_.Close();
  listener_.Close();
  SetState(FtpState::kClosed);
}

bool FtpConnection::GetLastResponseInfo(std::string& text) const {
  if (lastResponse_.empty()) return false;
  text = lastResponse_;
  return true;
}

RemoteFile::RemoteFile(FtpConnection& connection, int dataSocket)
    : connection_(connection), data_(dataSocket),
      pace_(ActiveFtpTimeouts().dataTransfer, ActiveFtpTimeouts().minimumTransferRate,
            ActiveFtpTimeouts().dataTransfer) {}

RemoteFile::~RemoteFile() {
  try {
    Close();
  } catch (...) {
    // A destructor reports nothing; the data socket is closed before anything can throw.
  }
}

void RemoteFile::Write(const void* data, std::size_t size, const WaitCall& whileWaiting) {
  if (closed_ || data_ < 0) throw InternetException(ClosedError());
  const std::string_view bytes(static_cast<const char*>(data), size);
  if (stopBy_) {
    HandOver(bytes);
    return;
  }
  const WhileWaiting calls{ActiveFtpTimeouts().waitCall, whileWaiting};
  const std::uint64_t before = sent_;
  LastError error;
  const SendEnd end = SendPaced(data_, bytes, pace_, sent_, error, whileWaiting ? &calls : nullptr);
  if (end == SendEnd::kStopped) {
    Stop();
    HandOver(bytes.substr(static_cast<std::size_t>(sent_ - before)));
  } else if (end == SendEnd::kFailed) {
    CloseSocket(data_);
    error.text = "Sending the file to the FTP server failed: " + error.text;
    connection_.lastError_ = error;
    throw InternetException(std::move(error));
  }
}

void RemoteFile::Stop() {
  if (!stopBy_) stopBy_ = DeadlineAfter(ActiveFtpTimeouts().stop);
}

void RemoteFile::HandOver(std::string_view bytes) {
  if (bytes.empty()) return;
  MakeRoomToHandOver(data_, bytes.size());
  LastError error;
  if (!SendAll(data_, bytes, *stopBy_, error)) {
    CloseSocket(data_);
    error.text = "Sending the file to the FTP server failed: " + error.text;
    connection_.lastError_ = error;
    throw InternetException(std::move(error));
  }
  sent_ += bytes.size();
}

bool RemoteFile::Close(const WaitCall& whileWaiting) {
  if (closed_) return false;
  closed_ = true;
  // The bytes still in the socket's buffer go out after the close: the server sees the
  // end of the file once it has read them all.
  CloseSocket(data_);
  Deadline deadline = DeadlineAfter(ActiveFtpTimeouts().reply);
  if (!stopBy_ && whileWaiting &&
      !connection_.AwaitFinalReply(deadline, {ActiveFtpTimeouts().waitCall, whileWaiting}))
    Stop();
  if (stopBy_) {
    // Past the stop's deadline the final reply is not awaited: the connection is then
    // out of step and closes, and its goodbye is bounded the same way.
    deadline = *stopBy_;
    connection_.goodbyeBy_ = *stopBy_;
    connection_.hostCallsPaused_ = true;
  }
  const bool confirmed = connection_.FinishTransfer(deadline);
  connection_.hostCallsPaused_ = false;
  return confirmed;
}

std::unique_ptr<FtpConnection> InternetSession::GetFtpConnection(const std::string& server,
                                                                 const std::string& user,
                                                                 const std::string& password,
                                                                 std::uint16_t port,
                                                                 HostCalls afterLogin) {
  return std::make_unique<FtpConnection>(server, port, user, password, std::move(afterLogin));
}

}  // namespace ul::net
