/*
 * Carries out what a page asks for a contact (chat, SMS, mail or presence) and answers with a
 * query result: empty text once the request is handed on, code 1 when it is refused, code 9 for an
 * internal error. Perform chooses by the action's name and passes on to Chat, AboutCall or
 * SetPresence. The windows are fetched through functions at each request, so one that does not
 * exist at that moment leads to a fallback or a refusal. Only the presence menu outlives a
 * request, until it reports its change or the next presence request replaces it.
 */
#include "program/app/page_contact_actions.h"

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "calls/info_messages/info_message_manager.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/contact/list_contact.h"
#include "engine/subscription/presentity.h"
#include "messaging/chat_window/iim_frame_manager.h"
#include "messaging/sms_window/isms_frame_manager.h"
#include "window/frame/abstract_view.h"

namespace gui {

namespace {

brisol::LogChannel s_pageContactLog(L"restapi");

mdl::JavascriptQueryResult NotSupported(const std::wstring& action) {
  return mdl::JavascriptQueryResult(1, L"Action not supported: " + action);
}

}  // namespace

// Leaves out the main view and the call messages: chat then goes straight to the program's own
// window, and messages about a call are refused.
PageContactActions::PageContactActions(std::function<IImFrameManager*()> chats, std::function<ISmsFrameManager*()> sms,
                                       ActivityMenus menus)
    : PageContactActions(Windows{std::move(chats), std::move(sms), nullptr, nullptr}, std::move(menus)) {}

PageContactActions::PageContactActions(Windows windows, ActivityMenus menus)
    : windows_(std::move(windows)), menus_(std::move(menus)) {}

PageContactActions::~PageContactActions() = default;

// A call decides where a message goes: with one, "sms" and "mail" both go to AboutCall; without
// one, "sms" opens the SMS window and "mail" falls through to the refusal at the end. Names are
// compared exactly, so "SMS" is refused too.
mdl::JavascriptQueryResult PageContactActions::Perform(const std::wstring& action,
                                                       const boost::shared_ptr<mdl::ListContact>& contact,
                                                       const boost::shared_ptr<mdl::ILocalCallChannel>& call,
                                                       const std::wstring& presenceType) {
  if (!contact) return mdl::JavascriptQueryResult(9, L"Internal error");
  if (action == L"chat") {
    BLOG_DEBUG(s_pageContactLog) << L"Show chat for " << contact->GetDisplayName();
    // A failed chat is told to the page with the exception's text, unlike a failed SMS window
    // below, which is only logged.
    try {
      return Chat(*contact);
    } catch (const std::exception& e) {
      BLOG_ERROR(s_pageContactLog) << L"Error when trying to show the chat " << brisol::Widen(e.what());
      return mdl::JavascriptQueryResult(9, L"Internal error: " + brisol::Widen(e.what()));
    }
  }
  if ((action == L"sms" || action == L"mail") && call) return AboutCall(action, contact, call);
  if (action == L"sms" && !call) {
    ISmsFrameManager* sms = windows_.sms ? windows_.sms() : nullptr;
    if (!sms) return NotSupported(action);
    BLOG_DEBUG(s_pageContactLog) << L"Send SMS to " << contact->GetDisplayName();
    try {
      sms->OpenSmsFrame(contact, std::wstring(), std::wstring());
    } catch (const std::exception& e) {
      // The window's outcome is not the page's to know; the log keeps it.
      BLOG_ERROR(s_pageContactLog) << L"Error when trying to show the SMS window " << brisol::Widen(e.what());
    }
    return mdl::JavascriptQueryResult(std::wstring());
  }
  if (action == L"setPresence") {
    // Checked before SetPresence, so a request without a type leaves the menu of an earlier
    // request alone.
    if (presenceType.empty()) {
      BLOG_TRACE(s_pageContactLog) << L"No presenceType parameter or parameter presenceType is empty for action "
                                      L"setPresence";
      return mdl::JavascriptQueryResult(1, L"Parameter presenceType is missing for action presence");
    }
    return SetPresence(*contact, presenceType);
  }
  return NotSupported(action);
}

// The main view is asked first; when there is none, or it returns false, the program's own chat
// opens. Exceptions from either path reach Perform's handler, which turns them into code 9.
mdl::JavascriptQueryResult PageContactActions::Chat(mdl::ListContact& contact) {
  AbstractView* view = windows_.mainView ? windows_.mainView() : nullptr;
  if (view && view->ShowMoxtraCollaboration(contact)) return mdl::JavascriptQueryResult(std::wstring());
  // Without a collaboration tab the conversation is the program's own chat.
  IImFrameManager* chats = windows_.chats ? windows_.chats() : nullptr;
  if (!chats) return NotSupported(L"chat");
  chats->OpenImFrame(contact);
  return mdl::JavascriptQueryResult(std::wstring());
}

// Perform comes here only with a call set and with "sms" or "mail", so `call` is used unchecked
// and the else branch means mail.
mdl::JavascriptQueryResult PageContactActions::AboutCall(const std::wstring& action,
                                                         const boost::shared_ptr<mdl::ListContact>& contact,
                                                         const boost::shared_ptr<mdl::ILocalCallChannel>& call) {
  InfoMessageManager* messages = windows_.callMessages ? windows_.callMessages() : nullptr;
  if (!messages) return NotSupported(action);
  if (action == L"sms") {
    BLOG_DEBUG(s_pageContactLog) << L"Send SMS about call to " << contact->GetDisplayName() << L" for call id: "
                                 << call->GetId();
    messages->CreateSms(contact, call);
  } else {
    BLOG_DEBUG(s_pageContactLog) << L"Show mail client to send mail about call to " << contact->GetDisplayName()
                                 << L" for call id: " << call->GetId();
    messages->CreateEmail(contact, call);
  }
  // The message opens once the recipient's record has come; what becomes
  // of it is the user's to see, not the page's.
  return mdl::JavascriptQueryResult(std::wstring());
}

// Makes a new menu for each request and runs one of its actions on it without a user choosing from
// it. The menu is kept only when that action returns true; an unknown type or a false result drops
// it before returning.
mdl::JavascriptQueryResult PageContactActions::SetPresence(mdl::ListContact& contact, const std::wstring& presenceType) {
  BLOG_DEBUG(s_pageContactLog) << L"Request to set Presence as " << presenceType << L" for "
                               << contact.GetDisplayName();
  // The earlier menu's connection is cut before the menu goes: its handler resets menu_, which
  // will soon hold the new one.
  menuConnection_.disconnect();
  menu_.reset();
  if (!menus_) return NotSupported(L"setPresence");
  menu_ = std::make_unique<ActivityMenu>(ActivityContact{contact.GetPresentity(), contact.GetAddress(), {}}, true,
                                         menus_(contact.GetDisplayName()));
  // The menu reports its end from the loop, never from inside its own work.
  menuConnection_ = menu_->ConnectOnChanged([this] {
    // This destroys the very menu that reports, so the report must not come while one of the
    // menu's methods is still running.
    menuConnection_.disconnect();
    menu_.reset();
  });
  bool done = false;
  if (presenceType == L"customActivity") {
    done = menu_->SetCustomActivity();
  } else if (presenceType == L"futurePresence") {
    done = menu_->SetFuturePresence();
  } else if (presenceType == L"noEndTime") {
    done = menu_->SetNoEndTime();
  } else {
    // For an unknown type such as "away" no action has run, so the menu just made goes again and
    // nothing stays connected.
    menuConnection_.disconnect();
    menu_.reset();
    BLOG_TRACE(s_pageContactLog) << L"Failed to set presence, Invalid presenceType parmaeter value for action presence";
    return mdl::JavascriptQueryResult(1, L"Failed to set presence, Invalid presenceType parameter value for action presence");
  }
  // On success menu_ stays alive past this return, as its change may still be under way; the
  // handler above clears it later.
  if (done) return mdl::JavascriptQueryResult(std::wstring());
  // False from whichever action was chosen is told to the page as a missing access right.
  menuConnection_.disconnect();
  menu_.reset();
  BLOG_TRACE(s_pageContactLog) << L"Failed to set presence, User doesnt have proper access right";
  return mdl::JavascriptQueryResult(1, L"Failed to set presence, User doesnt have proper access right");
}

}  // namespace gui
