#pragma once
// application/simple-message-summary (RFC 3842): whether messages are
// waiting and, per message class, how many are new and old.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "resip/contents.h"

namespace mdl {

// One message-summary line, "Voice-Message: 2/8 (0/2)".
struct MessageSummary {
  std::string messageClass;
  std::int32_t newMessages = 0;
  std::int32_t oldMessages = 0;
  std::int32_t newUrgent = 0;
  std::int32_t oldUrgent = 0;
};

// A line the message summary cannot hold.
class MwiParseException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MwiContents : public resip::Contents {
 public:
  static const resip::Mime& getStaticType();
  static bool init();

  MwiContents(const resip::HeaderFieldValue& raw, const resip::Mime& type);

  std::unique_ptr<resip::Contents> clone() const override;
  // Blank lines before and among the summary lines are skipped; the message
  // headers of RFC 3842 begin at the first line after a blank one that is no
  // summary line. Throws MwiParseException for a line without its colon and
  // boost::bad_lexical_cast for a count that is not a number; the lines
  // before it stay read.
  void parse(resip::ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override { return out; }

  bool HasMessagesWaiting() const;
  // The first summary of the class; false (out untouched) when there is none.
  bool GetVoiceMessages(MessageSummary& out) const { return GetMessages("Voice-Message", out); }
  bool GetFaxMessages(MessageSummary& out) const { return GetMessages("Fax-Message", out); }
  bool GetMissedCallsMessages(MessageSummary& out) const { return GetMessages("Missed-Calls-Message", out); }
  bool GetCallRecordingMessages(MessageSummary& out) const { return GetMessages("Call-Recording-Message", out); }

 private:
  bool GetMessages(const std::string& messageClass, MessageSummary& out) const;
  void ReadSummary(const std::string& line);

  bool messagesWaiting_ = false;
  std::vector<MessageSummary> summaries_;
  // The message headers after the summary, as lines; nothing reads them yet.
  std::vector<std::vector<std::string>> headerBlocks_;
};

static const bool s_mwiContentsInit = MwiContents::init();

}  // namespace mdl
