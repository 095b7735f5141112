/*
 * Keeps a spandsp loss concealment state behind the private State type, so users of the class need
 * no spandsp header, and feeds it both arriving audio and gaps.
 */
#include "sonvex/concealer.h"

#include <spandsp.h>

namespace sonvex {

struct Concealer::State {
  plc_state_t plc;
};

Concealer::Concealer() : state_(std::make_unique<State>()) { plc_init(&state_->plc); }

Concealer::~Concealer() = default;

void Concealer::Received(std::int16_t* audio, std::size_t samples) {
  plc_rx(&state_->plc, audio, static_cast<int>(samples));
}

void Concealer::FillIn(std::int16_t* audio, std::size_t samples) {
  plc_fillin(&state_->plc, audio, static_cast<int>(samples));
}

}  // namespace sonvex
