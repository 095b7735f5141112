#include "sip_manager/bodies/mwi_contents.h"

#include <boost/algorithm/string/trim.hpp>
#include <boost/lexical_cast.hpp>

#include "resip/contents_factory.h"
#include "resip/parse_buffer.h"

namespace mdl {
namespace {

// The lines of the text; CR LF, LF and CR each end one line, so an empty
// line (which may start the message headers) stays visible.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

// "Voice-Message: 2/8 (0/2)": after the colon only counts and their
// punctuation. No message header reads so.
bool IsSummaryLine(const std::string& line) {
  const auto colon = line.find(':');
  if (colon == std::string::npos) return false;
  const std::string value = line.substr(colon + 1);
  return value.find_first_of("0123456789") != std::string::npos &&
         value.find_first_not_of("0123456789/() \t") == std::string::npos;
}

// The trimmed text after the line's first colon; throws `error` without one.
std::string ValueAfterColon(const std::string& line, const char* error) {
  const auto colon = line.find(':');
  if (colon == std::string::npos) throw MwiParseException(error);
  return boost::algorithm::trim_copy(line.substr(colon + 1));
}

}  // namespace

const resip::Mime& MwiContents::getStaticType() {
  static const resip::Mime type("application", "simple-message-summary");
  return type;
}

bool MwiContents::init() {
  static const resip::ContentsFactory<MwiContents> factory;
  return true;
}

MwiContents::MwiContents(const resip::HeaderFieldValue& raw, const resip::Mime& type) : Contents(raw, type) {}

std::unique_ptr<resip::Contents> MwiContents::clone() const { return std::make_unique<MwiContents>(*this); }

// The message headers begin at the first line after a blank one that is no
// summary line: blank lines before or among the summary lines (a stray CR
// makes one too) leave them summary lines.
void MwiContents::parse(resip::ParseBuffer& pb) {
  bool afterBlankLine = false;
  bool inHeaders = false;
  std::vector<std::string> block;
  for (const auto& line : Lines(pb.takeRest().str())) {
    if (line.find("Messages-Waiting") != std::string::npos) {
      messagesWaiting_ = ValueAfterColon(line, "Invalid Message Waiting Line") == "yes";
    } else if (line.find("Message-Account") != std::string::npos) {
      ValueAfterColon(line, "Invalid Message Account Line");
    } else if (line.empty()) {
      afterBlankLine = true;
      if (!block.empty()) {
        headerBlocks_.push_back(std::move(block));
        block.clear();
      }
    } else if (inHeaders || (afterBlankLine && !IsSummaryLine(line))) {
      inHeaders = true;
      block.push_back(line);
    } else {
      ReadSummary(line);
    }
  }
  if (!block.empty()) headerBlocks_.push_back(std::move(block));
}

void MwiContents::ReadSummary(const std::string& line) {
  const auto colon = line.find(':');
  if (colon == std::string::npos) throw MwiParseException("Invalid Message Summary Line");
  MessageSummary summary;
  summary.messageClass = boost::algorithm::trim_copy(line.substr(0, colon));
  std::int32_t* const counts[] = {&summary.newMessages, &summary.oldMessages, &summary.newUrgent, &summary.oldUrgent};
  std::size_t next = 0;
  std::string token;
  const auto take = [&] {
    if (!token.empty() && next < std::size(counts)) {
      *counts[next++] = boost::lexical_cast<std::int32_t>(boost::algorithm::trim_copy(token));
    }
    token.clear();
  };
  for (const char c : line.substr(colon + 1)) {
    if (c == '/' || c == '(' || c == ')') {
      take();
    } else {
      token += c;
    }
  }
  take();
  summaries_.push_back(summary);
}

bool MwiContents::HasMessagesWaiting() const {
  checkParsed();
  return messagesWaiting_;
}

bool MwiContents::GetMessages(const std::string& messageClass, MessageSummary& out) const {
  checkParsed();
  for (const auto& summary : summaries_) {
    if (summary.messageClass == messageClass) {
      out = summary;
      return true;
    }
  }
  return false;
}

}  // namespace mdl
