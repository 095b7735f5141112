/*
 * Sends text messages by posting a small XML document to the SMS address from the account's remote
 * settings, and turns the XML answer into one result code. Send builds the document and Post wraps
 * it in an SmsSender, which owns the HTTP request and is kept in senders_ while the exchange runs.
 * When the request reports, the sender gives the caller the result first and then tells the
 * manager, which drops it. Messages can be sent between DoStart and DoStop.
 */
#include "engine/sms/sms_manager.h"

#include <sstream>
#include <stdexcept>

#include <boost/make_shared.hpp>
#include <boost/signals2/connection.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/http/http_request.h"
#include "engine/remote_settings/iremote_settings.h"
#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/write_xml_document.h"

namespace mdl {

namespace {


// Ids run 0 to 1000 and again; shared by every account, GUI thread only.
std::int32_t s_nextSenderId = 0;

// Gives out the current id and advances the counter: 999 is followed by 1000, and after 1000 the
// next is 0, which makes 1001 different ids.
std::int32_t TakeSenderId() {
  const std::int32_t id = s_nextSenderId;
  s_nextSenderId = id + 1 > 1000 ? 0 : id + 1;
  return id;
}

// Reads the status of an answer. Only the text directly in "sms-response"
// counts: white space before it (an indented answer) is not part of it.
class SmsResponseReader : public XMLSAX::ContentHandler {
 public:
  void StartElement(const std::wstring& namespaceUri, const std::wstring& localName, const std::wstring&,
                    const XMLSAX::Attributes&) override {
    // An opening tag makes status_ present but empty and throws away text gathered before it. For
    // an indented answer holding OK, the white space ahead of the tag is dropped here and the
    // closing tag stores "OK".
    if (IsResponse(namespaceUri, localName)) {
      status_ = std::wstring();
      collector_.clear();
    }
  }
  void EndElement(const std::wstring& namespaceUri, const std::wstring& localName, const std::wstring&) override {
    // An empty element leaves status_ as the empty string, which matches no entry in Code() and so
    // counts as a failure.
    if (IsResponse(namespaceUri, localName) && !collector_.empty()) {
      status_ = collector_;
      collector_.clear();
    }
  }
  void Characters(const std::wstring& chunk) override { collector_ += chunk; }

  // The comparison is exact: case and surrounding white space matter, so "ok" or "OK " gives
  // SMS_FAILED_TO_SEND, as does a status that is not in the table.
  SmsResponseCode Code() const {
    if (!status_) return SMS_FAILED_TO_SEND;
    static const std::pair<const wchar_t*, SmsResponseCode> kStatuses[] = {
        {L"OK", SMS_OK},
        {L"FAILED_TO_SEND", SMS_FAILED_TO_SEND},
        {L"NO_MOBILE_PHONE", SMS_NO_MOBILE_PHONE},
        {L"NO_SMS_PROVIDER", SMS_NO_SMS_PROVIDER},
        {L"INVALID_NUMBER", SMS_INVALID_NUMBER},
        {L"MAX_LENGTH_EXCEEDED", SMS_MAX_LENGTH_EXCEEDED}};
    for (const auto& [text, code] : kStatuses) {
      if (*status_ == text) return code;
    }
    return SMS_FAILED_TO_SEND;
  }

 private:
  static bool IsResponse(const std::wstring& namespaceUri, const std::wstring& localName) {
    return namespaceUri == kSmsNamespace && localName == L"sms-response";
  }

  // Unset until an sms-response element opens; a well-formed document without one therefore reads
  // as a failure.
  std::optional<std::wstring> status_;
  std::wstring collector_;
};

}  // namespace

std::string SmsRequestDocument(const std::wstring& recipient, const std::wstring& text, const std::wstring* sender) {
  XmlElement root(L"sms");
  root.DeclareNamespace(L"", kSmsNamespace);
  XmlElement& message = root.AppendElement(L"message");
  // A null `sender` leaves the attribute out altogether, which is how the Send overload without a
  // sender asks for it.
  if (sender) message.SetAttribute(kSmsNamespace, L"from", *sender);
  message.SetAttribute(kSmsNamespace, L"to", recipient);
  message.AppendText(text);
  std::ostringstream out;
  WriteXmlDocument(out, root);
  return out.str();
}

SmsResponseCode ReadSmsResponse(const std::string& answer) {
  // The size is checked before parsing, so an oversized answer costs no parser work. An answer of
  // exactly kMaxAnswerBytes is still read.
  if (answer.empty() || answer.size() > SmsManager::kMaxAnswerBytes) return SMS_FAILED_TO_SEND;
  SmsResponseReader reader;
  try {
    // Parse can fail in two ways, by returning an error text or by throwing. Both end in the same
    // code, so no parser failure escapes into the request's report.
    if (const std::optional<std::string> error = XMLSAX::Parse(answer, reader)) {
      BLOG_WARNING(brisol::log_channel::engine) << L"SmsManager: unreadable answer: " << brisol::Utf8ToWide(*error);
      return SMS_FAILED_TO_SEND;
    }
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::engine) << L"SmsManager: the answer could not be read: " << brisol::Utf8ToWide(e.what());
    return SMS_FAILED_TO_SEND;
  }
  return reader.Code();
}

// One message in flight: its HTTP exchange, then its result once, then
// word to the manager that it is done (the manager then drops it, inside
// the request's own report).
class SmsManager::SmsSender {
 public:
  typedef Signal<void(std::int32_t)> FinishedSignal;

  // The request gets empty callbacks because its outcome is taken from the two signals connected
  // below. The id is drawn before the request is made, so a request whose construction throws
  // still uses one up.
  SmsSender(IUserAccount& account, std::string body, const std::wstring& url)
      : body_(std::move(body)),
        id_(TakeSenderId()),
        request_(boost::make_shared<MemHttpRequest>(account, url, HttpRequestBase::SuccessCallback(),
                                                    HttpRequestBase::FailureCallback())) {
    successConnection_ = request_->ConnectOnSuccess([this](long status) { OnRequestCompleted(status); });
    failureConnection_ =
        request_->ConnectOnFailure([this](int, long status) { Finish(static_cast<std::int32_t>(status), SMS_FAILED_TO_SEND); });
  }

  std::int32_t Id() const { return id_; }
  ResultSignal& Result() { return result_; }
  FinishedSignal::Connection ConnectOnFinished(const FinishedSignal::Slot& slot) { return finished_.Connect(slot); }

  void Send() {
    request_->SetBody(body_);
    request_->PostWithContentType(L"text/xml");
  }

 private:
  void OnRequestCompleted(long status) {
    // The HTTP status is passed along as it came; the outcome is decided by the body alone. A
    // success report with an unreadable body ends as SMS_FAILED_TO_SEND.
    Finish(static_cast<std::int32_t>(status), ReadSmsResponse(request_->GetResponse()));
  }
  void Finish(std::int32_t status, SmsResponseCode code) {
    BLOG_INFO(brisol::log_channel::engine) << L"SmsManager: message " << id_ << L" answered " << status << L", outcome " << code;
    // The result goes out before finished_, since the manager's reaction to finished_ releases
    // this sender and the result signal with it.
    result_(status, code);
    // The manager lets go of this sender here: nothing of it is touched after.
    const std::int32_t id = id_;
    finished_(id);
  }

  const std::string body_;
  const std::int32_t id_;
  ResultSignal result_;
  FinishedSignal finished_;
  boost::shared_ptr<MemHttpRequest> request_;
  // Declared after request_, so these connections are destroyed before this sender's hold on the
  // request is.
  IHttpRequest::SuccessSignal::Connection successConnection_;
  IHttpRequest::FailureSignal::Connection failureConnection_;
};

// Members are destroyed in reverse order, so the connection goes before the sender whose signal it
// belongs to.
struct SmsManager::SenderInfo {
  std::shared_ptr<SmsSender> sender;
  SmsSender::FinishedSignal::Connection finishedConnection;
};

SmsManager::SmsManager(IUserAccount& account) : account_(account) {}

SmsManager::~SmsManager() = default;

// Looked up anew on each call, so a changed address takes effect with the next message. Empty when
// the account has no remote settings.
std::wstring SmsManager::SmsUrl() const {
  const boost::shared_ptr<IRemoteSettings> settings = account_.GetRemoteSettings();
  return settings ? settings->GetSendSmsUrl() : std::wstring();
}

void SmsManager::DoStart() {
  if (running_) return;
  // Without an address nothing is signalled and running_ stays false, so a later DoStart can try
  // again.
  if (SmsUrl().empty()) {
    BLOG_INFO(brisol::log_channel::engine) << L"SmsManager: no SMS address configured; SMS stays off";
    return;
  }
  running_ = true;
  runningChanged_(true);
}

void SmsManager::DoStop() {
  // Senders in flight are released even when the manager is not running, and before listeners hear
  // of the stop.
  senders_.clear();
  if (!running_) return;
  running_ = false;
  runningChanged_(false);
}

ISmsManager::ResultSignal::Connection SmsManager::Send(const std::wstring& recipient, const std::wstring& text,
                                                       const std::wstring& sender, const ResultSignal::Slot& slot) {
  return Post(SmsRequestDocument(recipient, text, &sender), slot);
}

ISmsManager::ResultSignal::Connection SmsManager::Send(const std::wstring& recipient, const std::wstring& text,
                                                       const ResultSignal::Slot& slot) {
  return Post(SmsRequestDocument(recipient, text, nullptr), slot);
}

ISmsManager::ResultSignal::Connection SmsManager::Post(const std::string& body, const ResultSignal::Slot& slot) {
  if (!running_) throw std::runtime_error("The SMS Manager is not running");
  // Checked again although DoStart required an address, because the settings may have changed
  // since.
  const std::wstring url = SmsUrl();
  if (url.empty()) throw std::runtime_error("The SMS URL is empty and not configured");
  auto info = std::make_shared<SenderInfo>();
  try {
    info->sender = std::make_shared<SmsSender>(account_, body, url);
  } catch (const std::exception& e) {
    // Without the account's credentials nothing can be sent.
    throw std::runtime_error(std::string("The SMS could not be sent: ") + e.what());
  }
  info->finishedConnection =
      info->sender->ConnectOnFinished([this](std::int32_t id) { OnSenderFinished(id); });
  // The sender is listed and the caller's slot connected before Send(), so that an outcome
  // reported during that call still reaches the caller and OnSenderFinished finds the entry. The
  // local `info` keeps the sender alive until this method returns.
  senders_.push_back(info);
  ResultSignal::Connection connection = info->sender->Result().Connect(slot);
  info->sender->Send();
  return connection;
}

void SmsManager::OnSenderFinished(std::int32_t id) {
  // Entries are moved here before they leave senders_, so the senders are destroyed when this
  // vector goes and not in the middle of the loop over the list.
  std::vector<std::shared_ptr<SenderInfo>> finished;
  for (auto it = senders_.begin(); it != senders_.end();) {
    if ((*it)->sender->Id() == id) {
      finished.push_back(*it);
      it = senders_.erase(it);
    } else {
      ++it;
    }
  }
  // Released as this returns, still inside the request's own report.
}

}  // namespace mdl
