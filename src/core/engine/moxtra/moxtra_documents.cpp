#include "engine/moxtra/moxtra_documents.h"

#include <boost/property_tree/ptree.hpp>

#include "brisolutils/json_input.h"

namespace mdl {
namespace moxtra {

IMoxtra::Credentials ReadCredentials(const std::wstring& json) {
  const boost::property_tree::wptree tree = brisol::ReadJsonTree(json);
  IMoxtra::Credentials credentials;
  credentials.clientId = tree.get<std::wstring>(L"clientId");
  credentials.clientSecret = tree.get<std::wstring>(L"clientSecret");
  credentials.orgId = tree.get<std::wstring>(L"orgId");
  credentials.apiUrl = tree.get<std::wstring>(L"apiUrl", L"");
  credentials.appUrl = tree.get<std::wstring>(L"appUrl", L"");
  credentials.scriptUrl = tree.get<std::wstring>(L"jsUrl", L"");
  credentials.socketUrl = tree.get<std::wstring>(L"wssUrl", L"");
  credentials.mode = tree.get<std::wstring>(L"mode");
  if (const auto organisations = tree.get_child_optional(L"linkedOrganisations.organisations")) {
    for (const auto& child : *organisations) {
      const std::wstring domain = child.second.get<std::wstring>(L"domain", L"");
      const std::wstring id = child.second.get<std::wstring>(L"collaborationOrgId", L"");
      if (!domain.empty() && !id.empty()) credentials.linkedOrganisations.emplace(domain, id);
    }
  }
  return credentials;
}

IMoxtra::AccessToken ReadAccessToken(const std::wstring& json) {
  const boost::property_tree::wptree tree = brisol::ReadJsonTree(json);
  IMoxtra::AccessToken token;
  token.accessToken = tree.get<std::wstring>(L"access_token");
  token.tokenType = tree.get<std::wstring>(L"token_type");
  token.scope = tree.get<std::wstring>(L"scope");
  token.lifetime = tree.get<long>(L"expires_in");
  return token;
}

}  // namespace moxtra
}  // namespace mdl
