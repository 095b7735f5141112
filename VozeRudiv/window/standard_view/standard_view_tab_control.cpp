#include "window/standard_view/standard_view_tab_control.h"

#include <algorithm>

#include <wx/translation.h>

#include "brisolutils/log.h"
#include "calls/call_list/calls_tab_page.h"
#include "contacts/contact_list/contacts_tab_page.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/cti/icti_call_channel.h"
#include "engine/cti/icti_call_manager.h"
#include "engine/iapp_state_manager.h"
#include "history/history_tab_pages.h"
#include "settings/settings_operations.h"
#include "web/widgets/widget_tab_manager.h"
#include "web/widgets/widget_tab_page.h"
#include "window/frame/abstract_view.h"
#include "window/standard_view/binder_script.h"

namespace gui {

StandardViewTabControl::StandardViewTabControl(AbstractView* view, wxWindow* parent, StandardViewTabServices services)
    : TabControl(parent, services.calls.timers), view_(view), services_(std::move(services)) {
  contactsPage_ = new ContactsTabPage(this, services_.contacts);
  callsPage_ = new CallsTabPage(view, this, services_.calls);
  commHistory_ = services_.settings && settings::IsLogApi2Enabled(*services_.settings, false);
  if (commHistory_) {
    new CommHistoryLogTabPage(this, services_.history);
    new VoicemailTabPage(this, services_.history);
  } else {
    new LogTabPage(this, services_.history);
  }
  mdl::ILocalCallManager* calls = services_.calls.localCalls;
  SetSelection(calls && calls->GetChannelCount() > 0 ? kCalls : kContacts);
  if (services_.widgetTabs) widgetTabs_ = services_.widgetTabs(this);

  if (calls) {
    connections_.push_back(calls->ConnectOnChannelAdded([this](const auto&) { OnCallCreated(); }));
    connections_.push_back(calls->ConnectOnChannelRemoved([this](const mdl::ILocalCallChannel::Ptr& channel) {
      RestoreTabAfterCalls();
      BLOG_TRACE(brisol::log_channel::general) << L"Done with channel " << (channel ? channel->GetId() : L"");
    }));
  }
  if (services_.ctiCalls) {
    // A call of the desk phone brings the calls forward as a call here does.
    using Channel = boost::shared_ptr<mdl::ICTICallChannel>;
    const auto keep = [this](boost::signals2::connection connection) {
      ctiConnections_.emplace_back(connection);
    };
    keep(services_.ctiCalls->ConnectOnCTICallCreated([this](const Channel&) {
      if (services_.settings && settings::IsCallControlEnabled(*services_.settings)) OnCallCreated();
    }));
    keep(services_.ctiCalls->ConnectOnCTICallTerminated([this](const Channel&) { RestoreTabAfterCalls(); }));
  }
  if (services_.appState) {
    connections_.push_back(services_.appState->ConnectOnTransferProgress([this] { Select(kCalls); }));
  }
  if (view_) {
    connections_.push_back(view_->ConnectOnShowContacts([this] { Select(kContacts); }));
    connections_.push_back(view_->ConnectOnShowCalls([this] { Select(kCalls); }));
    connections_.push_back(view_->ConnectOnShowLog([this] { Select(kLog); }));
  }
}

StandardViewTabControl::~StandardViewTabControl() {
  // Its pages are this notebook's: they go while the notebook is whole.
  widgetTabs_.reset();
  connections_.clear();
  ctiConnections_.clear();
}

void StandardViewTabControl::Select(Index index) {
  if (static_cast<size_t>(index) < GetPageCount() && GetSelection() != index) SetSelection(index);
}

void StandardViewTabControl::OnCallCreated() {
  if (!switchedToCalls_) {
    switchedToCalls_ = true;
    const int selected = GetSelection();
    rememberedTab_ = selected == kCalls || selected < 0 ? kContacts : selected;
  }
  Select(kCalls);
}

void StandardViewTabControl::RestoreTabAfterCalls() {
  // The managers have let a call go before they report it.
  std::size_t count = services_.calls.localCalls ? services_.calls.localCalls->GetChannelCount() : 0;
  if (services_.ctiCalls && services_.settings && settings::IsCallControlEnabled(*services_.settings))
    count += static_cast<std::size_t>(std::max(0, services_.ctiCalls->GetCTICallsCount()));
  if (count != 0) return;
  switchedToCalls_ = false;
  if (GetSelection() == kCalls) Select(static_cast<Index>(rememberedTab_));
}

boost::shared_ptr<mdl::ILocalCallChannel> StandardViewTabControl::GetFocusedCall() const {
  return callsPage_->GetFocusedCall();
}

boost::shared_ptr<mdl::ILocalCallChannel> StandardViewTabControl::GetSelectedCall() const {
  return callsPage_->GetSelectedCall();
}

WidgetTabPage* StandardViewTabControl::CollaborationPage() const {
  return widgetTabs_ ? dynamic_cast<WidgetTabPage*>(widgetTabs_->FindTabPage(WidgetTabManager::kCollaborationPageKey))
                     : nullptr;
}

void StandardViewTabControl::RunRudoveScript(const std::wstring& script) {
  WidgetTabPage* page = CollaborationPage();
  if (page && !script.empty()) page->RunScript(script);
}

void StandardViewTabControl::ShowMoxtraRudove(const std::wstring& script) {
  if (widgetTabs_) widgetTabs_->SelectTabPage(WidgetTabManager::kCollaborationPageKey);
  RunRudoveScript(script);
}

bool StandardViewTabControl::ShowMoxtraCollaboration(mdl::ListContact& contact, MoxtraDetails* details) {
  WidgetTabPage* page = CollaborationPage();
  if (!page) return false;
  widgetTabs_->SelectTabPage(WidgetTabManager::kCollaborationPageKey);
  page->RunScript(BinderScriptFor(contact, details));
  return true;
}

}  // namespace gui
