#pragma once
// Signed-in users for the messaging tests: each one a real engine of its
// own (its own SIP ports and settings), its configuration from one fake
// telephony server shared by all of them, registered at one kamailio.

#include <openssl/evp.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account_rig.h"
#include "brisolutils/text_conversions.h"
#include "engine/activation/activation_data.h"
#include "engine/im/iim_channel.h"
#include "engine/im/iim_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/settings_batch.h"
#include "fixtures/fake_server/fake_server.h"
#include "kamailio_peer.h"
#include "support/glib_loop.h"

namespace chattest {

using namespace std::chrono_literals;

// The digest A1 a configuration document gives as the SIP password.
inline std::string DigestA1(const std::string& user, const std::string& realm, const std::string& password) {
  const std::string text = user + ":" + realm + ":" + password;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 15]);
  }
  return hex;
}

// The configuration documents of `users` at a registrar on 127.0.0.1, each
// user let in with the ticket "T-<user>"; `extra` goes into the
// configuration settings of every document.
inline void ServeUsers(testsupport::FakeServer& server, int registrarPort, const std::vector<std::string>& users,
                       const std::string& extra = std::string()) {
  std::string members;
  for (const std::string& user : users) {
    const std::string document =
        "<user-info><user-settings><user-id>" + user + "</user-id><user-password>" +
        DigestA1(user, "127.0.0.1", "secret") + "</user-password><display-name>" + user +
        " Example</display-name></user-settings><sip-server-settings><proxy>sip:127.0.0.1:" +
        std::to_string(registrarPort) +
        ";transport=tcp</proxy><realm>127.0.0.1</realm><domain>127.0.0.1</domain></sip-server-settings>"
        "<configuration-settings><registration-expires>600</registration-expires>" + extra +
        "</configuration-settings></user-info>";
    if (!members.empty()) members += ",";
    members += testsupport::JsonString(user) + R"(: {"tickets": [)" + testsupport::JsonString("T-" + user) +
               R"(], "document": )" + testsupport::JsonString(document) + "}";
  }
  server.SetState(R"({"configuration": {"users": {)" + members + "}}}");
}

// The texts every conversation test sends: plain, beyond the basic plane,
// right-to-left, and long.
struct TextCase {
  const char* name;
  std::wstring text;
};

inline std::ostream& operator<<(std::ostream& out, const TextCase& c) { return out << c.name; }

inline std::vector<TextCase> Texts() {
  return {TextCase{"Plain", L"hello there"},
          TextCase{"EmojiBeyondTheBasicPlane", L"caf\u00e9 \U0001F600\U0001F44D done"},
          TextCase{"RightToLeft", L"\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627 ok"},
          TextCase{"TenKilobytes", std::wstring(10 * 1024, L'x') + L"\U0001F600"}};
}

inline std::string TextCaseName(const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; }

// One user on an engine of its own, an activated device of the fake server.
class ChatUser : public accounttest::AccountRig {
 public:
  ChatUser(const testsupport::FakeServer& server, const std::string& name) : name_(name) {
    mdl::SettingsBatch batch(*settings_, false);
    const std::wstring base = brisol::Utf8ToWide(server.Url(""));
    batch.SetString(L"/server/address", base);
    batch.SetString(L"/server/user-name", brisol::Utf8ToWide(name));
    batch.SetString(L"/server/device-activation-info",
                    mdl::SerializeActivationData({brisol::Utf8ToWide(name), brisol::Utf8ToWide("T-" + name), base,
                                                  L"127.0.0.1"}));
  }

  // Signs in the way the program does and waits until the account is
  // registered and its services run; empty when that did not happen.
  boost::shared_ptr<mdl::UserAccount> SignIn(mdl::UserAccountParts parts = mdl::UserAccountParts()) {
    account = MakeAccount(std::move(parts), nullptr, true);
    std::vector<int> events;
    const auto connection =
        account->ConnectOnEvent([&](const mdl::UserAccountEventPtr& e) { events.push_back(e->kind); });
    account->SignIn();
    // The machine's own waits (a retry after a refused first try) run on
    // the account's clock, moved on here as the loop turns.
    if (!testsupport::RunLoopUntil(
            [&] {
              timers_.Advance(50);
              return account->IsSignedIn();
            },
            30s)) {
      std::cerr << name_ << " did not sign in; account events " << ::testing::PrintToString(events) << std::endl;
      return nullptr;
    }
    return account;
  }

  std::string Aor() const { return "sip:" + name_ + "@127.0.0.1"; }
  // Moves the account's clock on by nothing: what waits 0 ms runs.
  void Tick() { timers_.Advance(0); }
  testsupport::ManualTimerSource& Clock() { return timers_; }

  boost::shared_ptr<mdl::UserAccount> account;

 private:
  const std::string name_;
};

// The conversations others open with an account, owned here as a chat
// window would, with the texts they received.
class Opened {
 public:
  explicit Opened(mdl::IImManager& manager)
      : watch_(manager.ConnectOnNewChannel([this](mdl::IImChannel* channel, bool incoming) {
          if (!incoming) return;
          channels.emplace_back(channel);
          connections_.push_back(
              channel->ConnectOnMessageReceived([this](const std::wstring& t) { received.push_back(t); }));
        })) {}

  std::vector<std::unique_ptr<mdl::IImChannel>> channels;
  std::vector<std::wstring> received;

 private:
  mdl::IImManager::NewChannelSignal::Connection watch_;
  std::vector<mdl::IImChannel::MessageReceivedSignal::Connection> connections_;
};

// alice signed in at a kamailio of the test's own, her configuration from
// the fake server.
class AliceRig {
 protected:
  AliceRig() = default;
  // kamailio started with `options` (presence published before alice
  // signs in).
  explicit AliceRig(const sipfixture::KamailioPeer::Options& options) : kamailio_(options) {}

  // `extra`: more of the configuration's settings.
  bool SignInAlice(const std::string& extra = std::string()) {
    ServeUsers(server_, kamailio_.TcpPort(), {"alice"}, extra);
    return alice_.SignIn() != nullptr;
  }

  // Runs the loop until `done` (15 s at most), moving alice's clock on and
  // running `each` at every turn.
  bool Pump(const std::function<bool()>& done, const std::function<void()>& each = {}) {
    return testsupport::RunLoopUntil(
        [&] {
          alice_.Tick();
          if (each) each();
          return done();
        },
        15s);
  }

  testsupport::TempDir dir_;
  sipfixture::KamailioPeer kamailio_;
  testsupport::FakeServer server_{dir_.Path()};
  ChatUser alice_{server_, "alice"};
};

}  // namespace chattest
