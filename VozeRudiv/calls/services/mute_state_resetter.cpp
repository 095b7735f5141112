#include "calls/services/mute_state_resetter.h"

#include <boost/current_function.hpp>

#include "brisolutils/execution_time_logger.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/media/audio/isound_settings.h"

namespace gui {

namespace {
brisol::LogChannel s_channel(L"muteresetter");
}

MuteStateResetter::MuteStateResetter(mdl::ILocalCallManager& calls, std::function<mdl::ISoundSettings*()> sound)
    : calls_(calls), sound_(std::move(sound)) {
  // The manager has removed the call before it tells.
  terminated_ = calls.ConnectOnChannelRemoved([this](const mdl::ILocalCallChannel::Ptr&) { OnCallTerminated(); });
}

void MuteStateResetter::OnCallTerminated() {
  brisol::logging::ExecutionTimeLogger timing(BOOST_CURRENT_FUNCTION, __FILE__, __LINE__, brisol::logging::trace,
                                              s_channel);
  try {
    if (calls_.GetChannelCount() != 0) return;
    mdl::ISoundSettings* sound = sound_ ? sound_() : nullptr;
    if (sound && sound->GetMicMute()) sound->SetMicMute(false);
  } catch (const std::exception& e) {
    BLOG_ERROR(s_channel) << L"Error when trying to reset the mute state: " << brisol::Utf8ToWide(e.what());
  }
}

}  // namespace gui
