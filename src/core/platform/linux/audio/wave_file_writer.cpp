#include "platform/linux/audio/wave_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/audio/audio_log.h"

namespace wave {

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, uint16_t(value));
  Put16(out, uint16_t(value >> 16));
}

void PutCode(std::vector<uint8_t>& out, const char* code) { out.insert(out.end(), code, code + 4); }

constexpr uint32_t kLargestRiffSize = 0xFFFFFFFFu;

}  // namespace

int WaveFileWriter::Create(const std::string& path, const WaveFormat& format,
                           std::unique_ptr<WaveFileWriter>& writer) {
  // Integer PCM takes the plain 16-byte format chunk; the other formats carry the extra-size field.
  const bool pcm = format.formatTag == kFormatPcm;
  std::vector<uint8_t> header;
  PutCode(header, "RIFF");
  Put32(header, 0);
  PutCode(header, "WAVE");
  PutCode(header, "fmt ");
  Put32(header, pcm ? 16 : 18);
  Put16(header, format.formatTag);
  Put16(header, format.channels);
  Put32(header, format.samplesPerSec);
  Put32(header, format.samplesPerSec * format.blockAlign);
  Put16(header, format.blockAlign);
  Put16(header, format.bitsPerSample);
  if (!pcm) {
    Put16(header, 0);
  }
  PutCode(header, "data");
  Put32(header, 0);

  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return errno;
  }
  writer.reset(new WaveFileWriter(fd, path, uint32_t(header.size())));
  if (!writer->WriteAt(0, header.data(), header.size())) {
    const int error = errno;
    writer.reset();
    return error;
  }
  return 0;
}

WaveFileWriter::WaveFileWriter(int fd, std::string path, uint32_t headerSize)
    : fd_(fd), path_(std::move(path)), headerSize_(headerSize) {}

WaveFileWriter::~WaveFileWriter() { ::close(fd_); }

void WaveFileWriter::Append(const uint8_t* data, std::size_t size) {
  if (failed_ || size == 0) {
    return;
  }
  const uint64_t room = kLargestRiffSize - (headerSize_ - 8) - dataSize_;
  bool written = size <= room && WriteAt(headerSize_ + uint64_t(dataSize_), data, size);
  if (written) {
    dataSize_ += uint32_t(size);
    const uint32_t riffSize = headerSize_ - 8 + dataSize_;
    uint8_t sizes[4];
    for (int i = 0; i < 4; ++i) {
      sizes[i] = uint8_t(riffSize >> (8 * i));
    }
    written = WriteAt(4, sizes, 4);
    for (int i = 0; i < 4; ++i) {
      sizes[i] = uint8_t(dataSize_ >> (8 * i));
    }
    written = written && WriteAt(headerSize_ - 4, sizes, 4);
  }
  if (!written) {
    const std::string why = size <= room ? std::generic_category().message(errno) : "file full";
    failed_ = true;
    BLOG_WARNING(log_channel::audio) << L"Can't write sound file " << brisol::Utf8ToWide(path_) << L": "
                                     << brisol::Utf8ToWide(why) << L"; its samples end here";
  }
}

bool WaveFileWriter::WriteAt(uint64_t offset, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::pwrite(fd_, bytes, size, off_t(offset));
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes += written;
    offset += uint64_t(written);
    size -= std::size_t(written);
  }
  return true;
}

}  // namespace wave
