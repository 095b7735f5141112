#pragma once
// A conversation and an instant-message service that the test drives: what
// the window hands them is recorded, what the peer does is a call away.

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/contact/contact.h"
#include "engine/contact/remote_id.h"
#include "engine/im/iim_channel.h"
#include "engine/im/iim_manager.h"
#include "engine/media/test/memory_settings.h"
#include "engine/settings/settings_batch.h"
#include "messaging/chat_window/chat_services.h"
#include "resip/name_addr.h"

namespace chatdoubles {

// Settings that keep what a batch writes (the windows save their choices so).
struct StoredSettings : mediatest::MemorySettings {
  // Each entry of the batch goes through SetString, so a test reads a committed choice back like a
  // setting written singly.
  void Commit(mdl::SettingsBatch& batch) override {
    for (const auto& [key, value] : batch.TakeEntries()) SetString(key, value);
  }
  // Asks with "-" as the fallback and takes that answer as absence, so a key whose stored value is
  // "-" counts as missing too.
  bool Has(const std::wstring& key) const { return GetString(key, L"-") != L"-"; }
};

// What a conversation was asked to do; it outlives the conversation.
struct ChannelRecord {
  // Cleared by the channel's destructor, so it tells whether the window has let go of the
  // conversation.
  bool alive = true;
  std::vector<std::wstring> sent;
  // Holds "send", "resend", "composing" and "stopped" in the order of the calls; a sent text adds
  // one entry here and one to sent.
  std::vector<std::string> events;
};

class ChannelDouble : public mdl::IImChannel {
 public:
  // The references bind before the record is moved from, because sent and events are declared
  // ahead of record_. Moving them below it would dereference an emptied pointer.
  ChannelDouble(boost::shared_ptr<mdl::Contact> contact, std::shared_ptr<ChannelRecord> record)
      : sent(record->sent), events(record->events), contact_(std::move(contact)), record_(std::move(record)) {}
  // Listeners hear of the end while all members still exist; alive turns false only after they
  // have run.
  ~ChannelDouble() override {
    destroyed_(this);
    record_->alive = false;
  }

  // Records the text and reports no outcome. A failure reaches the window only when the test calls
  // Fail.
  void SendMessage(const std::wstring& text, bool resend) override {
    sent.push_back(text);
    events.push_back(resend ? "resend" : "send");
  }
  boost::shared_ptr<mdl::Contact> GetContact() override { return contact_; }
  void NotifyComposing() override { events.push_back("composing"); }
  void NotifyComposingStopped() override { events.push_back("stopped"); }

  DestroyedSignal::Connection ConnectOnDestroyed(const DestroyedSignal::Slot& slot) override {
    return destroyed_.Connect(slot);
  }
  MessageReceivedSignal::Connection ConnectOnMessageReceived(const MessageReceivedSignal::Slot& slot) override {
    return received_.Connect(slot);
  }
  NoticeSignal::Connection ConnectOnMessageSent(const NoticeSignal::Slot& slot) override { return sent_.Connect(slot); }
  MessageFailedSignal::Connection ConnectOnMessageFailed(const MessageFailedSignal::Slot& slot) override {
    return failed_.Connect(slot);
  }
  NoticeSignal::Connection ConnectOnComposing(const NoticeSignal::Slot& slot) override {
    return composing_.Connect(slot);
  }
  NoticeSignal::Connection ConnectOnComposingStopped(const NoticeSignal::Slot& slot) override {
    return stopped_.Connect(slot);
  }

  // The peer.
  void Receive(const std::wstring& text) { received_(text); }
  void Fail(int code, const std::wstring& reason) { failed_(code, reason); }
  void PeerTypes() { composing_(); }
  void PeerStops() { stopped_(); }

  // Both refer into the record that record_ keeps, so they are valid for the channel's life;
  // afterwards go through ImManagerDouble::records.
  std::vector<std::wstring>& sent;
  std::vector<std::string>& events;

 private:
  boost::shared_ptr<mdl::Contact> contact_;
  std::shared_ptr<ChannelRecord> record_;
  DestroyedSignal destroyed_;
  MessageReceivedSignal received_;
  NoticeSignal sent_;
  MessageFailedSignal failed_;
  NoticeSignal composing_;
  NoticeSignal stopped_;
};

inline boost::shared_ptr<mdl::Contact> ContactOf(const std::string& nameAddr) {
  return boost::make_shared<mdl::Contact>(mdl::RemoteId(resip::NameAddr(resip::Data(nameAddr)), false));
}

// Makes a conversation for each request and announces it, as the account's
// service does.
class ImManagerDouble : public mdl::IImManager {
 public:
  mdl::IImChannel* CreateChannel(const resip::NameAddr& peer, const mdl::Contact& contact, bool incoming) override {
    resip::NameAddr named(peer);
    if (named.displayName().empty()) named.displayName() = resip::Data(brisol::WideToUtf8(contact.GetDisplayName()));
    return Announce(boost::make_shared<mdl::Contact>(mdl::RemoteId(named, false)), incoming);
  }
  NewChannelSignal::Connection ConnectOnNewChannel(const NewChannelSignal::Slot& slot) override {
    return newChannel_.Connect(slot);
  }
  void OnMessageArrived(const Responder&, const resip::SipMessage&) override {}
  void OnMessageSuccess(const resip::NameAddr&, const resip::SipMessage&) override {}
  void OnMessageFailure(const resip::NameAddr&, const resip::SipMessage&, std::unique_ptr<resip::Contents>) override {}

  // A conversation the peer starts (its first text is for the test to send).
  ChannelDouble* PeerStarts(const std::string& nameAddr) { return Announce(ContactOf(nameAddr), true); }

  // The last conversation made; it must still be alive.
  ChannelDouble* Last() const { return channels.empty() ? nullptr : channels.back(); }
  // Counts conversations from 0 in order of creation and throws std::out_of_range for one never
  // made. It reads the record, so it also works once the channel is gone.
  bool IsAlive(std::size_t index) const { return records.at(index)->alive; }

  // Owned by whoever took them (the windows): valid while alive.
  std::vector<ChannelDouble*> channels;
  // Same order and index as channels, but these entries stay valid after their channel dies.
  std::vector<std::shared_ptr<ChannelRecord>> records;

 private:
  // Creates the channel without keeping ownership: whoever receives it through the signal has to
  // delete it.
  ChannelDouble* Announce(const boost::shared_ptr<mdl::Contact>& contact, bool incoming) {
    records.push_back(std::make_shared<ChannelRecord>());
    auto* channel = new ChannelDouble(contact, records.back());
    channels.push_back(channel);
    // Fired after both lists are filled, so a slot that looks at Last() already finds this
    // conversation.
    newChannel_(channel, incoming);
    return channel;
  }

  NewChannelSignal newChannel_;
};

// A peer's presence the test changes.
class PresenceDouble : public gui::IChatPresence {
 public:
  bool IsOpen() const override { return open; }
  bool IsIdle() const override { return idle; }
  bool SupportsCollaboration() const override { return collaboration; }
  boost::shared_ptr<mdl::Presentity> GetPresentity() const override { return nullptr; }
  ChangedSignal::Connection ConnectOnChanged(const ChangedSignal::Slot& slot) override { return changed_.Connect(slot); }

  // All three flags are set before the signal, so a listener never sees a mix of old and new.
  // Leaving out the last argument turns collaboration back on, and the signal fires even if
  // nothing differs.
  void Set(bool isOpen, bool isIdle, bool supportsCollaboration = true) {
    open = isOpen;
    idle = isIdle;
    collaboration = supportsCollaboration;
    changed_();
  }

  // Setting these directly changes the answers without telling listeners; use Set when the window
  // should notice.
  bool open = true;
  bool idle = false;
  bool collaboration = true;

 private:
  ChangedSignal changed_;
};

}  // namespace chatdoubles
