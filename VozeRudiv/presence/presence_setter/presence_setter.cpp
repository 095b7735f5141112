/*
 * Sends a presence change to the server and, if that succeeds and one was asked for, the user's
 * diversion after it. SetPresence builds a PUT or a POST, depending on a feature, and Send either
 * starts it or parks it behind the one in flight. When a request ends, Ended starts the parked one
 * and decides whether the outcome still counts. The done signal then comes from the HTTP outcome
 * or, when a diversion follows, from its completed status. SetDiversion supplies the manager, user
 * and domain for that second step and has to be called before it is reached.
 */
#include "presence/presence_setter/presence_setter.h"

#include <boost/format.hpp>

#include "brisolutils/log.h"
#include "engine/account/iuser_account.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/http/http_request.h"
#include "engine/presence/contact_presence_request.h"
#include "engine/presence/ipresentity.h"
#include "engine/remote_settings/feature_names.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "ui/base/translate.h"
#include "ui/live_aid/live_aid_item.h"

namespace gui {

namespace {

#define SETTER_LOG(level) BLOG_##level(brisol::log_channel::presence)

}  // namespace

PresenceSetter::PresenceSetter(mdl::IUserAccount& account, std::weak_ptr<mdl::ILiveAidManager> notices)
    : account_(account), notices_(std::move(notices)) {}

PresenceSetter::~PresenceSetter() = default;

// Asks the account afresh on each call, so a change of the settings takes effect at once; without
// remote settings a feature counts as off.
bool PresenceSetter::HasFeature(const wchar_t* name) const {
  const boost::shared_ptr<mdl::IRemoteSettings> remote = account_.GetRemoteSettings();
  return remote && remote->IsFeatureEnabled(name);
}

void PresenceSetter::SetPresence(const ActivityContact& contact, const PresenceRequest& request) {
  // Returns before a number is taken, so a request already in flight stays the newest and its
  // outcome still counts.
  if (!contact.presentity) {
    SETTER_LOG(ERROR) << L"Failed to Set Presence as presentity is null";
    done_();
    return;
  }
  const auto& presentity = *contact.presentity;
  const unsigned long id = ++newest_;
  // Ended must run even for an outdated request, because it also starts the waiting one; only the
  // handling of the outcome depends on its result.
  const auto success = [this, id](long code) {
    if (Ended(id)) OnHttpSuccess(code);
  };
  const auto failure = [this, id](int transfer, long code) {
    if (Ended(id)) OnHttpFailure(transfer, code);
  };
  // The request before is dropped with its outcome.
  if (HasFeature(mdl::feature::kPresenceUntilNextWorkingDay)) {
    auto http = std::make_unique<mdl::MemHttpRequest>(
        account_,
        mdl::presence::BuildContactPresenceUrl(account_, contact.remoteAddress, request.forcePremappedDiversion),
        success, failure);
    // The document is told which parts the server lets the user change for this contact; the POST
    // below has no such selection.
    mdl::presence::ContactPresenceParts parts;
    parts.activity = presentity.IsActivityUpdateAllowed();
    parts.role = presentity.IsRoleUpdateAllowed();
    parts.note = presentity.IsNoteUpdateAllowed();
    const std::string document = mdl::presence::BuildContactPresenceDocument(
        request.activityId, request.availability, request.endTime, request.role, request.note, parts);
    http->SetBody(document);
    // The document is a narrow string, so size() is its length in bytes, which is what the header
    // requires.
    http->AddHeader(L"Content-Length: " + std::to_wstring(document.size()));
    http->AddHeader(L"Content-Type: application/xml; charset=utf-8");
    http->AddHeader(L"Accept: application/xml");
    Send(std::move(http), true);
  } else {
    const boost::shared_ptr<mdl::IRemoteSettings> remote = account_.GetRemoteSettings();
    auto http = std::make_unique<mdl::MemHttpRequest>(account_, remote ? remote->GetSetPresenceUrl() : std::wstring(),
                                                      success, failure);
    http->SetBody(mdl::presence::BuildContactPidfDocument(contact.remoteAddress, request.activityId,
                                                          request.availability, request.endTime, request.role,
                                                          request.note));
    Send(std::move(http), false);
  }
  if (HasFeature(mdl::feature::kDiversion) && request.setDiversion) {
    diversionPending_ = true;
    diversionNumber_ = request.diversionNumber;
  }
}

// Holds at most one request back: a later one replaces it unsent. With 1 in flight, 2 and then 3
// are asked for; 3 takes the place of 2, and when 1 ends its outcome is dropped, as 1 is not 3,
// and 3 is sent.
void PresenceSetter::Send(std::unique_ptr<mdl::IHttpRequest> http, bool put) {
  if (request_) {
    waiting_ = std::move(http);
    waitingPut_ = put;
    return;
  }
  request_ = std::move(http);
  if (put) {
    request_->Put();
  } else {
    request_->PostWithContentType(L"text/xml");
  }
}

bool PresenceSetter::Ended(unsigned long id) {
  // Empties `request_`, without which Send would park the waiting request again. The ended request
  // is kept because its own callback is still running; the one kept before it is destroyed here.
  ended_ = std::move(request_);
  if (waiting_) Send(std::move(waiting_), waitingPut_);
  return id == newest_;
}

void PresenceSetter::SetDiversion(const boost::shared_ptr<mdl::diversion::IDiversionManager>& manager,
                                  const std::wstring& userId, const std::wstring& domain) {
  diversions_ = manager;
  if (diversions_) {
    diversionConnection_ = diversions_->ConnectOnSetDiversionRequestStatusChanged(
        [this](mdl::diversion::RequestStatus status, const mdl::diversion::OperationResult& result) {
          OnDiversionStatus(status, result);
        });
  }
  // Good for one diversion: OnHttpSuccess clears both when it uses them, so they have to be
  // supplied again before the next.
  userId_ = userId;
  domain_ = domain;
}

void PresenceSetter::OnHttpSuccess(long code) {
  SETTER_LOG(DEBUG) << L"PresenceSetter::OnHttpSuccess. Response=" << code;
  if (HasFeature(mdl::feature::kDiversion) && diversionPending_ && diversions_) {
    const std::wstring server =
        account_.GetSettingsManager() ? account_.GetSettingsManager()->GetString(L"/server/address", L"") : L"";
    mdl::IUserTicketManager* tickets = account_.GetUserTicketManager();
    // The values are copied and the members cleared before the call, so that if a done slot starts
    // the next operation from within it, what that operation stores is not wiped afterwards.
    const std::wstring number = diversionNumber_;
    const std::wstring userId = userId_;
    const std::wstring domain = domain_;
    diversionNumber_.clear();
    userId_.clear();
    domain_.clear();
    diversionPending_ = false;
    // The diversion's outcome ends the operation.
    diversions_->SetDiversion(server, domain, userId, tickets ? tickets->GetTicket(mdl::TicketCalls) : L"", number,
                              true);
    return;
  }
  done_();
}

// A 401 or 500 is explained by its message alone; another code, such as 403, is added as detail.
void PresenceSetter::OnHttpFailure(int, long code) {
  SETTER_LOG(DEBUG) << L"PresenceSetter::OnHttpFailure. Response=" << code;
  if (code == 401) {
    Notify(Tr("You are not allowed to set presence"), std::wstring());
  } else if (code == 500) {
    Notify(Tr("An error occurred when setting presence"), std::wstring());
  } else {
    Notify(Tr("An error occurred when setting presence"),
           (boost::wformat(Tr("Received an http error message: %1%")) % code).str());
  }
  done_();
}

void PresenceSetter::OnDiversionStatus(mdl::diversion::RequestStatus status,
                                       const mdl::diversion::OperationResult& result) {
  SETTER_LOG(DEBUG) << L"Handle SetDiversion Request Changed. Status=" << static_cast<int>(status)
                    << L" httpresponsecode=" << result.httpResponseCode;
  // Earlier states of the request are passed over; done waits for the final one.
  if (status != mdl::diversion::RequestStatus::Completed) return;
  if (result.httpResponseCode >= 400) {
    Notify(Tr("Failed to update activity diversion number..."),
           (boost::wformat(Tr("Updating activity diversion failed: %1%")) % result.httpResponseCode).str());
  }
  done_();
}

void PresenceSetter::Notify(const std::wstring& message, const std::wstring& detail) {
  // True both for a manager that was never given and for one that has gone since; the item is then
  // made without one.
  auto notice = notices_.expired()
                    ? std::make_unique<mdl::LiveAidItem>(mdl::ILiveAidItem::MessageType, mdl::LiveAidItem::CloseByType)
                    : std::make_unique<mdl::LiveAidItem>(notices_, mdl::ILiveAidItem::MessageType,
                                                         mdl::LiveAidItem::CloseByType);
  notice->AddMember(message);
  notice->SetIcon(mdl::LiveAidItem::ExclamationIcon);
  if (!detail.empty()) notice->SetMoreInfoUrl(detail);
  // Hands the notice over, so it must be complete by now and not be touched afterwards.
  mdl::LiveAidItem::LeaveOwnership(std::move(notice), mdl::LiveAidItem::ShortLifetime);
}

}  // namespace gui
