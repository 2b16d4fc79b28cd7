// Opening a media file for the decoders. Only regular files are played: opening a FIFO
// (or a device) can block for ever in open() itself, where no stop can reach the play
// thread, and reading one would not end either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace phonora::media {

// A descriptor of the regular file at `path` opened for reading (close-on-exec,
// blocking reads), or -1 when it cannot be opened or is not a regular file. The open
// itself never waits for a writer.
int OpenRegularFile(const std::string& path);

// True when the file starts with an ID3v2 tag.
bool StartsWithId3Tag(int fd);
// True when the file starts like MPEG audio (an ID3v2 tag or a frame sync word).
bool StartsLikeMpegAudio(int fd);
// The offset of the first byte after the file's leading ID3v2 tags (one or more, each
// with its footer when it has one); 0 without a tag.
uint64_t OffsetAfterId3Tags(int fd);
// True when the bytes at `offset` are the magic of a container that libsndfile reads.
bool StartsWithSampledContainer(int fd, uint64_t offset);

// The length of the ID3v2 tag whose first 10 bytes are `header` (its header, its body
// and its footer), or 0 when they are no ID3v2 tag header.
uint64_t Id3TagLength(const unsigned char (&header)[10]);

}  // namespace phonora::media
