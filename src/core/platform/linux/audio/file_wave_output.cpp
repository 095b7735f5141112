/*
 * Opens paced streams whose consumer appends the played bytes to a wave file at a fixed path. The
 * format is tested before the writer is created, so a rejected format leaves an existing file
 * untouched.
 */
#include "platform/linux/audio/file_wave_output.h"

#include <utility>

#include "platform/linux/audio/paced_wave_stream.h"
#include "platform/linux/audio/wave_file_writer.h"

namespace wave {

FileWaveOutput::FileWaveOutput(std::string path) : path_(std::move(path)) {}

int FileWaveOutput::Query(int device, const WaveFormat& format) {
  return IsPlayable(format) ? kWaveOk : kWaveBadFormat;
}

int FileWaveOutput::Open(int device, const WaveFormat& format, std::function<void()> done,
                         std::unique_ptr<IWaveStream>& stream) {
  if (!IsPlayable(format)) {
    return kWaveBadFormat;
  }
  std::unique_ptr<WaveFileWriter> writer;
  if (const int error = WaveFileWriter::Create(path_, format, writer)) {
    return error;
  }
  // The stream's consumer owns the writer, so the file closes when the stream has stopped.
  std::shared_ptr<WaveFileWriter> file(std::move(writer));
  // A lambda holding a shared_ptr can be copied, which one holding the unique_ptr could not.
  stream = std::make_unique<PacedWaveStream>(
      format, std::move(done), [file](const uint8_t* data, std::size_t size) { file->Append(data, size); });
  return kWaveOk;
}

}  // namespace wave
