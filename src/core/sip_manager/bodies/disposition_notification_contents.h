#pragma once
// message/imdn+xml (RFC 5438): the notice that a chat message was delivered
// (or displayed, or processed), sent back to its sender.

#include <optional>
#include <string>

#include "resip/contents.h"

class DispositionNotificationContents : public resip::Contents {
 public:
  enum DispositionStatus {
    delivered = 0,
    displayed = 1,
    failed = 2,
    processed = 3,
    stored = 4,
    forbidden = 5,
    error = 6
  };

  static const resip::Mime& getStaticType();
  static bool init();

  DispositionNotificationContents();
  DispositionNotificationContents(const resip::HeaderFieldValue& raw, const resip::Mime& type);

  std::unique_ptr<resip::Contents> clone() const override;
  // Never fails: a document that is not one leaves what was read before.
  void parse(resip::ParseBuffer& pb) override;
  // One notification is written: delivery, else display, else processing.
  std::ostream& encodeParsed(std::ostream& out) const override;

  void SetMessageId(const std::wstring& id);
  void SetSubject(const std::wstring& subject);
  void SetDeliveryNotification(DispositionStatus status);
  std::wstring GetMessageId() const;
  std::wstring GetSubject() const;
  // Does not parse: ask for the message id first.
  bool GetDeliveryNotification(DispositionStatus& status) const;

  // What the reader fills.
  struct Document {
    std::wstring messageId;
    std::wstring datetime;
    std::wstring recipientUri;
    std::wstring originalRecipientUri;
    std::wstring subject;
    std::optional<DispositionStatus> delivery;
    std::optional<DispositionStatus> processing;
    std::optional<DispositionStatus> display;
  };

 private:
  Document document_;
};

static const bool s_dispositionNotificationContentsInit = DispositionNotificationContents::init();
