// The main frame's ways to the calls, contacts, log, inbox and voicemail.

#include "brisolutils/log.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "settings/settings_operations.h"
#include "ui/base/placeholder_domain.h"
#include "ui/base/translate.h"
#include "window/frame/abstract_view.h"

namespace gui {

namespace {

using brisol::log_channel::eventhandler;

}  // namespace

void AbstractView::ShowCalls() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Request to show Calls";
  showCalls_();
  focusCallList_();
}

void AbstractView::ShowContacts(bool focusList) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Request to show Contacts";
  showContacts_();
  if (focusList) {
    focusContactList_();
  } else {
    FocusDialField();
  }
}

void AbstractView::ShowLog() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Request to show Call Log";
  showLog_();
}

void AbstractView::ShowInbox() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Request to show Inbox";
  if (settings::IsLogApi2Enabled(*services_.settings, false)) {
    DoShowInbox();
    return;
  }
  const std::wstring url = GetCurrentRemoteSettings()->GetUnifiedMessagingUrl();
  if (url.empty()) return;
  OpenServicePage(Tr("Inbox"), AddTicketIfMissing(url));
}

void AbstractView::ShowVoicemail() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Request to show Voicemail";
  if (settings::IsLogApi2Enabled(*services_.settings, false)) {
    DoShowVoicemail();
    return;
  }
  const auto remote = GetCurrentRemoteSettings();
  const std::wstring url = remote->GetUnifiedMessagingUrl();
  if (url.empty()) return;
  const std::wstring user = remote->GetUserId(L"unknown") + L"@" + remote->GetDomain(kPlaceholderDomain);
  OpenServicePage(Tr("Inbox"), AddQueryParameter(url, L"user", user));
}

bool AbstractView::OnDialFieldKeyDown() {
  if (textKeyDown_.empty()) return false;
  textKeyDown_();
  return true;
}

void AbstractView::FocusContactListItem() {
  BLOG_DEBUG(eventhandler) << L"Handle Focus Contact List";
  focusContactList_();
}

}  // namespace gui
