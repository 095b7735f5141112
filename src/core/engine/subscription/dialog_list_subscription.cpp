/*
 * Keeps one dialog state per resource of a list subscription, keyed by its address. A list
 * notification is split into removed, updated and added entries, which change the map in that
 * order; the list-wide signals follow, and last a single refresh request if versions were missed.
 * An end of the subscription empties the map, while a restart keeps the states and only forgets
 * their versions.
 */
#include "engine/subscription/dialog_list_subscription.h"

#include <exception>

#include <boost/make_shared.hpp>

#include "engine/subscription/dialogs.h"
#include "sip_manager/bodies/dialog_info_contents.h"

namespace mdl {

DialogListSubscription::DialogListSubscription(const boost::shared_ptr<ISubscription>& subscription,
                                               const boost::shared_ptr<INotificationCentre>& centre)
    : ListSubscription(subscription, centre) {}

DialogListSubscription::~DialogListSubscription() = default;

// Builds a new map on each call, so a caller may go through it while the list changes.
DialogsMap DialogListSubscription::GetDialogs() const {
  DialogsMap all;
  for (const auto& [uri, dialogs] : dialogs_) all.emplace(uri, dialogs);
  return all;
}

bool DialogListSubscription::Apply(Dialogs& dialogs, const ResourceEntry& entry, bool& gap) {
  try {
    dialogs.Update(entry.body.get());
    return true;
  } catch (const Dialogs::DialogInvalidVersionException&) {
    // The flag is only ever set here, so a later resource that applies well does not hide an
    // earlier gap.
    gap = true;
  } catch (const std::exception& e) {
    BLOG_WARNING(brisol::log_channel::subscription)
        << L"DialogListSubscription: the document of " << brisol::Utf8ToWide(resip::Data::from(dialogs.GetResource()).str())
        << L" does not read, its state stays: " << brisol::Widen(e.what());
  }
  return false;
}

void DialogListSubscription::processSubscriptions(const ResourceListContents&, const Entries& added,
                                                  const Entries& updated, const Entries& removed) {
  // Keeps every state alive until both notices are out, so the references
  // handed out for dropped ones still lock while the slots run.
  const auto kept = dialogs_;
  DialogsMap addedOut;
  DialogsMap removedOut;
  bool gap = false;
  const auto drop = [&](const resip::Uri& uri) {
    const auto known = dialogs_.find(uri);
    if (known == dialogs_.end()) return;
    // The copy is needed because the erase destroys the map's own pointer and invalidates the
    // iterator.
    const boost::shared_ptr<Dialogs> dialogs = known->second;
    dialogs_.erase(known);
    removedOut.emplace(uri, dialogs);
    // The state has left the map by now, so a GetDialogs call made from within Terminate no longer
    // finds it.
    dialogs->Terminate(0, std::wstring());
  };
  const auto add = [&](const resip::Uri& uri, const ResourceEntry& entry) {
    // An entry without a body is skipped as well, since dynamic_cast of a null pointer gives null.
    if (dialogs_.count(uri) || !dynamic_cast<const DialogInfoContents*>(entry.body.get())) return;
    auto dialogs = boost::make_shared<Dialogs>(uri);
    // A state enters the map only once its first document has applied, so a refused one leaves no
    // empty state behind.
    if (!Apply(*dialogs, entry, gap)) return;
    dialogs_.emplace(uri, dialogs);
    addedOut.emplace(uri, dialogs);
  };

  // Removals go first: an address both removed and added then ends its old state and gets a new
  // one. The other way round, add would skip it as known and drop would then take it out.
  for (const auto& [uri, entry] : removed) drop(uri);
  for (const auto& [uri, entry] : updated) {
    const auto known = dialogs_.find(uri);
    if (known == dialogs_.end()) {
      add(uri, entry);
    } else if (dynamic_cast<const DialogInfoContents*>(entry.body.get())) {
      Apply(*known->second, entry, gap);
    } else {
      // An update that no longer carries dialog-info ends the state just as a removal does.
      drop(uri);
    }
  }
  for (const auto& [uri, entry] : added) add(uri, entry);
  if (!addedOut.empty()) added_(addedOut);
  if (!removedOut.empty()) terminated_(removedOut);
  if (gap) {
    // One resource's documents were missed: the full state of the list
    // brings it up to date; the others keep what they were told here.
    BLOG_INFO(brisol::log_channel::subscription)
        << L"DialogListSubscription: a resource's versions were missed, asking for the full state";
    // Asked once per notification, however many resources had a gap, and only if the subscription
    // still exists.
    if (const boost::shared_ptr<ISubscription> subscription = GetSubscription()) subscription->RequestRefresh();
  }
}

void DialogListSubscription::terminateSubscriptions(long code, const std::wstring& reason) {
  // The states are moved to a local map first, so changes to dialogs_ during Terminate cannot
  // disturb the loop. The clear makes the moved-from map surely empty.
  const auto ended = std::move(dialogs_);
  dialogs_.clear();
  for (const auto& [uri, dialogs] : ended) dialogs->Terminate(code, reason);
}

void DialogListSubscription::Restart() {
  // Each resource's documents are numbered afresh in the new dialog too.
  for (const auto& [uri, dialogs] : dialogs_) dialogs->ForgetVersion();
  ListSubscription::Restart();
}

}  // namespace mdl
