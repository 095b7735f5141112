#include "engine/callrouting/outbound_call_routing_entry.h"

#include <sstream>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "brisolutils/text_conversions.h"

namespace mdl::callrouting {

namespace {

const wchar_t* const kTypeTexts[] = {L"ANONYMOUS",    L"ACD",           L"ACD_LIGHT",
                                     L"ATTENDANT",    L"SWITCHBOARD",   L"OFFICE_FIXED",
                                     L"PRIVATE_FIXED", L"OFFICE_MOBILE", L"PRIVATE_MOBILE"};

}  // namespace

int TypeFromText(const std::wstring& text) {
  for (int type = Anonymous; type < Other; ++type) {
    if (text == kTypeTexts[type]) return type;
  }
  return Other;
}

std::wstring TypeToText(int type) { return type >= Anonymous && type < Other ? kTypeTexts[type] : L""; }

OutboundCallRoutingEntry::OutboundCallRoutingEntry(const IOutboundCallRoutingEntry& other)
    : number_(other.GetNumber()),
      type_(other.GetType()),
      name_(other.GetName()),
      groupId_(other.GetGroupId()),
      active_(other.IsActive()) {}

bool OutboundCallRoutingEntry::operator==(const OutboundCallRoutingEntry& other) const {
  return number_ == other.number_ && type_ == other.type_ && name_ == other.name_ && groupId_ == other.groupId_ &&
         active_ == other.active_;
}

std::string OutboundCallRoutingEntry::ToJson() const {
  boost::property_tree::ptree tree;
  tree.put("groupId", brisol::WideToUtf8(groupId_));
  tree.put("type", brisol::WideToUtf8(TypeToText(type_)));
  std::ostringstream out;
  boost::property_tree::write_json(out, tree, true);
  return out.str();
}

}  // namespace mdl::callrouting
