/*
 * Reads an rlmi+xml resource list into the Document of a ResourceListContents. The accessors call
 * checkParsed, which runs parse when the body is first needed; parse drives a
 * ResourceListContentsHandler through the XML and then checks that the list's required values were
 * found. The handler builds one resource at a time, adding its name and instances as they come,
 * and stores it at its end tag. Errors in the list's own attributes fail the parse, while an
 * unusable instance is merely dropped.
 */
#include "sip_manager/bodies/resource_list_contents.h"

#include "brisolutils/log.h"
#include "resip/contents_factory.h"
#include "resip/parse_buffer.h"
#include "sip_manager/bodies/decimal_text.h"
#include "sip_manager/bodies/string_to_uri.h"
#include "sip_manager/bodies/xml_body_parser.h"
#include "sip_manager/xml/xml_exceptions.h"

using namespace std::string_view_literals;

namespace mdl {

const wchar_t ResourceListContents::kListExtensionNamespace[] = L"urn:brisol:params:xml:ns:rlmi";

namespace {

constexpr std::wstring_view kRlmiNamespace = L"urn:ietf:params:xml:ns:rlmi";

using RlmiDocument = ResourceListContents::Document;

}  // namespace

// Two flags stand for the position in the document: a resource counts only inside a list, and an
// instance only inside a resource. Elements of other namespaces change neither flag.
class ResourceListContentsHandler final : public XMLSAX::ContentHandler {
 public:
  explicit ResourceListContentsHandler(RlmiDocument& document) : document_(document) {}

  void StartElement(const std::wstring& namespaceUri, const std::wstring& localName, const std::wstring&,
                    const XMLSAX::Attributes& attributes) override {
    // Cleared at each start tag, before the namespace check, so the text at an end tag is what
    // came since the latest start tag of whatever namespace.
    text_.clear();
    if (!XMLSAX::Is(namespaceUri, kRlmiNamespace)) return;
    if (localName == L"list"sv) {
      StartList(attributes);
    } else if (localName == L"resource"sv && inList_) {
      // The flag is set after the resource exists, so a URI that throws does not leave it set.
      resource_.emplace(StringToUriOr(attributes.Value(L"uri"), "Invalid uri attribute"));
      inResource_ = true;
    } else if (localName == L"instance"sv && inResource_) {
      StartInstance(attributes);
    }
  }

  void EndElement(const std::wstring& namespaceUri, const std::wstring& localName, const std::wstring&) override {
    if (!XMLSAX::Is(namespaceUri, kRlmiNamespace)) return;
    if (localName == L"list"sv) {
      inList_ = false;
    } else if (localName == L"resource"sv && inResource_) {
      // A server lists its resources mostly in URI order: then each goes in
      // at the end without a search.
      if (resource_) {
        // The end is only a hint: a URI that sorts earlier still lands in its proper place, at the
        // cost of the usual search.
        document_.resources.emplace_hint(document_.resources.end(), resource_->GetUri(), std::move(*resource_));
      }
      // The move has emptied the resource but not the optional. Without the reset a name that
      // follows outside a resource would be set on the leftover.
      resource_.reset();
      inResource_ = false;
    } else if (localName == L"name"sv) {
      // The name exactly as it came, blanks included.
      if (resource_) resource_->SetName(text_);
    }
  }

  void Characters(const std::wstring& chunk) override { text_ += chunk; }

 private:
  void StartList(const XMLSAX::Attributes& attributes) {
    inList_ = true;
    document_.uri = StringToUriOr(attributes.Value(L"uri"), "Invalid uri attribute");
    const auto version = ParseDecimalInt32(attributes.Value(L"version"));
    // The test is whether a number was read, not what it is, so version="0" is accepted.
    if (!version) throw XMLSAX::ParseException("Invalid version attribute");
    document_.version = *version;
    const auto fullState = attributes.Value(L"fullState");
    // The four spellings of an XML Schema boolean are accepted, in exact case: "True" is an error,
    // as is a missing attribute.
    if (fullState == L"1"sv || fullState == L"true"sv) {
      document_.stateKind = ResourceListContents::full;
    } else if (fullState == L"0"sv || fullState == L"false"sv) {
      document_.stateKind = ResourceListContents::partial;
    } else {
      throw XMLSAX::ParseException("Invalid fullState attribute");
    }
    const auto cid = attributes.Value(L"cid");
    // An empty value counts as absent, so the member stays unset.
    if (!cid.empty()) document_.cid = cid;
    // Looked up by namespace as well as name, since it is an extension attribute and not part of
    // RLMI.
    const auto related = attributes.Value(ResourceListContents::kListExtensionNamespace, L"related");
    if (!related.empty()) document_.related = StringToUriOr(related, "Invalid related uri attribute");
  }

  void StartInstance(const XMLSAX::Attributes& attributes) {
    const auto id = attributes.Value(L"id");
    // An instance without an id, or below with a state other than the three known ones, is skipped
    // and the resource is kept: state="Active" is dropped because of its capital.
    if (id.empty()) return;
    const auto state = attributes.Value(L"state");
    RlmiInstance::State value;
    if (state == L"active"sv) {
      value = RlmiInstance::active;
    } else if (state == L"pending"sv) {
      value = RlmiInstance::pending;
    } else if (state == L"terminated"sv) {
      value = RlmiInstance::terminated;
    } else {
      return;
    }
    RlmiInstance instance(id, value);
    const auto reason = attributes.Value(L"reason");
    if (!reason.empty()) instance.SetReason(reason);
    const auto cid = attributes.Value(L"cid");
    if (!cid.empty()) instance.SetCid(cid);
    if (resource_) resource_->AddInstance(instance);
  }

  RlmiDocument& document_;
  bool inList_ = false;
  bool inResource_ = false;
  std::wstring text_;
  // Holds a value only between the start and end tags of a resource.
  std::optional<RlmiResource> resource_;
};

const resip::Mime& ResourceListContents::getStaticType() {
  static const resip::Mime type("application", "rlmi+xml");
  return type;
}

bool ResourceListContents::init() {
  // Building the factory registers the type with resip; being a function-local static, it is built
  // once however often init is called.
  static const resip::ContentsFactory<ResourceListContents> factory;
  return true;
}

ResourceListContents::ResourceListContents() : Contents(getStaticType()) {}

ResourceListContents::ResourceListContents(const resip::HeaderFieldValue& raw, const resip::Mime& type)
    : Contents(raw, type) {}

std::unique_ptr<resip::Contents> ResourceListContents::clone() const {
  return std::make_unique<ResourceListContents>(*this);
}

void ResourceListContents::parse(resip::ParseBuffer& pb) {
  ResourceListContentsHandler handler(document_);
  ParseXmlBodyOrThrow<XMLSAX::ParseException, XMLSAX::InternalException>(
      {L"ResourceListContents", L"ResourceListContents::parse, Parsing ", brisol::log_channel::sipmanager},
      pb.takeRestView(), handler);
  // These are set in StartList alone, so a well-formed document without an RLMI list gets through
  // the parser and is rejected here.
  if (!document_.uri || !document_.version || !document_.stateKind) {
    throw XMLSAX::ParseException("ResourceListContents::parse, invalid resource list document!");
  }
}

std::int32_t ResourceListContents::GetVersion() const {
  checkParsed();
  // The default serves an object that was built in the program and never parsed; a parsed one has
  // a version, or parse has thrown.
  return document_.version.value_or(0);
}

ResourceListContents::StateKind ResourceListContents::GetState() const {
  checkParsed();
  // As with the version, the default applies only when no document was read.
  return document_.stateKind.value_or(full);
}

// Hands out the container itself, so changes through the reference change this body.
ResourceListContents::Resources& ResourceListContents::GetResources() {
  checkParsed();
  return document_.resources;
}

const ResourceListContents::Resources& ResourceListContents::GetResources() const {
  checkParsed();
  return document_.resources;
}

bool ResourceListContents::GetRelated(resip::Uri& out) const {
  checkParsed();
  return CopyIfPresent(document_.related, out);
}

void ResourceListContents::AddResource(const RlmiResource& resource) {
  // Parsing first lets the new resource join those of the document.
  checkParsed();
  document_.resources.emplace(resource.GetUri(), resource);
}

}  // namespace mdl
