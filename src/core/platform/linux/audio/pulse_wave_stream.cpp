/*
 * Plays one buffer on a server stream that starts paused. Open connects the stream and waits for
 * it to settle; Write then queues the first data and unpauses it, and from there the server's
 * write requests drive Feed on the loop's thread. Once a buffer that does not loop is handed over
 * in full, Feed asks for a drain, whose end leads to Finish and the `done` callback. The loop's
 * lock guards the playing state, which both the caller's thread and the callbacks change.
 */
#include "platform/linux/audio/pulse_wave_stream.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "brisolutils/log.h"
#include "platform/linux/audio/audio_log.h"
#include "platform/linux/audio/pulse_connection.h"
#include "platform/stream_properties.h"

namespace wave {

namespace {

// An unlisted tag or bit depth ends up as PA_SAMPLE_INVALID, which fails the validity check in
// Open and is reported as kWaveBadFormat.
pa_sample_format_t SampleFormat(const WaveFormat& format) {
  switch (format.formatTag) {
    case kFormatPcm:
      switch (format.bitsPerSample) {
        case 8:
          return PA_SAMPLE_U8;
        case 16:
          return PA_SAMPLE_S16LE;
        case 24:
          return PA_SAMPLE_S24LE;
        case 32:
          return PA_SAMPLE_S32LE;
      }
      break;
    case kFormatIeeeFloat:
      return PA_SAMPLE_FLOAT32LE;
    case kFormatALaw:
      return PA_SAMPLE_ALAW;
    case kFormatMuLaw:
      return PA_SAMPLE_ULAW;
  }
  return PA_SAMPLE_INVALID;
}

struct ProplistFree {
  void operator()(pa_proplist* list) const { pa_proplist_free(list); }
};

// How much the server keeps queued: little, so that a stopped sound is gone at once and a looping
// one takes no more memory than this.
constexpr pa_usec_t kTargetLatency = 200 * PA_USEC_PER_MSEC;

}  // namespace

void PulseWaveStream::StreamUnref::operator()(pa_stream* stream) const { pa_stream_unref(stream); }

void PulseWaveStream::OperationUnref::operator()(pa_operation* operation) const { pa_operation_unref(operation); }

PulseWaveStream::PulseWaveStream(std::shared_ptr<PulseConnection> connection, const WaveFormat& format,
                                 std::function<void()> done)
    : connection_(std::move(connection)),
      frameBytes_(format.blockAlign),
      rate_(format.samplesPerSec),
      done_(std::move(done)) {}

int PulseWaveStream::Open(std::shared_ptr<PulseConnection> connection, const std::string& sink,
                          const WaveFormat& format, std::function<void()> done, std::chrono::milliseconds timeout,
                          std::unique_ptr<IWaveStream>& stream) {
  pa_sample_spec sampleSpec;
  sampleSpec.format = SampleFormat(format);
  sampleSpec.rate = format.samplesPerSec;
  sampleSpec.channels = uint8_t(format.channels);
  if (!IsPlayable(format) || !pa_sample_spec_valid(&sampleSpec)) {
    return kWaveBadFormat;
  }
  std::unique_ptr<PulseWaveStream> self(new PulseWaveStream(connection, format, std::move(done)));
  // Declared after `self`, so an early return releases the lock before the destructor of the
  // unfinished stream takes it for itself.
  PulseConnection::Lock lock(*connection);
  if (!connection->IsReady()) {
    return kWaveNoServer;
  }
  std::unique_ptr<pa_proplist, ProplistFree> properties(pa_proplist_new());
  for (const auto& [key, value] : audio::StreamPropertiesFor(audio::StreamUse::Sound)) {
    pa_proplist_sets(properties.get(), key.c_str(), value.c_str());
  }
  // The stream's name is its media.name.
  self->stream_.reset(pa_stream_new_with_proplist(connection->Context(), nullptr, &sampleSpec, nullptr,
                                                  properties.get()));
  if (!self->stream_) {
    return pa_context_errno(connection->Context());
  }
  pa_stream* handle = self->stream_.get();
  // Set before connecting so that no state change is missed. Write requests that come before Write
  // find playing_ false, and Feed ignores them.
  pa_stream_set_state_callback(handle, &PulseWaveStream::OnState, self.get());
  pa_stream_set_write_callback(handle, &PulseWaveStream::OnWritable, self.get());

  pa_buffer_attr attributes;
  attributes.maxlength = uint32_t(-1);
  // For 16-bit stereo at 44100 Hz, 200 ms is 8820 frames of 4 bytes, so 35280 bytes. The fields
  // set to -1 are left for the server to choose.
  attributes.tlength = uint32_t(pa_usec_to_bytes(kTargetLatency, &sampleSpec));
  attributes.prebuf = uint32_t(-1);
  attributes.minreq = uint32_t(-1);
  attributes.fragsize = uint32_t(-1);
  // Timing kept up to date, so the position heard can be told (a paused
  // voice message resumes where it was heard, not where it was handed over).
  const pa_stream_flags_t flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                                    PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
  if (pa_stream_connect_playback(handle, sink.empty() ? nullptr : sink.c_str(), &attributes, flags, nullptr,
                                 nullptr) < 0) {
    return pa_context_errno(connection->Context());
  }
  const bool settled = connection->Wait(
      [handle] { return pa_stream_get_state(handle) != PA_STREAM_CREATING; }, timeout);
  // A stream that failed also ends the wait, so only the state tells success. The wait's result
  // just separates a timeout from an error of the server.
  if (pa_stream_get_state(handle) != PA_STREAM_READY) {
    // The destructor below disconnects it and drops its callbacks.
    const int error = settled ? pa_context_errno(connection->Context()) : int(PA_ERR_TIMEOUT);
    // An error number of 0 would read as success to the caller.
    return error != 0 ? error : int(kWaveError);
  }
  stream = std::move(self);
  return kWaveOk;
}

// The callbacks hold a bare pointer to this object. Under the lock none of them is running, and
// they are removed before the disconnect, which would itself report a state change.
PulseWaveStream::~PulseWaveStream() {
  PulseConnection::Lock lock(*connection_);
  CancelDrain();
  if (stream_) {
    pa_stream_set_state_callback(stream_.get(), nullptr, nullptr);
    pa_stream_set_write_callback(stream_.get(), nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_.get()))) {
      pa_stream_disconnect(stream_.get());
    }
    stream_.reset();
  }
}

// Takes one buffer in the stream's lifetime; written_ stays set even after Reset. Only the pointer
// is kept, so the data must stay valid until playback finishes or is reset.
int PulseWaveStream::Write(const uint8_t* data, std::size_t size, bool loop) {
  PulseConnection::Lock lock(*connection_);
  if (written_) {
    return kWaveStillPlaying;
  }
  if (pa_stream_get_state(stream_.get()) != PA_STREAM_READY) {
    return kWaveNoServer;
  }
  written_ = true;
  // Feed does nothing while this is false, so it has to be set before the first data is queued.
  playing_ = true;
  data_ = data;
  // Drops an incomplete last frame: 1003 bytes with 4-byte frames become 1000.
  size_ = size - size % frameBytes_;
  loop_ = loop;
  position_ = 0;
  if (size_ == 0 && !loop_) {
    // With nothing to play, `done` is called right here, on the caller's thread and with the lock
    // held.
    Finish();
    return kWaveOk;
  }
  // The server asked for its first data while the stream was being set up.
  const std::size_t writable = pa_stream_writable_size(stream_.get());
  if (writable != std::size_t(-1)) {
    Feed(writable);
  }
  // Unpaused only after the first data is queued, so playback does not begin with an empty buffer.
  pa_operation* resume = pa_stream_cork(stream_.get(), 0, nullptr, nullptr);
  if (!resume) {
    // The return value reports this failure, so Finish must not call `done` for it as well.
    playing_ = false;
    return pa_context_errno(connection_->Context());
  }
  pa_operation_unref(resume);
  return kWaveOk;
}

int PulseWaveStream::Reset() {
  PulseConnection::Lock lock(*connection_);
  // From here on Feed and Finish do nothing, so a sound that is reset does not report `done`.
  playing_ = false;
  CancelDrain();
  if (pa_stream_get_state(stream_.get()) == PA_STREAM_READY) {
    // Paused before the flush discards what is queued. Neither request is waited for.
    if (pa_operation* pause = pa_stream_cork(stream_.get(), 1, nullptr, nullptr)) {
      pa_operation_unref(pause);
    }
    if (pa_operation* flush = pa_stream_flush(stream_.get(), nullptr, nullptr)) {
      pa_operation_unref(flush);
    }
  }
  return kWaveOk;
}

std::int64_t PulseWaveStream::PlayedFrames() const {
  PulseConnection::Lock lock(*connection_);
  if (!stream_ || !written_ || pa_stream_get_state(stream_.get()) != PA_STREAM_READY) return 0;
  pa_usec_t played = 0;
  if (pa_stream_get_time(stream_.get(), &played) < 0) return 0;
  // 1,500,000 microseconds at 44100 Hz give 66150 frames. Multiplying first keeps the fraction of
  // a second.
  const std::int64_t frames = static_cast<std::int64_t>(played * rate_ / PA_USEC_PER_SEC);
  // Never beyond what was handed over.
  return std::min<std::int64_t>(frames, static_cast<std::int64_t>(position_ / frameBytes_));
}

void PulseWaveStream::OnState(pa_stream* stream, void* self) {
  PulseWaveStream* me = static_cast<PulseWaveStream*>(self);
  // A lost stream will not drain, so a sound still playing is finished here and its owner hears of
  // the end.
  if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) && me->playing_) {
    BLOG_WARNING(log_channel::audio) << L"The sound server dropped a playing sound: "
                                     << pa_strerror(pa_context_errno(pa_stream_get_context(stream)));
    me->CancelDrain();
    me->Finish();
  }
  // Wakes Open, which waits for the stream to leave the creating state.
  me->connection_->Signal();
}

void PulseWaveStream::OnWritable(pa_stream*, std::size_t bytes, void* self) {
  static_cast<PulseWaveStream*>(self)->Feed(bytes);
}

void PulseWaveStream::OnDrained(pa_stream*, int success, void* self) {
  PulseWaveStream* me = static_cast<PulseWaveStream*>(self);
  me->drain_.reset();
  if (success) {
    me->Finish();
  }
}

void PulseWaveStream::Feed(std::size_t bytes) {
  // A pending drain means that the whole buffer has been handed over already.
  if (!playing_ || drain_) {
    return;
  }
  // libpulse accepts whole frames only.
  bytes -= bytes % frameBytes_;
  if (loop_) {
    // An empty buffer would never fill the request below, and the modulo would divide by zero.
    if (size_ == 0 || bytes == 0) {
      return;
    }
    rounds_.resize(bytes);
    // With size_ 1000, position_ 900 and 400 bytes asked for, the first piece is 100 bytes and
    // wraps position_ to 0, the second is 300 and leaves it at 300.
    for (std::size_t filled = 0; filled < bytes;) {
      const std::size_t piece = std::min(bytes - filled, size_ - position_);
      std::memcpy(rounds_.data() + filled, data_ + position_, piece);
      filled += piece;
      position_ = (position_ + piece) % size_;
    }
    pa_stream_write(stream_.get(), rounds_.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE);
    return;
  }
  const std::size_t piece = std::min(bytes, size_ - position_);
  if (piece > 0) {
    // Without a free function libpulse copies the bytes.
    pa_stream_write(stream_.get(), data_ + position_, piece, nullptr, 0, PA_SEEK_RELATIVE);
    position_ += piece;
  }
  if (position_ == size_) {
    // Draining also starts a sound shorter than the server's start threshold.
    drain_.reset(pa_stream_drain(stream_.get(), &PulseWaveStream::OnDrained, this));
  }
}

// Clearing playing_ first limits `done` to one call. It runs with the loop's lock held and must
// not destroy the stream, which OnState still uses afterwards.
void PulseWaveStream::Finish() {
  if (!playing_) {
    return;
  }
  playing_ = false;
  done_();
}

void PulseWaveStream::CancelDrain() {
  if (drain_) {
    // A cancelled operation no longer calls OnDrained, which would otherwise reach this object
    // after a reset or its destruction.
    pa_operation_cancel(drain_.get());
    drain_.reset();
  }
}

}  // namespace wave
