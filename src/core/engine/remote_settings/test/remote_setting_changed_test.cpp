// Whether a setting of the configuration changed between two documents.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/remote_settings/remote_setting_changed.h"
#include "engine/remote_settings/remote_settings.h"

namespace {

std::string Document(const std::string& sipSettings) {
  return "<user-info><sip-server-settings>" + sipSettings + "</sip-server-settings></user-info>";
}

// Counts the getter's calls, in order.
struct CountingSettings : mdl::RemoteSettings {
  // The caller's list is held by reference and must outlive the object. Several objects can share
  // one list, which then shows the order of calls across them.
  CountingSettings(const std::string& document, std::vector<const void*>& calls)
      : mdl::RemoteSettings(document), calls(calls) {}
  // Records the object's address before answering, so that the test can tell which document was
  // asked.
  std::wstring GetProxy() const override {
    calls.push_back(this);
    return mdl::RemoteSettings::GetProxy();
  }
  std::vector<const void*>& calls;
};

TEST(IsRemoteSettingChanged, ComparesTheTextsExactly) {
  struct Case {
    std::string first;
    std::string second;
    bool changed;
  };
  // An absent element and an empty one count as equal, while a difference in letter case alone
  // counts as a change.
  const std::vector<Case> cases = {
      {"", "", false},
      {"", "<proxy></proxy>", false},
      {"<proxy>sip:pbx.example.com</proxy>", "<proxy>sip:pbx.example.com</proxy>", false},
      {"<proxy>sip:pbx.example.com</proxy>", "<proxy>sip:PBX.example.com</proxy>", true},
      {"<proxy>sip:pbx.example.com</proxy>", "", true},
  };
  for (const Case& c : cases) {
    const mdl::RemoteSettings first(Document(c.first)), second(Document(c.second));
    EXPECT_EQ(mdl::IsRemoteSettingChanged(&mdl::IRemoteSettings::GetProxy, first, second), c.changed)
        << c.first << " / " << c.second;
    // Swapping the two documents must not alter the answer.
    EXPECT_EQ(mdl::IsRemoteSettingChanged(&mdl::IRemoteSettings::GetProxy, second, first), c.changed)
        << "either order";
  }
}

TEST(IsRemoteSettingChanged, WithADefaultAnAbsentSettingReadsAsTheDefault) {
  const mdl::RemoteSettings absent(Document("")), placeholder(Document("<domain>domain.invalid</domain>")),
      real(Document("<domain>example.com</domain>"));
  // The absent domain is read as "domain.invalid" and so equals the placeholder written out in the
  // other document.
  EXPECT_FALSE(mdl::IsRemoteSettingChanged(&mdl::IRemoteSettings::GetDomain, absent, placeholder, L"domain.invalid"));
  EXPECT_TRUE(mdl::IsRemoteSettingChanged(&mdl::IRemoteSettings::GetDomain, absent, real, L"domain.invalid"));
  EXPECT_FALSE(mdl::IsRemoteSettingChanged(&mdl::IRemoteSettings::GetDomain, absent, absent, L""));
  // With the empty text as default the same pair differs, so the placeholder has no special
  // meaning of its own.
  EXPECT_TRUE(mdl::IsRemoteSettingChanged(&mdl::IRemoteSettings::GetDomain, absent, placeholder, L""));
}

TEST(IsRemoteSettingChanged, ReadsEachDocumentOnceNewFirst) {
  std::vector<const void*> calls;
  const CountingSettings fresh(Document("<proxy>a</proxy>"), calls), previous(Document("<proxy>a</proxy>"), calls);
  EXPECT_FALSE(mdl::IsRemoteSettingChanged(&mdl::IRemoteSettings::GetProxy, fresh, previous));
  // Compares addresses, so it proves both the order and that neither getter ran twice.
  EXPECT_EQ(calls, (std::vector<const void*>{&fresh, &previous}));
  calls.clear();
  // Passing one object on both sides still gives two calls: identity is not used as a shortcut.
  EXPECT_FALSE(mdl::IsRemoteSettingChanged(&mdl::IRemoteSettings::GetProxy, fresh, fresh));
  EXPECT_EQ(calls.size(), 2u);
}

}  // namespace
