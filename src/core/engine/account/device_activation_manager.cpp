/*
 * Runs two independent exchanges with the activation resource, one that asks for a code and one
 * that activates, each with its own request, status and signal in an Exchange. A call builds the
 * URL, connects a completion handler and hands the request to Send, which starts it and reports
 * InProgress. When the request ends, its handler goes through Finish, which reports Completed and
 * returns the exchange to Idle. The activation handler also reads the answer and keeps the record
 * before Finish runs, so that listeners can already fetch it.
 */
#include "engine/account/device_activation_manager.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/url_builder.h"
#include "engine/http/ihttp_request.h"
#include "engine/orvelapi/api_request_queue.h"

namespace mdl {

namespace {

brisol::LogChannel s_channel(L"deviceactivmgr");

const wchar_t kActivationPath[] = L"/api/device/activation";

// The server address as the user gave it, "https://" in front unless it has
// a scheme of its own (in any case), and without a closing "/".
std::wstring NormalizeServerUrl(const std::wstring& address) {
  std::wstring url = address;
  while (!url.empty() && url.back() == L'/') {
    url.pop_back();
  }
  if (boost::algorithm::istarts_with(url, L"http://") || boost::algorithm::istarts_with(url, L"https://")) {
    return url;
  }
  return L"https://" + url;
}

// Every value percent-encoded: a code, a password or a user name is text of
// the user's, and must not change what the query says.
url_builder ActivationUrl(const std::wstring& serverAddress, const wchar_t* path, const std::wstring& uid,
                          const std::wstring& instanceId, const std::wstring& deviceType) {
  url_builder url(NormalizeServerUrl(serverAddress) + path);
  url.add_parameter(L"uid", brisol::UrlEscape(uid, true));
  url.add_parameter(L"instanceId", brisol::UrlEscape(instanceId, true));
  url.add_parameter(L"deviceType", brisol::UrlEscape(deviceType, true));
  return url;
}

}  // namespace

DeviceActivationManager::DeviceActivationManager(const boost::weak_ptr<IHttpManager>& httpManager,
                                                 long requestTimeoutSeconds)
    : requestQueue_(orvelapi::ApiRequestQueue::Create(httpManager)),
      requestTimeoutSeconds_(requestTimeoutSeconds),
      lifetime_(boost::make_shared<int>(0)) {}

// lifetime_ is declared last and so is destroyed first: the manager counts as gone before its
// exchanges are taken down. Their scoped connections then disconnect the handlers, which hold a
// bare this.
DeviceActivationManager::~DeviceActivationManager() = default;

IDeviceActivationManager::StatusSignal::Connection DeviceActivationManager::ConnectCodeRequestStatus(
    const StatusSignal::Slot& slot) {
  return codeRequest_.signal.Connect(slot);
}

void DeviceActivationManager::RequestActivationCode(const std::wstring& serverAddress, const std::wstring& uid,
                                                    const std::wstring& instanceId, const std::wstring& deviceType) {
  // A held request is the mark of an exchange under way. It stays held while the Completed
  // listeners run, so a call made from inside such a listener returns here as well.
  if (codeRequest_.request) {
    return;
  }
  const url_builder url = ActivationUrl(serverAddress, kActivationPath, uid, instanceId, deviceType);
  const orvelapi::ApiRequestPtr request = requestQueue_->CreateRequest(url.str());
  // Connected before Send starts the request, so that its end cannot be missed. Assigning to the
  // scoped connection also drops a connection it held before.
  codeRequest_.connection = request->ConnectCompleted(
      [this](const orvelapi::ApiRequestPtr&, long responseCode, long curlCode, const boost::shared_ptr<IHttpRequest>&) {
        OnCodeRequestDone(responseCode, curlCode);
      });
  Send(codeRequest_, request, false);
}

void DeviceActivationManager::CancelCodeRequest() { Cancel(codeRequest_); }

IDeviceActivationManager::Status DeviceActivationManager::GetCodeRequestStatus() const {
  return codeRequest_.status;
}

void DeviceActivationManager::Activate(const std::wstring& serverAddress, const std::wstring& uid,
                                       const std::wstring& instanceId, const std::wstring& deviceType,
                                       const std::wstring& secret, bool basic) {
  if (activation_.request) {
    return;
  }
  // The path and the name of the secret's parameter go together: basic gives
  // "/api/device/activation/basic" with "password", otherwise it is the plain path with
  // "activationCode".
  const std::wstring path = std::wstring(kActivationPath) + (basic ? L"/basic" : L"");
  url_builder url = ActivationUrl(serverAddress, path.c_str(), uid, instanceId, deviceType);
  url.add_parameter(basic ? L"password" : L"activationCode", brisol::UrlEscape(secret, true));
  const orvelapi::ApiRequestPtr request = requestQueue_->CreateRequest(url.str());
  request->AddHeader(L"Accept", L"application/json");
  // Unlike the code request, this handler passes on the HTTP request too, because the ticket has
  // to be read from the answer's body.
  activation_.connection = request->ConnectCompleted(
      [this](const orvelapi::ApiRequestPtr&, long responseCode, long curlCode,
             const boost::shared_ptr<IHttpRequest>& httpRequest) {
        OnDeviceActivationRequestDone(responseCode, curlCode, httpRequest);
      });
  // A record from an earlier activation would make this one's answer look
  // like a success when it brings none.
  hasActivationData_ = false;
  activationData_ = ActivationData();
  Send(activation_, request, true);
}

IDeviceActivationManager::StatusSignal::Connection DeviceActivationManager::ConnectActivationStatus(
    const StatusSignal::Slot& slot) {
  return activation_.signal.Connect(slot);
}

void DeviceActivationManager::CancelActivation() { Cancel(activation_); }

IDeviceActivationManager::Status DeviceActivationManager::GetActivationStatus() const { return activation_.status; }

bool DeviceActivationManager::HasActivationData() const { return hasActivationData_; }

// Gives a copy, so the caller's record is not touched when a later activation clears or replaces
// this one.
ActivationData DeviceActivationManager::GetActivationData() const {
  return hasActivationData_ ? activationData_ : ActivationData();
}

// Shared by both exchanges. The request is stored before it is started, so the guards at the top
// of the public calls already see it, and the timeout is set before Get or Post.
void DeviceActivationManager::Send(Exchange& exchange, const orvelapi::ApiRequestPtr& request, bool post) {
  exchange.request = request;
  request->SetTimeout(requestTimeoutSeconds_);
  if (post) {
    request->Post();
  } else {
    request->Get();
  }
  // Set before the signal, so a listener that asks for the status gets the one it is being told.
  exchange.status = InProgress;
  exchange.signal(*this, InProgress, 0, 0);
}

// Reports every end, good or bad, with the codes as they came; what they mean is left to the
// listeners.
void DeviceActivationManager::Finish(Exchange& exchange, long responseCode, long curlCode) {
  exchange.status = Completed;
  // A listener may destroy the manager (a dialog that closes on the answer).
  const boost::weak_ptr<void> alive = lifetime_;
  exchange.signal(*this, Completed, responseCode, curlCode);
  // Checked through the local weak pointer, because after the signal neither this nor the exchange
  // may be touched if a listener destroyed the manager. While the manager lives, Cancel clears the
  // exchange for the next request.
  if (!alive.expired()) {
    Cancel(exchange);
  }
}

// Also serves as the clean-up after a normal end. It fires no signal, and calling it on an idle
// exchange changes nothing.
void DeviceActivationManager::Cancel(Exchange& exchange) {
  // Disconnected before the request is let go, so that a completion still to come finds no handler
  // here.
  exchange.connection.disconnect();
  exchange.request.reset();
  exchange.status = Idle;
}

// Whether the server sent a code is told by the response code alone.
void DeviceActivationManager::OnCodeRequestDone(long responseCode, long curlCode) {
  BLOG_INFO(s_channel) << L"DeviceActivationManager::OnCodeRequestDone: resp: " << responseCode
                       << L", curlCode: " << curlCode;
  Finish(codeRequest_, responseCode, curlCode);
}

void DeviceActivationManager::OnDeviceActivationRequestDone(long responseCode, long curlCode,
                                                            const boost::shared_ptr<IHttpRequest>& httpRequest) {
  // The answer is not logged: it carries the ticket.
  BLOG_INFO(s_channel) << L"DeviceActivationManager::OnDeviceActivationRequestDone: resp: " << responseCode
                       << L", curlCode: " << curlCode;
  // Other codes leave hasActivationData_ false, as Activate set it, so listeners see Completed
  // without a record.
  if (responseCode >= 200 && responseCode <= 299 && httpRequest) {
    try {
      const ActivationData data = ParseActivationData(httpRequest->GetResponse());
      if (!data.ticket.empty()) {
        SetActivationData(data);
      }
    } catch (const ActivationDataException& e) {
      BLOG_WARNING(s_channel) << L"The activation answer is no activation record: " << brisol::Utf8ToWide(e.what());
    }
    // Activate cleared the flag, so a false value here speaks of this answer alone: the record
    // could not be parsed or its ticket was empty.
    if (!hasActivationData_) {
      BLOG_WARNING(s_channel) << L"The activation answer gave no ticket: not activated";
    }
  }
  // Comes last because a listener may ask for the record at once, and may destroy the manager.
  Finish(activation_, responseCode, curlCode);
}

void DeviceActivationManager::SetActivationData(const ActivationData& data) {
  activationData_ = data;
  hasActivationData_ = true;
}

}  // namespace mdl
