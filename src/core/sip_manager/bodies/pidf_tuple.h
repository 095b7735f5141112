/*
 * Keeps the id and the optional service data of one tuple, between the reader that fills them and
 * WriteTuple, which puts them into XML. The writer goes by the getters' results to decide which
 * optional elements appear.
 */
#pragma once

#include <optional>
#include <string>

#include "resip/uri.h"
#include "sip_manager/bodies/optional_copy.h"

namespace mdl {

// One service of a presentity: a PIDF tuple with its basic status and
// capabilities.
class PidfTuple {
 public:
  // WriteServcaps uses these values as indexes into its table of element names, so a new or
  // renumbered value needs a matching change there.
  enum Duplex { full = 0, half = 1, receiveOnly = 2, sendOnly = 3 };

  // The id is required and has no setter; WriteTuple writes this one, not the key the tuple is
  // stored under.
  explicit PidfTuple(std::wstring id) : id_(std::move(id)) {}

  const std::wstring& GetId() const { return id_; }
  // Each getter copies the member into `out` when present and says whether it was.
  bool GetOpen(bool& out) const { return CopyIfPresent(open_, out); }
  void SetOpen(bool value) { open_ = value; }
  bool GetDeviceId(std::wstring& out) const { return CopyIfPresent(deviceId_, out); }
  void SetDeviceId(const std::wstring& value) { deviceId_ = value; }
  bool GetMessage(bool& out) const { return CopyIfPresent(message_, out); }
  // Neither this nor the sms flag affects the written capabilities.
  void SetMessage(bool value) { message_ = value; }
  bool GetSms(bool& out) const { return CopyIfPresent(sms_, out); }
  void SetSms(bool value) { sms_ = value; }
  bool GetDuplex(Duplex& out) const { return CopyIfPresent(duplex_, out); }
  void SetDuplex(Duplex value) { duplex_ = value; }
  bool GetAudio(bool& out) const { return CopyIfPresent(audio_, out); }
  // False is still written, as caps:audio with the text false; only an absent value leaves the
  // element out.
  void SetAudio(bool value) { audio_ = value; }
  bool GetDescription(std::wstring& out) const { return CopyIfPresent(description_, out); }
  void SetDescription(const std::wstring& value) { description_ = value; }
  bool GetContact(resip::Uri& out) const { return CopyIfPresent(contact_, out); }
  void SetContact(const resip::Uri& value) { contact_ = value; }

 private:
  std::wstring id_;
  std::optional<bool> open_;
  std::optional<std::wstring> deviceId_;
  std::optional<bool> message_;
  std::optional<bool> sms_;
  std::optional<Duplex> duplex_;
  std::optional<bool> audio_;
  std::optional<std::wstring> description_;
  std::optional<resip::Uri> contact_;
};

}  // namespace mdl
