#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "brisolutils/log.h"
#include "log_capture.h"

namespace {

using brisol::LogChannel;
namespace ch = brisol::log_channel;

const std::vector<std::pair<const LogChannel*, std::string>>& SharedChannels() {
  static const std::vector<std::pair<const LogChannel*, std::string>> channels = {
      {&ch::autocomplete, "autocomplete"},
      {&ch::callcomchannel, "callcomchannel"},
      {&ch::calllistwindow, "calllistwindow"},
      {&ch::calllog, "calllog"},
      {&ch::contactlistmgr, "contactlistmgr"},
      {&ch::contactstore, "contactstore"},
      {&ch::cticallchannel, "cticallchannel"},
      {&ch::cticallmanager, "cticallmanager"},
      {&ch::dialoginfo, "dialoginfo"},
      {&ch::engine, "engine"},
      {&ch::engineapi, "engineapi"},
      {&ch::enginesdk, "enginesdk"},
      {&ch::eventhandler, "eventhandler"},
      {&ch::exchange, "exchange"},
      {&ch::general, "general"},
      {&ch::gui, "gui"},
      {&ch::headset, "headset"},
      {&ch::httpcallchannel, "httpcallchannel"},
      {&ch::httpmanager, "httpmanager"},
      {&ch::localcallchannel, "localcallchannel"},
      {&ch::localcallmanager, "localcallmanager"},
      {&ch::log, "log"},
      {&ch::mwi, "mwi"},
      {&ch::networkmonitor, "networkmonitor"},
      {&ch::power, "power"},
      {&ch::presence, "presence"},
      {&ch::presencelist, "presencelist"},
      {&ch::profiling, "profiling"},
      {&ch::publication, "publication"},
      {&ch::python, "python"},
      {&ch::registration, "registration"},
      {&ch::remotecall, "remotecall"},
      {&ch::remotesettingsmanager, "remotesettingsmanager"},
      {&ch::resiprocate, "resiprocate"},
      {&ch::rtcp_statistics, "rtcp_statistics"},
      {&ch::sdpchannel, "sdpchannel"},
      {&ch::session, "session"},
      {&ch::sipmanager, "sipmanager"},
      {&ch::sipuseragent, "sipuseragent"},
      {&ch::srtp, "srtp"},
      {&ch::subscription, "subscription"},
      {&ch::telephonymonitor, "telephonymonitor"},
      {&ch::unknown, "unknown"},
      {&ch::useraccount, "useraccount"},
      {&ch::userinteraction, "userinteraction"},
      {&ch::voiceengine, "voiceengine"},
      {&ch::windowhandling, "windowhandling"},
  };
  return channels;
}

// A channel of one source only, beside the shared ones; its name differs
// from a shared one by case alone.
LogChannel ownUnknown(L"Unknown");

TEST(LogChannelsTest, EveryChannelIsInTheRegistry) {
  std::set<const LogChannel*> registered;
  for (const LogChannel* c = LogChannel::Head(); c != nullptr; c = c->Next()) {
    registered.insert(c);
  }
  for (const auto& [channel, name] : SharedChannels()) {
    EXPECT_EQ(registered.count(channel), 1u) << name;
  }
  EXPECT_EQ(registered.count(&ownUnknown), 1u);
}

TEST(LogChannelsTest, RecordsShowTheChannelNameExactly) {
  testsupport::LogCapture capture;
  for (const auto& [channel, name] : SharedChannels()) {
    BLOG_INFO(*channel) << L"x";
  }
  BLOG_INFO(ownUnknown) << L"x";

  const std::vector<std::string> lines = capture.Lines();
  ASSERT_EQ(lines.size(), SharedChannels().size() + 1);
  for (std::size_t i = 0; i < SharedChannels().size(); ++i) {
    EXPECT_THAT(lines[i], ::testing::HasSubstr("] |" + SharedChannels()[i].second + "|")) << lines[i];
  }
  EXPECT_THAT(lines.back(), ::testing::HasSubstr("] |Unknown|"));
}

}  // namespace
