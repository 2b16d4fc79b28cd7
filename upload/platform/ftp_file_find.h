// Directory search on an FTP connection, walked like a file-find object: FindFile
// fetches the whole listing from the server, each FindNextFile makes the next entry
// current and answers whether a further entry follows it.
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
  // The listed directory as the server reports it, '/' unless it already ends in a
  // separator, then the name. Only a search of the current directory knows the
  // directory; otherwise the name alone.
  std::string GetFilePath() const;
  bool IsDots() const;
  bool IsDirectory() const;
  void Close();

 private:
  const ListingEntry* Current() const;

  FtpConnection& connection_;
  std::vector<ListingEntry> entries_;
  std::string directory_;
  std::size_t next_ = 0;  // index of the entry the next FindNextFile makes current
};

}  // namespace ul::net
