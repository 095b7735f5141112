#include "web/attendant_page/pa_widget_panel.h"

#include <exception>
#include <sstream>

#include <boost/any.hpp>
#include <boost/make_shared.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <wx/sizer.h>

#include "brisolutils/log.h"
#include "brisolutils/notification_base.h"
#include "brisolutils/notification_centre.h"
#include "brisolutils/text_conversions.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/contact/icontact.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "ui/dial_pad/dial_pad_view.h"
#include "web/collaboration/collab_urls.h"
#include "web/collaboration/web_widget_view.h"

namespace gui {

namespace {

brisol::LogChannel s_paLog(L"razeveridiravuri");
using Tree = boost::property_tree::wptree;

std::wstring PaValue(const std::wstring& value) { return brisol::UrlEscape(value, true); }

}  // namespace

PAWidgetPanel::PAWidgetPanel(wxWindow* parent, const PaServices& services)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "PAWidgetPanel"),
      services_(services) {
  view_ = new WebWidgetView(this);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(view_, 1, wxEXPAND);
  SetSizer(sizer);
  Reload();
  view_->AddConsumer([this](const Tree& query) { return HandleJavascriptQuery(query); });
  notificationConnection_ = mdl::NotificationCentre::Instance()->Connect(
      [this](const boost::shared_ptr<mdl::NotificationBase>& n) { HandleNotification(n); });
}

PAWidgetPanel::~PAWidgetPanel() {
  dialPadBClosed_.disconnect();
  dialPadAClosed_.disconnect();
  keyBindingConnection_.disconnect();
  notificationConnection_.disconnect();
}

std::wstring PAWidgetPanel::BuildWidgetUrl() const {
  const mdl::IRemoteSettings* remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  const std::wstring base =
      !services_.urlOverride.empty() ? services_.urlOverride : remote ? remote->GetRazeverIdiravuriUrl() : L"";
  if (base.empty()) return std::wstring();
  const std::wstring userId = remote ? remote->GetUserId(L"") : std::wstring();
  const std::wstring domain = remote ? remote->GetDomain(L"") : std::wstring();
  std::wstring locale = remote ? remote->GetLanguage() : std::wstring();
  if (remote && !remote->GetCountry().empty()) locale += L"-" + remote->GetCountry();
  mdl::ISettingsManager* settings = services_.settings;
  const std::wstring device =
      settings ? settings->GetString(L"/advanced-call-options/answer-place-type", L"soft") : std::wstring(L"soft");
  std::wostringstream url;
  // An address that has a query already gets the members after an "&".
  url << base << (base.find(L'?') == std::wstring::npos ? L"?" : L"&")
      << L"host=" << PaValue(remote ? remote->GetServerBaseUrl(L"") : L"") << L"&userId=" << PaValue(userId)
      << L"&domain=" << PaValue(domain) << L"&uniqueId=" << PaValue(userId + L"@" + domain)
      << L"&locale=" << PaValue(locale)
      << L"&timezone=" << PaValue(services_.timeZoneId ? services_.timeZoneId() : L"")
      << L"&hour12=" << (services_.uses12HourClock && services_.uses12HourClock() ? L"true" : L"false")
      << L"&selectedDevice=" << PaValue(device);
  const std::wstring instance = TrimInstance(settings ? settings->GetString(L"/server/instance", L"") : L"");
  if (!instance.empty() && device == L"soft") url << L"&instanceId=" << PaValue(instance);
  url << L"&t=" << PaValue(services_.callsTicket ? services_.callsTicket() : L"");
  if (services_.developmentEnabled) {
    url << L"&developmentEnabled=true";
  } else if (settings && settings->GetInt(L"/general/enable-pa-preview-mode", 0) == 1) {
    url << L"&previewEnabled=true";
  }
  return url.str();
}

void PAWidgetPanel::Reload() {
  const std::wstring url = BuildWidgetUrl();
  if (url.empty()) {
    BLOG_WARNING(s_paLog) << L"Didn't receive the PA URL Settings from Server so proceeding without loading";
    return;
  }
  view_->LoadUrl(url);
}

mdl::JavascriptQueryResult PAWidgetPanel::HandleJavascriptQuery(const Tree& query) {
  try {
    const std::wstring type = query.get<std::wstring>(L"eventType");
    if (type == L"eventAPI" || type == L"keyboardShortcutsAPI" || type == L"dialPadAPI") return Serve(type, query);
    if (type == L"contactAPI" || type == L"logAPI" || type == L"contactSearchAPI" || type == L"remoteCallAPI" ||
        type == L"callAPI") {
      return services_.engineQuery ? services_.engineQuery(query) : mdl::JavascriptQueryResult();
    }
    BLOG_DEBUG(s_paLog) << L"An attendant query of no known kind: " << type;
    return mdl::JavascriptQueryResult();
  } catch (const std::exception& e) {
    BLOG_ERROR(s_paLog) << L"Could not handle json document: " << brisol::Utf8ToWide(e.what());
    return mdl::JavascriptQueryResult(1, L"Could not handle json document");
  }
}

mdl::JavascriptQueryResult PAWidgetPanel::Serve(const std::wstring& type, const Tree& query) {
  const boost::optional<std::wstring> request = query.get_optional<std::wstring>(L"requestType");
  if (!request) return mdl::JavascriptQueryResult(1, L"Invalid Query");
  if (type == L"eventAPI") {
    if (*request != L"GetLoadEvents") return mdl::JavascriptQueryResult(1, L"Unknown request");
    SendAllEvents();
    if (services_.showCalls && services_.showCalls()) return mdl::JavascriptQueryResult(std::wstring());
    return mdl::JavascriptQueryResult(1, L"Failed to process");
  }
  if (type == L"keyboardShortcutsAPI") {
    if (*request != L"GetKeyboardShortcuts") return mdl::JavascriptQueryResult(1, L"Unknown request");
    SendKeyboardShortcuts();
    return mdl::JavascriptQueryResult(std::wstring());
  }
  if (*request != L"OpenDialPad") return mdl::JavascriptQueryResult(1, L"Unknown request");
  const std::wstring a = query.get<std::wstring>(L"aPanelDialPad", L"");
  const std::wstring b = query.get<std::wstring>(L"bPanelDialPad", L"");
  OpenDialPad(query.get<std::wstring>(L"callId", L""), (a.empty() && b.empty()) || a == L"true");
  return mdl::JavascriptQueryResult();
}

void PAWidgetPanel::OpenDialPad(const std::wstring& callId, bool padA) {
  DialPadView*& slot = padA ? dialPadA_ : dialPadB_;
  boost::signals2::scoped_connection& closed = padA ? dialPadAClosed_ : dialPadBClosed_;
  if (slot != nullptr) {
    // A second request for an open pad closes it.
    DialPadView* open = slot;
    slot = nullptr;
    closed.disconnect();
    open->Destroy();
    return;
  }
  const boost::shared_ptr<mdl::ILocalCallChannel> call = FindCall(callId);
  if (!call) {
    BLOG_DEBUG(s_paLog) << L"No call for the attendant page's dial pad: " << callId;
    return;
  }
  const boost::shared_ptr<mdl::IContact> contact = call->GetContact();
  DialPadView::Services where = DialPadView::ApplicationServices();
  if (services_.dialPadSettings) where.settings = services_.dialPadSettings;
  if (services_.dialPadTimers) where.timers = services_.dialPadTimers;
  // The pad follows its call: it closes when the call ends.
  slot = new DialPadView(this, call, contact ? contact->GetDisplayName() : std::wstring(), false, true, where);
  closed = slot->ConnectOnClosed([this] { OnDialPadClosed(); });
  slot->Show(true);
  slot->PlaceNearParent();
  slot->SetFocus();
}

boost::shared_ptr<mdl::ILocalCallChannel> PAWidgetPanel::FindCall(const std::wstring& callId) const {
  if (!services_.localCalls) return {};
  for (const boost::shared_ptr<mdl::ILocalCallChannel>& call : services_.localCalls()) {
    if (!call) continue;
    if (callId.empty() ? call->GetState() == mdl::ILocalCallChannel::StateConnected : call->GetId() == callId) {
      return call;
    }
  }
  return {};
}

void PAWidgetPanel::OnDialPadClosed() {
  // The window closes itself; the panel only forgets it.
  if (dialPadA_ != nullptr && dialPadA_->IsClosed()) {
    dialPadA_ = nullptr;
    dialPadAClosed_.disconnect();
  }
  if (dialPadB_ != nullptr && dialPadB_->IsClosed()) {
    dialPadB_ = nullptr;
    dialPadBClosed_.disconnect();
  }
}

void PAWidgetPanel::ConnectKeyBindingChanges() {
  keyBindingConnection_.disconnect();
  if (!services_.connectKeyBindingsChanged) return;
  keyBindingConnection_ = services_.connectKeyBindingsChanged([this] { SendKeyboardShortcuts(); });
}

void PAWidgetPanel::HandleNotification(const boost::shared_ptr<mdl::NotificationBase>& notification) {
  if (notification->GetName() != L"JAVASCRIPT_EVENT") return;
  try {
    const boost::any payload = notification->GetData();
    const std::wstring* json = boost::any_cast<std::wstring>(&payload);
    if (!json) return;
    std::wstring line = *json;
    for (wchar_t& c : line) {
      if (c == L'\r' || c == L'\n') c = L' ';
    }
    view_->CallPageFunction(L"vozerudivEventService.vozerudivEvent", line);
  } catch (const std::exception&) {
  }
}

void PAWidgetPanel::PostEvent(const Tree& tree) {
  std::wostringstream out;
  boost::property_tree::write_json(out, tree, true);
  mdl::NotificationCentre::Instance()->Post(
      boost::make_shared<mdl::NotificationBase>(L"JAVASCRIPT_EVENT", boost::any(out.str())));
}

void PAWidgetPanel::SendAllEvents() {
  BLOG_INFO(s_paLog) << L"Sending the attendant page's load-time events";
  SendVoicemailConfigured();
  if (services_.sendQueues) services_.sendQueues();
  if (services_.sendOngoingCalls) services_.sendOngoingCalls();
  if (services_.sendRemoteCalls) services_.sendRemoteCalls();
  SendCTIConfigDetails();
}

void PAWidgetPanel::SendCTIConfigDetails() {
  const mdl::IRemoteSettings* remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  Tree tree;
  tree.put(L"eventType", L"ctiConfigDetailsEvent");
  tree.put(L"ctiConfigDetails.isCTIv5Enabled", remote && remote->IsCtiv5Enabled() ? L"true" : L"false");
  tree.put(L"ctiConfigDetails.ownDeviceId", remote ? remote->GetDeviceId() : std::wstring());
  PostEvent(tree);
}

void PAWidgetPanel::SendVoicemailConfigured() {
  Tree tree;
  tree.put(L"eventType", L"voicemailConfiguredEvent");
  const bool configured = services_.settings && services_.settings->GetBool(L"/configuration/transferToVoicemail", false);
  tree.put(L"isVoicemailConfigured.value", configured ? L"true" : L"false");
  PostEvent(tree);
}

void PAWidgetPanel::SendKeyboardShortcuts() {
  Tree tree;
  tree.put(L"eventType", L"keyboardShortcutsEvent");
  std::vector<PaServices::KeyBinding> bindings = services_.keyBindings ? services_.keyBindings() : decltype(bindings)();
  Tree list;
  for (const PaServices::KeyBinding& binding : bindings) {
    if (binding.name.find(L"call-") == std::wstring::npos && binding.name.find(L"pa-") == std::wstring::npos) continue;
    Tree element;
    element.put(L"name", binding.name);
    element.put(L"flag", std::to_wstring(binding.flags));
    element.put(L"keyCode", std::to_wstring(binding.keyCode));
    list.push_back({L"", element});
  }
  if (list.empty()) {
    tree.put(L"keyboardShortcuts", L"");
  } else {
    tree.add_child(L"keyboardShortcuts", list);
  }
  PostEvent(tree);
}

}  // namespace gui
