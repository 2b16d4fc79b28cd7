#include "ftp_file_find.h"

#include "ftp_settings.h"

namespace ul::net {

namespace {

constexpr std::string_view kAllEntriesOption = "-a";

}  // namespace

bool FtpFileFind::Fetch(std::string_view name, Deadline listingEnd) {
  connection_.List(name, entries_, nullptr, listingEnd);
  return !entries_.empty();
}

bool FtpFileFind::FindFile(std::string_view name) {
  Close();
  // One bound for the folder's listing, however it is asked for.
  const Deadline listingEnd = DeadlineAfter(ActiveFtpTimeouts().listing);
  if (!name.empty()) return Fetch(name, listingEnd);
  // Many servers leave names that begin with a dot out of a plain listing, and a
  // directory that is to be emptied must show every entry. A server that does not know
  // the option refuses it or lists nothing for it; then the plain listing counts. Not
  // after a failure that closed the connection (its reason must stay the one given) or
  // used up the listing's time.
  if (Fetch(kAllEntriesOption, listingEnd)) return true;
  if (!connection_.IsOpen() || Clock::now() >= listingEnd) return false;
  return Fetch("", listingEnd);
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
