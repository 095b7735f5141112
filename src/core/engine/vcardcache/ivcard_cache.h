#pragma once

#include <cstdint>
#include <string>

namespace mdl {

// The account's local file cache. So far it holds the media the
// communication history downloads: voicemail and recording audio, and fax
// documents, each under its entry's id. GUI thread.
class IVcardCache {
 public:
  virtual ~IVcardCache() = default;
  // Writes the file whole or not at all; false when it could not be.
  virtual bool WriteVoicemail(std::int64_t itemId, const std::string& data) = 0;
  virtual bool HasVoicemail(std::int64_t itemId) const = 0;
  virtual std::wstring GetVoicemailPath(std::int64_t itemId) const = 0;
  virtual bool WriteFax(std::int64_t itemId, const std::string& data) = 0;
  virtual bool HasFax(std::int64_t itemId) const = 0;
  virtual std::wstring GetFaxPath(std::int64_t itemId) const = 0;
};

}  // namespace mdl
