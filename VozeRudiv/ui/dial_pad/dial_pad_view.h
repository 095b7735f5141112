#pragma once

#include <memory>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>
#include <wx/frame.h>

#include "engine/call/ilocal_call_channel.h"

namespace mdl {
class ISettingsManager;
class ITimerSource;
}  // namespace mdl

namespace gui {

class DialPadPanel;

// The always-on-top window of one call's keypad. It closes when the user
// closes it or, when it follows its call, when the call ends; its openers
// learn of that through ConnectOnClosed and never touch it afterwards.
class DialPadView : public wxFrame {
 public:
  // Where the window saves its place and takes its timers; by default the
  // application's settings (none in a test's own application) and the GUI
  // thread's timers.
  struct Services {
    mdl::ISettingsManager* settings = nullptr;
    mdl::ITimerSource* timers = nullptr;
  };
  static Services ApplicationServices();

  DialPadView(wxWindow* parent, boost::shared_ptr<mdl::ILocalCallChannel> channel, const wxString& title,
              bool ctiMode, bool followChannel, Services services = ApplicationServices());
  ~DialPadView() override;

  boost::signals2::connection ConnectOnClosed(const boost::signals2::signal<void()>::slot_type& slot);
  bool IsClosed() const { return closed_; }
  // Near the parent's client area, a little apart from other dial pads.
  void PlaceNearParent();
  DialPadPanel* GetPanel() const { return panel_; }

 private:
  void OnCharHook(wxKeyEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnChannelStateChanged();
  void OnChannelTerminated();
  void Finish();

  DialPadPanel* panel_ = nullptr;
  boost::shared_ptr<mdl::ILocalCallChannel> channel_;
  boost::signals2::signal<void()> closedSignal_;
  bool followChannel_;
  bool closed_ = false;
  Services services_;
  mdl::ILocalCallChannel::ChannelSignal::Connection stateConnection_;
  mdl::ILocalCallChannel::ChannelSignal::Connection terminatedConnection_;
};

}  // namespace gui
