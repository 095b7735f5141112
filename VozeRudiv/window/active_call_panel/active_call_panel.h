#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/signals2.hpp>

#include "brisolutils/signal.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/contact/icontact.h"
#include "ui/base/command_ids.h"
#include "ui/controls/abstract_panel.h"
#include "ui/controls/menu_content.h"

class wxBitmapButtonEx;
class wxStaticText;

namespace mdl {
class ICallManager;
class ILocalCallManager;
}  // namespace mdl

namespace gui {

class AbstractView;
class LinkButton;
class StaticText;

// The one call an agent deals with, in the queue bar: who is on the line,
// the call's state and links to answer, hang up and the further operations.
// A new call always takes the panel over; when the shown call goes the
// panel shows the call being placed, else the first ringing one, else the
// connected or held one, else nothing. GUI thread.
class ActiveCallPanel : public AbstractPanel {
 public:
  struct Services {
    mdl::ILocalCallManager* localCalls = nullptr;
    // Keeps the transfer flags; null: transfers start without them.
    mdl::ICallManager* callManager = nullptr;
  };
  using HelpSignal = boost::signals2::signal<void(bool)>;

  // `view` (may be null) raises the menu's call operations.
  ActiveCallPanel(AbstractView* view, wxWindow* parent, wxSizer* sizer, int flags, Services services);
  ~ActiveCallPanel() override;

  boost::signals2::connection ConnectHelpAvailable(const HelpSignal::slot_type& slot) { return help_.connect(slot); }
  // Whether the shown call carries an address to call for help (the
  // queue's support, which the server gives queue calls), and that address.
  bool HasHelpAddress() const;
  std::wstring GetHelpAddress() const;
  const mdl::ILocalCallChannel::Ptr& GetShownCall() const { return shown_; }

  void Answer();
  void Hangup();
  void ToggleHold();
  void ToggleRecording();
  void StartTransfer(bool bypassDiversion);
  // The entries the "Call Options" link offers now, and a choice of one.
  std::vector<MenuContent> GetCallOptionsMenu() const;
  void OnCallOptionsMenu(int index, const std::wstring& text);
  void OnMenuCallHandling(const MenuCallOperation& operation);

  // For tests.
  wxStaticText* GetTitleText() const { return titleText_; }
  wxStaticText* GetInfoText() const { return infoText_; }
  // "No call", while no call is shown.
  wxStaticText* GetIdleText() const { return idleText_; }
  StaticText* GetStatusText() const { return statusText_; }
  LinkButton* GetAnswerLink() const { return answerLink_; }
  LinkButton* GetHangupLink() const { return hangupLink_; }
  LinkButton* GetOptionsLink() const { return optionsLink_; }
  wxBitmapButtonEx* GetHoldButton() const { return holdButton_; }

 private:
  mdl::ILocalCallChannel::Ptr FindCallToShow() const;
  void Show(const mdl::ILocalCallChannel::Ptr& call);
  void ShowRows(bool shown);
  void OnCallAdded(const mdl::ILocalCallChannel::Ptr& call);
  void OnCallRemoved(const mdl::ILocalCallChannel::Ptr& call);
  void UpdateCallInfo();
  void UpdateStatusColours();

  Services services_;
  mdl::ILocalCallChannel::Ptr shown_;
  HelpSignal help_;
  wxSizer* firstRow_ = nullptr;
  wxSizer* buttonRow_ = nullptr;
  wxStaticText* titleText_ = nullptr;
  StaticText* statusText_ = nullptr;
  LinkButton* answerLink_ = nullptr;
  LinkButton* hangupLink_ = nullptr;
  LinkButton* optionsLink_ = nullptr;
  wxStaticText* infoText_ = nullptr;
  wxStaticText* diversionText_ = nullptr;
  wxStaticText* idleText_ = nullptr;
  wxBitmapButtonEx* keypadButton_ = nullptr;
  wxBitmapButtonEx* holdButton_ = nullptr;
  wxBitmapButtonEx* hangupButton_ = nullptr;
  mdl::ILocalCallChannel::ChannelSignal::Connection stateConnection_;
  std::vector<boost::signals2::scoped_connection> connections_;
  mdl::IContact::ChangedSignal::Connection contactConnection_;
  Signal<void(mdl::ILocalCallChannel::Ptr)>::Connection addedConnection_;
  Signal<void(mdl::ILocalCallChannel::Ptr)>::Connection removedConnection_;
};

}  // namespace gui
