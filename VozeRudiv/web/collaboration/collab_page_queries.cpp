#include "web/collaboration/collab_page_queries.h"

#include <exception>

#include <boost/property_tree/ptree.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "web/collaboration/collab_services.h"
#include "web/collaboration/widget_page.h"
#include "web/engine/page_scripts.h"

namespace gui {

namespace {

brisol::LogChannel s_collabPageQueriesLog(L"rudove");
using Tree = boost::property_tree::wptree;

const wchar_t kParseFailure[] = L"Got json parse exception for doc";
// What the tab's page is told of a query it got wrong (the widget tabs' text).
const wchar_t kTabFailure[] = L"Exception occurred while handling json event";

std::wstring QueryValue(const std::wstring& value) { return brisol::UrlEscape(value, true); }

int Integer(const Tree& query, const wchar_t* path) {
  const std::wstring text = query.get<std::wstring>(path);
  std::size_t used = 0;
  const int value = std::stoi(text, &used);
  if (used != text.size()) throw std::invalid_argument("not a number");
  return value;
}

}  // namespace

CollabPageQueries::CollabPageQueries(IWidgetPage& page, const CollabServices& services, const CollabUrls& urls,
                                     CollabUrls::Flavour flavour, Hooks hooks)
    : page_(page), services_(services), urls_(urls), flavour_(flavour), hooks_(std::move(hooks)) {}

mdl::JavascriptQueryResult CollabPageQueries::Handle(const Tree& query) {
  mdl::JavascriptQueryResult answer{std::wstring()};
  try {
    const std::wstring type = query.get<std::wstring>(L"eventType");
    BLOG_INFO(s_collabPageQueriesLog) << L"Collaboration page query " << type;
    if (!Dispatch(type, query, answer)) BLOG_DEBUG(s_collabPageQueriesLog) << L"A collaboration query of no known kind: " << type;
  } catch (const std::exception& e) {
    BLOG_WARNING(s_collabPageQueriesLog) << kParseFailure << L": " << brisol::Utf8ToWide(e.what());
    return mdl::JavascriptQueryResult(1, flavour_ == CollabUrls::Flavour::Tab ? kTabFailure : kParseFailure);
  }
  return answer;
}

bool CollabPageQueries::Dispatch(const std::wstring& type, const Tree& query, mdl::JavascriptQueryResult& answer) {
  const bool panel = flavour_ == CollabUrls::Flavour::Panel;
  const std::wstring meetingBase = panel ? urls_.GetStreamsUrl() : urls_.GetBaseUrl();
  if (type == L"receive_feed") {
    ReceiveFeed(query);
  } else if (type == L"fetchChatBinders_done" || type == L"fetchStreamBinders_done") {
    unreadFeeds_ = Integer(query, L"event.unread_feeds");
    if (panel) {
      unreadChats_ = Integer(query, L"event.unread_chats");
      if (hooks_.countsReported) hooks_.countsReported(unreadFeeds_, unreadChats_);
    }
  } else if (type == L"markAsReadDone") {
    page_.RunScript(L"getStreams();");
  } else if (type == L"onStartMeetClick") {
    Open(meetingBase, L"/startmeet.html", L"&binder_id=" + QueryValue(query.get<std::wstring>(L"binderId")));
  } else if (type == L"onJoinMeetClick") {
    Open(meetingBase, L"/startmeet.html",
         L"&session_key=" + QueryValue(query.get<std::wstring>(L"sessionKey")) + L"&landingPage=true");
  } else if (type == L"onCreateClipClick") {
    std::wstring extra;
    try {
      extra = L"&binder_id=" + QueryValue(query.get<std::wstring>(L"event.binder_id")) + L"&page_index=" +
              QueryValue(query.get<std::wstring>(L"event.page_index"));
    } catch (const std::exception& e) {
      BLOG_WARNING(s_collabPageQueriesLog) << L"Could not parse onCreateClipClick: " << brisol::Utf8ToWide(e.what());
      return true;
    }
    Open(urls_.GetBaseUrl(), L"/clip.html", extra);
  } else if (type == L"onConferenceJoinClick" || type == L"CallUri") {
    const std::wstring uri = query.get<std::wstring>(L"uri");
    if (services_.placeCall) services_.placeCall(uri);
  } else if (type == L"openConfDialog") {
    if (services_.openConferenceDialog) services_.openConferenceDialog();
  } else if (type == L"invalid_token") {
    BLOG_INFO(s_collabPageQueriesLog) << L"received invalid_token";
    if (hooks_.invalidToken) hooks_.invalidToken();
  } else if (type == L"copyText") {
    try {
      if (services_.copyText) services_.copyText(query.get<std::wstring>(L"text"));
    } catch (const std::exception&) {
    }
  } else if (type == L"logAPI" && hooks_.log) {
    answer = hooks_.log(query);
  } else if (type == L"rudoveStatus" && hooks_.statusReported) {
    hooks_.statusReported(query.get<std::wstring>(L"status"));
  } else if (type == L"getSelectedDeviceId" && panel) {
    const mdl::IRemoteSettings* remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
    if (remote && remote->IsCtiv5Enabled()) {
      const std::wstring id =
          services_.settings ? services_.settings->GetString(L"/advanced-call-options/device-info-device-id", L"")
                             : std::wstring();
      page_.RunScript(L"updateSelectedDeviceID(" + pagescripts::JsonString(id) + L")");
    }
  } else {
    return false;
  }
  return true;
}

void CollabPageQueries::ReceiveFeed(const Tree& query) {
  const bool panel = flavour_ == CollabUrls::Flavour::Panel;
  const int count = Integer(query, L"event.feed_unread_count");
  unreadFeeds_ = count;
  if (panel && count == 0) return;
  query.get<std::wstring>(L"event.binder_id");
  const bool away = services_.appActive && !services_.appActive();
  if (away) {
    const int visual = services_.settings ? services_.settings->GetInt(L"/notifications/chat-visual", 1) : 1;
    if (visual == 1 && services_.requestAttention) services_.requestAttention();
  }
  const bool shown = hooks_.isViewShown && hooks_.isViewShown();
  if (away || !shown) {
    if (services_.alertMessage) services_.alertMessage();
    if (panel && hooks_.countsReported) hooks_.countsReported(unreadFeeds_, unreadChats_);
  }
}

void CollabPageQueries::Open(const std::wstring& base, const std::wstring& page, const std::wstring& extra) {
  const std::wstring url = base + page + L"?" + urls_.PageQuery(result ? result() : mdl::moxtra::IMoxtra::Result()) + extra;
  BLOG_INFO(s_collabPageQueriesLog) << L"Opening in the browser " << WithoutQuery(url);
  if (services_.openInBrowser) services_.openInBrowser(url);
}

}  // namespace gui
