#include "engine/account/user_ticket_token.h"

#include "brisolutils/base64.h"
#include "brisolutils/crypto.h"
#include "brisolutils/text_conversions.h"

namespace mdl {

namespace {

std::wstring HexMd5(const std::wstring& text) { return brisol::ToHexString(brisol::Md5(brisol::Narrow(text))); }

std::wstring Base64(const std::wstring& text) { return brisol::Widen(EncodeBase64(brisol::Narrow(text))); }

std::wstring WithoutTrailingPadding(std::wstring text) {
  text.erase(text.find_last_not_of(L'=') + 1);
  return text;
}

}  // namespace

std::wstring ComputeUserDigest(const std::wstring& user, const std::wstring& domain, const std::wstring& password) {
  return HexMd5(user + L":" + domain + L":" + password);
}

std::wstring ComputeApiDigest(const std::wstring& user, const std::vector<std::wstring>& apis,
                              const std::wstring& userDigest) {
  std::wstring text = user + L":";
  for (const std::wstring& api : apis) {
    text += api + L":";
  }
  return HexMd5(text + userDigest);
}

std::wstring BuildTicketToken(const std::wstring& user, const std::wstring& domain, const std::wstring& apiDigest,
                              const std::vector<std::wstring>& apis) {
  std::wstring proof = L"P:" + apiDigest + L":" + user;
  for (const std::wstring& api : apis) {
    proof += L":" + api;
  }
  return WithoutTrailingPadding(L"D" + Base64(domain)) + L"." + Base64(WithoutTrailingPadding(proof));
}

std::wstring ComputeTicketToken(const std::wstring& user, const std::wstring& domain, const std::wstring& password,
                                const std::vector<std::wstring>& apis) {
  const std::wstring userDigest = ComputeUserDigest(user, domain, password);
  return BuildTicketToken(user, domain, ComputeApiDigest(user, apis, userDigest), apis);
}

}  // namespace mdl
