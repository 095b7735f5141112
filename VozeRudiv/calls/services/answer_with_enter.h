#pragma once

#include <functional>
#include <map>
#include <string>

#include <boost/weak_ptr.hpp>
#include <wx/eventfilter.h>

#include "engine/call/ilocal_call_channel.h"

class wxEvent;
class wxKeyEvent;

namespace mdl {
class ILocalCallManager;
}

namespace gui {

// Enter answers the call that rings, as long as the user has not clicked or
// typed anything else since it began to ring. The application's event filter
// hands it every Return and NumPad Enter and tells it of every other key and
// click: it is one of the application's event filters from construction to
// destruction. GUI thread.
class AnswerWithEnter : private wxEventFilter {
 public:
  static constexpr int kLetThrough = -1;
  static constexpr int kConsumed = 1;

  // `returnAnswers`: whether plain Return answers too ("/general/answer-with-enter").
  AnswerWithEnter(mdl::ILocalCallManager& calls, std::function<bool()> returnAnswers);
  ~AnswerWithEnter() override;
  AnswerWithEnter(const AnswerWithEnter&) = delete;
  AnswerWithEnter& operator=(const AnswerWithEnter&) = delete;

  void EnableAnswerWithEnter();
  void DisableAnswerWithEnter();
  bool IsEnabled() const { return enabled_; }
  // For a Return or NumPad Enter key event: kConsumed when it answered a call.
  int HandleKeyEvent(const wxKeyEvent& event);
  // The event filter's part: kConsumed, or kLetThrough for every event that
  // goes on as usual (mouse buttons and other keys disable answering).
  int FilterEvent(wxEvent& event) override;

 private:
  void OnCallCreated(const mdl::ILocalCallChannel::Ptr& call);
  void OnCallStateChanged(const mdl::ILocalCallChannel::Ptr& call);
  void OnCallTerminated(const mdl::ILocalCallChannel::Ptr& call);

  bool enabled_ = true;
  std::function<bool()> returnAnswers_;
  mdl::ILocalCallChannel::ChannelSignal::Connection callCreated_;
  mdl::ILocalCallChannel::ChannelSignal::Connection callTerminated_;
  std::map<std::wstring, mdl::ILocalCallChannel::ChannelSignal::Connection> stateConnections_;
  boost::weak_ptr<mdl::ILocalCallChannel> ringingCall_;
};

}  // namespace gui
