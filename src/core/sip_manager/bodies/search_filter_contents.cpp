#include "sip_manager/bodies/search_filter_contents.h"

#include "resip/contents_factory.h"
#include "sip_manager/xml/write_xml_document.h"

namespace mdl {

const wchar_t SearchFilterContents::kNamespace[] = L"urn:brisol:params:xml:ns:searchfilter";

const resip::Mime& SearchFilterContents::getStaticType() {
  static const resip::Mime type("application", "searchfilter+xml");
  return type;
}

bool SearchFilterContents::init() {
  static const resip::ContentsFactory<SearchFilterContents> factory;
  return true;
}

SearchFilterContents::SearchFilterContents() : Contents(getStaticType()) {}

SearchFilterContents::SearchFilterContents(const resip::HeaderFieldValue& raw, const resip::Mime& type)
    : Contents(raw, type) {}

std::unique_ptr<resip::Contents> SearchFilterContents::clone() const {
  return std::make_unique<SearchFilterContents>(*this);
}

std::ostream& SearchFilterContents::encodeParsed(std::ostream& out) const {
  XmlElement root(L"search");
  root.DeclareNamespace(L"", kNamespace);
  root.SetAttribute(kNamespace, L"query", query_);
  root.SetAttribute(kNamespace, L"highlight", highlight_);
  return WriteXmlDocument(out, root);
}

void SearchFilterContents::SetQuery(const std::wstring& query) {
  checkParsed();
  query_ = query;
}

void SearchFilterContents::SetHighlight(bool highlight) {
  checkParsed();
  highlight_ = highlight ? L"true" : L"false";
}

}  // namespace mdl
