// Whether a remote name already exists, asked before a file is sent over it: nothing is
// replaced without the host's say. A folder's listing answers only where it can be
// trusted: a name it shows exactly exists, and a name it does not show in any letter
// case is absent only when the server gave the listing whole and every line of it was
// understood. Otherwise (no listing, a refused or foreign one, one past its bound, or a
// name listed only in another case) the server is asked about that one name; when it
// cannot tell, the name counts as existing.
#include "ftp_file_find.h"
#include "ftp_uploader.h"

namespace ul {

namespace {

constexpr int kFileStatus = 213;  // SIZE, MDTM: the file is there
constexpr int kNoSuchFile = 550;  // the file is not there, or may not be looked at

std::string Folded(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

// A refusal that speaks of rights says nothing about the name: the server would not
// look at it. The name itself, which the reply may repeat, does not count.
bool SpeaksOfRights(const std::string& text, const std::string& name) {
  std::string folded = Folded(text);
  const std::string foldedName = Folded(name);
  for (std::size_t at = folded.find(foldedName); at != std::string::npos;
       at = folded.find(foldedName, at))
    folded.erase(at, foldedName.size());
  for (const char* word : {"permission", "privilege", "denied", "access", "not allowed"})
    if (folded.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

void CFtpUploader::FolderNames::Add(const std::string& name) {
  exact.insert(name);
  folded.insert(Folded(name));
}

CFtpUploader::Presence CFtpUploader::RemoteNamePresence(const std::string& name,
                                                        RemoteNames& names) {
  if (!names) {
    names.emplace();
    net::FtpFileFind find(*m_pConnection);
    if (find.FindFile("")) {
      bool more = true;
      while (more) {
        more = find.FindNextFile();
        names->Add(find.GetFileName());
      }
    }
    names->complete = find.IsComplete();
    find.Close();
    if (!m_pConnection->IsOpen()) {
      TakeError(m_pConnection->GetLastError());
      return Presence::kLost;
    }
  }
  if (names->exact.count(name) != 0) return Presence::kPresent;
  if (names->complete && names->folded.count(Folded(name)) == 0) return Presence::kAbsent;
  return AskServerAbout(name);
}

CFtpUploader::Presence CFtpUploader::AskServerAbout(const std::string& name) {
  net::FtpConnection& connection = *m_pConnection;
  const std::string sendable = RelativeForm(name);
  if (sendable.empty()) return Presence::kUnknown;
  const auto lost = [&] {
    TakeError(connection.GetLastError());
    return Presence::kLost;
  };
  // The size or the time of a file only exists for a file that exists; a server without
  // these commands answers 500 or 502 and the next way is tried.
  for (const char* verb : {"SIZE", "MDTM"}) {
    net::Reply reply;
    if (!connection.Ask(verb, sendable, reply))
      return connection.IsOpen() ? Presence::kUnknown : lost();
    if (reply.code == kFileStatus) return Presence::kPresent;
    if (reply.code == kNoSuchFile && !SpeaksOfRights(reply.Text(), name)) return Presence::kAbsent;
  }
  // A listing of the name: an entry of that name in any case shows it is there (a server
  // whose names ignore case would replace it); an empty or refused one tells nothing.
  std::vector<net::ListingEntry> entries;
  if (connection.List(sendable, entries)) {
    const std::string folded = Folded(name);
    for (const net::ListingEntry& entry : entries)
      if (Folded(entry.name) == folded) return Presence::kPresent;
  } else if (!connection.IsOpen()) {
    return lost();
  }
  return Presence::kUnknown;
}

}  // namespace ul
