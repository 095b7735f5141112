#pragma once

#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/throw_exception.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/subscription/subscription_usage_base.h"
#include "resip/multipart_mixed_contents.h"
#include "sip_manager/bodies/resource_list_contents.h"

namespace mdl {

// An event-list subscription (RFC 4662): one SUBSCRIBE to a list the
// server's resource list service keeps, answered by multipart NOTIFYs whose
// first part lists the resources (RLMI) and whose other parts carry the
// event documents of the resources, found by Content-ID. The template keeps
// the resources last known, checks the RLMI versions and hands its package
// what each notification added, updated and removed. `I` is the package's
// interface. GUI thread.
template <class I>
class ListSubscription : public SubscriptionUsageBase<I> {
 public:
  // One resource as the last notification that named it left it. The
  // document is shared, never changed: every holder reads the same bytes.
  struct ResourceEntry {
    std::wstring name;
    RlmiInstance::State state = RlmiInstance::active;
    boost::shared_ptr<const resip::Contents> body;
  };
  typedef std::map<resip::Uri, ResourceEntry> Entries;

  ListSubscription(const boost::shared_ptr<ISubscription>& subscription,
                   const boost::shared_ptr<INotificationCentre>& centre)
      : SubscriptionUsageBase<I>(subscription, centre) {}

 protected:
  // Another body than a multipart one whose first part is a resource list
  // throws ISubscription::UnknownMediaTypeException; the readers' errors
  // pass. No body at all is a list that holds no one: a server that keeps
  // no list for the user answers so (its plain presence service, which has
  // nothing for the list's address), and that answer is the list's whole
  // state. An old or repeated version changes nothing; a partial document
  // after a gap asks for the full state instead.
  void OnUpdated(const resip::Contents* body) override {
    notified_ = true;
    if (!body) {
      TakeEmptyState();
      SubscriptionUsageBase<I>::OnUpdated(body);
      return;
    }
    const auto* multipart = dynamic_cast<const resip::MultipartMixedContents*>(body);
    if (!multipart || multipart->parts().empty()) {
      BLOG_INFO(brisol::log_channel::subscription)
          << L"PresenceListSubscription::OnUpdated, can't get multipart document";
      BOOST_THROW_EXCEPTION(ISubscription::UnknownMediaTypeException());
    }
    const auto* rlmi = dynamic_cast<const ResourceListContents*>(multipart->parts().front().get());
    if (!rlmi) {
      BLOG_INFO(brisol::log_channel::subscription) << L"PresenceListSubscription::OnUpdated, can't get rlmi document";
      BOOST_THROW_EXCEPTION(ISubscription::UnknownMediaTypeException());
    }
    const std::int64_t version = rlmi->GetVersion();
    if (lastVersion_ != -1 && version != lastVersion_ + 1) {
      if (version <= lastVersion_) return;
      if (rlmi->GetState() == ResourceListContents::partial) {
        BLOG_INFO(brisol::log_channel::subscription)
            << L"PresenceListSubscription::OnUpdated, versions " << lastVersion_ + 1 << L" to " << version - 1
            << L" were missed: asking for the full state";
        RequestFullState();
        return;
      }
    }
    lastVersion_ = static_cast<std::int32_t>(version);
    // The server answers a SUBSCRIBE with the list's full state; a partial
    // document (one entry's news) may have been on its way before the
    // server read the SUBSCRIBE, and answers nothing.
    if (rlmi->GetState() == ResourceListContents::full) fullStateAwaited_ = false;
    Process(*multipart, *rlmi);
    SubscriptionUsageBase<I>::OnUpdated(body);
  }

  void OnTerminated(long code, const std::wstring& reason) override {
    terminateSubscriptions(code, reason);
    fullStateAwaited_ = false;
    notified_ = false;
    lastVersion_ = -1;
    resources_.clear();
    SubscriptionUsageBase<I>::OnTerminated(code, reason);
  }

  // A new dialog with the server numbers its notifications afresh: the
  // resources stay, the version is forgotten.
  void Restart() override {
    lastVersion_ = -1;
    notified_ = false;
    SubscriptionUsageBase<I>::Restart();
  }

  // The package's share of a processed notification, each set in URI order.
  virtual void processSubscriptions(const ResourceListContents& rlmi, const Entries& added, const Entries& updated,
                                    const Entries& removed) = 0;
  // Ends every package object with the code and reason.
  virtual void terminateSubscriptions(long code, const std::wstring& reason) = 0;

  std::int32_t GetLastVersion() const { return lastVersion_; }

  // A refresh of the dialog, whose answer is the list's full state (the
  // server's answer to what the SUBSCRIBE carries). False when none went
  // out (one is pending, the dialog is stopping or gone, or it has had no
  // notification yet: its first full state, on its way as the server
  // answers the SUBSCRIBE that made the dialog, would be taken for the
  // refresh's answer; the caller asks again once it has come).
  bool RequestFullState() {
    if (!notified_) return false;
    const boost::shared_ptr<ISubscription> subscription = this->GetSubscription();
    if (!subscription || !subscription->RequestRefresh()) return false;
    fullStateAwaited_ = true;
    return true;
  }
  // A refresh asked for by RequestFullState has had no full state yet.
  bool IsFullStateAwaited() const { return fullStateAwaited_; }

  // The document of a part, as every holder of it shares it (parsed once):
  // a copy of the part unless the package keeps something leaner.
  virtual boost::shared_ptr<const resip::Contents> Keep(const resip::Contents& part) const {
    return boost::shared_ptr<const resip::Contents>(part.clone());
  }

 private:
  // The full state of a list of no one: every resource known goes, and the
  // next document is taken whatever its version (it numbers a list the
  // server has only now).
  void TakeEmptyState() {
    BLOG_INFO(brisol::log_channel::subscription) << L"PresenceListSubscription::OnUpdated, no body: the list is empty";
    fullStateAwaited_ = false;
    lastVersion_ = -1;
    Entries removed = std::move(resources_);
    resources_.clear();
    processSubscriptions(ResourceListContents(), Entries(), Entries(), removed);
  }

  void Process(const resip::MultipartMixedContents& multipart, const ResourceListContents& rlmi) {
    BLOG_INFO(brisol::log_channel::subscription) << L"PresenceListSubscription::Process";
    // The first part of each Content-ID, looked up once per instance.
    std::unordered_map<std::string, const resip::Contents*> parts;
    parts.reserve(multipart.parts().size());
    for (const auto& part : multipart.parts()) {
      if (!part->exists(resip::h_ContentId)) continue;
      // The value as written, without a stream unless it has parameters.
      const auto& contentId = part->header(resip::h_ContentId);
      parts.emplace(contentId.parameters().empty() ? contentId.value().str() : resip::Data::from(contentId).str(),
                    part.get());
    }

    // The resources named, in URI order (the document's own map's), each
    // with its URI where the document keeps it. Each set below is filled in
    // that order, the order of its own keys: each entry goes in at its end
    // without a search.
    std::vector<std::pair<const resip::Uri*, ResourceEntry>> notified;
    notified.reserve(rlmi.GetResources().size());
    std::string key;  // reused for each Content-ID looked up
    for (const auto& [uri, resource] : rlmi.GetResources()) {
      for (const auto& [id, instance] : resource.GetInstances()) {
        std::wstring cid;
        if (!instance.GetCid(cid)) continue;
        key.assign(1, '<').append(brisol::WideToUtf8(cid)).push_back('>');
        const auto found = parts.find(key);
        if (found == parts.end()) continue;
        ResourceEntry entry;
        resource.GetName(entry.name);
        entry.state = instance.GetState();
        entry.body = Keep(*found->second);
        notified.emplace_back(&uri, std::move(entry));
        break;
      }
    }

    // Only what the notification names is looked at: a partial one of a few
    // members costs as little on a list of thousands. Each set is built in
    // URI order, as `notified` is.
    Entries added;
    Entries removed;
    Entries updated;
    if (rlmi.GetState() == ResourceListContents::full) {
      // Who it does not name is gone.
      Entries old = std::move(resources_);
      resources_.clear();
      for (auto& [named, entry] : notified) {
        const resip::Uri& uri = *named;
        const auto known = old.empty() ? old.end() : old.find(uri);
        if (entry.state == RlmiInstance::terminated) {
          removed.emplace_hint(removed.end(), uri, entry);
        } else {
          Entries& told = known == old.end() ? added : updated;
          told.emplace_hint(told.end(), uri, entry);
          resources_.emplace_hint(resources_.end(), uri, std::move(entry));
        }
        if (known != old.end()) old.erase(known);
      }
      for (auto& [uri, entry] : old) removed.emplace(uri, std::move(entry));
    } else {
      // A partial notification tells what it names, with its news.
      for (auto& [named, entry] : notified) {
        const resip::Uri& uri = *named;
        const auto known = resources_.find(uri);
        if (entry.state == RlmiInstance::terminated) {
          removed.emplace_hint(removed.end(), uri, entry);
          if (known != resources_.end()) resources_.erase(known);
        } else if (known == resources_.end()) {
          added.emplace_hint(added.end(), uri, entry);
          resources_.emplace(uri, std::move(entry));
        } else {
          updated.emplace_hint(updated.end(), uri, entry);
          known->second = std::move(entry);
        }
      }
    }
    BLOG_INFO(brisol::log_channel::subscription) << L"Call processSubscriptions()";
    processSubscriptions(rlmi, added, updated, removed);
  }


  Entries resources_;
  std::int32_t lastVersion_ = -1;
  bool fullStateAwaited_ = false;
  // The dialog has had a notification (of any kind) since it was made.
  bool notified_ = false;
};

}  // namespace mdl
