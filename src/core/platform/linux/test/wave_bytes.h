#pragma once
// Wave files byte by byte, for tests that need files a writer would never make.

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

namespace testwave {

inline std::string Le16(uint16_t value) { return {char(value & 0xFF), char(value >> 8)}; }
inline std::string Le32(uint32_t value) { return Le16(uint16_t(value)) + Le16(uint16_t(value >> 16)); }

// A chunk with its pad byte; `declared` puts another size into its header.
inline std::string Chunk(const std::string& id, const std::string& body,
                         std::optional<uint32_t> declared = std::nullopt) {
  std::string chunk = id + Le32(declared ? *declared : uint32_t(body.size())) + body;
  if (body.size() % 2 == 1) {
    chunk += '\0';
  }
  return chunk;
}

inline std::string Riff(const std::string& chunks, std::optional<uint32_t> declared = std::nullopt) {
  return Chunk("RIFF", "WAVE" + chunks, declared);
}

struct Format {
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 8000;
  uint16_t bits = 16;

  uint16_t BlockAlign() const { return uint16_t(channels * bits / 8); }
};

// The 16-byte body of a "fmt " chunk; `extra` adds the extra-size field and that many bytes.
inline std::string FmtBody(const Format& format, std::optional<std::string> extra = std::nullopt) {
  std::string body = Le16(format.tag) + Le16(format.channels) + Le32(format.rate) +
                     Le32(format.rate * format.BlockAlign()) + Le16(format.BlockAlign()) + Le16(format.bits);
  if (extra) {
    body += Le16(uint16_t(extra->size())) + *extra;
  }
  return body;
}

// Bytes 0, 1, 2, ... 255, 0, ...: every frame differs from its neighbours, so a lost or repeated
// frame shows.
inline std::string Ramp(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = char(i * 7 + i / 256);
  }
  return bytes;
}

inline std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

inline std::string SimpleWave(const Format& format, const std::string& samples) {
  return Riff(Chunk("fmt ", FmtBody(format)) + Chunk("data", samples));
}

inline void WriteFile(const boost::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path.string(), std::ios::binary) << bytes;
}

}  // namespace testwave
