#pragma once

#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "ui/base/command_ids.h"

namespace mdl {
class IAppStateManager;
class IContact;
class ILocalCallChannel;
class ILocalCallManager;
class ISettingsManager;
class RemoteId;
}  // namespace mdl

namespace gui {

class IMainView;

// The attendant's two transfers from the keyboard: the blind transfer of
// the call meant to the contact meant, and the consultative transfer of one
// call to another. Which call and contact are meant comes from the window's
// selection, focus and contact search at the moment of the command. GUI
// thread.
class MenuKeyboardHelper {
 public:
  // What the helper reaches outside the window; null members are taken as
  // absent (no calls, no settings).
  struct Services {
    mdl::ILocalCallManager* localCallManager = nullptr;
    mdl::ISettingsManager* settings = nullptr;
  };
  // Not owned; null goes back to the application's services.
  static void SetServices(const Services* services);

  explicit MenuKeyboardHelper(IMainView* view);
  ~MenuKeyboardHelper();

  void OnMenuAttendantHandling(const MenuAttendantOperation& operation);
  void HandleBlindTransfer();
  void HandleConsultativeTransfer();

  // The checks the window makes before it passes a command on. `campOn`
  // tells whether the call goes back to its attendant group.
  static bool CanDoBlindTransfer(IMainView* view, bool& campOn);
  static bool CanDoConsultativeTransfer(IMainView* view);

  static boost::shared_ptr<mdl::IContact> GetTransferTargetContact(IMainView* view);
  static boost::shared_ptr<mdl::ILocalCallChannel> GetCallToTransfer(IMainView* view);
  static std::vector<boost::shared_ptr<mdl::ILocalCallChannel>> GetTransferCandidates();
  static bool IsTransferCandidate(const boost::shared_ptr<mdl::ILocalCallChannel>& call);
  // Transfers `call` blind to `target` the way `view` transfers a call to a
  // number: held first and kept until the final report outside the
  // attendant view, in it as the user keeps such calls. Answers whether the
  // call took the transfer.
  static bool TransferBlind(const IMainView& view, mdl::ILocalCallChannel& call, const mdl::RemoteId& target,
                            bool bypassDiversion, bool toVoicemail);
  // The call waiting for a transfer target (the application state's) goes
  // to `target` blind, the way `view` transfers (without a view: held and
  // kept until the final report), and the transfer is marked under way.
  // False when no call waits or it refused. `toVoicemail`: to the target's
  // voicemail.
  static bool TransferWaitingCall(mdl::IAppStateManager* transfers, const IMainView* view,
                                  const mdl::RemoteId& target, bool toVoicemail = false);

 private:
  IMainView* view_;
  boost::signals2::scoped_connection attendantConnection_;
};

}  // namespace gui
