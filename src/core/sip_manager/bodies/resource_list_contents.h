#pragma once
// application/rlmi+xml (RFC 4662): the meta-information that leads a
// presence list's NOTIFY, one resource per list member. Read only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "resip/contents.h"
#include "resip/uri.h"
#include "sip_manager/bodies/rlmi_resource.h"

namespace mdl {

class ResourceListContents : public resip::Contents {
 public:
  enum StateKind { full = 0, partial = 1 };
  using Resources = std::map<resip::Uri, RlmiResource>;

  // The namespace of the program's own "related" attribute of a list.
  static const wchar_t kListExtensionNamespace[];

  static const resip::Mime& getStaticType();
  static bool init();

  // An empty list the program fills itself.
  ResourceListContents();
  ResourceListContents(const resip::HeaderFieldValue& raw, const resip::Mime& type);

  std::unique_ptr<resip::Contents> clone() const override;
  // Throws XMLSAX::ParseException for a document that is not well-formed,
  // that is no resource list or holds an attribute that does not read, and
  // XMLSAX::InternalException when the parser cannot be set up.
  void parse(resip::ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override { return out; }

  std::int32_t GetVersion() const;
  StateKind GetState() const;
  // Parses the body and counts as a change of it.
  Resources& GetResources();
  const Resources& GetResources() const;
  bool GetRelated(resip::Uri& out) const;
  // A resource whose URI is already present keeps the earlier one.
  void AddResource(const RlmiResource& resource);

  // What the reader fills.
  struct Document {
    std::optional<resip::Uri> uri;
    std::optional<std::int32_t> version;
    std::optional<StateKind> stateKind;
    std::optional<std::wstring> cid;
    std::optional<resip::Uri> related;
    Resources resources;
  };

 private:
  Document document_;
};

static const bool s_resourceListContentsInit = ResourceListContents::init();

}  // namespace mdl
