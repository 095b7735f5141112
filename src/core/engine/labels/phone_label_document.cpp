/*
 * Turns the XML text of a label document into a list of labels with a chain of SAX tokens, one for
 * each nesting level. Each level matches child elements by local name and hands down a reference
 * to the one list owned by ParsePhoneLabelDocument. A label is appended when its element ends, so
 * labels completed before a break in the document are kept.
 */
#include "engine/labels/phone_label_document.h"

#include <memory>
#include <optional>

#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/labels/phone_label.h"
#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/sax_token.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace mdl {
namespace labels {

namespace {

// Writes into an optional owned by the LabelToken that made it; the optional stays empty until
// text arrives, which is how a missing element is told apart from one that was read.
class TextToken final : public SaxToken {
 public:
  explicit TextToken(std::optional<std::wstring>& text) : text_(text) {}
  void OnText(const std::wstring& text) override { text_ = text; }

 private:
  std::optional<std::wstring>& text_;
};

// Named in the plural, yet each element holds one label.
class LabelToken final : public SaxToken {
 public:
  explicit LabelToken(PhoneLabels& labels) : labels_(labels) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.localName == L"labelValue") {
      return std::make_unique<TextToken>(value_);
    }
    if (child.localName == L"labelName") {
      return std::make_unique<TextToken>(name_);
    }
    return nullptr;
  }
  void OnEnd() override {
    // The two children may come in either order, as the check waits for the end of the element. An
    // element with a labelValue "CAR" and no labelName adds nothing.
    if (value_ && name_) {
      labels_.push_back(boost::make_shared<PhoneLabel>(*value_, *name_));
    }
  }

 private:
  PhoneLabels& labels_;
  std::optional<std::wstring> value_;
  std::optional<std::wstring> name_;
};

class LabelsToken final : public SaxToken {
 public:
  explicit LabelsToken(PhoneLabels& labels) : labels_(labels) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    return child.localName == L"phoneLabels" ? std::make_unique<LabelToken>(labels_) : nullptr;
  }

 private:
  PhoneLabels& labels_;
};

class DocumentToken final : public SaxToken {
 public:
  explicit DocumentToken(PhoneLabels& labels) : labels_(labels) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    return child.localName == L"phone_labels" ? std::make_unique<LabelsToken>(labels_) : nullptr;
  }

 private:
  PhoneLabels& labels_;
};

}  // namespace

PhoneLabels ParsePhoneLabelDocument(const std::string& document, bool* wellFormed) {
  PhoneLabels labels;
  // Cleared first, so that an error returned by the parser and an exception both leave it false.
  if (wellFormed) *wellFormed = false;
  // The tokens write into labels by reference, so the list must be declared before the handler and
  // outlive it.
  SaxTokenHandler handler(std::make_unique<DocumentToken>(labels));
  try {
    if (const std::optional<std::string> error = XMLSAX::Parse(document, handler)) {
      BLOG_ERROR(brisol::log_channel::engine)
          << L"The phone labels are no well-formed document: " << brisol::Utf8ToWide(*error);
    } else if (wellFormed) {
      *wellFormed = true;
    }
  } catch (const XMLSAX::InternalException& e) {
    BLOG_ERROR(brisol::log_channel::engine) << L"The phone labels can't be read: " << brisol::Utf8ToWide(e.what());
  }
  return labels;
}

}  // namespace labels
}  // namespace mdl
