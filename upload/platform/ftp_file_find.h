// Directory search on an FTP connection, walked like a file-find object: FindFile
// fetches the whole listing from the server, each FindNextFile makes the next entry
// current and answers whether a further entry follows it. Entries are known by name
// only: whoever acts on one addresses it relative to a folder whose position it has
// confirmed, never by a path built from what the server reports.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ftp_connection.h"

namespace ul::net {

class FtpFileFind {
 public:
  explicit FtpFileFind(FtpConnection& connection) : connection_(connection) {}

  // Lists `name`, or the current directory with its hidden entries when `name` is
  // empty; true when the listing holds at least one entry.
  bool FindFile(std::string_view name);
  bool FindNextFile();
  std::string GetFileName() const;
  bool IsDots() const;
  bool IsDirectory() const;
  void Close();

 private:
  const ListingEntry* Current() const;

  FtpConnection& connection_;
  // One LIST; false when the server gives no listing.
  bool Fetch(std::string_view name, Deadline listingEnd);

  std::vector<ListingEntry> entries_;
  std::size_t next_ = 0;  // index of the entry the next FindNextFile makes current
};

}  // namespace ul::net
