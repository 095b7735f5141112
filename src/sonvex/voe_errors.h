#pragma once

// Error codes of the media library, as VoEBase::LastError returns them after
// an operation answered -1.
namespace sonvex {

enum VoeError {
  kVoeNoError = 0,
  kVoeChannelNotValid = 8002,
  kVoeFuncNotSupported = 8003,
  kVoeInvalidArgument = 8005,
  kVoeInvalidPortNumber = 8006,
  kVoeInvalidPlname = 8007,
  kVoeInvalidPlfreq = 8008,
  kVoeInvalidPltype = 8009,
  kVoeInvalidPacsize = 8010,
  kVoeNotInitialised = 8026,
  kVoeBadFile = 8029,
  kVoeAlreadyPlaying = 8030,
  kVoeNotSending = 8034,
  kVoeDestinationNotSet = 8039,
  kVoeNoRemoteReport = 8068,
  kVoeSocketError = 9001,
  kVoeAudioDeviceError = 9002,
  kVoeEncryptionFailed = 9003,
};

}  // namespace sonvex
