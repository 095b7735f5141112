#pragma once
// Reads the JSON of a CTI call information body into the body. Every failure
// is logged on "sipmanager" and ends only the part it happened in: a member
// that does not convert is skipped, a document that is not JSON, or nests or
// runs beyond the bounds of JSON from outside, leaves the body as it was.

#include <map>
#include <string>
#include <vector>

#include <boost/property_tree/ptree_fwd.hpp>

#include "sip_manager/bodies/cti_call_info.h"

namespace mdl {

class CTICallInfoContents;

class CTICallInfoContentsHandler {
 public:
  explicit CTICallInfoContentsHandler(CTICallInfoContents& body) : body_(body) {}

  void Parse(const std::wstring& document);
  void ParseCall(const boost::property_tree::wptree& call, CTICallInfo& info);
  CTICallInfoParty ParseParty(const boost::property_tree::wptree& party);
  CTICallInfoHistoryInfo ParseHistoryInfo(const boost::property_tree::wptree& history);
  CTICallInfo::Actions ParseActions(const boost::property_tree::wptree& actions);
  CTICallInfo::Participants ParseParticipants(const boost::property_tree::wptree& participants);

 private:
  CTICallInfoContents& body_;
};

}  // namespace mdl
