// Whether a remote name already exists, asked before a file is sent over it: nothing is
// replaced without the host's say. Only the server's own word makes a name absent. A
// listing's silence does not: servers leave names out of complete listings (hidden
// files, folders that may be written but not read, names they cannot show) and find
// names under forms the listing does not show (letters of another case, a final dot or
// blank dropped, bytes they could not decode). So a folder's one listing answers only
// for the names it shows exactly, and so does the set of names this upload has sent
// there; every other name is asked about on the server, where a 550 counts as absent
// only when it is the answer the server gives for a name that cannot exist, and, until
// the verb has answered 213 for a file known to exist, only when the next verb agrees.
// A folder the upload created was empty: there only a name that could fold onto one
// already sent into it is asked about, and every name once any of them holds a
// non-ASCII byte (servers fold letters beyond ASCII onto ASCII ones in ways no key here
// can follow: NFC and NFD, "ß" and "ss", the Kelvin sign and "k"). When the server
// cannot tell, the name counts as existing.
#include <random>

#include "ascii_case.h"
#include "ftp_file_find.h"
#include "ftp_uploader.h"

namespace ul {

namespace {

constexpr int kFileStatus = 213;  // SIZE, MDTM: the file is there
constexpr int kNoSuchFile = 550;  // the file is not there, or the server will not say
constexpr const char* kProbeVerbs[] = {"SIZE", "MDTM"};

// A key that two ASCII names share whenever some server could take them for one:
// letters in one case, final dots and blanks dropped.
std::string FoldKey(std::string name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  return net::AsciiLower(name);
}

bool HasNonAscii(const std::string& name) {
  for (const char c : name)
    if ((static_cast<unsigned char>(c) & 0x80) != 0) return true;
  return false;
}

void EraseAll(std::string& text, const std::string& part) {
  if (part.empty()) return;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
    text.erase(at, part.size());
}

// A reply's text without the name it was about, in every form a server echoes it: as
// sent (`sendable`, which may begin with "./") or as the name alone, each as a path
// below the current folder or by itself. The longer forms go first.
std::string WithoutName(std::string text, const std::string& folder, const std::string& sendable,
                        const std::string& name) {
  if (!folder.empty()) {
    const std::string prefix = SetTrailingSeparator(folder, true);
    EraseAll(text, prefix + sendable);
    EraseAll(text, prefix + name);
  }
  EraseAll(text, sendable);
  EraseAll(text, name);
  return text;
}

bool Unsupported(int code) { return code == 500 || code == 502 || code == 504; }

}  // namespace

void CFtpUploader::FolderNames::Sent(const std::string& name) {
  sent.insert(name);
  sentKeys.insert(FoldKey(name));
  sentNonAscii = sentNonAscii || HasNonAscii(name);
  if (knownFile.empty()) knownFile = name;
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
        const std::string shown = find.GetFileName();
        names->shown.insert(shown);
        if (names->knownFile.empty() && !find.IsDirectory() && !find.IsDots())
          names->knownFile = shown;
      }
    }
    find.Close();
    if (ConnectionLost()) return Presence::kLost;
  }
  if (names->shown.count(name) != 0 || names->sent.count(name) != 0) return Presence::kPresent;
  if (names->createdHere && !HasNonAscii(name) && !names->sentNonAscii &&
      names->sentKeys.count(FoldKey(name)) == 0)
    return Presence::kAbsent;
  return AskServerAbout(name, *names);
}

CFtpUploader::Proof CFtpUploader::ProveVerb(std::size_t verb, const FolderNames& names) {
  VerbState& state = m_verbs[verb];
  if (state.proof != Proof::kUnknown) return state.proof;
  // A file known to exist: one of this folder (listed or sent), else the last one this
  // upload sent, by its whole path. Without one the verb stays unproven for now.
  std::string existing = RelativeForm(names.knownFile);
  if (existing.empty()) existing = m_sentFilePath;
  if (existing.empty()) return Proof::kUnknown;
  net::Reply reply;
  if (!m_pConnection->Ask(kProbeVerbs[verb], existing, reply)) return Proof::kLost;
  state.proof = reply.code == kFileStatus ? Proof::kProven : Proof::kUnproven;
  return state.proof;
}

bool CFtpUploader::LearnMissingAnswer(std::size_t verb) {
  VerbState& answer = m_verbs[verb];
  if (answer.learned) return true;
  // A name no one has made: the server's answer to it is its answer for "no such file".
  std::random_device random;
  std::string name = "ul-absent-";
  for (int i = 0; i < 16; ++i) name += "0123456789abcdef"[random() % 16];
  net::Reply reply;
  if (!m_pConnection->Ask(kProbeVerbs[verb], name, reply)) return false;
  answer.learned = true;
  answer.code = reply.code;
  answer.text = WithoutName(reply.Text(), m_knownRemoteDir, name, name);
  return true;
}

CFtpUploader::Presence CFtpUploader::AskServerAbout(const std::string& name,
                                                    const FolderNames& names) {
  net::FtpConnection& connection = *m_pConnection;
  const std::string sendable = RelativeForm(name);
  if (sendable.empty()) return Presence::kUnknown;
  const auto failed = [this] { return ConnectionLost() ? Presence::kLost : Presence::kUnknown; };
  // The size or the time of a file only exists for a file that exists; a server without
  // the command answers 500 or 502 and the next one is asked. Any other answer leaves
  // a doubt that a later "no such file" does not clear. The answer for a missing name
  // settles it only from a verb that has answered 213 for a file known to exist: a
  // server may give one and the same 550 for every name (a refusal of the command
  // itself), and then the next verb, and last a listing of the name, must agree.
  bool doubt = false;
  bool missing = false;
  for (std::size_t verb = 0; verb < std::size(kProbeVerbs); ++verb) {
    net::Reply reply;
    if (!connection.Ask(kProbeVerbs[verb], sendable, reply)) return failed();
    if (reply.code == kFileStatus) return Presence::kPresent;
    if (Unsupported(reply.code)) continue;
    if (reply.code == kNoSuchFile && !doubt) {
      if (!LearnMissingAnswer(verb)) return failed();
      const VerbState& answer = m_verbs[verb];
      if (answer.code == kNoSuchFile &&
          WithoutName(reply.Text(), m_knownRemoteDir, sendable, name) == answer.text) {
        const Proof proof = ProveVerb(verb, names);
        if (proof == Proof::kLost) return failed();
        if (proof == Proof::kProven) return Presence::kAbsent;
        missing = true;
        continue;
      }
    }
    doubt = true;
  }
  // A listing of the name: an entry of that name in any case shows it is there (a server
  // whose names ignore case would replace it); an empty or refused one tells nothing on
  // its own.
  std::vector<net::ListingEntry> entries;
  if (connection.List(sendable, entries)) {
    const std::string folded = net::AsciiLower(name);
    for (const net::ListingEntry& entry : entries)
      if (net::AsciiLower(entry.name) == folded) return Presence::kPresent;
  } else if (ConnectionLost()) {
    return Presence::kLost;
  }
  // Every verb gave its answer for a missing name, and the listing agrees: as far as
  // the server tells, the name is free (a drop box whose uploads may not be read says
  // no more than this).
  return missing && !doubt ? Presence::kAbsent : Presence::kUnknown;
}

}  // namespace ul
