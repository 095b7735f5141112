#include "engine/media/voice_channel/external_srtp.h"

#include <algorithm>
#include <cstring>
#include <string>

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
  const wchar_t* name;
};

bool PowerOfTen(unsigned long n) {
  while (n >= 10 && n % 10 == 0) n /= 10;
  return n == 1;
}

// " (the 100th packet so far)" after the first of a kind.
std::wstring SoFar(unsigned long n) {
  return n == 1 ? std::wstring() : L" (the " + std::to_wstring(n) + L"th packet so far)";
}

const OpTexts kTexts[] = {
    {L"ExternalSrtp::encrypt incorrect channel received: ", L"ExternalSrtp::encrypt error: No session",
     L"ExternalSrtp::encrypt err: ", L"encrypt"},
    {L"ExternalSrtp::decrypt incorrect channel received: ", L"ExternalSrtp::decrypt error: No session",
     L"ExternalSrtp::decrypt err: ", L"decrypt"},
    {L"ExternalSrtp::encrypt_rtcp incorrect channel received: ", L"ExternalSrtp::encrypt_rtcp errror: No session",
     L"ExternalSrtp::encrypt_rtcp err: ", L"encrypt_rtcp"},
    {L"ExternalSrtp::decrypt_rtcp incorrect channel received: ", L"ExternalSrtp::decrypt_rtcp error: No session",
     L"ExternalSrtp::decrypt_rtcp err: ", L"decrypt_rtcp"},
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
  // After the deregistration: no packet comes any more.
  TellDrops();
  Wipe(localKey_);
  Wipe(remoteKey_);
}

void ExternalSrtp::Run(Op op, int channel, const unsigned char* in, unsigned char* out, unsigned bytesIn,
                       unsigned* bytesOut) {
  const OpTexts& texts = kTexts[static_cast<int>(op)];
  if (channel != channel_) {
    *bytesOut = 0;
    if (const unsigned long n = CountDrop(op, Drop::WrongChannel)) {
      BLOG_WARNING(brisol::log_channel::srtp) << texts.wrongChannel << channel << L" expected " << channel_
                                              << SoFar(n);
    }
    return;
  }
  const bool sending = op == Op::Encrypt || op == Op::EncryptRtcp;
  SrtpSession* session = sending ? sendSession_.get() : receiveSession_.get();
  if (!session || !session->HasSession()) {
    *bytesOut = 0;
    if (const unsigned long n = CountDrop(op, Drop::NoSession)) {
      BLOG_ERROR(brisol::log_channel::srtp) << texts.noSession << SoFar(n);
    }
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
    if (const unsigned long n = CountDrop(op, Drop::Failed)) {
      BLOG_ERROR(brisol::log_channel::srtp) << texts.failed << err << SoFar(n);
    }
    return;
  }
  *bytesOut = static_cast<unsigned>(length);
}

unsigned long ExternalSrtp::CountDrop(Op op, Drop drop) {
  const unsigned long n = ++drops_[static_cast<int>(op)][static_cast<int>(drop)];
  return PowerOfTen(n) ? n : 0;
}

void ExternalSrtp::TellDrops() {
  static const wchar_t* const reasons[] = {L"dropped for another channel", L"dropped without a session", L"failed"};
  for (int op = 0; op < 4; ++op) {
    for (int drop = 0; drop < 3; ++drop) {
      const unsigned long n = drops_[op][drop].exchange(0);
      if (n > 1 && !PowerOfTen(n)) {
        BLOG_WARNING(brisol::log_channel::srtp) << L"ExternalSrtp::" << kTexts[op].name << L": " << n
                                                << L" packets " << reasons[drop] << L" in all";
      }
    }
  }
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
