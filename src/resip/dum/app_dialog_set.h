#pragma once

#include <memory>

#include "resip/dialog_id.h"
#include "resip/dum/handles.h"
#include "resip/shared_ptr.h"

namespace resip {

class AppDialog;
class DialogUsageManager;
class SipMessage;
class UserProfile;

namespace dum {
class DialogSet;
class Manager;
}  // namespace dum

// The application's object for one dialog set (the usages that share a
// Call-ID and our tag). The manager owns it and deletes it when the dialog
// set ends.
class AppDialogSet : public Handled {
 public:
  explicit AppDialogSet(DialogUsageManager& dum);
  ~AppDialogSet() override;

  // Ends every usage of the set: CANCEL or BYE for sessions, un-SUBSCRIBE,
  // and so on; a set with nothing sent yet is simply dropped.
  virtual void end();

  // For a dialog the set's request created.
  virtual std::unique_ptr<AppDialog> createAppDialog(const SipMessage& msg);

  AppDialogSetHandle getHandle() { return AppDialogSetHandle(*this); }
  DialogSetId getDialogSetId() const;
  // The profile the set's usages act with.
  SharedPtr<UserProfile> getUserProfile() const;

 protected:
  // Called once, for the request that created an incoming set; an empty
  // result means the master profile.
  virtual SharedPtr<UserProfile> selectUASUserProfile(const SipMessage& request);

  DialogUsageManager& mDum;

 private:
  friend class dum::DialogSet;
  friend class dum::Manager;
  dum::DialogSet* dialogSet_ = nullptr;
  SharedPtr<UserProfile> profile_;
};

// The application's object for one dialog of a set.
class AppDialog : public Handled {
 public:
  explicit AppDialog(DialogUsageManager& dum);
  ~AppDialog() override;
  AppDialogHandle getHandle() { return AppDialogHandle(*this); }

 protected:
  DialogUsageManager& mDum;
};

// Asked for the set of every new incoming dialog-set request.
class AppDialogSetFactory {
 public:
  virtual ~AppDialogSetFactory() = default;
  virtual std::unique_ptr<AppDialogSet> createAppDialogSet(DialogUsageManager& dum, const SipMessage& request);
};

}  // namespace resip
