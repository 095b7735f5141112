/*
 * Maps event codes to digits by their place in one string, and uses that mapping on both sides of
 * spandsp's DTMF code. The generator builds a fresh transmitter for each accepted Start and drains
 * it through Generate until it runs short. The detector turns the callbacks spandsp makes while
 * Feed runs into start and end reports, with current_ holding the event still open, or -1.
 */
#include "sonvex/dtmf_tones.h"

#include <algorithm>
#include <cstring>

#include <spandsp.h>

namespace sonvex {
namespace {
constexpr char kDigits[] = "0123456789*#ABCD";
}

char DtmfDigit(int eventCode) { return eventCode >= 0 && eventCode < 16 ? kDigits[eventCode] : '\0'; }

int DtmfEventCode(char digit) {
  // strchr also finds the terminating zero, so without this test '\0' would give 16.
  if (digit == '\0') return -1;
  const char* p = std::strchr(kDigits, digit);
  return p ? static_cast<int>(p - kDigits) : -1;
}

struct DtmfToneGenerator::State {
  dtmf_tx_state_t* tx = nullptr;
  ~State() {
    if (tx) dtmf_tx_free(tx);
  }
};

DtmfToneGenerator::DtmfToneGenerator() : state_(std::make_unique<State>()) {}
DtmfToneGenerator::~DtmfToneGenerator() = default;

bool DtmfToneGenerator::Start(int eventCode, int lengthMs, int levelDbm0) {
  char digit = DtmfDigit(eventCode);
  if (!digit) return false;
  if (state_->tx) dtmf_tx_free(state_->tx);
  state_->tx = dtmf_tx_init(nullptr);
  if (!state_->tx) return false;
  dtmf_tx_set_level(state_->tx, levelDbm0, 0);
  dtmf_tx_set_timing(state_->tx, lengthMs, 0);
  dtmf_tx_put(state_->tx, &digit, 1);
  active_ = true;
  return true;
}

void DtmfToneGenerator::Generate(std::int16_t* audio, std::size_t samples) {
  std::size_t done = 0;
  if (active_ && state_->tx) {
    done = static_cast<std::size_t>(std::max(0, dtmf_tx(state_->tx, audio, static_cast<int>(samples))));
    // A short count means the digit is used up: if 100 of 160 samples come back, the last 60 are
    // silenced below and the generator goes inactive.
    if (done < samples) active_ = false;
  }
  std::fill(audio + done, audio + samples, std::int16_t{0});
}

struct DtmfToneDetector::State {
  dtmf_rx_state_t* rx = nullptr;
  ~State() {
    if (rx) dtmf_rx_free(rx);
  }
};

DtmfToneDetector::DtmfToneDetector(Report report) : state_(std::make_unique<State>()), report_(std::move(report)) {
  state_->rx = dtmf_rx_init(nullptr, nullptr, nullptr);
  if (state_->rx) dtmf_rx_set_realtime_callback(state_->rx, &DtmfToneDetector::OnTone, this);
}

DtmfToneDetector::~DtmfToneDetector() = default;

void DtmfToneDetector::Feed(const std::int16_t* audio, std::size_t samples) {
  if (state_->rx) dtmf_rx(state_->rx, audio, static_cast<int>(samples));
}

void DtmfToneDetector::OnTone(void* self, int code, int, int) {
  auto* d = static_cast<DtmfToneDetector*>(self);
  if (code == 0) {
    if (d->current_ >= 0 && d->report_) d->report_(d->current_, true);
    d->current_ = -1;
    return;
  }
  int event = DtmfEventCode(static_cast<char>(code));
  if (event < 0 || event == d->current_) return;
  // A digit that follows another with no gap closes the earlier one first, so reported tones do
  // not overlap.
  if (d->current_ >= 0 && d->report_) d->report_(d->current_, true);
  d->current_ = event;
  if (d->report_) d->report_(event, false);
}

}  // namespace sonvex
