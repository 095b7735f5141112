/*
 * Turns two subscriptions to one list address, presence and dialogs, into lines of text passed to
 * a callback. Start creates a keeper for each; whenever a keeper reports a subscription, handlers
 * are attached to it, and these in turn attach one handler per colleague. What the handlers report
 * ends in SayOnce, which compares it with the text remembered in said_. Start comes first, and
 * Stop may follow even a failed Start.
 */
#include "presence_watch.h"

#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/account/iuser_account.h"
#include "engine/iengine.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/sip/iua_services.h"
#include "engine/subscription/dialogs.h"
#include "engine/subscription/idialog_list_uac.h"
#include "engine/subscription/ipresence_list_uac.h"
#include "engine/subscription/presentity.h"

namespace demo {

namespace {

std::string Aor(const resip::Uri& uri) { return uri.getAor().str(); }

// The return after the switch serves a value that matches no enumerator.
const char* StateName(mdl::DialogInfo::State state) {
  switch (state) {
    case mdl::DialogInfo::trying: return "trying";
    case mdl::DialogInfo::proceeding: return "proceeding";
    case mdl::DialogInfo::early: return "early";
    case mdl::DialogInfo::confirmed: return "confirmed";
    case mdl::DialogInfo::terminated: return "terminated";
  }
  return "unknown";
}

}  // namespace

PresenceWatch::PresenceWatch(mdl::IUserAccount& account, Say say) : account_(account), say_(std::move(say)) {}

// The handlers capture this and end up writing to said_, which is declared last and so destroyed
// first. Dropping their connections in the body does it while every member still exists.
PresenceWatch::~PresenceWatch() {
  presentityConnections_.clear();
  dialogConnections_.clear();
  presentitiesChanged_.reset();
  dialogsAdded_.reset();
  dialogsEnded_.reset();
}

bool PresenceWatch::Start() {
  const boost::shared_ptr<mdl::IRemoteSettings> settings = account_.GetRemoteSettings();
  // Null settings and an empty address take the same path: an empty string, then false before any
  // keeper exists.
  const std::string list = settings ? brisol::WideToUtf8(settings->GetContactListUri()) : std::string();
  if (list.empty()) {
    say_("presence: the configuration names no presence list");
    return false;
  }
  mdl::IUAServices* ua = account_.GetEngine() ? account_.GetEngine()->GetUserAgent() : nullptr;
  mdl::IPresenceListUac* presenceLists = ua ? ua->GetPresenceListUac() : nullptr;
  mdl::IDialogListUac* dialogLists = ua ? ua->GetDialogListUac() : nullptr;
  const std::shared_ptr<resip::UserProfile> profile = account_.GetUserProfile();
  if (!presenceLists || !dialogLists || !profile) {
    say_("presence: no presence service to subscribe with");
    return false;
  }
  const resip::Uri uri{resip::Data(list)};
  // The factory copies the address and the profile because it can run after Start has returned.
  // The list service is a plain pointer and must outlive the keeper.
  presence_ = std::make_unique<mdl::SubscriptionKeeper<mdl::PresenceListSubscription>>(
      [presenceLists, uri, profile] { return presenceLists->CreatePresenceListSubscription(uri, profile); },
      mdl::GlibTimerSource());
  lamps_ = std::make_unique<mdl::SubscriptionKeeper<mdl::DialogListSubscription>>(
      [dialogLists, uri, profile] { return dialogLists->CreateDialogListSubscription(uri, profile); },
      mdl::GlibTimerSource());
  // Connected before the keepers start, so the first subscription is not missed. A later one
  // overwrites the connection held for the one before.
  presenceSubscribed_ = presence_->ConnectOnSubscribed([this](mdl::PresenceListSubscription& usage) {
    presentitiesChanged_ = usage.ConnectOnPresentitiesChanged(
        [this](const mdl::PresentityMap& added, const mdl::PresentityMap& removed) { OnPresentities(added, removed); });
  });
  lampsSubscribed_ = lamps_->ConnectOnSubscribed([this](mdl::DialogListSubscription& usage) {
    dialogsAdded_ = usage.ConnectOnDialogsAdded([this](const mdl::DialogsMap& added) { OnDialogsAdded(added); });
    dialogsEnded_ = usage.ConnectOnDialogsTerminated([this](const mdl::DialogsMap& ended) { OnDialogsEnded(ended); });
  });
  say_("presence: watching " + list);
  presence_->Start();
  lamps_->Start();
  return true;
}

void PresenceWatch::Stop() {
  // Null when Start returned false.
  if (presence_) presence_->Stop();
  if (lamps_) lamps_->Stop();
}

void PresenceWatch::OnPresentities(const mdl::PresentityMap& added, const mdl::PresentityMap& removed) {
  // Removals go first: for an address in both maps, the reverse order would erase the new
  // connection and leave "gone" as the last word.
  for (const auto& [uri, presentity] : removed) {
    presentityConnections_.erase(uri);
    SayOnce("presence", uri, "gone");
  }
  for (const auto& [uri, presentity] : added) {
    // A list subscribed again hands out new presentities: the old ones'
    // connections go with them.
    mdl::Presentity* watched = presentity.get();
    presentityConnections_[uri] = presentity->ConnectOnChanged([this, watched] { SayPresence(*watched); });
    SayPresence(*presentity);
  }
}

// Empty parts are left out with their commas: closed, no activity and the note "back soon" give:
// closed, "back soon".
void PresenceWatch::SayPresence(const mdl::Presentity& presentity) {
  std::string text = presentity.IsOpen() ? "open" : "closed";
  const std::wstring activity = presentity.GetActivity();
  if (!activity.empty()) text += ", " + brisol::WideToUtf8(activity);
  const std::wstring note = presentity.GetNote();
  if (!note.empty()) text += ", \"" + brisol::WideToUtf8(note) + "\"";
  SayOnce("presence", presentity.GetUri(), text);
}

void PresenceWatch::OnDialogsAdded(const mdl::DialogsMap& added) {
  for (const auto& [uri, weak] : added) {
    const boost::shared_ptr<mdl::Dialogs> dialogs = weak.lock();
    // Already destroyed: no connection is made and nothing is said.
    if (!dialogs) continue;
    mdl::Dialogs* watched = dialogs.get();
    // A named copy, since the handler outlives this loop and C++17 does not let a lambda capture a
    // structured binding.
    const resip::Uri resource = uri;
    // Told once each document is applied, whatever changed in it.
    dialogConnections_[uri] = watched->ConnectOnUpdated(
        [this, resource, watched](const resip::Contents*) { SayLamp(resource, watched); });
    SayLamp(uri, watched);
  }
}

void PresenceWatch::OnDialogsEnded(const mdl::DialogsMap& ended) {
  for (const auto& [uri, dialogs] : ended) {
    dialogConnections_.erase(uri);
    // Null reads as "off", so nothing is printed if the lamp was off already.
    SayLamp(uri, nullptr);
  }
}

void PresenceWatch::SayLamp(const resip::Uri& uri, const mdl::Dialogs* dialogs) {
  // Lit while any dialog of the colleague is under way; the first one's
  // state is said.
  std::string text = "off";
  if (dialogs) {
    for (const auto& [id, dialog] : dialogs->GetDialogs()) {
      // A dialog without a state counts as ended: terminated, early, confirmed in that order gives
      // "on (early)".
      if (!dialog.state || *dialog.state == mdl::DialogInfo::terminated) continue;
      text = std::string("on (") + StateName(*dialog.state) + ")";
      break;
    }
  }
  SayOnce("lamp", uri, text);
}

void PresenceWatch::SayOnce(const std::string& kind, const resip::Uri& uri, const std::string& text) {
  // A first lookup creates an empty string, which differs from every text passed here, so the
  // first report is said. Entries stay after "gone": open, open, gone, open prints three lines.
  std::string& last = said_[{kind, resip::Uri(uri.getAorAsUri())}];
  if (last == text) return;
  last = text;
  say_(kind + ": " + Aor(uri) + " " + text);
}

}  // namespace demo
