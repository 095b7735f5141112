/*
 * Looks a SIP status code up in a constant table by binary search and wraps the phrase found in a
 * Data. The table is built at compile time, so a call only searches it.
 */
#include "resip/helper.h"

#include <algorithm>
#include <array>
#include <utility>

namespace resip {

Data Helper::getResponseCodeReason(int code) {
  // Entries must stay in ascending order of code, or the search below can miss codes that are
  // present. The array size must match the number of entries: too many do not compile, while too
  // few leave trailing {0, nullptr} pairs that break the order.
  static constexpr std::array<std::pair<int, const char*>, 66> kReasons = {{
      {100, "Trying"}, {180, "Ringing"}, {181, "Call Is Being Forwarded"}, {182, "Queued"}, {183, "Session Progress"},
      {199, "Early Dialog Terminated"}, {200, "OK"}, {202, "Accepted"}, {204, "No Notification"},
      {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Moved Temporarily"}, {305, "Use Proxy"},
      {380, "Alternative Service"}, {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"},
      {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
      {412, "Conditional Request Failed"}, {413, "Request Entity Too Large"}, {414, "Request-URI Too Long"},
      {415, "Unsupported Media Type"}, {416, "Unsupported URI Scheme"}, {417, "Unknown Resource-Priority"},
      {420, "Bad Extension"}, {421, "Extension Required"}, {422, "Session Interval Too Small"},
      {423, "Interval Too Brief"}, {428, "Use Identity Header"}, {429, "Provide Referrer Identity"},
      {430, "Flow Failed"}, {433, "Anonymity Disallowed"}, {439, "First Hop Lacks Outbound Support"},
      {480, "Temporarily Unavailable"}, {481, "Call/Transaction Does Not Exist"}, {482, "Loop Detected"},
      {483, "Too Many Hops"}, {484, "Address Incomplete"}, {485, "Ambiguous"}, {486, "Busy Here"},
      {487, "Request Terminated"}, {488, "Not Acceptable Here"}, {489, "Bad Event"}, {491, "Request Pending"},
      {493, "Undecipherable"}, {494, "Security Agreement Required"}, {500, "Server Internal Error"},
      {501, "Not Implemented"}, {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Server Time-out"},
      {505, "Version Not Supported"}, {513, "Message Too Large"}, {580, "Precondition Failure"},
      {600, "Busy Everywhere"}, {603, "Decline"}, {604, "Does Not Exist Anywhere"}, {606, "Not Acceptable"},
      {607, "Unwanted"},
  }};
  // Finds the first entry whose code is not below the one asked for: 404 stops at 404, 411 at 412,
  // and 700 runs to the end.
  const auto it = std::lower_bound(kReasons.begin(), kReasons.end(), code,
                                   [](const std::pair<int, const char*>& entry, int c) { return entry.first < c; });
  // The end test comes first because end() must not be dereferenced. The equality test then
  // rejects gaps: 411 stopped at 412, so it gives "Unknown".
  return it != kReasons.end() && it->first == code ? Data(it->second) : Data("Unknown");
}

}  // namespace resip
