// Removal of a remote directory with everything below it: files first while the
// listing is read, then each subdirectory the same way, then the directory itself.
//
// The server is not taken on trust. A listed name is sent only in a form no server
// expands (a leading '~' or '-' gets "./" in front; a name with glob characters is not
// sent at all), everything is addressed relative to the folder the client stands in,
// and before anything in a folder is deleted the server must confirm with PWD that the
// client stands exactly where it means to. The work of one removal is bounded.
//
// A link to a folder may be listed as a folder, and a server that follows links shows
// the path through the link after entering it, so neither the listing nor PWD tells it
// from a real subfolder; emptying it would delete outside the folder being replaced.
// Every folder is therefore first deleted as a file (DELE), which removes a link itself
// and never what it points to, and fails on a real folder: only a folder that the
// server refuses to delete as a file is entered and emptied. A link that may not be
// deleted (another user's, in a shared folder with the sticky bit) still gets there;
// where the server gives facts (MLST), they must agree that the entry is the folder
// its path names before anything in it is deleted.
#include "ftp_facts.h"
#include "ftp_file_find.h"
#include "ftp_uploader.h"
#include "host_window.h"

namespace ul {

namespace {

// A reply that does not fit this buffer (with its NUL) is not shown.
constexpr std::size_t kReplyBoxBytes = 260;
constexpr unsigned int kBoxOkOnly = 0;

// The same for a name the server listed, which must also hold no glob character: some
// servers expand them in any command, and what a deletion hit could not be checked.
std::string SendableName(const std::string& name) {
  if (name.find_first_of("*?[{") != std::string::npos) return {};
  return RelativeForm(name);
}

std::string JoinRemote(const std::string& folder, const std::string& name) {
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A final separator is the same place ("/site/" and "/site").
bool SamePath(const std::string& a, const std::string& b) {
  return SetTrailingSeparator(a, false) == SetTrailingSeparator(b, false);
}

}  // namespace

std::string RelativeForm(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || !net::IsSafeArgument(name)) return {};
  if (name.front() == '~' || name.front() == '-') return "./" + name;
  return name;
}

struct CFtpUploader::RemovalBudget {
  std::uint64_t entriesLeft = 0;
  std::uint64_t pendingNameBytesLeft = 0;
};

RemovalLimits& ActiveRemovalLimits() {
  static RemovalLimits limits;
  return limits;
}

bool CFtpUploader::ConfirmPosition(const std::string& expected) {
  std::string here;
  if (!m_pConnection->GetCurrentDirectory(here)) {
    TakeError(m_pConnection->GetLastError());
    return false;
  }
  if (SamePath(here, expected)) return true;
  TakeError(
      "The FTP server did not put the client where it asked to go, so nothing more "
      "was deleted: \"" +
      here + "\" instead of \"" + expected + "\"");
  return false;
}

CFtpUploader::Facts CFtpUploader::FactsOffered() {
  if (m_facts != Facts::kUnknown) return m_facts;
  net::Reply reply;
  if (!m_pConnection->Exchange("FEAT", {}, reply))
    return ConnectionLost() ? Facts::kLost : (m_facts = Facts::kNone);
  const net::MachineListing listing = net::ParseFeatures(reply);
  if (!listing.offered || !listing.typeOffered) return m_facts = Facts::kNone;
  // The two facts that tell a folder from a link, on where the server knows them.
  if (!listing.typeOn || (listing.uniqueOffered && !listing.uniqueOn)) {
    const bool asked = m_pConnection->Exchange(
        "OPTS", listing.uniqueOffered ? "MLST type;unique;" : "MLST type;", reply);
    if (!asked && ConnectionLost()) return Facts::kLost;
  }
  return m_facts = Facts::kGiven;
}

bool CFtpUploader::AskFacts(const std::string& sendable, std::optional<net::EntryFacts>& facts) {
  facts.reset();
  net::Reply reply;
  // A refusal only leaves this one without facts.
  if (!m_pConnection->Exchange("MLST", sendable, reply)) return !ConnectionLost();
  net::EntryFacts parsed;
  if (reply.IsPositive() && net::ParseEntryFacts(reply, parsed)) facts = std::move(parsed);
  return true;
}

bool CFtpUploader::FactsShowTheFolder(const std::string& folder,
                                      const std::optional<net::EntryFacts>& listed) {
  std::optional<net::EntryFacts> here;
  if (!AskFacts(".", here)) return false;
  std::string why;
  if (listed && !listed->type.empty() && !net::IsFolderType(listed->type))
    why = "its type is \"" + listed->type + "\"";
  else if (here && !here->type.empty() && !net::IsFolderType(here->type))
    why = "inside it the type is \"" + here->type + "\"";
  else if (here && !here->path.empty() && here->path.front() == '/' &&
           !SamePath(here->path, folder))
    why = "inside it the server names the folder \"" + here->path + "\"";
  else if (listed && here && !listed->unique.empty() && !here->unique.empty() &&
           listed->unique != here->unique)
    why = "it is another entry than the folder reached through it (unique \"" + listed->unique +
          "\", inside \"" + here->unique + "\")";
  if (why.empty()) return true;
  TakeError("The FTP server's facts show that \"" + folder +
            "\" is not the folder its path names (" + why +
            "): it may be a link, so nothing in it was deleted");
  return false;
}

bool CFtpUploader::RemovedAsLink(const std::string& sendable) {
  return m_pConnection->Remove(sendable);
}

int CFtpUploader::RemoveRemoteTree(const std::string& remoteDir) {
  net::FtpConnection& connection = *m_pConnection;
  // Whatever happens, the client no longer knows where it stands.
  m_knownRemoteDir.clear();
  std::string start;
  if (!connection.GetCurrentDirectory(start)) {
    TakeError(connection.GetLastError());
    return 0;
  }
  // The folder is removed from its parent: enter the parent by the whole path, learn
  // from the server where that is, and go on from there by the last name alone.
  const std::string trimmed = SetTrailingSeparator(remoteDir, false);
  const std::size_t slash = trimmed.rfind('/');
  const std::string leaf = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  // The folder's own name comes from the local tree, not from the server; where the
  // server takes it is checked with PWD before anything in it is deleted.
  const std::string sendable = RelativeForm(leaf);
  if (sendable.empty()) {
    TakeError("A name that cannot be sent to the server safely stopped the removal: \"" +
              remoteDir + "\"");
    return 0;
  }
  std::string parent = start;
  const std::string parentPath = slash == 0 ? "/" : trimmed.substr(0, slash);
  if (slash != std::string::npos &&
      (!connection.SetCurrentDirectory(parentPath) || !connection.GetCurrentDirectory(parent))) {
    TakeError(connection.GetLastError());
    return 0;
  }
  // Only a folder is replaced: a name the server cannot enter (a file) is left alone.
  // Where the server puts the client is noted, and from the parent a link is then
  // deleted as a file. A server that shows the path through a link lands where it
  // should; one that shows the path the link leads to lands elsewhere, which is taken
  // for a link only when the parent itself is where it was asked to be.
  const std::string expected = JoinRemote(parent, leaf);
  std::string here;
  if (!connection.SetCurrentDirectory(sendable) || !connection.GetCurrentDirectory(here) ||
      !connection.SetCurrentDirectory(parent)) {
    TakeError(connection.GetLastError());
    return 0;
  }
  if (!ConfirmPosition(parent)) return 0;
  const bool inPlace = SamePath(here, expected);
  const bool parentAsAsked =
      slash != std::string::npos && SetTrailingSeparator(parent, false) == parentPath;
  const auto elsewhere = [&] {
    TakeError(
        "The FTP server did not put the client where it asked to go, so nothing more "
        "was deleted: \"" +
        here + "\" instead of \"" + expected + "\"");
    return 0;
  };
  if (!inPlace && !parentAsAsked) return elsewhere();
  if (!RemovedAsLink(sendable)) {
    if (!inPlace) return elsewhere();
    RemovalBudget budget;
    budget.entriesLeft = ActiveRemovalLimits().entries;
    budget.pendingNameBytesLeft = ActiveRemovalLimits().pendingNameBytes;
    if (RemoveFolderIn(parent, leaf, sendable, 0, budget) == 0) return 0;
  }
  if (!connection.SetCurrentDirectory(start)) {
    TakeError(connection.GetLastError());
    return 0;
  }
  return 1;
}

int CFtpUploader::RemoveFolderIn(const std::string& parent, const std::string& name,
                                 const std::string& sendable, int depth, RemovalBudget& budget) {
  net::FtpConnection& connection = *m_pConnection;
  const std::string folder = JoinRemote(parent, name);
  if (depth >= ActiveRemovalLimits().depth) {
    TakeError("The remote tree is deeper than a removal may go: \"" + folder + "\"");
    return 0;
  }
  if (budget.entriesLeft == 0) {
    TakeError("The remote tree holds more entries than a removal may handle: \"" + folder + "\"");
    return 0;
  }
  --budget.entriesLeft;
  // The entry's facts as its parent gives them, where the server has facts.
  const Facts facts = FactsOffered();
  if (facts == Facts::kLost) return 0;
  std::optional<net::EntryFacts> listed;
  if (facts == Facts::kGiven && !AskFacts(sendable, listed)) return 0;
  if (!connection.SetCurrentDirectory(sendable)) {
    TakeError(connection.GetLastError());
    return 0;
  }
  if (!ConfirmPosition(folder)) return 0;
  if (facts == Facts::kGiven && !FactsShowTheFolder(folder, listed)) return 0;

  std::vector<std::string> subdirectories;
  std::uint64_t heldBytes = 0;
  const auto release = [&] { budget.pendingNameBytesLeft += heldBytes; };
  {
    net::FtpFileFind find(connection);
    if (find.FindFile("")) {
      bool more = true;
      while (more) {
        more = find.FindNextFile();
        const std::string entry = find.GetFileName();
        if (entry.empty() || find.IsDots()) continue;
        if (budget.entriesLeft == 0) {
          release();
          TakeError("The remote tree holds more entries than a removal may handle: \"" + folder +
                    "\"");
          return 0;
        }
        --budget.entriesLeft;
        if (find.IsDirectory()) {
          const std::uint64_t cost = entry.size() + sizeof(std::string);
          if (cost > budget.pendingNameBytesLeft) {
            release();
            TakeError("The remote tree holds more subfolders than a removal may remember: \"" +
                      folder + "\"");
            return 0;
          }
          budget.pendingNameBytesLeft -= cost;
          heldBytes += cost;
          subdirectories.push_back(entry);
          continue;
        }
        const std::string file = SendableName(entry);
        if (file.empty()) {
          release();
          TakeError("A name that cannot be sent to the server safely stopped the removal: \"" +
                    JoinRemote(folder, entry) + "\"");
          return 0;
        }
        if (!connection.Remove(file)) {
          release();
          TakeError(connection.GetLastError());
          return 0;
        }
      }
    }
    find.Close();
  }
  for (std::string& subdirectory : subdirectories) {
    // Each subfolder starts from this folder, confirmed again by the level below.
    const std::string sendableSub = SendableName(subdirectory);
    if (sendableSub.empty()) {
      release();
      TakeError("A name that cannot be sent to the server safely stopped the removal: \"" +
                JoinRemote(folder, subdirectory) + "\"");
      return 0;
    }
    if (!RemovedAsLink(sendableSub) &&
        RemoveFolderIn(folder, subdirectory, sendableSub, depth + 1, budget) == 0) {
      release();
      return 0;
    }
    // Its name is no longer needed.
    const std::uint64_t cost = subdirectory.size() + sizeof(std::string);
    budget.pendingNameBytesLeft += cost;
    heldBytes -= cost;
    std::string().swap(subdirectory);
  }
  release();
  std::vector<std::string>().swap(subdirectories);

  // Back to the parent, confirmed, and the folder removed by its name there.
  if (!connection.SetCurrentDirectory(parent)) {
    TakeError(connection.GetLastError());
    return 0;
  }
  if (!ConfirmPosition(parent)) return 0;
  if (connection.RemoveDirectory(sendable)) return 1;
  TakeError(connection.GetLastError());
  std::string reply;
  if (connection.GetLastError().code == net::ErrorCode::kExtendedError &&
      connection.GetLastResponseInfo(reply) && reply.size() < kReplyBoxBytes)
    host::ShowMessageBox(reply.c_str(), "WinInet Error", kBoxOkOnly);
  return 0;
}

}  // namespace ul
