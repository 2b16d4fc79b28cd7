// Directory tree upload: not yet built; the directory way sends nothing.
#include "ftp_uploader.h"

namespace ul {

void CFtpUploader::SumLocalSizes(const std::string&) {}
int CFtpUploader::UploadDirectory(const std::string&) { return UL_E_OPEN_LOCAL; }
std::string CFtpUploader::RemoteDirFor(const std::string&) const { return m_strRemoteDir; }
int CFtpUploader::RemoveRemoteTree(const std::string&, int) { return 0; }

}  // namespace ul
