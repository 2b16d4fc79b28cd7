#include "ftp_file_find.h"

namespace ul::net {

namespace {

constexpr std::string_view kAllEntriesOption = "-a";

}  // namespace

bool FtpFileFind::Fetch(std::string_view name) {
  connection_.List(name, entries_);
  return !entries_.empty();
}

bool FtpFileFind::FindFile(std::string_view name) {
  Close();
  if (!name.empty()) return Fetch(name);
  // Many servers leave names that begin with a dot out of a plain listing, and a
  // directory that is to be emptied must show every entry. A server that does not know
  // the option refuses it or lists nothing for it; then the plain listing counts.
  if (Fetch(kAllEntriesOption)) return true;
  return Fetch("");
}

bool FtpFileFind::FindNextFile() {
  if (next_ < entries_.size()) ++next_;
  return next_ < entries_.size();
}

const ListingEntry* FtpFileFind::Current() const {
  return next_ > 0 && next_ <= entries_.size() ? &entries_[next_ - 1] : nullptr;
}

std::string FtpFileFind::GetFileName() const {
  const ListingEntry* entry = Current();
  return entry != nullptr ? entry->name : std::string();
}

bool FtpFileFind::IsDots() const {
  const std::string name = GetFileName();
  return name == "." || name == "..";
}

bool FtpFileFind::IsDirectory() const {
  const ListingEntry* entry = Current();
  return entry != nullptr && entry->isDirectory;
}

void FtpFileFind::Close() {
  // Released, not just emptied: a listing may hold megabytes of names, and a removal
  // keeps one search object per level.
  std::vector<ListingEntry>().swap(entries_);
  next_ = 0;
}

}  // namespace ul::net
