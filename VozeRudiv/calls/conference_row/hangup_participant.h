#pragma once

#include <memory>

#include <boost/shared_ptr.hpp>

#include "engine/call/iadhoc_conf_channel.h"

namespace mdl {
class ILocalCallChannel;
class ILocalCallManager;
class IOneShotTimer;
class ITimerSource;
}  // namespace mdl

namespace gui {

// Hangs one participant up: a call to the participant's first device takes
// over that device's dialog with the conference focus (Replaces) and is hung
// up as soon as it connects, so the focus loses the participant.
class HangupParticipant {
 public:
  HangupParticipant(mdl::adhocconf::AdHocConfParticipant participant, mdl::ILocalCallManager& calls,
                    mdl::ITimerSource& timers);
  virtual ~HangupParticipant();

  enum StartResult { Started, NoDevice, BadAddress, NoCall };
  // Places the replacing call once; what came of it.
  StartResult Start();
  boost::shared_ptr<mdl::ILocalCallChannel> GetCall() const { return call_; }

 private:
  void OnStateChanged();
  void DoHangup();
  void OnCallTerminated();

  mdl::adhocconf::AdHocConfParticipant participant_;
  mdl::ILocalCallManager& calls_;
  mdl::ITimerSource& timers_;
  std::unique_ptr<mdl::IOneShotTimer> hangupTimer_;
  boost::shared_ptr<mdl::ILocalCallChannel> call_;
  struct Connections;
  std::unique_ptr<Connections> connections_;
};

}  // namespace gui
