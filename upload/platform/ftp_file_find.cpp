#include "ftp_file_find.h"

namespace ul::net {

bool FtpFileFind::FindFile(std::string_view name) {
  Close();
  if (name.empty() && !connection_.GetCurrentDirectory(directory_)) return false;
  if (!connection_.List(name, entries_)) return false;
  return !entries_.empty();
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

std::string FtpFileFind::GetFilePath() const {
  const std::string name = GetFileName();
  if (directory_.empty()) return name;
  const char last = directory_.back();
  return directory_ + (last == '/' || last == '\\' ? "" : "/") + name;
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
  entries_.clear();
  directory_.clear();
  next_ = 0;
}

}  // namespace ul::net
