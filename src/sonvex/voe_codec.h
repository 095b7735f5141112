#pragma once

#include <webrtc/common_types.h>

namespace webrtc {

class AudioEncoder;
class AudioDecoder;

class VoECodec {
 public:
  virtual int NumOfCodecs() = 0;
  virtual int GetCodec(int index, CodecInst& codec) = 0;
  virtual int SetSendCodec(int channel, const CodecInst& codec) = 0;
  virtual int GetSendCodec(int channel, CodecInst& codec) = 0;
  // Binds a codec of the library to a dynamic payload type (96..127) for
  // receiving; pltype -1 removes the binding.
  virtual int SetRecPayloadType(int channel, const CodecInst& codec) = 0;
  // Comfort-noise payload type of the wideband rates (16000 or 32000 Hz).
  virtual int SetSendCNPayloadType(int channel, int type, PayloadFrequencies frequency) = 0;
  // Voice activity detection: silent packets go out as comfort noise.
  virtual int SetVADStatus(int channel, bool enable) = 0;

  // Codecs the library does not have: the channel owns neither object; they
  // must outlive its use of them (until another send codec is set, the
  // payload type is taken back with a null decoder, or the channel goes).
  virtual int SetExternalSendCodec(int channel, int payloadType, AudioEncoder* encoder) = 0;
  virtual int SetExternalReceiveCodec(int channel, int payloadType, AudioDecoder* decoder,
                                      int rtpClockRate) = 0;

 protected:
  virtual ~VoECodec() = default;
};

}  // namespace webrtc
