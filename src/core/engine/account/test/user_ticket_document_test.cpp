#include "engine/account/user_ticket_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(UserTicketDocumentTest, ReadsNameTokenAndTheApisInOrder) {
  const auto document = mdl::ParseUserTicketDocument(R"(<?xml version="1.0"?>
<userTicket>
  <name>vozerudiv:4711</name>
  <token> tok&amp;en </token>
  <allowedApis><api>CONTACT</api><api>PERSONAL_CONTACTS</api><other>x</other><api>CALL_RECORDING</api></allowedApis>
  <expires>3600</expires>
</userTicket>)");
  EXPECT_EQ(document->name, L"vozerudiv:4711");
  EXPECT_EQ(document->token, L"tok&en");
  EXPECT_THAT(document->allowedApis, ElementsAre(L"CONTACT", L"PERSONAL_CONTACTS", L"CALL_RECORDING"));
}

TEST(UserTicketDocumentTest, LaterNameReplacesAndEmptyApiListStaysEmpty) {
  const auto document =
      mdl::ParseUserTicketDocument("<userTicket><name>a</name><name>b</name><allowedApis/></userTicket>");
  EXPECT_EQ(document->name, L"b");
  EXPECT_EQ(document->token, L"");
  EXPECT_THAT(document->allowedApis, IsEmpty());
}

TEST(UserTicketDocumentTest, OtherAnswersGiveWhatWasReadBefore) {
  const std::pair<std::string, std::wstring> rows[] = {
      {"", L""},
      {"<error>denied</error>", L""},
      {"<ticket><token>T</token></ticket>", L""},
      {"<userTicket><token>T</token><allowedApis><api>CONTACT", L"T"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(mdl::ParseUserTicketDocument(row.first)->token, row.second) << row.first;
  }
}

}  // namespace
