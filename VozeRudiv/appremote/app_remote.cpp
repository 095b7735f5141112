/*
 * Places calls and hands out answer places and built-in texts through the callbacks in services_.
 * Both ways of calling check the sign-in first, then build the dial URI from the number and the
 * domain, and report the outcome as a Placed value.
 */
#include "appremote/app_remote.h"

#include <stdexcept>

#include "brisolutils/app_remote_names.h"
#include "engine/call/call_by_address.h"

namespace mdl {

AppRemote::Placed AppRemote::PlaceCall(const std::wstring& number) {
  if (!services_.signedIn()) return Placed::notSignedIn;
  try {
    // Only std::invalid_argument becomes invalidNumber; any other exception goes on to the caller.
    services_.callHere(MakeDialUri(number, services_.domain()));
  } catch (const std::invalid_argument&) {
    return Placed::invalidNumber;
  }
  return Placed::yes;
}

AppRemote::Placed AppRemote::PlaceCallUsingAnswerPlace(const std::wstring& number,
                                                       const std::wstring& answerPlaceType) {
  if (!services_.signedIn()) return Placed::notSignedIn;
  // Runs before the number is converted, so it happens for an invalid number too.
  services_.bringToFront();
  try {
    services_.callFrom(MakeDialUri(number, services_.domain()), answerPlaceType);
  } catch (const std::invalid_argument&) {
    return Placed::invalidNumber;
  }
  return Placed::yes;
}

std::optional<IRemoteSettings::AnswerPlaces> AppRemote::GetAnswerPlaces() const {
  if (!services_.signedIn()) return std::nullopt;
  return services_.answerPlaces();
}

std::map<int, std::wstring> AppRemote::GetStrings() { return appremote::BuiltInTexts(); }

}  // namespace mdl
