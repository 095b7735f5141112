// The microphone after the last call.
#include "calls/services/mute_state_resetter.h"

#include <stdexcept>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "engine/media/audio/isound_settings.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/doubles/sound_settings_double.h"

namespace {

// Stands in for the call manager with a count the test sets by hand, so each removal can be fired
// with a chosen number of calls left.
struct CountingCalls : doubles::LocalCallManagerDouble {
  std::size_t GetChannelCount() const override { return count; }
  std::size_t count = 0;
};


TEST(MuteStateResetter, UnmutesOnlyWhenTheLastCallHasEnded) {
  CountingCalls calls;
  doubles::SoundSettingsDouble sound;
  gui::MuteStateResetter resetter(calls, [&] { return &sound; });
  auto call = boost::make_shared<doubles::LocalCallChannelDouble>();
  sound.mic = true;
  calls.count = 1;  // the second call is still up
  calls.removed(call);
  EXPECT_TRUE(sound.mic);
  calls.count = 0;
  calls.removed(call);
  EXPECT_FALSE(sound.mic);
  EXPECT_EQ(sound.micSets, std::vector<bool>{false});
  // Count is still 0 here, but the microphone is already on, so micSets must keep its single entry
  // from the removal before.
  calls.removed(call);
  EXPECT_EQ(sound.micSets.size(), 1u) << "an unmuted microphone is not written";

  sound.failure = doubles::SoundSettingsDouble::Failure::Other;
  sound.mic = true;
  EXPECT_NO_THROW(calls.removed(call)) << "a failing sound layer is logged, the call end goes on";
  // Both resetters are alive for this removal, with the count still 0: the first meets the failing
  // sound layer again, the second gets a null settings pointer.
  gui::MuteStateResetter withoutSound(calls, [] { return nullptr; });
  EXPECT_NO_THROW(calls.removed(call));
}

}  // namespace
