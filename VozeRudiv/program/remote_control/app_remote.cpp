#include "program/remote_control/app_remote.h"

#include <stdexcept>

#include "brisolutils/app_remote_names.h"
#include "engine/call/call_by_address.h"

namespace mdl {

AppRemote::Placed AppRemote::PlaceCall(const std::wstring& number) {
  if (!services_.signedIn()) return Placed::notSignedIn;
  try {
    return services_.callHere(MakeDialUri(number, services_.domain())) ? Placed::yes : Placed::notPlaced;
  } catch (const std::invalid_argument&) {
    return Placed::invalidNumber;
  }
}

AppRemote::Placed AppRemote::PlaceCallUsingAnswerPlace(const std::wstring& number,
                                                       const std::wstring& answerPlaceType) {
  if (!services_.signedIn()) return Placed::notSignedIn;
  services_.bringToFront();
  try {
    return services_.callFrom(MakeDialUri(number, services_.domain()), answerPlaceType) ? Placed::yes
                                                                                        : Placed::notPlaced;
  } catch (const std::invalid_argument&) {
    return Placed::invalidNumber;
  }
}

std::optional<IRemoteSettings::AnswerPlaces> AppRemote::GetAnswerPlaces() const {
  if (!services_.signedIn()) return std::nullopt;
  return services_.answerPlaces();
}

std::map<int, std::wstring> AppRemote::GetStrings() { return appremote::BuiltInTexts(); }

}  // namespace mdl
