#pragma once

#include <functional>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "brisolutils/signal.h"
#include "ui/base/command_ids.h"
#include "ui/base/contact_search_results.h"

class wxWindow;

namespace mdl {
class Contact;
class IContact;
class ILocalCallChannel;
class IRemoteSettings;
}  // namespace mdl

namespace gui {

class AcceleratorHelper;

// What the lists, tabs, rows and alerts use of the program's main window:
// its window, its dial field, its attention request, what the user has
// selected or searched in it, and the navigation and menu signals they
// follow. The main window implements it; the features see it only through
// this. GUI thread.
class IMainView {
 public:
  virtual ~IMainView() = default;

  // The main window itself (to show, raise or parent a dialog on).
  virtual wxWindow* AsWindow() = 0;
  // "Standard2", "Attendant", "RazeverIdiravuri" or "ACD".
  virtual std::wstring GetViewName() const = 0;
  virtual bool IsAttendantLayout() const = 0;
  // The menus' key bindings; null until the menus are built.
  virtual AcceleratorHelper* GetAcceleratorHelper() const = 0;

  virtual void FocusDialField() = 0;
  // The dial field's text (the lists empty it when they act on a contact).
  virtual void SetDialText(const std::wstring& text) = 0;
  virtual void FocusContactListItem() = 0;
  virtual void ShowCalls() = 0;
  // The configuration now in force; an empty one before the first.
  virtual boost::shared_ptr<mdl::IRemoteSettings> GetCurrentRemoteSettings() const = 0;
  // The personal contact editor of the contact, one per contact.
  virtual void OpenContactEditor(const boost::shared_ptr<mdl::Contact>& contact) = 0;
  // The server's pages that edit a contact (the configuration's
  // "edit-contacts-url" for its list address) and add one, in the services
  // browser; nothing without one.
  virtual void OpenEditContactPage(const std::wstring& title, const std::wstring& uri) = 0;
  virtual void OpenAddContactPage() = 0;

  // `flags`: the toolkit's wxUSER_ATTENTION_ values.
  virtual void RequestUserAttention(int flags) = 0;
  virtual void StopRequestUserAttention() = 0;

  // The call and contact rows selected or focused, and the contact search;
  // empty where the window has none.
  virtual boost::shared_ptr<mdl::ILocalCallChannel> GetSelectedCall() const = 0;
  virtual boost::shared_ptr<mdl::ILocalCallChannel> GetFocusedCall() const = 0;
  virtual boost::shared_ptr<mdl::IContact> GetSelectedContact() const = 0;
  virtual boost::shared_ptr<mdl::IContact> GetFocusedContact() const = 0;
  virtual ContactSearchResults GetContactSearch() const = 0;

  virtual boost::signals2::connection ConnectOnFocusContactList(const std::function<void()>& slot) = 0;
  // The down arrow in the dial field, followed by the history list shown.
  virtual boost::signals2::connection ConnectOnTextKeyDown(const std::function<void()>& slot) = 0;
  virtual boost::signals2::connection ConnectOnMenuCallOperation(
      const std::function<void(const MenuCallOperation&)>& slot) = 0;
  virtual boost::signals2::connection ConnectOnMenuAttendantOperation(
      const std::function<void(const MenuAttendantOperation&)>& slot) = 0;
  virtual boost::signals2::connection ConnectOnSendEmail(const std::function<void()>& slot) = 0;
  virtual boost::signals2::connection ConnectOnSendSms(const std::function<void()>& slot) = 0;
  virtual Signal<void()>::Connection ConnectOnShowCalls(const Signal<void()>::Slot& slot) = 0;
};

}  // namespace gui
