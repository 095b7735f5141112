#pragma once

#include <map>
#include <string>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "engine/contact/contact_info.h"

namespace gui {

class ListItem;
class ListWindow;

// What a call row asks of the call list it lives in. The call list window
// implements it; rows hold it as a plain pointer (the list outlives its rows).
class ICallListHost {
 public:
  // Contacts found for a number, keyed as the contact search keys them.
  using ContactResults = std::map<std::wstring, mdl::ContactInfo>;
  // number, the count the search reported, the contacts found.
  using LookupCallback = boost::function<void(const std::wstring&, unsigned, const ContactResults&)>;
  using LookupConnection = boost::shared_ptr<boost::signals2::scoped_connection>;

  virtual ~ICallListHost() = default;

  // The list window the rows are children of.
  virtual ListWindow* GetListWindow() = 0;
  // The contact already found for the number, or nothing.
  virtual ContactResults GetLocalName(const std::wstring& number) = 0;
  // Searches the number (one search at a time); the callback hears the
  // contacts found while the connection is held. Nothing found: no call.
  virtual LookupConnection ReverseLookup(const std::wstring& number, const LookupCallback& callback) = 0;
  // The row's call went into the conference: the row leaves the list.
  virtual void RemoveLocalCallItem(ListItem* row) = 0;
  // The row is done with its call. Safe from inside the row's own handlers:
  // the row is destroyed on a later turn of the loop.
  virtual void RemoveCallRow(ListItem* row) = 0;
};

}  // namespace gui
