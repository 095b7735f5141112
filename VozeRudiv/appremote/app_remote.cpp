#include "appremote/app_remote.h"

#include <stdexcept>

#include "engine/call/call_by_address.h"

namespace mdl {

AppRemote::Placed AppRemote::PlaceCall(const std::wstring& number) {
  if (!services_.signedIn()) return Placed::notSignedIn;
  try {
    services_.callHere(MakeDialUri(number, services_.domain()));
  } catch (const std::invalid_argument&) {
    return Placed::invalidNumber;
  }
  return Placed::yes;
}

AppRemote::Placed AppRemote::PlaceCallUsingAnswerPlace(const std::wstring& number,
                                                       const std::wstring& answerPlaceType) {
  if (!services_.signedIn()) return Placed::notSignedIn;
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

std::map<int, std::wstring> AppRemote::GetStrings() {
  return {
      {100, L"Click to launch %1%"},
      {101, L"Call: \"%1%\""},
      {102, L"Call: <select a Contact>"},
      {103, L"Call with %1%"},
      {104, L"An error occurred placing the call"},
      {105, L"Can't place call"},
      {106, L"%1% is not running. Please start %1% and try again"},
      {107, L"Call"},
      {108, L"    using "},
      {109, L"%1% must be signed in. Please ensure network connectivity with the server."},
  };
}

}  // namespace mdl
