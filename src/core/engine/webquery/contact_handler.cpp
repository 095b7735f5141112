#include "engine/webquery/contact_handler.h"

#include <boost/property_tree/ptree.hpp>

#include "brisolutils/log.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/rest/account_service_events.h"

namespace mdl {

namespace {

brisol::LogChannel s_contactApiLog(L"restapi");

using ContactTree = boost::property_tree::wptree;

// A member that is absent counts as empty.
std::wstring Text(const ContactTree& event, const wchar_t* key) { return event.get<std::wstring>(key, L""); }

}  // namespace

ContactHandler::ContactHandler(std::function<const IRemoteSettings*()> settings,
                               std::function<std::wstring(const std::wstring&)> translate, IContactActions* actions)
    : settings_(std::move(settings)), translate_(std::move(translate)), actions_(actions) {}

JavascriptQueryResult ContactHandler::Activity(const std::wstring& id) const {
  if (id.empty()) {
    BLOG_TRACE(s_contactApiLog) << L"No id parameter or parameter id is empty for action activity";
    return JavascriptQueryResult(1, L"Parameter id is missing");
  }
  const IRemoteSettings* settings = settings_ ? settings_() : nullptr;
  IRemoteSettings::Activity activity;
  if (!settings || !settings->FindActivity(id, activity)) return JavascriptQueryResult(2, L"Provided id doesn't exist");
  std::wstring tooltip;
  if (activity.available == 0 || activity.available == 1) {
    const std::wstring text = activity.available == 0 ? L"Please don't disturb" : L"Available";
    tooltip = translate_ ? translate_(text) : text;
  }
  ContactTree tree;
  tree.put(L"name", activity.text);
  tree.put(L"availability", std::to_wstring(activity.available));
  tree.put(L"tooltip", tooltip);
  return JavascriptQueryResult(sdk::rest::AccountServiceEvents::ToJson(tree));
}

JavascriptQueryResult ContactHandler::handleRequest(const ContactTree& query) {
  const boost::optional<const ContactTree&> event = query.get_child_optional(L"event");
  const boost::optional<std::wstring> action = event ? event->get_optional<std::wstring>(L"action") : boost::none;
  if (!action) return JavascriptQueryResult(1, L"Invalid Query");
  if (*action == L"activity") return Activity(Text(*event, L"id"));
  const std::wstring contact = Text(*event, L"contact");
  if (contact.empty()) {
    BLOG_TRACE(s_contactApiLog) << L"No contact parameter or parameter contact is empty";
    return JavascriptQueryResult(1, L"Parameter contact is missing");
  }
  BLOG_DEBUG(s_contactApiLog) << L"Request to perform action '" << *action << L"' on contact " << contact;
  if (!actions_) return JavascriptQueryResult(1, L"Action not supported: " + *action);
  return actions_->Perform(*action, contact, Text(*event, L"callId"), Text(*event, L"presenceType"));
}

}  // namespace mdl
