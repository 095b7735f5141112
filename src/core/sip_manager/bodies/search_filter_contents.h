#pragma once
// application/searchfilter+xml: the query a filtered presence-list
// subscription sends, so that the server returns only matching entries.
// Written only; a received one is never read.

#include <string>

#include "resip/contents.h"

namespace mdl {

class SearchFilterContents : public resip::Contents {
 public:
  static const wchar_t kNamespace[];

  static const resip::Mime& getStaticType();
  static bool init();

  SearchFilterContents();
  SearchFilterContents(const resip::HeaderFieldValue& raw, const resip::Mime& type);

  std::unique_ptr<resip::Contents> clone() const override;
  void parse(resip::ParseBuffer&) override {}
  std::ostream& encodeParsed(std::ostream& out) const override;

  void SetQuery(const std::wstring& query);
  void SetHighlight(bool highlight);

 private:
  std::wstring query_;
  std::wstring highlight_ = L"false";
};

static const bool s_searchFilterContentsInit = SearchFilterContents::init();

}  // namespace mdl
