#pragma once
// Names that many engine sources share. Constant-initialised arrays, so a
// static initialiser anywhere can use them.

namespace mdl {

// vCard-RDF documents of the contact services. Home and work exist twice, as address
// types and as telephone types, with equal values.
namespace vcardrdf {
inline constexpr wchar_t kRdfDescription[] = L"rdf:Description";
inline constexpr wchar_t kRdfParseType[] = L"rdf:parseType";
inline constexpr wchar_t kRdfResource[] = L"rdf:resource";
inline constexpr wchar_t kRdfType[] = L"rdf:type";
inline constexpr wchar_t kRdfValue[] = L"rdf:value";
inline constexpr wchar_t kBrisolField[] = L"brisol:field";
inline constexpr wchar_t kBrisolId[] = L"brisol:id";
inline constexpr wchar_t kBrisolName[] = L"brisol:name";
inline constexpr wchar_t kBrisolPhoneLabel[] = L"brisol:phoneLabel";
inline constexpr wchar_t kBrisolSip[] = L"brisol:sip";
inline constexpr wchar_t kVcardFn[] = L"vCard:FN";
inline constexpr wchar_t kVcardN[] = L"vCard:N";
inline constexpr wchar_t kVcardFamily[] = L"vCard:Family";
inline constexpr wchar_t kVcardGiven[] = L"vCard:Given";
inline constexpr wchar_t kVcardOther[] = L"vCard:Other";
inline constexpr wchar_t kVcardPrefix[] = L"vCard:Prefix";
inline constexpr wchar_t kVcardSuffix[] = L"vCard:Suffix";
inline constexpr wchar_t kVcardOrg[] = L"vCard:ORG";
inline constexpr wchar_t kVcardOrgname[] = L"vCard:Orgname";
inline constexpr wchar_t kVcardOrgunit[] = L"vCard:Orgunit";
inline constexpr wchar_t kVcardTel[] = L"vCard:TEL";
inline constexpr wchar_t kVcardEmail[] = L"vCard:EMAIL";
inline constexpr wchar_t kVcardAdr[] = L"vCard:ADR";
inline constexpr wchar_t kVcardPobox[] = L"vCard:Pobox";
inline constexpr wchar_t kVcardExtadd[] = L"vCard:Extadd";
inline constexpr wchar_t kVcardStreet[] = L"vCard:Street";
inline constexpr wchar_t kVcardLocality[] = L"vCard:Locality";
inline constexpr wchar_t kVcardRegion[] = L"vCard:Region";
inline constexpr wchar_t kVcardPcode[] = L"vCard:Pcode";
inline constexpr wchar_t kVcardCountry[] = L"vCard:Country";
inline constexpr wchar_t kVcardPhoto[] = L"vCard:PHOTO";
inline constexpr wchar_t kVcardType[] = L"vCard:TYPE";
inline constexpr wchar_t kAdrTypeHome[] = L"http://www.w3.org/2001/vcard-rdf/3.0#home";
inline constexpr wchar_t kAdrTypeWork[] = L"http://www.w3.org/2001/vcard-rdf/3.0#work";
inline constexpr wchar_t kTelTypeHome[] = L"http://www.w3.org/2001/vcard-rdf/3.0#home";
inline constexpr wchar_t kTelTypeWork[] = L"http://www.w3.org/2001/vcard-rdf/3.0#work";
inline constexpr wchar_t kTypeInternet[] = L"http://www.w3.org/2001/vcard-rdf/3.0#internet";
inline constexpr wchar_t kTypeCell[] = L"http://www.w3.org/2001/vcard-rdf/3.0#cell";
inline constexpr wchar_t kTypeFax[] = L"http://www.w3.org/2001/vcard-rdf/3.0#fax";
inline constexpr wchar_t kTypePref[] = L"http://www.w3.org/2001/vcard-rdf/3.0#pref";
inline constexpr wchar_t kTypeVoice[] = L"http://www.w3.org/2001/vcard-rdf/3.0#voice";
}  // namespace vcardrdf

// The SMS response document.
namespace sms {
inline constexpr wchar_t kResponseElement[] = L"sms-response";
inline constexpr wchar_t kResponseNamespace[] = L"urn:brisol:params:xml:ns:sms-response";
}  // namespace sms

// The CTI call-information document (application/call+json).
namespace cticallinfo {
inline constexpr wchar_t kVersion[] = L"version";
inline constexpr wchar_t kFullState[] = L"fullState";
inline constexpr wchar_t kCalls[] = L"calls";
inline constexpr wchar_t kCallId[] = L"callId";
inline constexpr wchar_t kStateToken[] = L"stateToken";
inline constexpr wchar_t kUserId[] = L"userId";
inline constexpr wchar_t kRemoteParty[] = L"remoteParty";
inline constexpr wchar_t kHistoryInfo[] = L"historyInfo";
inline constexpr wchar_t kInbound[] = L"inbound";
inline constexpr wchar_t kStatus[] = L"status";
inline constexpr wchar_t kDuration[] = L"duration";
inline constexpr wchar_t kRecording[] = L"recording";
inline constexpr wchar_t kRecordingDuration[] = L"recordingDuration";
inline constexpr wchar_t kRecordingPaused[] = L"recordingPaused";
inline constexpr wchar_t kExternalRecording[] = L"externalRecording";
inline constexpr wchar_t kExternalRecordingDuration[] = L"externalRecordingDuration";
inline constexpr wchar_t kExternalRecordingPaused[] = L"externalRecordingPaused";
inline constexpr wchar_t kEvent[] = L"event";
inline constexpr wchar_t kEventDescription[] = L"eventDescription";
inline constexpr wchar_t kActions[] = L"actions";
inline constexpr wchar_t kDeviceIds[] = L"deviceIds";
inline constexpr wchar_t kConference[] = L"conference";
inline constexpr wchar_t kParticipants[] = L"participants";
inline constexpr wchar_t kId[] = L"id";
inline constexpr wchar_t kPartyId[] = L"partyId";
inline constexpr wchar_t kTelUri[] = L"telUri";
inline constexpr wchar_t kDisplayName[] = L"displayName";
inline constexpr wchar_t kDisplayNumber[] = L"displayNumber";
inline constexpr wchar_t kPartyType[] = L"type";
inline constexpr wchar_t kSubject[] = L"subject";
inline constexpr wchar_t kAcdSupport[] = L"acdSupport";
inline constexpr wchar_t kCampOn[] = L"campOn";
inline constexpr wchar_t kInitialParty[] = L"initialParty";
inline constexpr wchar_t kPreviousParty[] = L"previousParty";
inline constexpr wchar_t kPreviousRetargetReason[] = L"previousRetargetReason";
inline constexpr wchar_t kAction[] = L"action";
inline constexpr wchar_t kActionDeviceIds[] = L"deviceIds";
inline constexpr wchar_t kStateInitiated[] = L"INITIATED";
inline constexpr wchar_t kStateRinging[] = L"RINGING";
inline constexpr wchar_t kStateActive[] = L"ACTIVE";
inline constexpr wchar_t kStateHeld[] = L"HELD";
inline constexpr wchar_t kStateTerminated[] = L"TERMINATED";
inline constexpr wchar_t kActionAnswer[] = L"ANSWER";
inline constexpr wchar_t kActionReject[] = L"REJECT";
inline constexpr wchar_t kActionHangup[] = L"HANGUP";
inline constexpr wchar_t kActionMove[] = L"MOVE";
inline constexpr wchar_t kActionTransfer[] = L"TRANSFER";
inline constexpr wchar_t kActionHold[] = L"HOLD";
inline constexpr wchar_t kActionPark[] = L"PARK";
}  // namespace cticallinfo

// The CTI device list document.
namespace ctidevice {
inline constexpr wchar_t kDeviceId[] = L"deviceId";
inline constexpr wchar_t kDeviceName[] = L"deviceName";
inline constexpr wchar_t kDeviceType[] = L"deviceType";
inline constexpr wchar_t kDeviceIcon[] = L"deviceIcon";
}  // namespace ctidevice

// The identifier of a CTI entry that the server has not numbered yet.
namespace cti {
inline constexpr wchar_t kPlaceholderId[] = L"-1";
}  // namespace cti

// The default key of the cipher over the cached configuration document and stored
// settings: 14 hexadecimal digits used as they stand (not decoded). Every
// component must use the same key, since one decrypts what another encrypted.
namespace configcache {
inline constexpr char kDefaultKey[] = "b2974cb167385e";
}  // namespace configcache

}  // namespace mdl
