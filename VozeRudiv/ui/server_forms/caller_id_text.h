#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

namespace mdl::callrouting {
class IOutboundCallRoutingEntry;
}

namespace gui {

// What the user sees of one outbound line: "Anonymous" alone for anonymous
// calling, else the number with the kind of line, or for queue and attendant
// lines their name, in parentheses.
std::wstring GetCallerIdText(boost::shared_ptr<mdl::callrouting::IOutboundCallRoutingEntry> entry);

}  // namespace gui
