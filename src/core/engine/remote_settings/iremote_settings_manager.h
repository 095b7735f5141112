#pragma once

#include <list>
#include <optional>
#include <string>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/account/sign_out_reason.h"
#include "engine/iservice.h"

namespace mdl {

class IRemoteSettings;

// Handed to the listeners of a newly applied configuration document; a
// listener that wants the user signed out because of it sets both members.
struct RemoteSettingsAction {
  bool signOut = false;
  SignOutReason reason = SignOutNoReason;
};

// The last failed fetch. A download refused by the server holds its status,
// whether its 2xx body failed to parse, and the answer's header lines (status
// line first); one that got no answer holds the curl code only, and the
// certificate check's result (OpenSSL's X509_V_ERR_ code) when the server's
// certificate was refused; a failed ticket fetch holds the ticket service's
// status; a failed activation holds its status or its curl code.
struct RemoteSettingsFailure {
  std::optional<long> curlCode;
  std::optional<long> responseCode;
  std::optional<bool> parseError;
  std::list<std::wstring> headers;
  std::optional<long> certificateProblem;
  // The step that failed was the device activation, not the download of
  // the document.
  bool activation = false;
};

// The account's remote configuration document: fetched from the
// configuration server (after activating the device when the address carries
// no ticket, and followed by the REST tickets and the phone labels), cached
// in the local settings, and fetched again before it expires. GUI thread.
//
// Start and Stop only mark the manager started; a fetch begins with
// GetConfig, and Stop and ForceStop end whatever is under way.
class IRemoteSettingsManager : public IService {
 public:
  // The new document, the one it replaces, and the action the listeners may
  // fill in.
  typedef Signal<void(const IRemoteSettings&, const IRemoteSettings&, RemoteSettingsAction*)> SettingsChangedSignal;
  // A failure was recorded: read HasFailure and GetFailure.
  typedef Signal<void()> StateChangedSignal;
  typedef Signal<void(const SignOutReason&)> SignOutSignal;

  // Fetches the document from the server address (with the credentials for a
  // device activation the address may need). Without forceRefresh a matching
  // cached document that has not expired yet is taken instead.
  virtual void GetConfig(const std::wstring& serverUrl, const std::wstring& userName, const std::wstring& password,
                         bool forceRefresh) = 0;
  // The document in force; an empty one until the first is applied. Never
  // null.
  virtual boost::shared_ptr<IRemoteSettings> GetRemoteSettings() const = 0;
  // Its text as received (UTF-8).
  virtual std::string GetConfigurationText() const = 0;
  // A failure stays recorded until the next document is applied.
  virtual bool HasFailure() const = 0;
  virtual const RemoteSettingsFailure* GetFailure() const = 0;

  virtual SettingsChangedSignal::Connection ConnectSettingsChanged(const SettingsChangedSignal::Slot& slot) = 0;
  virtual StateChangedSignal::Connection ConnectStateChanged(const StateChangedSignal::Slot& slot) = 0;
  // For the account to sign out on the manager's request; no fetch asks for
  // that so far (a listener's RemoteSettingsAction signs out directly).
  virtual SignOutSignal::Connection ConnectSignOut(const SignOutSignal::Slot& slot) = 0;
};

}  // namespace mdl
