#include "sonvex/resampler.h"

#include <speex/speex_resampler.h>

namespace sonvex {

Resampler::Resampler(int inRate, int outRate) : inRate_(inRate), outRate_(outRate) {
  if (inRate != outRate) {
    int err = 0;
    // The filter's delay (4 ms each way between 48 and 8 kHz, 2 ms to and
    // from 16 kHz, at this quality) stays in the output: skipping
    // it would cut the first frame short, and every packet of the call would
    // then wait a frame more for its last samples.
    state_ = speex_resampler_init(1, static_cast<spx_uint32_t>(inRate), static_cast<spx_uint32_t>(outRate), 4, &err);
  }
}

Resampler::~Resampler() {
  if (state_) speex_resampler_destroy(state_);
}

void Resampler::Process(const std::int16_t* in, std::size_t count, std::vector<std::int16_t>& out) {
  if (!state_) {
    out.insert(out.end(), in, in + count);
    return;
  }
  std::size_t at = out.size();
  std::size_t room = count * static_cast<std::size_t>(outRate_) / static_cast<std::size_t>(inRate_) + 64;
  out.resize(at + room);
  spx_uint32_t inLen = static_cast<spx_uint32_t>(count);
  spx_uint32_t outLen = static_cast<spx_uint32_t>(room);
  speex_resampler_process_int(state_, 0, in, &inLen, out.data() + at, &outLen);
  out.resize(at + outLen);
}

}  // namespace sonvex
