#pragma once
// The program's SIP vocabulary beside the stack's own: extension headers,
// parameters, option tags, content-type texts and media constants. Inline
// variables: each is built before any static initialiser of a source that
// includes this header runs, and destroyed at exit.

#include <array>

#include "resip/data.h"
#include "resip/extension_header.h"
#include "resip/parameter_types.h"

namespace mdl {

// Extension headers; a component reads only the first value of one.
inline const resip::ExtensionHeader h_XBrisolLocation("X-Brisol-Location");
inline const resip::ExtensionHeader h_BrisolAcdSupport("Brisol-ACD-Support");
inline const resip::ExtensionHeader h_XBrisolCtiCallId("X-Brisol-CTI-Call-ID");
inline const resip::ExtensionHeader h_XBrisolSessionId("X-Brisol-Session-Id");
inline const resip::ExtensionHeader h_XBrisolDtmf("X-Brisol-DTMF");
inline const resip::ExtensionHeader h_XBrisolService("X-Brisol-Service");
inline const resip::ExtensionHeader h_XBrisolOriginalTargetUser("X-Brisol-Original-Target-User");
inline const resip::ExtensionHeader h_MessageId("Message-Id");

// Parameters of URIs and name-addresses outside the stack's own set.
inline const resip::ExtensionParameter p_info("info");
inline const resip::ExtensionParameter p_delay("delay");
inline const resip::ExtensionParameter p_intercom("intercom");
inline const resip::ExtensionParameter p_tinstance("tinstance");
inline const resip::ExtensionParameter p_pnUri("pn-uri");
inline const resip::ExtensionParameter p_authToken("auth-token");
inline const resip::ExtensionParameter p_orgCid("org-cid");
inline const resip::ExtensionParameter p_conversationPartyTag("conversation-party-tag");
inline const resip::ExtensionParameter p_counter("counter");
inline const resip::ExtensionParameter p_limit("limit");
inline const resip::ExtensionParameter p_privacy("privacy");
inline const resip::ExtensionParameter p_screen("screen");
// The Diversion reason; readers use the stack's own p_reason.
inline const resip::ExtensionParameter p_diversionReason("reason");
// Transfer target parameters the server reads.
inline const resip::ExtensionParameter p_diversionBypass("diversion-bypass");
inline const resip::ExtensionParameter p_transferToVoicemail("transfer-to-voicemail");
inline const resip::ExtensionParameter p_xAttendantDomain("x-attendant-domain");
inline const resip::ExtensionParameter p_xAttendantGroup("x-attendant-group");
inline const resip::ExtensionParameter p_xCampOn("x-camp-on");
inline const resip::ExtensionParameter p_xQueueIndex("x-queue-index");
inline const resip::ExtensionParameter p_xRecording("x-recording");
inline const resip::ExtensionParameter p_sipIce("sip.ice");
// A far end that is a conference: held without music.
inline const resip::ExtensionParameter p_confId("conf-id");
inline const resip::ExtensionParameter p_adHocConfId("ad-hoc-conf-id");

// Values of those parameters and headers.
inline constexpr char kAlertAutoAnswer[] = "alert-autoanswer";
inline constexpr char kDtmfOobSupported[] = "OOB-Supported";
inline constexpr char kDtmfOobRequired[] = "OOB-Required";
// The URI of the Alert-Info header of an automatic answer: any valid
// address the server ignores; only its info and delay parameters count.
inline constexpr char kAutoAnswerAlertInfoUri[] = "http://127.0.0.1/autoanswer";

// The attendant and camp-on parameter names as plain texts.
inline constexpr char kXCampOn[] = "x-camp-on";
inline constexpr char kXCampOnWait[] = "x-camp-on-wait";
inline constexpr char kXCampOnWaitGroup[] = "x-camp-on-wait-group";
inline constexpr char kXCampOnDuration[] = "x-camp-on-duration";
inline constexpr char kXAttendantGroup[] = "x-attendant-group";
inline constexpr char kXAttendantDomain[] = "x-attendant-domain";
inline constexpr char kXAttendantUser[] = "x-attendant-user";
inline constexpr char kXQueueIndex[] = "x-queue-index";
inline constexpr char kXInitialReceived[] = "x-initial-received";

// Option tags.
inline constexpr char kOptionTagCollaboration[] = "collaboration";
inline constexpr char kOptionTagScreenSharing[] = "x-brisol-screensharing";
inline constexpr char kOptionTagIce[] = "ice";

// Content types by which the instant-message channel tells received bodies apart.
inline constexpr wchar_t kContentTypeImdn[] = L"message/imdn+xml";
inline constexpr wchar_t kContentTypeIsComposing[] = L"application/im-iscomposing+xml";

// Media: the codec name the voice engine compares with, and the RTP payload
// types it keeps, in order of preference.
inline const resip::Data kCodecOpus("opus");
inline constexpr std::array<int, 17> kPayloadTypePreference = {111, 103, 104, 102, 9,   115, 114, 0,  8,
                                                              18,  106, 105, 13,  110, 112, 113, 126};

}  // namespace mdl
