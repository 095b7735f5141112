#pragma once

#include <functional>
#include <string>

#include "engine/webquery/javascript_query_result.h"

namespace mdl {

class IRemoteSettings;

// What the windows do for a contact query ("chat", "sms", "mail",
// "setPresence"): the main window, the message windows and the presence
// menu, which the GUI provides. `callId` is empty or names a local call.
class IContactActions {
 public:
  virtual ~IContactActions() = default;
  virtual JavascriptQueryResult Perform(const std::wstring& action, const std::wstring& contact,
                                        const std::wstring& callId, const std::wstring& presenceType) = 0;
};

// "contactAPI". "activity" describes a presence activity of the
// configuration ({"name", "availability", "tooltip"}); the actions on a
// contact go to the windows' IContactActions, and are not supported while
// there are no windows. GUI thread.
class ContactHandler : public IQueryHandler {
 public:
  // `settings`: the configuration now in force, or null. `translate`: the
  // program's catalogue for the tooltips (the text itself when empty).
  ContactHandler(std::function<const IRemoteSettings*()> settings,
                 std::function<std::wstring(const std::wstring&)> translate, IContactActions* actions = nullptr);

  JavascriptQueryResult handleRequest(const boost::property_tree::wptree& query) override;

 private:
  JavascriptQueryResult Activity(const std::wstring& id) const;

  std::function<const IRemoteSettings*()> settings_;
  std::function<std::wstring(const std::wstring&)> translate_;
  IContactActions* actions_;
};

}  // namespace mdl
