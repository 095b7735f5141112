/*
 * Gives each known header a number for table lookups and a C++ type of its own for typed access.
 * RESIP_HEADER_LIST ties the two together: expanded here, it declares for each header an empty tag
 * class and one constant object of it. Code that takes such an object learns from its class, at
 * compile time, the header's number, its value class and whether it holds one value or a
 * container. Other code can expand the same list with a macro of its own to visit every typed
 * header.
 */
#pragma once

#include <string_view>
#include <type_traits>

namespace resip {

// Names are enough here, since the tags only mention these classes; code that reads a header's
// value needs the full definition of its class.
class CallID;
class CSeqCategory;
class GenericUri;
class Mime;
class NameAddr;
class PrivacyCategory;
class StringCategory;
class Token;
class UInt32Category;
class WarningCategory;
template <typename T>
class ParserContainer;

// The headers this layer knows by type. Any other header is an extension
// header, read and written as text. The order is the order of writing.
namespace Headers {
enum Type {
  // Lies outside the table's index range, so a Type that came from a name lookup must be checked
  // before it is used as an index.
  UNKNOWN = -1,
  // Numbering starts at 0 and must stay without gaps, because the values index the name table in
  // headers.cpp row by row.
  Via,
  Route,
  RecordRoute,
  MaxForwards,
  To,
  From,
  // The enclosing namespace keeps this apart from the class resip::CallID; the header list uses
  // both, one as the number and one as the value class.
  CallID,
  CSeq,
  Contact,
  Expires,
  MinExpires,
  Event,
  SubscriptionState,
  ReferTo,
  ReferredBy,
  Replaces,
  Join,
  ReplyTo,
  Diversion,
  HistoryInfo,
  PAssertedIdentity,
  Privacy,
  Reason,
  Warning,
  Subject,
  AlertInfo,
  AnswerMode,
  PrivAnswerMode,
  Supported,
  Unsupported,
  Require,
  Allow,
  AllowEvents,
  Accept,
  AcceptEncoding,
  AcceptLanguage,
  SIPETag,
  SIPIfMatch,
  RetryAfter,
  UserAgent,
  Server,
  ContentDisposition,
  ContentTransferEncoding,
  ContentId,
  ContentType,
  ContentLength,
  // Not a header but the number of them, 46 here; it sizes the name table and bounds the range
  // checks, so it has to stay last.
  MAX_HEADERS
};

// The header's name as written ("Call-ID").
std::string_view getName(Type type);
// The type of a header name, long or compact form, any case; UNKNOWN for an
// extension header.
Type getType(std::string_view name);
// Whether one header line may hold several values separated by commas.
bool isCommaTokenizing(Type type);
// Whether the header may appear more than once.
bool isMulti(Type type);
}  // namespace Headers

// Carries no data, only compile-time facts. With Multi true, Type is a container: H_Contacts::Type
// is ParserContainer<NameAddr>, while H_To::Type is plain NameAddr. ValueType is the single
// value's class in both cases.
template <Headers::Type T, typename Value, bool Multi>
struct HeaderType {
  static constexpr Headers::Type type = T;
  // Comes from the list, whereas Headers::isMulti reads the table in headers.cpp. Nothing compares
  // the two, so change them together.
  static constexpr bool multi = Multi;
  using ValueType = Value;
  using Type = std::conditional_t<Multi, ParserContainer<Value>, Value>;
};

// Every typed header: class, object, type, value class, multi-valued.
#define RESIP_HEADER_LIST(X) \
  X(H_Vias, h_Vias, Via, StringCategory, true) \
  X(H_Routes, h_Routes, Route, NameAddr, true) \
  X(H_RecordRoutes, h_RecordRoutes, RecordRoute, NameAddr, true) \
  X(H_MaxForwards, h_MaxForwards, MaxForwards, UInt32Category, false) \
  X(H_To, h_To, To, NameAddr, false) \
  X(H_From, h_From, From, NameAddr, false) \
  X(H_CallID, h_CallId, CallID, CallID, false) \
  X(H_CSeq, h_CSeq, CSeq, CSeqCategory, false) \
  X(H_Contacts, h_Contacts, Contact, NameAddr, true) \
  X(H_Expires, h_Expires, Expires, UInt32Category, false) \
  X(H_MinExpires, h_MinExpires, MinExpires, UInt32Category, false) \
  X(H_Event, h_Event, Event, Token, false) \
  X(H_SubscriptionState, h_SubscriptionState, SubscriptionState, Token, false) \
  X(H_ReferTo, h_ReferTo, ReferTo, NameAddr, false) \
  X(H_ReferredBy, h_ReferredBy, ReferredBy, NameAddr, false) \
  X(H_Replaces, h_Replaces, Replaces, CallID, false) \
  X(H_Join, h_Join, Join, CallID, false) \
  X(H_ReplyTo, h_ReplyTo, ReplyTo, NameAddr, false) \
  X(H_Diversions, h_Diversions, Diversion, NameAddr, true) \
  X(H_HistoryInfos, h_HistoryInfos, HistoryInfo, NameAddr, true) \
  X(H_PAssertedIdentities, h_PAssertedIdentities, PAssertedIdentity, NameAddr, true) \
  X(H_Privacys, h_Privacys, Privacy, PrivacyCategory, true) \
  X(H_Reasons, h_Reasons, Reason, Token, true) \
  X(H_Warnings, h_Warnings, Warning, WarningCategory, true) \
  X(H_Subject, h_Subject, Subject, StringCategory, false) \
  X(H_AlertInfos, h_AlertInfos, AlertInfo, GenericUri, true) \
  X(H_AnswerMode, h_AnswerMode, AnswerMode, Token, false) \
  X(H_PrivAnswerMode, h_PrivAnswerMode, PrivAnswerMode, Token, false) \
  X(H_Supporteds, h_Supporteds, Supported, Token, true) \
  X(H_Unsupporteds, h_Unsupporteds, Unsupported, Token, true) \
  X(H_Requires, h_Requires, Require, Token, true) \
  X(H_Allows, h_Allows, Allow, Token, true) \
  X(H_AllowEvents, h_AllowEvents, AllowEvents, Token, true) \
  X(H_Accepts, h_Accepts, Accept, Mime, true) \
  X(H_AcceptEncodings, h_AcceptEncodings, AcceptEncoding, Token, true) \
  X(H_AcceptLanguages, h_AcceptLanguages, AcceptLanguage, Token, true) \
  X(H_SIPETag, h_SIPETag, SIPETag, Token, false) \
  X(H_SIPIfMatch, h_SIPIfMatch, SIPIfMatch, Token, false) \
  X(H_RetryAfter, h_RetryAfter, RetryAfter, UInt32Category, false) \
  X(H_UserAgent, h_UserAgent, UserAgent, StringCategory, false) \
  X(H_Server, h_Server, Server, StringCategory, false) \
  X(H_ContentDisposition, h_ContentDisposition, ContentDisposition, Token, false) \
  X(H_ContentTransferEncoding, h_ContentTransferEncoding, ContentTransferEncoding, Token, false) \
  X(H_ContentID, h_ContentId, ContentId, Token, false) \
  X(H_ContentType, h_ContentType, ContentType, Mime, false) \
  X(H_ContentLength, h_ContentLength, ContentLength, UInt32Category, false)

// The entry for To becomes struct H_To, derived from HeaderType<Headers::To, NameAddr, false>, and
// the object h_To. Each header gets a distinct class, so overloads and templates can choose by
// argument type; inline lets every file that includes this share one object.
#define RESIP_DECLARE_HEADER(Class, object, Enum, Value, Multi) \
  struct Class : HeaderType<Headers::Enum, Value, Multi> {};     \
  inline constexpr Class object{};
RESIP_HEADER_LIST(RESIP_DECLARE_HEADER)
#undef RESIP_DECLARE_HEADER

// The start lines, reached through SipMessage::header like a header.
struct H_RequestLine {};
// The start lines have no HeaderType base and no entry in the list, so they have no Headers::Type
// number, and code that expands the list does not visit them.
inline constexpr H_RequestLine h_RequestLine{};
struct H_StatusLine {};
inline constexpr H_StatusLine h_StatusLine{};

}  // namespace resip
