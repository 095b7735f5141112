/*
 * Finds chunks by walking forward from one header to the next. Moving on only changes position_,
 * and Read seeks there before it takes bytes. A search that fails leaves the position behind the
 * chunks it skipped, so chunks have to be asked for in file order.
 */
#include "platform/linux/audio/riff_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace wave {

namespace {

uint32_t LittleEndian32(const unsigned char* bytes) {
  // Same byte order as FourCc, so ids compare as plain numbers. Widening before the shift keeps a
  // high top byte out of the sign bit.
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

constexpr uint64_t kHeaderSize = 8;

}  // namespace

int RiffReader::Open(const std::string& path) {
  file_.reset(std::fopen(path.c_str(), "rbe"));
  if (!file_) {
    return errno;
  }
  struct stat status {};
  if (::fstat(::fileno(file_.get()), &status) != 0) {
    const int error = errno;
    file_.reset();
    return error;
  }
  // fopen can succeed on a directory, and the walks need a real length; anything but a regular
  // file gets EISDIR.
  if (!S_ISREG(status.st_mode)) {
    file_.reset();
    return EISDIR;
  }
  length_ = uint64_t(status.st_size);
  position_ = 0;
  return 0;
}

RiffReader::Result RiffReader::DescendRiff(Chunk& riff) {
  const Result result = FindChunk(length_, FourCc("RIFF"), riff);
  if (result != kOk) {
    return result;
  }
  unsigned char formType[4];
  if (BytesPresent(riff) < sizeof formType || Read(formType, sizeof formType) != sizeof formType) {
    return kReadError;
  }
  riff.formType = LittleEndian32(formType);
  return kOk;
}

RiffReader::Result RiffReader::DescendChunk(const Chunk& parent, uint32_t id, Chunk& chunk) {
  return FindChunk(End(parent), id, chunk);
}

// Data of 5 bytes at offset 20 ends at 25, and the pad byte moves the position to 26.
void RiffReader::Ascend(const Chunk& chunk) {
  // Past the end only when the file is cut short; the next walk then finds nothing.
  position_ = chunk.offset + chunk.size + (chunk.size & 1);
}

std::size_t RiffReader::Read(void* buffer, std::size_t size) {
  if (position_ >= length_ || !Seek(position_)) {
    return 0;
  }
  const std::size_t wanted = std::size_t(std::min<uint64_t>(size, length_ - position_));
  const std::size_t read = std::fread(buffer, 1, wanted, file_.get());
  position_ += read;
  return read;
}

uint64_t RiffReader::BytesPresent(const Chunk& chunk) const {
  // A chunk at offset 44 that declares 1000 bytes in a 544-byte file has 500 present.
  return chunk.offset >= length_ ? 0 : std::min<uint64_t>(chunk.size, length_ - chunk.offset);
}

RiffReader::Result RiffReader::FindChunk(uint64_t end, uint32_t id, Chunk& chunk) {
  end = std::min(end, length_);
  // A remainder too short for a header counts as the end, not as an error.
  while (position_ + kHeaderSize <= end) {
    unsigned char header[kHeaderSize];
    if (Read(header, sizeof header) != sizeof header) {
      return kReadError;
    }
    Chunk found;
    found.id = LittleEndian32(header);
    found.size = LittleEndian32(header + 4);
    found.offset = position_;
    if (found.id == id) {
      chunk = found;
      return kOk;
    }
    Ascend(found);
  }
  return kNotFound;
}

bool RiffReader::Seek(uint64_t position) {
  return ::fseeko(file_.get(), off_t(position), SEEK_SET) == 0;
}

}  // namespace wave
