#include "engine/media/voice_channel/external_srtp.h"

#include <algorithm>
#include <cstring>

#include <boost/exception/diagnostic_information.hpp>

#include "brisolutils/log.h"
#include "engine/media/voice_channel/iexternal_encryption_host.h"
#include "engine/media/voice_engine/ridi_zoziveviz.h"
#include "engine/media/voice_engine/srtp_crypto.h"
#include "engine/media/voice_channel/srtp_session.h"

namespace mdl {
namespace {

void Wipe(std::string& secret) {
  std::fill(secret.begin(), secret.end(), '\0');
  secret.clear();
}

struct OpTexts {
  const wchar_t* wrongChannel;
  const wchar_t* noSession;
  const wchar_t* failed;
  const wchar_t* enabledTrace;  // null: no trace after a failure
};

const OpTexts kTexts[] = {
    {L"ExternalSrtp::encrypt incorrect channel received: ", L"ExternalSrtp::encrypt error: No session",
     L"ExternalSrtp::encrypt err: ", L"ExternalSrtp::encrypt: isEnabled_="},
    {L"ExternalSrtp::decrypt incorrect channel received: ", L"ExternalSrtp::decrypt error: No session",
     L"ExternalSrtp::decrypt err: ", L"ExternalSrtp::decrypt: isEnabled_="},
    {L"ExternalSrtp::encrypt_rtcp incorrect channel received: ", L"ExternalSrtp::encrypt_rtcp errror: No session",
     L"ExternalSrtp::encrypt_rtcp err: ", nullptr},
    {L"ExternalSrtp::decrypt_rtcp incorrect channel received: ", L"ExternalSrtp::decrypt_rtcp error: No session",
     L"ExternalSrtp::decrypt_rtcp err: ", nullptr},
};

}  // namespace

ExternalSrtp::ExternalSrtp(IExternalEncryptionHost& host, int channel) : host_(host), channel_(channel) {}

ExternalSrtp::~ExternalSrtp() {
  try {
    disable();
  } catch (...) {
    BLOG_ERROR(brisol::log_channel::engine) << L"A CATCH_ALL exception occurred: "
                                             << boost::current_exception_diagnostic_information().c_str();
  }
  Wipe(localKey_);
  Wipe(remoteKey_);
}

bool ExternalSrtp::IsProtecting() const {
  return isEnabled_ && sendSession_ && sendSession_->HasSession() && receiveSession_ && receiveSession_->HasSession();
}

bool ExternalSrtp::enable(const SRTPCrypto& suite, const std::string& localKey, const std::string& remoteKey) {
  BLOG_TRACE(brisol::log_channel::srtp) << L"ExternalSrtp::enable: isEnabled_=" << isEnabled_;
  if (isEnabled_) return IsProtecting();

  auto send = std::make_unique<SrtpSession>();
  send->initializeSession(suite, localKey, SrtpSession::AnyOutbound);
  sendSession_ = std::move(send);
  auto receive = std::make_unique<SrtpSession>();
  receive->initializeSession(suite, remoteKey, SrtpSession::AnyInbound);
  receiveSession_ = std::move(receive);

  try {
    host_.RegisterExternalEncryption(*this);
  } catch (const RidiZoziveviz& e) {
    BLOG_WARNING(brisol::log_channel::srtp) << L"Caught GIPS exception " << e.what() << L", code: " << e.Code();
    return false;
  }
  isEnabled_ = true;
  localKey_ = localKey;
  remoteKey_ = remoteKey;
  return IsProtecting();
}

void ExternalSrtp::disable() {
  BLOG_TRACE(brisol::log_channel::srtp) << L"ExternalSrtp::disable: isEnabled_ << " << isEnabled_;
  if (!isEnabled_) return;
  try {
    host_.DeRegisterExternalEncryption();
  } catch (const RidiZoziveviz& e) {
    BLOG_WARNING(brisol::log_channel::srtp) << L"Caught GIPS exception " << e.what() << L", code: " << e.Code();
  }
  sendSession_.reset();
  receiveSession_.reset();
  isEnabled_ = false;
  Wipe(localKey_);
  Wipe(remoteKey_);
}

void ExternalSrtp::Run(Op op, int channel, const unsigned char* in, unsigned char* out, unsigned bytesIn,
                       unsigned* bytesOut) {
  const OpTexts& texts = kTexts[static_cast<int>(op)];
  if (channel != channel_) {
    *bytesOut = 0;
    BLOG_WARNING(brisol::log_channel::srtp) << texts.wrongChannel << channel << L" expected " << channel_;
    return;
  }
  const bool sending = op == Op::Encrypt || op == Op::EncryptRtcp;
  SrtpSession* session = sending ? sendSession_.get() : receiveSession_.get();
  if (!session || !session->HasSession()) {
    *bytesOut = 0;
    BLOG_ERROR(brisol::log_channel::srtp) << texts.noSession;
    return;
  }
  std::memmove(out, in, bytesIn);
  int length = static_cast<int>(bytesIn);
  int err = 0;
  switch (op) {
    case Op::Encrypt: err = session->Protect(out, length); break;
    case Op::Decrypt: err = session->Unprotect(out, length); break;
    case Op::EncryptRtcp: err = session->ProtectRtcp(out, length); break;
    case Op::DecryptRtcp: err = session->UnprotectRtcp(out, length); break;
  }
  if (err != 0) {
    *bytesOut = 0;
    BLOG_ERROR(brisol::log_channel::srtp) << texts.failed << err;
    if (texts.enabledTrace) BLOG_TRACE(brisol::log_channel::srtp) << texts.enabledTrace << isEnabled_;
    return;
  }
  *bytesOut = static_cast<unsigned>(length);
}

void ExternalSrtp::encrypt(int channel, unsigned char* in, unsigned char* out, unsigned bytesIn, unsigned* bytesOut) {
  Run(Op::Encrypt, channel, in, out, bytesIn, bytesOut);
}
void ExternalSrtp::decrypt(int channel, unsigned char* in, unsigned char* out, unsigned bytesIn, unsigned* bytesOut) {
  Run(Op::Decrypt, channel, in, out, bytesIn, bytesOut);
}
void ExternalSrtp::encrypt_rtcp(int channel, unsigned char* in, unsigned char* out, unsigned bytesIn,
                                unsigned* bytesOut) {
  Run(Op::EncryptRtcp, channel, in, out, bytesIn, bytesOut);
}
void ExternalSrtp::decrypt_rtcp(int channel, unsigned char* in, unsigned char* out, unsigned bytesIn,
                                unsigned* bytesOut) {
  Run(Op::DecryptRtcp, channel, in, out, bytesIn, bytesOut);
}

}  // namespace mdl
