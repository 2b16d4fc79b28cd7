// Opening a media file for the decoders. Only regular files are played: opening a FIFO
// (or a device) can block for ever in open() itself, where no stop can reach the play
// thread, and reading one would not end either.
#pragma once

#include <string>

namespace phonora::media {

// A descriptor of the regular file at `path` opened for reading (close-on-exec,
// blocking reads), or -1 when it cannot be opened or is not a regular file. The open
// itself never waits for a writer.
int OpenRegularFile(const std::string& path);

// True when the file starts like MPEG audio (an ID3v2 tag or a frame sync word).
bool StartsLikeMpegAudio(int fd);

}  // namespace phonora::media
