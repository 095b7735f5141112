// When the program may read Exchange calendars, and with what.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/exchange/exchange_settings.h"
#include "engine/media/test/memory_settings.h"
#include "engine/remote_settings/remote_settings.h"

namespace {

std::string Document(bool url, bool calendarIntegration) {
  return std::string("<user-info><user-settings>") +
         (calendarIntegration
              ? "<features><feature><name>calendarIntegration</name><enabled>true</enabled></feature></features>"
              : "") +
         (url ? "<exchange-settings><url>https://mail.example.org/ews/exchange.asmx</url></exchange-settings>" : "") +
         "</user-settings></user-info>";
}

struct Row {
  const char* name;
  bool url;
  bool calendarIntegration;
  std::map<std::wstring, std::wstring> local;
  bool allowed;
  std::wstring user, password;
};

TEST(ExchangeSettings, FollowTheConfigurationAndTheLocalSettings) {
  const Row rows[] = {
      {"desktop login by default", true, false, {}, true, L"", L""},
      {"the desktop login reads no stored credentials", true, false,
       {{L"/server/exchange/user-name", L"asa"}, {L"/server/exchange/user-pwd", L"secret"}}, true, L"", L""},
      {"stored credentials", true, false,
       {{L"/server/exchange/windows-login", L"0"}, {L"/server/exchange/user-name", L"asa"},
        {L"/server/exchange/user-pwd", L"secret"}},
       true, L"asa", L"secret"},
      {"a user name without its password", true, false,
       {{L"/server/exchange/windows-login", L"0"}, {L"/server/exchange/user-name", L"asa"}}, false, L"asa", L""},
      {"switched off here", true, false, {{L"/server/exchange/enabled", L"0"}}, false, L"", L""},
      {"no Exchange address", false, false, {}, false, L"", L""},
      {"the server keeps the calendars", true, true, {}, false, L"", L""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    mediatest::MemorySettings local;
    for (const auto& [key, value] : row.local) local.SetString(key, value);
    const mdl::RemoteSettings remote(Document(row.url, row.calendarIntegration));
    exchange::ExchangeSettings found;
    EXPECT_EQ(row.allowed, exchange::GetExchangeSettings(&remote, local, found));
    if (row.allowed) {
      EXPECT_EQ(L"https://mail.example.org/ews/exchange.asmx", found.serverUrl);
    }
    EXPECT_EQ(row.user, found.userName);
    EXPECT_EQ(row.password, found.password);
  }
}

TEST(ExchangeSettings, NothingWithoutAConfiguration) {
  mediatest::MemorySettings local;
  exchange::ExchangeSettings found;
  EXPECT_FALSE(exchange::GetExchangeSettings(nullptr, local, found));
}

}  // namespace
