/*
 * Finds the conversation for incoming MESSAGEs and for answers, and opens conversations for new
 * peers. channels_ maps a peer's address to its newest conversation and serves routing by sender;
 * live_ holds each conversation made here until it is destroyed and serves routing by Call-ID.
 * Both hold plain pointers, kept valid by the destroyed signal that OpenChannel connects and
 * OnChannelDestroyed handles. The destructor cuts those connections and detaches the
 * conversations, which may live on in their windows.
 */
#include "engine/im/im_manager.h"

#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "engine/contact/contact.h"
#include "engine/im/im_channel.h"
#include "resip/contents.h"
#include "resip/sip_message.h"
#include "sip_manager/sip_vocabulary.h"

namespace mdl {

namespace {

bool IsNotice(const resip::SipMessage& request) {
  if (!request.exists(resip::h_ContentType)) return false;
  const resip::Mime& type = request.header(resip::h_ContentType);
  std::string text = type.type().str();
  if (!type.subType().empty()) text += "/" + type.subType().str();
  const std::wstring wide = brisol::Widen(text);
  return wide == kContentTypeIsComposing || wide == kContentTypeImdn;
}

}  // namespace

ImManager::ImManager(IUserAccount& account, ITimerSource& timers) : account_(account), timers_(timers) {}

ImManager::~ImManager() {
  // The conversations stay with their windows: none may reach this manager
  // again, and none may send for an account that is going.
  for (auto& [channel, connection] : std::exchange(live_, {})) {
    // Cut before unclaimed_ is cleared below: deleting those channels fires their destroyed
    // signal, which would otherwise call back into this object.
    connection.disconnect();
    channel->OnManagerGone();
  }
  channels_.clear();
  unclaimed_.clear();
}

// URI parameters such as transport do not reach the key, so they do not split one peer into two
// conversations.
std::wstring ImManager::PeerKey(const resip::Uri& uri) {
  return brisol::Widen(resip::Data::from(uri.getAorAsUri()).str());
}

IImChannel* ImManager::CreateChannel(const resip::NameAddr& peer, const Contact& contact, bool incoming) {
  RemoteId identity(peer, false);
  // The peer's own name, else the one the caller knows the contact by.
  if (identity.GetDisplayName().empty() && !contact.GetDisplayName().empty()) {
    resip::NameAddr named(peer);
    named.displayName() = resip::Data(brisol::WideToUtf8(contact.GetDisplayName()));
    identity = RemoteId(named, false);
  }
  return OpenChannel(boost::make_shared<Contact>(identity), incoming);
}

ImChannel* ImManager::OpenChannel(boost::shared_ptr<Contact> contact, bool incoming) {
  auto* channel = new ImChannel(account_, std::move(contact), timers_);  // NOLINT: handed to its owner below
  const std::wstring key = PeerKey(channel->GetContact()->GetRemoteId().GetNameAddr().uri());
  // Replaces an earlier conversation with the same peer; that one stays in live_ and still gets
  // the answers to its own MESSAGEs.
  channels_[key] = channel;
  live_[channel] = channel->ConnectOnDestroyed([this](IImChannel* gone) { OnChannelDestroyed(gone); })->release();
  if (incoming && !newChannel_.HasConnections()) {
    // Nobody to show it to (no chat window yet): the manager keeps it.
    unclaimed_.emplace_back(channel);
    return channel;
  }
  // The receiver takes it.
  newChannel_(channel, incoming);
  return channel;
}

void ImManager::OnChannelDestroyed(IImChannel* gone) {
  for (auto it = channels_.begin(); it != channels_.end(); ++it) {
    // Compared by pointer: a conversation that a newer one has replaced is not in this table, and
    // the newer entry must stay.
    if (it->second == gone) {
      channels_.erase(it);
      break;
    }
  }
  const auto live = live_.find(static_cast<ImChannel*>(gone));
  if (live != live_.end()) {
    live->second.disconnect();
    live_.erase(live);
  }
}

// The tag in To is the id that a channel sent in Reply-To. Without a tag the peer's newest
// conversation takes the request; with one, it does so only if its id matches. A null result
// becomes a 302, on which an ImChannel at the other end can repeat the text once.
ImChannel* ImManager::Route(const resip::SipMessage& request) {
  const std::wstring key = PeerKey(request.header(resip::h_From).uri());
  const resip::NameAddr& to = request.header(resip::h_To);
  const bool tagged = to.exists(p_conversationPartyTag);
  const auto found = channels_.find(key);
  if (found != channels_.end()) {
    if (!tagged) return found->second;
    return brisol::Widen(to.param(p_conversationPartyTag).str()) == found->second->GetId() ? found->second : nullptr;
  }
  // A tag names a conversation that is over; notices open none.
  if (tagged || IsNotice(request)) return nullptr;
  const RemoteId identity(request);
  return OpenChannel(boost::make_shared<Contact>(identity), true);
}

void ImManager::OnMessageArrived(const Responder& responder, const resip::SipMessage& request) {
  ImChannel* channel = nullptr;
  try {
    channel = Route(request);
  } catch (const std::exception& e) {
    // A sender the program cannot name (no address in From) gets no
    // conversation.
    BLOG_WARNING(brisol::log_channel::sipmanager) << L"ImManager: no conversation for " << brisol::Utf8ToWide(brisol::MaskCredentials(request.brief().view()))
                            << L": " << brisol::Utf8ToWide(e.what());
  }
  if (!channel) {
    responder(302);
    return;
  }
  channel->OnIncomingMessage(request);
  responder(200);
}

// The Call-ID decides first because two live conversations can share a peer, and because a reply
// target can differ from the address the peer is filed under. The fallback by address can return
// null, and the answer is then dropped.
ImChannel* ImManager::ChannelOfAnswer(const resip::NameAddr& to, const resip::SipMessage& response) const {
  if (response.exists(resip::h_CallId)) {
    const resip::Data& callId = response.header(resip::h_CallId).value();
    for (const auto& [channel, connection] : live_) {
      if (channel->Awaits(callId)) return channel;
    }
  }
  const auto found = channels_.find(PeerKey(to.uri()));
  return found == channels_.end() ? nullptr : found->second;
}

void ImManager::OnMessageSuccess(const resip::NameAddr& to, const resip::SipMessage& response) {
  if (ImChannel* channel = ChannelOfAnswer(to, response)) channel->OnSendSuccess(to, response);
}

void ImManager::OnMessageFailure(const resip::NameAddr& to, const resip::SipMessage& response,
                                 std::unique_ptr<resip::Contents> sent) {
  if (ImChannel* channel = ChannelOfAnswer(to, response)) channel->OnSendFailure(to, response, std::move(sent));
}

}  // namespace mdl
