// Failure reporting of the FTP client layer: error codes and the exception that the
// operations which "throw" in the uploader's model (connect, open a remote file, write
// a block) raise. Every other operation answers with a bool and leaves its reason in
// the connection's last error.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace ul::net {

// The numbers follow the usual internet-client error values so that a reason reads the
// same in a trace; the uploader only ever compares against kExtendedError.
enum class ErrorCode : std::uint32_t {
  kNone = 0,
  kInvalidArgument = 87,       // CR, LF or NUL in a command argument, or an empty name
  kTimeout = 12002,            // the server did not answer in time
  kCancelled = 12017,          // the host asked to stop while the client waited
  kExtendedError = 12003,      // the server answered with an error reply
  kNameNotResolved = 12007,    // the server name cannot be resolved
  kLoginFailure = 12015,       // the server refused the user name or password
  kInvalidState = 12019,       // the connection is busy with a transfer or closed
  kCannotConnect = 12029,      // no TCP connection to the server
  kConnectionAborted = 12030,  // the control or data connection was lost
  kProtocolError = 12152,      // a reply or listing that breaks the protocol or its bounds
};

struct LastError {
  ErrorCode code = ErrorCode::kNone;
  std::string text;  // readable reason; never holds the password
};

inline LastError CancelledError() {
  return {ErrorCode::kCancelled, "The upload was cancelled while it waited for the FTP server"};
}

class InternetException : public std::exception {
 public:
  explicit InternetException(LastError error) : error_(std::move(error)) {}
  const char* what() const noexcept override { return error_.text.c_str(); }
  ErrorCode code() const { return error_.code; }
  // The reason as text, as the uploader takes it into its error text; false when the
  // failure has no text.
  bool GetErrorMessage(std::string& out) const {
    if (error_.text.empty()) return false;
    out = error_.text;
    return true;
  }

 private:
  LastError error_;
};

}  // namespace ul::net
