#include "resip/dum/server_out_of_dialog_req.h"

#include <sofia-sip/sip_status.h>

#include <set>

#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/dum_internal.h"
#include "resip/dum/master_profile.h"

namespace resip {

SharedPtr<SipMessage> dum::OptionsAnswer(DialogUsageManager& manager) {
  SharedPtr<SipMessage> response = MakeResponse(200);
  const MasterProfile& profile = *manager.getMasterProfile();
  for (MethodTypes method : manager.manager().allowedMethods()) {
    response->header(h_Allows).push_back(Token(getMethodName(method)));
  }
  std::set<Data> seen;
  for (int m = UNKNOWN + 1; m < MAX_METHODS; ++m) {
    for (const Mime& mime : profile.getSupportedMimeTypes(static_cast<MethodTypes>(m))) {
      Data type = Data::from(mime);
      if (seen.insert(type.lowercase()).second) response->header(h_Accepts).push_back(mime);
    }
  }
  for (const Token& encoding : profile.getSupportedEncodings()) response->header(h_AcceptEncodings).push_back(encoding);
  for (const Token& language : profile.getSupportedLanguages()) response->header(h_AcceptLanguages).push_back(language);
  for (const Data& event : manager.manager().allowedEvents()) response->header(h_AllowEvents).push_back(Token(event));
  for (const Token& tag : profile.getSupportedOptionTags()) response->header(h_Supporteds).push_back(tag);
  return response;
}

ServerOutOfDialogReq::ServerOutOfDialogReq(DialogUsageManager& dum, dum::DialogSet& dialogSet,
                                           std::unique_ptr<SipMessage> request,
                                           std::unique_ptr<dum::SavedEvent> saved)
    : BaseUsage(dum, dialogSet), request_(std::move(request)), saved_(std::move(saved)) {}

ServerOutOfDialogReq::~ServerOutOfDialogReq() = default;

SharedPtr<SipMessage> ServerOutOfDialogReq::accept(int statusCode) { return dum::MakeResponse(statusCode); }

SharedPtr<SipMessage> ServerOutOfDialogReq::reject(int statusCode) { return accept(statusCode); }

SharedPtr<SipMessage> ServerOutOfDialogReq::answerOptions() { return dum::OptionsAnswer(mDum); }

void ServerOutOfDialogReq::send(SharedPtr<SipMessage> response) {
  dum::Respond(mDialogSet.handle(), *saved_, *response);
  destroy();
}

void ServerOutOfDialogReq::end() { send(reject(500)); }

void ServerOutOfDialogReq::dispatch(const sofia::Event& /*event*/) {}

}  // namespace resip
