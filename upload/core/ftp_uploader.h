// The uploader: one object per UL_UploadFiles call, holding the call's texts, the
// internet session and the FTP connection, the callback, the host window and the byte
// counters. It connects, then sends one file or mirrors a directory tree.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "ftp_connection.h"
#include "ftp_facts.h"
#include "local_files.h"
#include "upload.h"

namespace ul {

// Longest error text handed to the caller (the buffer holds 1024 bytes with the NUL).
inline constexpr std::size_t kMaxErrorText = 1023;
// Bounds of one remote tree removal, against a server that lists folders without end:
// the depth, the entries handled (files deleted and folders emptied), and the bytes of
// subfolder names waiting to be removed on all levels together. Process-wide; tests
// lower them, and change them only while no upload runs.
inline constexpr int kMaxRemoveDepth = 256;
struct RemovalLimits {
  int depth = kMaxRemoveDepth;
  std::uint64_t entries = 200000;
  std::uint64_t pendingNameBytes = 16 * 1024 * 1024;
};
RemovalLimits& ActiveRemovalLimits();
// Bytes read from a local file and sent to the server at a time. Progress is still
// reported for every block of 1024 bytes, before the blocks it lets through are sent.
// Chunks no larger than the cap on unsent bytes of the data socket keep each chunk in
// the cache from its read until the server has read it.
inline constexpr std::size_t kTransferChunkBytes = 64 * 1024;

class CFtpUploader {
 public:
  CFtpUploader() = default;
  CFtpUploader(const CFtpUploader&) = delete;
  CFtpUploader& operator=(const CFtpUploader&) = delete;
  // Closes and frees the connection, then the session.
  ~CFtpUploader();

  int Upload(std::string localPath, std::string url, std::string user, std::string password,
             std::string remoteDir, HWND notifyWindow, UploadProgressProc progress);
  // Takes the call's texts; Upload does this first (tests use it to drive single steps).
  void SetTexts(std::string localPath, std::string url, std::string user, std::string password,
                std::string remoteDir);
  // Copies the error text with its NUL; a null buffer is left alone.
  void GetErrorText(char* buffer) const;

  int Connect();
  // After connecting: the file way or the directory way, as the local path is.
  int SendLocalPath();
  int UploadSingleFile();
  int UploadFileToCurrentDir(const std::string& localFile);
  void SumLocalSizes(const std::string& localDir);
  int UploadDirectory(const std::string& localDir);
  std::string RemoteDirFor(const std::string& localDir) const;
  int RemoveRemoteTree(const std::string& remoteDir);

  const std::string& ErrorText() const { return m_strError; }
  net::FtpConnection* Connection() const { return m_pConnection.get(); }

 private:
  enum class Progress { kFile, kTree };
  // The call's result, UL_E_CANCELLED with its text when the host stopped a wait.
  int Finished(int result);
  struct RemovalBudget;
  // The steps that the file way and the directory walk share: overwrite question,
  // local and remote open, the block loop and the close. `folder` is the open local
  // folder holding `name`, or null to open `localFile` by its path.
  struct FolderNames;
  using RemoteNames = std::optional<FolderNames>;
  int SendFile(const local::Folder* folder, const std::string& name, const std::string& localFile,
               Progress progress, RemoteNames& remoteNames);
  // Copies the file's measured length in chunks, asking the host after every block.
  int CopyBlocks(local::ReadOnlyFile& source, net::RemoteFile& target, const std::string& localFile,
                 Progress progress);
  // The last progress call made again (empty without a callback): while the client
  // waits on the server, the host still hears from it about once a second and can
  // cancel there.
  net::RemoteFile::WaitCall RepeatedProgress();
  // The same call for every other wait of the session; a nonzero answer is kept in
  // m_cancelled, since the step that waited only sees its operation fail.
  bool CallWhileWaiting();
  // The path of the last progress call (null before the first file, and in the file way).
  const char* LastProgressPath() const { return m_hasLastPath ? m_lastPath.c_str() : nullptr; }
  // Whether the current remote folder already holds `name`, for the overwrite question.
  // One listing per folder, kept in `names` for the folder's later files, answers only
  // where it shows the name exactly; so do the names this upload sent there. Otherwise
  // the server is asked about the name alone. kLost: the connection failed meanwhile,
  // and the error text says why.
  enum class Presence { kAbsent, kPresent, kUnknown, kLost };
  Presence RemoteNamePresence(const std::string& name, RemoteNames& names);
  Presence AskServerAbout(const std::string& name, const FolderNames& names);
  // Whether the probe verb `verb` answers 213 for a file known to exist (asked once per
  // session, with a file of `names` or the last file sent). kUnknown while no such file
  // is known; kLost when the connection failed.
  enum class Proof { kUnknown, kProven, kUnproven, kLost };
  Proof ProveVerb(std::size_t verb, const FolderNames& names);
  // Asks once per session what the server answers the probe verb `verb` (index into
  // the probe verbs) for a name that cannot exist; false when the connection failed.
  bool LearnMissingAnswer(std::size_t verb);
  // Changes the remote current directory unless the client already stands there.
  bool EnterRemoteDir(const std::string& path);
  void SumFolder(const local::Folder& folder);
  int UploadFolder(const local::Folder& folder, const std::string& localDir);
  // Empties and removes the folder `name` inside `parent`, where the client stands.
  // `sendable` is the form of `name` that goes on the command line.
  int RemoveFolderIn(const std::string& parent, const std::string& name,
                     const std::string& sendable, int depth, RemovalBudget& budget);
  bool ConfirmPosition(const std::string& expected);
  // Whether the server gives facts of entries (FEAT names MLST with the type fact),
  // asked once per session; the facts wanted are switched on. kLost: the connection
  // failed, and the error text says why.
  enum class Facts { kUnknown, kNone, kGiven, kLost };
  Facts FactsOffered();
  // MLST of `sendable`: `facts` stays empty when the server gives none for it; false
  // when the connection failed (the error text says why).
  bool AskFacts(const std::string& sendable, std::optional<net::EntryFacts>& facts);
  // Standing in `folder`, confirms with the server's facts (those of `listed`, the
  // entry as its parent gave it, and those of the current folder) that it is the folder
  // its path names and no link to another; false with the reason in the error text.
  bool FactsShowTheFolder(const std::string& folder, const std::optional<net::EntryFacts>& listed);
  // Deletes the folder entry `sendable` of the current folder as a file: true when the
  // server did, so it was a link (or a file) and nothing it pointed to was touched.
  bool RemovedAsLink(const std::string& sendable);
  void TakeError(const net::InternetException& error);
  void TakeError(const net::LastError& error);
  void TakeError(std::string text);
  // True when the connection is gone, with its last error taken as the reason.
  bool ConnectionLost();
  void TakeLocalError(const std::string& path, int error);
  // The remote folder `path` could not be entered: the folder and the server's reason.
  void TakeRemoteDirError(const std::string& path);
  LRESULT Notify(UINT message, LPARAM lParam) const;
  // Makes a relative (or empty) remote base absolute against the login directory;
  // false when the server does not name that directory plainly.
  bool ResolveRemoteBase();

  std::unique_ptr<net::InternetSession> m_pSession;
  std::unique_ptr<net::FtpConnection> m_pConnection;
  std::string m_strError;
  std::string m_strLocalPath;
  std::string m_strRemoteDir;
  std::string m_strUser;
  std::string m_strPassword;
  std::string m_strUrl;
  UploadProgressProc m_pfnProgress = nullptr;
  HWND m_hNotifyWnd = nullptr;
  // Byte counts are 64-bit: 32-bit counts would stop a file above 4 GiB early.
  std::uint64_t m_totalBytes = 0;
  std::uint64_t m_sentBytes = 0;
  // Where the client stands on the server as far as it knows (empty: unknown).
  std::string m_knownRemoteDir;
  std::vector<char> m_chunk;  // the transfer buffer, allocated for the first file
  // What each probe verb is known to answer: for a missing name (without the name),
  // and whether it answered 213 for a file known to exist.
  struct VerbState {
    bool learned = false;
    int code = 0;
    std::string text;
    Proof proof = Proof::kUnknown;
  };
  VerbState m_verbs[2];
  Facts m_facts = Facts::kUnknown;
  // The whole path of the last file this upload sent, where the folder was known.
  std::string m_sentFilePath;
  // The arguments of the last progress call of a block.
  float m_lastPercent = 0.0F;
  std::string m_lastPath;
  bool m_hasLastPath = false;
  bool m_cancelled = false;  // the host asked to stop during a wait on the server
};

// What is known of the names in one remote folder: what its listing showed, whether
// this upload created it (it was empty then), and what this upload sent into it.
struct CFtpUploader::FolderNames {
  bool createdHere = false;
  std::unordered_set<std::string> shown;     // the names as listed
  std::unordered_set<std::string> sent;      // the names sent, as sent
  std::unordered_set<std::string> sentKeys;  // the same as a server might fold them
  bool sentNonAscii = false;                 // a name sent holds a non-ASCII byte
  std::string knownFile;                     // a file known to exist here (listed or sent)
  void Sent(const std::string& name);
};

// The form in which a name can go on a command line without a server taking it for its
// login directory or an option ("./" before a leading '~' or '-'), or empty for no
// usable name at all (empty, ".", "..", a line break or NUL).
std::string RelativeForm(const std::string& name);

// Trims (add false) or appends (add true) one final path separator. The separator is
// '/' on this platform; a lone "/" is the root and keeps it.
std::string SetTrailingSeparator(std::string path, bool add);

// The size of a local file, or UINT64_MAX when it cannot be read.
std::uint64_t GetLocalFileSize(const char* path);

}  // namespace ul
