#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <set>
#include <string>

#include <boost/exception/exception.hpp>

#include "brisolutils/signal.h"
#include "resip/uri.h"
#include "sip_manager/bodies/dialog_info.h"

namespace resip {
class Contents;
}

namespace mdl {

class DialogInfoContents;

// The dialog state of one watched address: its current dialogs as the last
// dialog-info documents described them, and signals for dialogs that
// appeared, changed or went away. Full and partial documents are applied in
// the order of their versions; a dialog in state terminated never stays, and
// one first seen already terminated is not told at all.
// GUI thread.
class Dialogs {
 public:
  // A partial document whose version skips some: the state cannot be
  // brought up to date from it, only from a full document.
  struct DialogInvalidVersionException : virtual boost::exception, virtual std::exception {};

  typedef Signal<void(const DialogInfo&)> DialogSignal;
  typedef Signal<void(const resip::Contents*)> BodySignal;
  typedef Signal<void(long, const std::wstring&)> TerminatedSignal;
  typedef std::map<std::wstring, DialogInfo> Map;

  explicit Dialogs(const resip::Uri& resource);
  Dialogs(const Dialogs&) = delete;
  Dialogs& operator=(const Dialogs&) = delete;
  virtual ~Dialogs();

  // Applies a dialog-info document. Another body type throws
  // ISubscription::UnknownMediaTypeException, one that does not read its
  // reader's exception, a partial one after a gap
  // DialogInvalidVersionException; nothing changes then. An old or
  // repeated version changes nothing either, but its body is still told.
  // No body at all means the server holds no dialog state of the address:
  // every dialog goes.
  void Update(const resip::Contents* body);
  // Forgets every dialog without telling each one, then tells the end.
  void Terminate(long code, const std::wstring& reason);
  // The next document is taken whatever its version (a new dialog with
  // the server counts its versions anew); the dialogs stay.
  void ForgetVersion() { version_ = -1; }

  Map GetDialogs() const { return dialogs_; }
  const resip::Uri& GetResource() const { return resource_; }
  std::int32_t GetVersion() const { return version_; }

  DialogSignal::Connection ConnectOnDialogAdded(const DialogSignal::Slot& slot) { return added_.Connect(slot); }
  DialogSignal::Connection ConnectOnDialogUpdated(const DialogSignal::Slot& slot) {
    return updated_.Connect(slot);
  }
  DialogSignal::Connection ConnectOnDialogRemoved(const DialogSignal::Slot& slot) {
    return removed_.Connect(slot);
  }
  BodySignal::Connection ConnectOnUpdated(const BodySignal::Slot& slot) { return body_.Connect(slot); }
  TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) {
    return terminated_.Connect(slot);
  }

 private:
  void Process(const DialogInfoContents& document);

  Map dialogs_;
  DialogSignal added_;
  DialogSignal updated_;
  DialogSignal removed_;
  BodySignal body_;
  TerminatedSignal terminated_;
  const resip::Uri resource_;
  std::int32_t version_ = -1;
};

}  // namespace mdl
