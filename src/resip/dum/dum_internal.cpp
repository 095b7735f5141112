/*
 * Carries messages between the layer's SipMessage and sofia's own forms, and holds the dialog set
 * that ties one sofia handle to its usages. Going out, a SipMessage is turned into a tag list for
 * a nua call, and a response is matched to its request through the saved event. Coming in, an
 * event is either taken and converted, or its parsed headers are printed and parsed again without
 * taking it. The functions at the end read a 401/407 and look up the profile's credential for its
 * realm. Much of the care here is about lifetimes: tags, phrases and back pointers must outlast
 * whoever still reads them.
 */
#include "resip/dum/dum_internal.h"

#include <sofia-sip/msg.h>
#include <sofia-sip/msg_addr.h>
#include <sofia-sip/msg_header.h>
#include <sofia-sip/sip_tag.h>
#include <sofia-sip/su_string.h>

#include <algorithm>
#include <random>
#include <set>

#include "resip/dum/app_dialog_set.h"
#include "resip/dum/base_usage.h"
#include "resip/dum/user_profile.h"
#include "resip/helper.h"
#include "resip/stack/connection_flows.h"

namespace resip {
namespace dum {

namespace {

// What sofia writes into every message itself.
bool SofiaOwns(msg_hclass_t* hc) {
  // The payload is listed because the TagList constructor adds the body itself, once, after the
  // headers.
  return hc == sip_request_class || hc == sip_status_class || hc == sip_via_class || hc == sip_call_id_class ||
         hc == sip_cseq_class || hc == sip_max_forwards_class || hc == sip_content_length_class ||
         hc == sip_separator_class || hc == sip_payload_class || hc == sip_error_class;
}

}  // namespace

// The copied headers are allocated in the home of `msg_`, so they live exactly as long as the
// list. The terminator goes in last, and `add` relies on it being there.
TagList::TagList(const SipMessage& message, std::initializer_list<Headers::Type> skip)
    : msg_(sofia::toSofia(message)) {
  msg_t* msg = msg_.get();
  su_home_t* home = msg_home(msg);
  for (msg_header_t* h = *msg_chain_head(msg); h; h = h->sh_succ) {
    msg_hclass_t* hc = h->sh_class;
    if (SofiaOwns(hc)) continue;
    const bool skipped = std::any_of(skip.begin(), skip.end(), [&](Headers::Type type) {
      const std::string_view name = Headers::getName(type);
      // The comparison covers only the length of the skipped name, so the NUL check is what makes
      // it exact: skipping "To" must not drop a longer header that begins with those two letters.
      return hc->hc_name && su_casenmatch(hc->hc_name, name.data(), name.size()) && hc->hc_name[name.size()] == 0;
    });
    if (skipped) continue;
    // One header at a time: sofia copies what a tag names with its list.
    msg_header_t* one = msg_header_dup_one(home, h);
    if (one) tags_.push_back({SIPTAG_HEADER(reinterpret_cast<sip_header_t*>(one))});
  }
  if (const sip_t* s = sip(); s && s->sip_payload) tags_.push_back({SIPTAG_PAYLOAD(s->sip_payload)});
  tags_.push_back({TAG_END()});
}

// Inserting may move the array, so a pointer from an earlier `get` is no longer valid afterwards.
void TagList::add(tag_type_t tag, tag_value_t value) { tags_.insert(tags_.end() - 1, tagi_t{tag, value}); }

const sip_t* TagList::sip() const { return sip_object(msg_.get()); }

std::unique_ptr<SipMessage> MessageOf(const SavedEvent& saved) {
  msg_t* msg = saved.message();
  if (!msg) return nullptr;
  try {
    auto message = std::make_unique<SipMessage>(sofia::fromSofia(msg));
    // The connection it came over (one of its own agent's), for the usages
    // that depend on it.
    if (const su_addrinfo_t* ai = msg_addrinfo(msg); ai && ai->ai_addr && !message->getSource().presentationFormat().empty()) {
      Tuple source = message->getSource();
      source.mFlowKey = flows::KeyOf(reinterpret_cast<const sockaddr*>(ai->ai_addr), static_cast<socklen_t>(ai->ai_addrlen),
                                     saved.nua());
      message->setSource(source);
    }
    return message;
  } catch (const BaseException&) {
    return nullptr;
  }
}

SipMessage ResponseOf(const SavedEvent& saved, const sofia::Event& event) {
  // A saved message that is a request falls through too, and the result is then built from the
  // event's status.
  if (std::unique_ptr<SipMessage> message = MessageOf(saved); message && message->isResponse()) {
    return std::move(*message);
  }
  // No message: the status is the stack's own.
  SipMessage response;
  response.header(h_StatusLine) = StatusLine(event.status, Data(event.phrase ? event.phrase : ""));
  response.setLocallyGenerated(true);
  return response;
}

std::unique_ptr<SipMessage> PeekMessage(const sip_t* sip) {
  if (!sip) return nullptr;
  const msg_pub_t* object = reinterpret_cast<const msg_pub_t*>(sip);
  // With no buffer the call only measures. If it reports 400, the buffer gets 401 bytes, the
  // second call writes 400, and the resize drops the spare byte.
  const issize_t needed = msg_object_e(nullptr, 0, object, 0);
  if (needed <= 0) return nullptr;
  // One more for the NUL sofia may end the text with.
  std::string text(static_cast<std::size_t>(needed) + 1, '\0');
  const issize_t written = msg_object_e(text.data(), static_cast<isize_t>(text.size()), object, 0);
  if (written <= 0 || written > needed) return nullptr;
  text.resize(static_cast<std::size_t>(written));
  try {
    return std::make_unique<SipMessage>(SipMessage::parse(Data(text)));
  } catch (const BaseException&) {
    return nullptr;
  }
}

namespace {
// Counted per thread and only when a save succeeds, so two readings around a dispatch on one
// thread tell whether an event was taken in between.
thread_local std::uint64_t s_eventsTaken = 0;
}

SavedEvent::SavedEvent(nua_t* nua) : nua_(nua) {
  saved_[0] = nullptr;
  if (nua_save_event(nua, saved_) && saved_[0]) ++s_eventsTaken;
}

std::uint64_t SavedEvent::taken() { return s_eventsTaken; }

SavedEvent::~SavedEvent() { nua_destroy_event(saved_); }

// The message still belongs to the saved event; the pointer must not be used after that object is
// gone.
msg_t* SavedEvent::message() const {
  const nua_event_data_t* data = nua_event_data(saved_);
  return data ? data->e_msg : nullptr;
}

// The set's address becomes the handle's magic, so the set must stay at one address; `app` must
// not be null.
DialogSet::DialogSet(DialogUsageManager& dum, nua_handle_t* nh, std::unique_ptr<AppDialogSet> app,
                     SharedPtr<UserProfile> profile)
    : dum_(dum), nh_(nh), app_(std::move(app)), profile_(std::move(profile)) {
  nua_handle_bind(nh_, reinterpret_cast<nua_hmagic_t*>(this));
  app_->dialogSet_ = this;
}

// The order matters. Usages go first, while the handle, profile and application set still exist.
// The back pointer is cleared before the application set is deleted, so its destructor cannot
// reach a half-destroyed set. The handle is unbound before it is destroyed, so it no longer
// carries this address.
DialogSet::~DialogSet() {
  usages_.clear();
  app_->dialogSet_ = nullptr;
  app_.reset();
  nua_handle_bind(nh_, nullptr);
  nua_handle_destroy(nh_);
}

void DialogSet::addUsage(std::unique_ptr<BaseUsage> usage) { usages_.push_back(std::move(usage)); }

// A usage that is not in the set is ignored. Otherwise it is deleted as this returns, so the
// caller's pointer is then dangling.
void DialogSet::removeUsage(BaseUsage* usage) {
  const auto it = std::find_if(usages_.begin(), usages_.end(), [&](const auto& u) { return u.get() == usage; });
  if (it == usages_.end()) return;
  // Out of the list first: the usage's destructor may look at the set.
  std::unique_ptr<BaseUsage> gone = std::move(*it);
  usages_.erase(it);
}

SharedPtr<SipMessage> MakeResponse(int code) {
  auto response = std::make_shared<SipMessage>();
  response->header(h_StatusLine) = StatusLine(code, Helper::getResponseCodeReason(code));
  return response;
}

const char* LastingPhrase(const Data& phrase) {
  // Few distinct phrases are ever sent; each is kept for good.
  static std::set<std::string> phrases;
  // Set nodes never move, so the text of a stored phrase keeps its address as others are added,
  // and an equal phrase gets the same pointer back.
  return phrases.insert(phrase.str()).first->c_str();
}

// The status line is not among the tags, so code and phrase are passed separately. The saved event
// tells sofia which request is being answered.
void Respond(nua_handle_t* nh, const SavedEvent& saved, const SipMessage& response) {
  const StatusLine& status = response.header(h_StatusLine);
  TagList tags(response, {Headers::To, Headers::From});
  nua_respond(nh, status.responseCode(), LastingPhrase(status.reason()), NUTAG_WITH_SAVED(saved.get()),
              TAG_NEXT(tags.get()));
}

Data RandomHex(std::size_t length) {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdef";
  std::string text(length, '0');
  // Four random bits choose each digit, so 16 characters carry 64 bits.
  for (char& c : text) c = kDigits[generator() & 15];
  return Data(text);
}

// WWW-Authenticate is preferred when both challenge headers are present. The value is matched
// without regard to case; a missing challenge or parameter counts as not stale.
bool ChallengeIsStale(const sip_t* challenge) {
  const msg_auth_t* auth = challenge->sip_www_authenticate ? challenge->sip_www_authenticate
                                                           : challenge->sip_proxy_authenticate;
  const char* stale = auth ? msg_params_find(auth->au_params, "stale=") : nullptr;
  return stale && su_casematch(stale, "true");
}

std::string ChallengeRealm(const sip_t* challenge) {
  const msg_auth_t* auth = challenge->sip_www_authenticate ? challenge->sip_www_authenticate
                                                           : challenge->sip_proxy_authenticate;
  const char* quotedRealm = auth ? msg_params_find(auth->au_params, "realm=") : nullptr;
  if (!quotedRealm) return std::string();
  std::string realm = quotedRealm;
  // Only a surrounding pair of quotes is removed; the length check keeps a lone quote from
  // counting as both ends. Escapes inside stay as received, so `CredentialFor` can put the quotes
  // back and get the server's text again.
  if (realm.size() >= 2 && realm.front() == '"' && realm.back() == '"') realm = realm.substr(1, realm.size() - 2);
  return realm;
}

// For scheme Digest, realm example.org, user alice and password pw the result is
// Digest:"example.org":alice:pw. An empty result means no scheme, no realm or no credential for
// that realm, and callers must check for it.
std::string CredentialFor(const UserProfile& profile, const sip_t* challenge) {
  const msg_auth_t* auth = challenge->sip_www_authenticate ? challenge->sip_www_authenticate
                                                           : challenge->sip_proxy_authenticate;
  if (!auth || !auth->au_scheme) return std::string();
  const std::string realm = ChallengeRealm(challenge);
  if (realm.empty()) return std::string();
  const UserProfile::DigestCredential* credential = profile.getDigestCredential(Data(realm));
  if (!credential) return std::string();
  const std::string quoted = std::string("\"") + realm + "\"";
  if (credential->isA1Hash) {
    // sofia takes a precomputed A1 for Digest in this form.
    return "HA1+" + std::string(auth->au_scheme) + ":" + quoted + ":" + credential->user.str() + ":HA1+" +
           credential->password.str();
  }
  return std::string(auth->au_scheme) + ":" + quoted + ":" + credential->user.str() + ":" +
         credential->password.str();
}

}  // namespace dum
}  // namespace resip
