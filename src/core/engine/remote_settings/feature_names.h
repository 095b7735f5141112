/*
 * Holds the exact spellings under which a caller asks for a feature, so that a lookup by name has
 * one place to get them from. The comparison is by exact text and an unknown name simply reads as
 * off, so a change of one letter here turns the feature off without an error. Being inline, each
 * constant is one object shared by the whole program.
 */
#pragma once
// The feature switches of the configuration document, as the server names
// them in its "feature" elements; asked with IRemoteSettings::IsFeatureEnabled.

namespace mdl {
namespace feature {

inline constexpr wchar_t kScheduledPresence[] = L"scheduledPresence";
inline constexpr wchar_t kPresenceUntilNextWorkingDay[] = L"presenceUntilNextWorkingDay";
inline constexpr wchar_t kAvailabilityOverride[] = L"availabilityOverride";
inline constexpr wchar_t kCalendarIntegration[] = L"calendarIntegration";
inline constexpr wchar_t kDiversion[] = L"diversion";
inline constexpr wchar_t kActivityDiversion[] = L"activityDiversion";
inline constexpr wchar_t kContactStatus[] = L"contactStatus";
inline constexpr wchar_t kFederatedQueues[] = L"federatedQueues";
inline constexpr wchar_t kDirectoryFields[] = L"directoryFields";
inline constexpr wchar_t kTransferDiversionBypass[] = L"transferDiversionBypass";
inline constexpr wchar_t kTransferToVoicemail[] = L"transferToVoicemail";
// Either this or kRudoveCollaboration satisfies IsRudoveCollaborationEnabled, which also needs a
// collaboration URL.
inline constexpr wchar_t kCollaboration[] = L"collaboration";
inline constexpr wchar_t kCti[] = L"cti";
inline constexpr wchar_t kRudoveCollaboration[] = L"rudoveCollaboration";
inline constexpr wchar_t kOutboundCallerId[] = L"outboundCallerId";
inline constexpr wchar_t kGroupsCallLog[] = L"groupsCallLog";
inline constexpr wchar_t kB2buaMode[] = L"b2buaMode";
inline constexpr wchar_t kOneTimeTicket[] = L"oneTimeTicket";
inline constexpr wchar_t kCtiv5[] = L"ctiv5";

}  // namespace feature
}  // namespace mdl
