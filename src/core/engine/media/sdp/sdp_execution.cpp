/*
 * Runs one negotiated offer/answer pair on the voice target. Execute lets the target judge the
 * remote SDP, picks the remote stream to play, runs ExecuteAudio for our audio streams in use and
 * then stores the pair for the next comparison. ExecuteAudio stops the media first, then settles
 * codecs, directions and SRTP, and starts receiving before sending. Exceptions from those steps
 * are logged here and do not reach the caller.
 */
#include "engine/media/sdp/sdp_execution.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/exception/get_error_info.hpp>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "engine/media/sdp/isdp_media_target.h"
#include "engine/media/sdp_streams.h"
#include "sonvex/amr_codec.h"
#include "sonvex/codec.h"
#include "sonvex/g729_codec.h"

namespace mdl {
namespace {

using Codec = resip::SdpContents::Session::Codec;

// The failure text and the media library's code, when it gave one.
std::wstring Describe(const std::exception& e) {
  std::wstring text = brisol::Utf8ToWide(e.what());
  // boost::exception does not derive from std::exception, so only a dynamic_cast can find it
  // beside the type caught; the code is null when the thrower attached none.
  if (const auto* boostError = dynamic_cast<const boost::exception*>(&e))
    if (const int* code = boost::get_error_info<err_code>(*boostError)) text += L", " + std::to_wstring(*code);
  return text;
}

void LogFailure(const wchar_t* step, const std::exception& e) {
  BLOG_ERROR(brisol::log_channel::sdpchannel) << step << Describe(e);
}

constexpr const wchar_t* kFailed = L"SdpChannel::ExecuteMediaAudio. Caugh't RidiZoziveviz: ";

}  // namespace

SdpExecution::SdpExecution(PreferedRTPEncryptionLevel level) : level_(level) {}

// Defined here because the header only forward-declares sonvex::Codec, and destroying the
// unique_ptr needs the complete type.
SdpExecution::~SdpExecution() = default;

void SdpExecution::ReleaseExternalCodec() { externalCodec_.reset(); }

bool SdpExecution::Execute(ISdpMediaTarget& target, const resip::SdpContents& local,
                           const resip::SdpContents* remote) {
  if (remote && !target.IsMediaPossible(*remote, level_)) {
    BLOG_INFO(brisol::log_channel::sdpchannel) << L"SdpChannel::ExecuteSdps: the remote SDP cannot be served";
    // With no remote SDP remembered, the next remote audio counts as changed: after pairs A,
    // refused B and A again, the second A is executed in full.
    lastRemote_.reset();
    return false;
  }
  const SdpMedium* remoteAudio = FindExecutedAudioMedium(remote);
  // Our answer's audio streams with port 0 are the offer's further ones,
  // rejected: nothing runs for them.
  for (const auto& medium : local.session().media())
    if (medium.name() == "audio" && medium.port() != 0) ExecuteAudio(target, medium, remoteAudio);
  // Stored only after the loop, since Unchanged must compare with the previous pair. Each copy is
  // made before the old document is freed, so an argument may refer to the stored one.
  lastLocal_ = std::make_unique<resip::SdpContents>(local);
  lastRemote_ = remote ? std::make_unique<resip::SdpContents>(*remote) : nullptr;
  // True means that the pair was accepted, not that audio runs: ExecuteAudio returns nothing when
  // it gives up.
  return true;
}

// Without an earlier local audio stream the answer is false, so a first pair is executed.
bool SdpExecution::Unchanged(const SdpMedium& local, const SdpMedium* remote) const {
  const SdpMedium* previousLocal = OwnAudioStream(lastLocal_.get());
  const SdpMedium* previousRemote = FindMedium(lastRemote_.get(), "audio");
  const bool localSame = previousLocal && AreMediaEqual(*previousLocal, local);
  // No remote audio before and none now is also the same; gaining or losing it is a change.
  const bool remoteSame = previousRemote ? remote && AreMediaEqual(*previousRemote, *remote) : !remote;
  return localSame && remoteSame;
}

void SdpExecution::ExecuteAudio(ISdpMediaTarget& target, const SdpMedium& local, const SdpMedium* remote) {
  if (Unchanged(local, remote)) return;
  // A failed stop ends the run before codecs or keys are touched, so they are not changed under
  // media that may still be running.
  try {
    target.StopPlayout();
    target.StopListen();
    target.StopSend();
  } catch (const std::exception& e) {
    LogFailure(L"SdpChannel::ExecuteMediaAudio. Can't stop media. Caugh't RidiZoziveviz: ", e);
    return;
  }
  // Without remote audio the media stay stopped and no encryption level is reported; the earlier
  // one remains in force.
  if (!remote) return;

  Codec localCodec;
  Codec sendCodec;
  int remotePort = 0;
  try {
    if (!target.SetupCodecs(local, *remote, localCodec, sendCodec, remotePort)) {
      // The media test passed on the first audio stream; a later one that is
      // played has nothing in common with us: nothing can run.
      BLOG_WARNING(brisol::log_channel::sdpchannel)
          << L"SdpChannel::ExecuteMediaAudio: no codec in common with the remote audio; the media stay stopped";
      return;
    }
  } catch (const std::exception& e) {
    LogFailure(L"SdpChannel::ExecuteMediaAudio. ProcessCodecs. Caugh't RidiZoziveviz: ", e);
    return;
  }

  const MediaDirections record = GetMediaDirections(local, *remote, sendCodec.getRate());
  telephoneEvent_ = record.telephoneEvent;
  // Set once codecs are agreed, before SRTP and directions are settled, so it holds for an
  // inactive pair too.
  mediaStarted_ = true;
  // Must precede the receive branch, which takes its decoder from this codec, and follow the
  // stops, because it may replace the codec used so far.
  MakeExternalCodec(sendCodec);
  // SRTP is settled before anything starts, so no packet goes out under the previous pair's
  // setting.
  if (!SetUpEncryption(target, local, *remote, record)) return;

  try {
    // If our medium says sendonly, receive is false and send may be true: listening and playout
    // stay stopped while StartSend still runs.
    if (record.receive) {
      if (!target.HasBuiltInCodec(localCodec) && externalCodec_)
        target.SetExternalReceiveCodec(localCodec.payloadType(), externalCodec_->getDecoder(),
                                       externalCodec_->getSampleRate());
      BLOG_DEBUG(brisol::log_channel::sdpchannel) << L"SdpChannel::ExecuteMediaAudio, StartReceive";
      target.StartListen();
      BLOG_DEBUG(brisol::log_channel::sdpchannel) << L"SdpChannel::ExecuteMediaAudio, StartPlayout";
      target.StartPlayout();
    }
    if (record.send) {
      const auto address = SendAddressOf(*remote);
      // Receiving has already started by now and goes on without sending.
      if (!address) {
        BLOG_INFO(brisol::log_channel::sdpchannel)
            << L"SdpChannel::ExecuteMediaAudio: the remote audio names no address; nothing is sent";
        return;
      }
      BLOG_DEBUG(brisol::log_channel::sdpchannel)
          << L"SdpChannel::ExecuteMediaAudio, SetSendCodec, name=" << brisol::Utf8ToWide(std::string(sendCodec.getName().view()))
          << L", freq=" << sendCodec.getRate();
      if (target.HasBuiltInCodec(sendCodec))
        target.SetSendCodec(sendCodec);
      else if (externalCodec_)
        target.SetExternalSendCodec(externalCodec_->getEncoderPayloadType(), externalCodec_->getEncoder());
      target.SetSendDestination(remotePort, *address);
      BLOG_DEBUG(brisol::log_channel::sdpchannel) << L"SdpChannel::ExecuteMediaAudio, StartSend";
      target.StartSend();
    }
  } catch (const std::exception& e) {
    LogFailure(kFailed, e);
  }
}

// Builds codecs for three names, matched whole and in any case: "AMR-WB" does not fall into the
// "amr" branch. Any other name leaves externalCodec_ as it was.
void SdpExecution::MakeExternalCodec(const Codec& sendCodec) {
  const std::string name(sendCodec.getName().view());
  const std::string fmtp(sendCodec.parameters().view());
  if (boost::iequals(name, "amr")) {
    externalCodec_ = sonvex::AmrCodecFactory::createInstance(sendCodec.payloadType(), fmtp);
  } else if (boost::iequals(name, "amr-wb")) {
    externalCodec_ = sonvex::AmrWbCodecFactory::createInstance(sendCodec.payloadType(), fmtp);
  } else if (boost::iequals(name, "g729")) {
    BLOG_INFO(brisol::log_channel::sdpchannel) << L"Creating G729 Codec";
    externalCodec_ = std::make_unique<sonvex::G729Codec>();
  }
}

// Chooses by what the pair negotiated first and by the leg's level second. Keys on both sides mean
// SRTP or no media, even at "prefer"; a pair without them runs in clear unless the level is
// Mandatory.
bool SdpExecution::SetUpEncryption(ISdpMediaTarget& target, const SdpMedium& local, const SdpMedium& remote,
                                   const MediaDirections& record) {
  if (record.useSrtp) {
    bool enabled = false;
    try {
      enabled = target.EnableSrtp(local, remote);
      if (!enabled)
        BLOG_WARNING(brisol::log_channel::sdpchannel)
            << L"SdpChannel::ExecuteMediaAudio: the remote audio names no crypto suite we support";
    } catch (const std::exception& e) {
      LogFailure(kFailed, e);
    }
    // The peer sends and expects SRTP: without it nothing may run, in
    // particular not our microphone in clear.
    Report(enabled ? RTPEncryptionLevel::Encrypted : RTPEncryptionLevel::NotEncrypted);
    return enabled;
  }
  try {
    target.DisableSrtp();
  } catch (const std::exception& e) {
    LogFailure(kFailed, e);
  }
  // Reported before the Mandatory test, so listeners hear NotEncrypted even when the media then
  // stay stopped.
  Report(RTPEncryptionLevel::NotEncrypted);
  if (level_ == PreferedRTPEncryptionLevel::Mandatory) {
    BLOG_WARNING(brisol::log_channel::sdpchannel)
        << L"SdpChannel::ExecuteMediaAudio: SRTP is mandatory and the pair does not set it up; the media stay stopped";
    return false;
  }
  return true;
}

// Stores the level before signalling, so a listener that asks EncryptionInForce gets the new
// value. It signals even when the level is the same as before.
void SdpExecution::Report(RTPEncryptionLevel level) {
  inForce_ = level;
  encryptionSignal_(level);
}

}  // namespace mdl
