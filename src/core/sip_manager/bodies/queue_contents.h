#pragma once
// application/brisol-queue-statistics+xml: the telephony server's list of
// the call-centre queues the user belongs to, with their live statistics.

#include <exception>
#include <string>
#include <vector>

#include "resip/contents.h"
#include "sip_manager/bodies/queue_info.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace mdl {

class QueueContents : public resip::Contents {
 public:
  // The document is not well-formed, or the parser could not be set up.
  class Exception : public XMLSAX::Exception {
   public:
    using XMLSAX::Exception::Exception;
  };

  static const resip::Mime& getStaticType();
  static bool init();

  QueueContents(const resip::HeaderFieldValue& raw, const resip::Mime& type);

  std::unique_ptr<resip::Contents> clone() const override;
  // Throws Exception, and boost::bad_lexical_cast for statistics without a
  // valid length.
  void parse(resip::ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override { return out; }

  // In the order their queue elements end.
  std::vector<QueueInfo> GetQueues() const;
  std::wstring GetTimestamp() const;

  struct Document {
    std::vector<QueueInfo> queues;
    std::wstring timestamp;
  };

 private:
  Document document_;
};

static const bool s_queueContentsInit = QueueContents::init();

}  // namespace mdl
