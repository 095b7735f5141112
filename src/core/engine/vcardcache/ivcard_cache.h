#pragma once

#include <cstdint>
#include <string>

namespace mdl {

// The user's cache of contacts' vCards and pictures (in memory, written to
// files in the background) and of the fax and voicemail documents the
// history downloads. A vCard or picture is found by the contact's id and
// its URL's path, so the same card on another server host is still found.
// GUI thread.
class IVcardCache {
 public:
  virtual ~IVcardCache() = default;

  // The cached vCard or picture for this contact and URL, empty when none.
  virtual std::string ReadVcard(const std::wstring& contactId, const std::wstring& url) = 0;
  // Keeps it in memory now and writes it to its file with the next batch.
  virtual void WriteVcard(const std::wstring& contactId, const std::wstring& url, const std::string& data) = 0;
  virtual std::string ReadImage(const std::wstring& contactId, const std::wstring& url) = 0;
  virtual void WriteImage(const std::wstring& contactId, const std::wstring& url, const std::string& data) = 0;
  // Forgets a vCard that turned out unreadable, its file included, so that
  // the next read misses and the card is fetched again.
  virtual void DropVcard(const std::wstring& contactId) = 0;
  // Written at once; false when the file could not be written whole.
  virtual bool WriteVoicemail(std::int64_t id, const std::string& data) = 0;
  virtual bool HasVoicemail(std::int64_t id) const = 0;
  virtual std::wstring GetVoicemailPath(std::int64_t id) const = 0;
  virtual bool WriteFax(std::int64_t id, const std::string& data) = 0;
  virtual bool HasFax(std::int64_t id) const = 0;
  virtual std::wstring GetFaxPath(std::int64_t id) const = 0;
  // Deletes the files older than 14 days and forgets their contacts.
  virtual void FlushExpiredCache() = 0;
  // From now on FlushExpiredCache runs every hour; a second call does nothing.
  virtual void StartFlushTimer() = 0;
};

}  // namespace mdl
