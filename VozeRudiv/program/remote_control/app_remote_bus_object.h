#pragma once

#include <memory>

#include <boost/noncopyable.hpp>

#include "brisolutils/app_remote_names.h"

struct _GDBusConnection;

namespace mdl {

class AppRemote;

// AppRemote on the session bus, object "/com/brisol/VozeRudiv/AppRemote"
// of the connection that owns the program's instance name
// ("com.brisol.VozeRudiv.Instance"), so that a client reaches the running
// program and only it:
//   com.brisol.VozeRudiv.AppRemote1
//     GetStatus() -> (u status)               0 signed in, 1 signed out
//     PlaceCall(s number) -> (b placed)        false: signed out
//     PlaceCallUsingAnswerPlace(s number, s answerPlaceType) -> (b placed)
//     GetAnswerPlaces() -> (a(sss) places)     type, label, uri
//     Status (u, read-only)                    as GetStatus; PropertiesChanged
//                                              when it changes
//   com.brisol.VozeRudiv.Resources1
//     GetStrings() -> (a(is) strings)          ascending ids
// Errors: "com.brisol.VozeRudiv.AppRemote1.Error.InvalidNumber" (no call),
// "...Error.NotSignedIn" (GetAnswerPlaces signed out). Callers of another
// user are refused with "org.freedesktop.DBus.Error.AccessDenied". Calls
// arrive on the GUI thread (the thread-default context of the
// registration). Unregistered when destroyed.
class AppRemoteBusObject : private boost::noncopyable {
 public:
  static constexpr const char* kObjectPath = appremote::kObjectPath;

  // Throws std::runtime_error when the object cannot be registered (another
  // one holds the path on that connection).
  AppRemoteBusObject(_GDBusConnection* connection, AppRemote& remote);
  ~AppRemoteBusObject();

  // The sign-in may have changed: announces the Status property when it
  // differs from what clients last heard. GUI thread.
  void StatusChanged();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mdl
