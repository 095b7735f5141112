/*
 * Encrypts and decrypts the packets of one channel through a pair of SRTP sessions. enable builds
 * both sessions and then registers with the host; from then on the four callbacks go through Run,
 * which checks the channel and the session, copies the packet and transforms the copy in place. A
 * packet that cannot be handled leaves with an output length of 0. Drops are counted by operation
 * and reason, logged sparsely while they happen and summed up by disable.
 */
#include "engine/media/voice_channel/external_srtp.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

#include <boost/exception/diagnostic_information.hpp>

#include "brisolutils/log.h"
#include "engine/media/voice_channel/iexternal_encryption_host.h"
#include "engine/media/voice_engine/ridi_zoziveviz.h"
#include "engine/media/voice_engine/srtp_crypto.h"
#include "engine/media/voice_channel/srtp_session.h"

namespace mdl {
namespace {

// Overwrites before clearing, because clear alone only resets the length and leaves the characters
// in the buffer. The reference makes it work on the caller's own string, not on a copy.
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

// Strips trailing zeros: 100 becomes 10, then 1, and passes; 120 stops at 12 and fails. 0 skips
// the loop and fails as well.
bool PowerOfTen(unsigned long n) {
  while (n >= 10 && n % 10 == 0) n /= 10;
  return n == 1;
}

// " (the 100th packet so far)" after the first of a kind.
std::wstring SoFar(unsigned long n) {
  // The numbers that arrive here come from CountDrop, so they are 1, 10, 100 and so on, and "th"
  // fits each one that is printed.
  return n == 1 ? std::wstring() : L" (the " + std::to_wstring(n) + L"th packet so far)";
}

// " from SSRC 0x…" for a received packet: a stray sender still streaming to
// a port we now use (an earlier call's peer that never stopped) fails every
// packet under our keys while the call's own stream decrypts, and only the
// source tells the two apart in the log.
std::wstring SourceOf(bool received, bool rtcp, const unsigned char* packet, unsigned bytes) {
  // The sender's SSRC starts at byte 8 of an RTP header and at byte 4 of an RTCP one. SRTP leaves
  // both in clear, so it can be read even from a packet that failed to decrypt. A packet too short
  // to hold it gives an empty text.
  const unsigned at = rtcp ? 4 : 8;
  if (!received || bytes < at + 4) return std::wstring();
  const unsigned long ssrc = (static_cast<unsigned long>(packet[at]) << 24) | (packet[at + 1] << 16) |
                             (packet[at + 2] << 8) | packet[at + 3];
  wchar_t text[32];
  std::swprintf(text, sizeof text / sizeof text[0], L" from SSRC 0x%08lx", ssrc);
  return text;
}

// One row for each Op, in the order of the enum: Run and TellDrops use the operation's number as
// the index, so a new or moved Op needs the same change here.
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
  // An exception that left the destructor would end the process, so it is logged here instead.
  try {
    disable();
  } catch (...) {
    BLOG_ERROR(brisol::log_channel::engine) << L"A CATCH_ALL exception occurred: "
                                             << boost::current_exception_diagnostic_information().c_str();
  }
  // Needed besides the wipe in disable, which is not reached when disable throws.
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
  // A set-up that fails does not throw; it leaves the object without a libsrtp session.
  // Registration still goes ahead, Run then drops the packets, and IsProtecting makes the result
  // false.
  send->initializeSession(suite, localKey, SrtpSession::AnyOutbound);
  sendSession_ = std::move(send);
  auto receive = std::make_unique<SrtpSession>();
  receive->initializeSession(suite, remoteKey, SrtpSession::AnyInbound);
  receiveSession_ = std::move(receive);

  try {
    // Comes after both sessions are in place, because callbacks may start on another thread as
    // soon as the host has registered the object.
    host_.RegisterExternalEncryption(*this);
  } catch (const RidiZoziveviz& e) {
    BLOG_WARNING(brisol::log_channel::srtp) << L"Caught GIPS exception " << e.what() << L", code: " << e.Code();
    // isEnabled_ is still false and the keys are not stored, so a later enable starts over with
    // new sessions.
    return false;
  }
  isEnabled_ = true;
  localKey_ = localKey;
  remoteKey_ = remoteKey;
  return IsProtecting();
}

void ExternalSrtp::disable() {
  BLOG_TRACE(brisol::log_channel::srtp) << L"ExternalSrtp::disable: isEnabled_ << " << isEnabled_;
  // Makes a second call harmless, such as the destructor's after an explicit disable.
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
  // Checked before the sessions are touched: packets of another channel must not be run through
  // this channel's keys.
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
  // The sessions work in place, so the packet is moved to the output buffer first; memmove also
  // allows both pointers to name the same or overlapping memory. When encrypting, `out` needs room
  // for the trailer beyond bytesIn.
  std::memmove(out, in, bytesIn);
  // Goes in as the packet's length and comes back as the new one, longer after protecting and
  // shorter after unprotecting.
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
      // Only received packets get a source, since the SSRC of a sent packet is our own.
      BLOG_ERROR(brisol::log_channel::srtp) << texts.failed << err
                                             << SourceOf(!sending, op == Op::DecryptRtcp, in, bytesIn) << SoFar(n);
    }
    return;
  }
  ++passed_[static_cast<int>(op)];
  *bytesOut = static_cast<unsigned>(length);
}

unsigned long ExternalSrtp::CountDrop(Op op, Drop drop) {
  // The atomic increment hands each thread a number of its own, so just one of them sees the 10th
  // drop and logs it. The 11th to the 99th return 0.
  const unsigned long n = ++drops_[static_cast<int>(op)][static_cast<int>(drop)];
  return PowerOfTen(n) ? n : 0;
}

void ExternalSrtp::TellDrops() {
  // In the order of Drop, whose number is the index.
  static const wchar_t* const reasons[] = {L"dropped for another channel", L"dropped without a session", L"failed"};
  for (int op = 0; op < 4; ++op) {
    // Reading and resetting in one step lets the next enable count from zero.
    const unsigned long passed = passed_[op].exchange(0);
    for (int drop = 0; drop < 3; ++drop) {
      const unsigned long n = drops_[op][drop].exchange(0);
      // Failures beside packets that went through are another source's, or
      // a part of the call: the sum says which, even when the count is one
      // the log already told.
      const bool beside = drop == static_cast<int>(Drop::Failed) && n > 0 && passed > 0;
      // With nothing passed, 10 failures stay silent because the 10th was logged when it happened,
      // while 37 are told. A single failure beside 500 passed packets is told too.
      if ((n > 1 && !PowerOfTen(n)) || beside) {
        BLOG_WARNING(brisol::log_channel::srtp) << L"ExternalSrtp::" << kTexts[op].name << L": " << n
                                                << L" packets " << reasons[drop] << L" in all, " << passed
                                                << L" went through";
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
