/*
 * Registers through sofia, keeps what the registrar answers and follows the connection the answers
 * come over. send() turns request_ into sofia's tags and remembers our contacts in myContacts_.
 * onResponse() tries a challenge first; on success it records bindings and flow before it tells
 * the handler, and on an error it may offer a retry before it reports failure. followFlow() and
 * forgetFlow() keep the keep-alive target and flow_ in step with the connection. A removal or a
 * final failure deletes the usage.
 */
#include "resip/dum/client_registration.h"

#include <sofia-sip/sip_tag.h>

#include <sstream>

#include "resip/dum/client_registration_handler.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/dum_internal.h"
#include "resip/dum/keep_alive_manager.h"
#include "resip/dum/user_profile.h"
#include "resip/stack/log.h"

namespace resip {

void ClientRegistrationHandler::onFlowTerminated(ClientRegistrationHandle) {}

ClientRegistration::ClientRegistration(DialogUsageManager& dum, dum::DialogSet& dialogSet, const SipMessage& request)
    : BaseUsage(dum, dialogSet), request_(std::make_shared<SipMessage>(request)), retry_(dum.manager().timers) {}

ClientRegistration::~ClientRegistration() {
  if (keepAliveTarget_) {
    if (KeepAliveManager* keepAlive = mDum.getKeepAliveManager()) keepAlive->remove(*keepAliveTarget_);
  }
}

namespace {

// The Contact's URI parameters (but its transport) as sofia's
// "name=value;…" text, and its header parameters likewise, each written in
// the form of where it stands so that what sofia puts on the wire reads
// back to the same values.
std::string ParametersText(const ParameterList& all, std::string_view left, ParameterList::Form form) {
  ParameterList kept = all;
  kept.remove(left);
  std::ostringstream out;
  kept.encode(out, ';', form);
  std::string text = out.str();
  // The encoder puts the separator before the first parameter too; dropping it turns ;ob;x=1 into
  // ob;x=1.
  if (!text.empty()) text.erase(0, 1);
  return text;
}

void ContactParameters(const NameAddr& contact, std::string& uriParams, std::string& headerParams) {
  uriParams = ParametersText(contact.uri().parameters(), "transport", ParameterList::Form::Uri);
  // The contact's expires is left out because send() passes the lifetime on its own, from the
  // Expires header.
  headerParams = ParametersText(contact.parameters(), "expires", ParameterList::Form::Header);
}

// Whether the option tags of `header` (Supported or Require) name outbound.
template <class HeaderType>
bool NamesOutbound(const SipMessage& message, const HeaderType& header) {
  if (!message.exists(header)) return false;
  for (const Token& tag : message.header(header)) {
    if (tag.value().isEqualNoCase("outbound")) return true;
  }
  return false;
}

}  // namespace

void ClientRegistration::send() {
  nua_handle_t* nh = mDialogSet.handle();
  const SipMessage& request = *request_;
  // A request without Contact leaves the contacts of an earlier send in place. onResponse()
  // compares the registrar's bindings with the first of them.
  if (request.exists(h_Contacts)) myContacts_.assign(request.header(h_Contacts).begin(), request.header(h_Contacts).end());
  dum::TagList tags(request, {Headers::To, Headers::From, Headers::Contact, Headers::Expires});
  // These strings are named locals because the tags below hold bare pointers into them, which must
  // stay valid until nua_register() returns.
  std::string uriParams, headerParams, user;
  if (!myContacts_.empty()) {
    ContactParameters(myContacts_.front(), uriParams, headerParams);
    user = myContacts_.front().uri().user().str();
  }
  const std::string registrar = Data::from(request.header(h_RequestLine).uri()).str();
  const std::string expires =
      request.exists(h_Expires) ? std::to_string(request.header(h_Expires).value()) : std::string();
  const SharedPtr<UserProfile> profile = getUserProfile();
  const std::string proxy = profile->hasOutboundProxy() ? Data::from(profile->getOutboundProxy()).str() : std::string();
  // sofia writes a Contact of its own from the connection a REGISTER
  // leaves on, and names TCP (and that connection's port) for a TLS one: a
  // registration over TLS gives it the whole Contact, which names the TLS
  // listener (makeRegistration).
  const bool overTls = !myContacts_.empty() && myContacts_.front().uri().exists(p_transport) &&
                       myContacts_.front().uri().param(p_transport).isEqualNoCase("tls");
  const std::string contact = overTls ? Data::from(myContacts_.front()).str() : std::string();
  // The Contact goes either whole or in pieces: user bob with transport=tls passes the full text,
  // while bob with transport=tcp and ob passes username bob and parameter ob. An empty value
  // leaves its tag out.
  nua_register(nh, NUTAG_REGISTRAR(registrar.c_str()),
               TAG_IF(overTls, SIPTAG_CONTACT_STR(contact.c_str())),
               TAG_IF(!overTls && !user.empty(), NUTAG_M_USERNAME(user.c_str())),
               TAG_IF(!overTls && !uriParams.empty(), NUTAG_M_PARAMS(uriParams.c_str())),
               TAG_IF(!overTls && !headerParams.empty(), NUTAG_M_FEATURES(headerParams.c_str())),
               TAG_IF(!expires.empty(), SIPTAG_EXPIRES_STR(expires.c_str())),
               TAG_IF(!proxy.empty(), NUTAG_PROXY(proxy.c_str())),
               TAG_NEXT(tags.get()));
}

void ClientRegistration::requestRefresh() { send(); }

// The usage stays alive until the final answer arrives as nua_r_unregister; onResponse() then
// tells the handler and deletes it.
void ClientRegistration::removeMyBindings(bool /*stopRegisteringWhenDone*/) {
  const std::string registrar = Data::from(request_->header(h_RequestLine).uri()).str();
  dum::TagList tags(*request_, {Headers::To, Headers::From, Headers::Contact, Headers::Expires});
  nua_unregister(mDialogSet.handle(), NUTAG_REGISTRAR(registrar.c_str()), TAG_NEXT(tags.get()));
}

// This object is gone when destroy() returns.
void ClientRegistration::stopRegistering() { destroy(); }

void ClientRegistration::dispatch(const sofia::Event& event) {
  if (event.event == nua_r_register) onResponse(event, false);
  if (event.event == nua_r_unregister) onResponse(event, true);
}

void ClientRegistration::onResponse(const sofia::Event& event, bool removing) {
  if (event.status < 200) return;
  dum::Manager& manager = mDum.manager();
  const dum::SavedEvent saved(manager.nua());
  const SipMessage response = dum::ResponseOf(saved, event);
  ClientRegistrationHandler* handler = manager.clientRegistrationHandler;
  // Handlers may end the registration inside a callback, which deletes this object; the handle
  // still tells whether it exists.
  const ClientRegistrationHandle self = getHandle();

  if (dum::AnswerChallenge(manager, mDialogSet.handle(), *getUserProfile(), *request_, response, event,
                           authAnswered_)) {
    return;
  }

  if (event.status < 300) {
    if (removing) {
      if (handler) handler->onRemoved(self, response);
      if (self.isValid()) destroy();
      return;
    }
    // Each success replaces the whole list, so bindings the registrar no longer names disappear;
    // an answer without Contact leaves it empty.
    allContacts_.clear();
    if (response.exists(h_Contacts)) {
      for (const NameAddr& contact : response.header(h_Contacts)) {
        allContacts_.push_back(contact);
        // The registrar may list other devices' bindings too, so the user part picks ours: with
        // our contact alice-1, the GRUU of alice-2 is passed over.
        if (contact.exists(p_pubGruu) && !myContacts_.empty() && contact.uri().user() == myContacts_.front().uri().user()) {
          getUserProfile()->setPublicGruu(Uri(contact.param(p_pubGruu)));
        }
      }
    }
    // Comes before the callback, since the handler may delete this object.
    followFlow(response);
    if (handler) handler->onSuccess(self, response);
    return;
  }

  // A retry is offered for Retry-After, 408 or 503, and not for removals; a plain 403 fails at
  // once. A 503 without the header asks with 0 seconds.
  if (!removing && handler && (response.exists(h_RetryAfter) || event.status == 408 || event.status == 503)) {
    const int seconds = response.exists(h_RetryAfter) ? static_cast<int>(response.header(h_RetryAfter).value()) : 0;
    const int retry = handler->onRequestRetry(self, seconds, response);
    if (!self.isValid()) return;
    if (dum::RetryAsAsked(retry, retry_, [this] { send(); })) return;
  }
  if (handler) handler->onFailure(self, response);
  if (self.isValid()) destroy();
}

void ClientRegistration::followFlow(const SipMessage& response) {
  const Tuple& source = response.getSource();
  if (source.presentationFormat().empty()) return;
  registrarAnswersKeepAlives_ = NamesOutbound(response, h_Supporteds) || NamesOutbound(response, h_Requires);
  KeepAliveManager* keepAlive = mDum.getKeepAliveManager();
  // Repeated answers over one connection add nothing; a new source first gives up the old target,
  // so at most one is held.
  if (keepAlive && !(keepAliveTarget_ && *keepAliveTarget_ == source)) {
    if (keepAliveTarget_) keepAlive->remove(*keepAliveTarget_);
    keepAliveTarget_ = source;
    keepAlive->add(*keepAliveTarget_, getUserProfile()->getKeepAliveTimeForStream(), registrarAnswersKeepAlives_);
  }
  // flow_ changes only for a source that has a flow key, so an answer without one leaves the last
  // known flow in place.
  if (source.mFlowKey) {
    flow_ = source;
    mDum.manager().watchFlows();
  }
}

void ClientRegistration::forgetFlow() {
  flow_ = Tuple();
  if (!keepAliveTarget_) return;
  if (KeepAliveManager* keepAlive = mDum.getKeepAliveManager()) keepAlive->remove(*keepAliveTarget_);
  // Cleared so that the destructor does not remove the same target again.
  keepAliveTarget_.reset();
}

}  // namespace resip
