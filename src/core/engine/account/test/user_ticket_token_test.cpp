#include "engine/account/user_ticket_token.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Expected values computed independently (MD5 and Base64 over Latin-1).
struct TokenRow {
  const wchar_t* what;
  std::wstring user;
  std::wstring domain;
  std::wstring password;
  std::vector<std::wstring> apis;
  std::wstring userDigest;
  std::wstring apiDigest;
  std::wstring token;
};

TEST(UserTicketTokenTest, DigestsAndTokenMatchTheServersComputation) {
  const TokenRow rows[] = {
      {L"one API, padding of the domain removed", L"alice", L"pbx.example", L"s3cret", {L"CONTACT"},
       L"3e767f624ea5789124a8b42fab839c4e", L"9974e1075d6be25cb4c36b816df1f63d",
       L"DcGJ4LmV4YW1wbGU.UDo5OTc0ZTEwNzVkNmJlMjVjYjRjMzZiODE2ZGYxZjYzZDphbGljZTpDT05UQUNU"},
      {L"no APIs; three-letter domain has no padding; the second part keeps its own", L"bob", L"abc", L"", {},
       L"750a2e4ba92caeff148402f29edb69ef", L"8a47eee23733555e9ca0d96fa2848ce1",
       L"DYWJj.UDo4YTQ3ZWVlMjM3MzM1NTVlOWNhMGQ5NmZhMjg0OGNlMTpib2I="},
      {L"four-letter domain loses \"==\"; a last API ending in \"=\" loses them before encoding", L"bob", L"abcd",
       L"pw", {L"CONTACT", L"X=="}, L"6b63d831bec3351082ea25ab55db5b58", L"acae54a8088b7a30cd7d2b1647c4b5f7",
       L"DYWJjZA.UDphY2FlNTRhODA4OGI3YTMwY2Q3ZDJiMTY0N2M0YjVmNzpib2I6Q09OVEFDVDpY"},
      {L"Latin-1 characters are taken as single bytes", L"u\u00e9", L"d", L"p\u00e9", {L"CONTACT"},
       L"0fef2cf6539e7f143edebefa14a61d20", L"0d07eba2275c0a9288dec3a6bd08dc74",
       L"DZA.UDowZDA3ZWJhMjI3NWMwYTkyODhkZWMzYTZiZDA4ZGM3NDp16TpDT05UQUNU"},
  };
  for (const TokenRow& row : rows) {
    SCOPED_TRACE(testing::Message() << row.what);
    const std::wstring userDigest = mdl::ComputeUserDigest(row.user, row.domain, row.password);
    EXPECT_EQ(userDigest, row.userDigest);
    const std::wstring apiDigest = mdl::ComputeApiDigest(row.user, row.apis, userDigest);
    EXPECT_EQ(apiDigest, row.apiDigest);
    EXPECT_EQ(mdl::BuildTicketToken(row.user, row.domain, apiDigest, row.apis), row.token);
    EXPECT_EQ(mdl::ComputeTicketToken(row.user, row.domain, row.password, row.apis), row.token);
  }
}

TEST(UserTicketTokenTest, CharactersAboveEightBitsKeepTheirLowByte) {
  // U+0142 narrows to 0x42, "B".
  EXPECT_EQ(mdl::ComputeTicketToken(L"a\u0142", L"d", L"p\u0142", {L"CONTACT"}),
            mdl::ComputeTicketToken(L"aB", L"d", L"pB", {L"CONTACT"}));
  EXPECT_EQ(mdl::ComputeUserDigest(L"", L"", L"").size(), 32u);
}

}  // namespace
