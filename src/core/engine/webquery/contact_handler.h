#pragma once

#include <functional>
#include <string>

#include <boost/shared_ptr.hpp>

#include "engine/webquery/javascript_query_result.h"

namespace mdl {

class ILocalCallChannel;
class IRemoteSettings;
class IUserAccount;
class ListContact;

// What the windows do for a contact query: "chat" (the collaboration view),
// "sms" (the SMS window, or a text about `call`), "mail" about a call and
// "setPresence" (the presence menu's choices, `presenceType`). `call` is
// null or one of the user's local calls.
class IContactActions {
 public:
  virtual ~IContactActions() = default;
  virtual JavascriptQueryResult Perform(const std::wstring& action, const boost::shared_ptr<ListContact>& contact,
                                        const boost::shared_ptr<ILocalCallChannel>& call,
                                        const std::wstring& presenceType) = 0;
};

// "contactAPI". "activity" describes a presence activity of the
// configuration ({"name", "availability", "tooltip"}). The other actions
// name a contact, found among the search results and the local contacts of
// the account's contact list or made for the query (and added to no list),
// and optionally one of the user's calls ("callId"). A mail about the
// contact alone opens the mail program here; the rest goes to the windows'
// IContactActions, and is not supported while there are none. GUI thread.
class ContactHandler : public IQueryHandler {
 public:
  struct Parts {
    // The configuration now in force, or null.
    std::function<const IRemoteSettings*()> settings{};
    // The program's catalogue for the tooltips (the text itself when empty).
    std::function<std::wstring(const std::wstring&)> translate{};
    // The signed-in account, or null.
    std::function<IUserAccount*()> account{};
    // Opens the mail program on a "mailto:" link; the desktop's by default.
    std::function<bool(const std::wstring&)> openMail{};
    IContactActions* actions = nullptr;
  };

  explicit ContactHandler(Parts parts);

  JavascriptQueryResult handleRequest(const boost::property_tree::wptree& query) override;

  // The windows' actions, once the program has them; null takes them away
  // before they go.
  void SetActions(IContactActions* actions) { parts_.actions = actions; }

  // The link that opens a mail to `address`, percent-encoded, or empty when
  // the text is no bare address (a page must not add headers, recipients or
  // attachments through it).
  static std::wstring MailLink(const std::wstring& address);

 private:
  JavascriptQueryResult Activity(const std::wstring& id) const;
  JavascriptQueryResult Mail(const boost::shared_ptr<ListContact>& contact, const std::wstring& text) const;

  Parts parts_;
};

}  // namespace mdl
