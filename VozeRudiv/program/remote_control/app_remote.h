#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/remote_settings/iremote_settings.h"

namespace resip {
class NameAddr;
}

namespace mdl {

// What other programs of the user may ask of the running program: whether
// the user is signed in, the answer places, a call to place, and the texts
// of the mail client's call bar. Reads the account afresh on every call.
// GUI thread.
class AppRemote {
 public:
  enum Status : unsigned { SignedIn = 0, SignedOut = 1 };
  // notPlaced: the program could not place it now (and told the user).
  enum class Placed { yes, notSignedIn, invalidNumber, notPlaced };

  struct Services {
    std::function<bool()> signedIn;
    // The account's SIP domain, which completes a bare number.
    std::function<std::wstring()> domain;
    std::function<IRemoteSettings::AnswerPlaces()> answerPlaces;
    // A call of this device; false when none was placed.
    std::function<bool(const resip::NameAddr& target)> callHere;
    // A call as the GUI places it, from the answer place of that type;
    // false when none was placed.
    std::function<bool(const resip::NameAddr& target, const std::wstring& answerPlaceType)> callFrom;
    std::function<void()> bringToFront;
  };

  explicit AppRemote(Services services) : services_(std::move(services)) {}

  Status GetStatus() const { return services_.signedIn() ? SignedIn : SignedOut; }
  Placed PlaceCall(const std::wstring& number);
  // Raises the main window first, also when the number then is no address.
  Placed PlaceCallUsingAnswerPlace(const std::wstring& number, const std::wstring& answerPlaceType);
  // None while signed out; in document order.
  std::optional<IRemoteSettings::AnswerPlaces> GetAnswerPlaces() const;
  // The call bar's texts by id (100 to 109), "%1%" for the program's name.
  static std::map<int, std::wstring> GetStrings();

 private:
  Services services_;
};

}  // namespace mdl
