#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace wave {

// Walks the chunks of a RIFF file: each chunk is a four-character code, a 32-bit little-endian size
// and that many bytes, padded to an even length; a "RIFF" chunk starts with a form type and holds
// further chunks. The file's real length bounds every walk, so a size that a damaged file declares
// never sends the reader beyond the file's end.
class RiffReader {
 public:
  struct Chunk {
    uint32_t id = 0;
    uint32_t size = 0;    // as the file declares it
    uint64_t offset = 0;  // of the chunk's data, right after its 8-byte header
    uint32_t formType = 0;
  };

  enum Result {
    kOk = 0,
    kNotFound = 1,   // no such chunk before the end of the file or of the parent chunk
    kReadError = 2,  // the file could not be read, or a "RIFF" chunk too short for its form type
  };

  static constexpr uint32_t FourCc(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
  }

  // 0, or the errno of the failure.
  int Open(const std::string& path);

  // Finds the first "RIFF" chunk at the top of the file, from the current position on, and moves
  // past its form type. Any form type is accepted.
  Result DescendRiff(Chunk& riff);
  // Finds the chunk `id` inside `parent`, from the current position on, and moves to its data.
  Result DescendChunk(const Chunk& parent, uint32_t id, Chunk& chunk);
  // Moves past the chunk and its pad byte.
  void Ascend(const Chunk& chunk);

  // Reads up to `size` bytes from the current position; the number of bytes read.
  std::size_t Read(void* buffer, std::size_t size);

  // How many of the chunk's declared bytes the file actually holds.
  uint64_t BytesPresent(const Chunk& chunk) const;

 private:
  struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  // End of the data the file holds for a chunk (a "RIFF" chunk whose size is too large, as
  // streaming writers leave it, ends with the file).
  uint64_t End(const Chunk& chunk) const { return chunk.offset + BytesPresent(chunk); }
  Result FindChunk(uint64_t end, uint32_t id, Chunk& chunk);
  bool Seek(uint64_t position);

  std::unique_ptr<std::FILE, FileClose> file_;
  uint64_t length_ = 0;
  uint64_t position_ = 0;
};

}  // namespace wave
