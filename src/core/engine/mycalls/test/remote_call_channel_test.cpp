// One remote call built from the dialogs of its Call-ID: what the user sees
// of it, which party a pick-up calls and the Replaces it carries.

#include "engine/mycalls/remote_call_channel.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "../../http/test/fake_account.h"
#include "engine/call/icall_media_source.h"
#include "engine/remote_settings/remote_settings.h"
#include "resip/name_addr.h"
#include "support/doubles/local_call_manager_double.h"

namespace remote_call_channel_test {

using mdl::DialogInfo;

// Records the calls a pick-up places; knows the Call-IDs a test gives it.
struct Calls : doubles::LocalCallManagerDouble {
  // The null result means a pick-up gets no call object back; a test reads what was asked for from
  // `requests`.
  mdl::ILocalCallChannel::Ptr CreateOutgoing(const mdl::OutgoingCallRequest& request) override {
    requests.push_back(request);
    return {};
  }
  bool IsLocalCallId(const std::wstring& id) const override {
    return std::find(localIds.begin(), localIds.end(), id) != localIds.end();
  }
  std::vector<mdl::OutgoingCallRequest> requests;
  std::vector<std::wstring> localIds;
};

// Takes over the base constructors and adds the call manager double, so `calls` shows what a
// channel asked for.
struct Account : httptest::FakeAccount {
  using httptest::FakeAccount::FakeAccount;
  mdl::ILocalCallManager* GetLocalCallManager() override { return &calls; }
  Calls calls;
};

// Settings of user ann with one answer place of her own, the desk phone. The b2buaMode feature is
// written only when asked for; otherwise the whole features element is absent.
boost::shared_ptr<mdl::IRemoteSettings> Configuration(bool b2bua) {
  return boost::make_shared<mdl::RemoteSettings>(
      std::string(R"(<user-info xmlns="urn:brisol:user-info"><user-settings><user-id>ann</user-id>)") +
      (b2bua ? "<features><feature><name>b2buaMode</name><enabled>true</enabled></feature></features>" : "") +
      R"(<answerplaces><answerplace type="DESKPHONE" label="Desk" uri="sip:desk@example.org"/></answerplaces>)"
      R"(</user-settings><sip-server-settings><domain>example.org</domain></sip-server-settings></user-info>)");
}

// Gives the account its settings and ann's address before a channel exists, because a channel is
// built against that account and compares parties with its user.
struct Rig {
  explicit Rig(bool b2bua = false) {
    account.remoteSettings = Configuration(b2bua);
    account.addressOfRecord = resip::NameAddr(resip::Data("<sip:ann@example.org>"));
  }
  boost::shared_ptr<mdl::RemoteCallChannel> Make(const DialogInfo& first) {
    // The listeners are connected after construction, so `seen` holds nothing of the first
    // dialog's intake. A second Make on the same rig overwrites both connections but keeps the
    // entries in `seen`.
    auto channel = boost::make_shared<mdl::RemoteCallChannel>(account, first);
    updated = channel->ConnectOnUpdated([this] { seen.push_back("updated"); });
    ended = channel->ConnectOnEnded([this] { seen.push_back("ended"); });
    return channel;
  }
  httptest::FakeSettings settings;
  httptest::FakeEngine engine{nullptr};
  Account account{engine, settings};
  std::vector<std::string> seen;
  mdl::IRemoteCallChannel::NotifySignal::Connection updated;
  mdl::IRemoteCallChannel::NotifySignal::Connection ended;
};

resip::Uri Uri(const std::string& text) { return resip::Uri(resip::Data(text)); }

// A dialog of ann's: she calls bob unless `receiver`, from her desk phone.
DialogInfo Dialog(const std::wstring& id, std::optional<DialogInfo::State> state, bool receiver = false) {
  DialogInfo dialog(id);
  dialog.callId = L"call-1";
  // The tags stay with their parties whoever calls: the local one is ann's, the remote one bob's.
  // Pick-up tests rely on this to tell which tag went where.
  dialog.localTag = L"ann-tag";
  dialog.remoteTag = L"bob-tag";
  dialog.state = state;
  // Otherwise the direction stays unset, which the channel takes as ann calling.
  if (receiver) dialog.direction = DialogInfo::receiver;
  dialog.local.identity = Uri("sip:ann@example.org");
  dialog.local.displayName = L"Ann";
  // The target differs from the identity above, so a test comparing targets can tell that a
  // pick-up calls the device and not the public address.
  dialog.local.target = Uri("sip:ann@10.0.0.1:5060");
  dialog.local.targetParameters[L"aptype"] = L"DESKPHONE";
  dialog.remote.identity = Uri("sip:bob@example.org");
  dialog.remote.displayName = L"Bob";
  dialog.remote.target = Uri("sip:bob@10.0.0.2:5060");
  return dialog;
}

// Turns an address into text, so that a failed comparison shows both sides readably.
std::string Text(const resip::Uri& uri) {
  std::ostringstream text;
  uri.encode(text);
  return text.str();
}

TEST(RemoteCallChannel, StateTextFollowsTheDialogShown) {
  struct Row {
    const char* name;
    std::vector<DialogInfo> dialogs;
    std::wstring text;
  };
  // All the variants are confirmed dialogs. Only the media service parameter turns "Connected"
  // into "Queued" or "Parked", and it counts on the local side as well as on the remote one.
  DialogInfo queued = Dialog(L"d1", DialogInfo::confirmed);
  queued.remote.targetParameters[L"brisol-media-service"] = L"queued";
  DialogInfo parked = Dialog(L"d1", DialogInfo::confirmed);
  parked.remote.targetParameters[L"brisol-media-service"] = L"parked";
  DialogInfo both = parked;
  both.local.targetParameters[L"brisol-media-service"] = L"queued";
  // With several dialogs the ringing one is shown, even when it was added after a confirmed one.
  // Between the two media services, queued goes before parked. A dialog with no state reads like a
  // terminated one.
  const std::vector<Row> rows = {
      {"a ringing fork beside a running one", {Dialog(L"d1", DialogInfo::confirmed), Dialog(L"d2", DialogInfo::early)},
       L"Ringing"},
      {"trying", {Dialog(L"d1", DialogInfo::trying)}, L"Ringing"},
      {"confirmed", {Dialog(L"d1", DialogInfo::confirmed)}, L"Connected"},
      {"queued", {queued}, L"Queued"},
      {"parked", {parked}, L"Parked"},
      {"queued on one side, parked on the other", {both}, L"Queued"},
      {"no state", {Dialog(L"d1", std::nullopt)}, L"Disconnected"},
      {"terminated", {Dialog(L"d1", DialogInfo::terminated)}, L"Disconnected"},
  };
  for (const Row& row : rows) {
    Rig rig;
    const auto channel = rig.Make(row.dialogs.front());
    // The first dialog went in through the constructor, so adding starts at index 1.
    for (std::size_t i = 1; i < row.dialogs.size(); ++i) channel->AddDialog(row.dialogs[i]);
    EXPECT_EQ(channel->GetStateText(), row.text) << row.name;
  }
}

TEST(RemoteCallChannel, DirectionDecidesWhoCalls) {
  Rig rig;
  const auto outgoing = rig.Make(Dialog(L"d1", DialogInfo::confirmed));
  mdl::RemoteId from;
  ASSERT_TRUE(outgoing->GetFromIdentity(from));
  EXPECT_EQ(from.GetAddress(), L"ann@example.org");
  EXPECT_TRUE(outgoing->IsCallingPartyUser());
  // Same parties, but now ann receives: the remote party bob becomes the caller, and the desk
  // phone on ann's local side turns into the answer place of the called party.
  const auto incoming = rig.Make(Dialog(L"d1", DialogInfo::early, true));
  ASSERT_TRUE(incoming->GetFromIdentity(from));
  EXPECT_EQ(from.GetAddress(), L"bob@example.org");
  EXPECT_EQ(incoming->GetToAnswerPlace(), L"DESKPHONE");
  EXPECT_FALSE(incoming->IsCallingPartyUser());
}

// Which party the server marks as internal follows who calls; the subject
// is the remote target's.
TEST(RemoteCallChannel, InternalPartiesAndSubject) {
  struct Row {
    const char* name;
    bool receiver;
    bool remoteInternal;
    bool fromInternal;
    bool toInternal;
  };
  // Only bob, the remote party, is ever marked. He is the called party when ann calls, so the mark
  // shows on the "to" side, and moves to the "from" side when he calls.
  const std::vector<Row> rows = {
      {"ann calls bob, bob internal", false, true, false, true},
      {"bob calls ann, bob internal", true, true, true, false},
      {"ann calls bob, nobody internal", false, false, false, false},
  };
  for (const Row& row : rows) {
    Rig rig;
    DialogInfo dialog = Dialog(L"d1", DialogInfo::confirmed, row.receiver);
    if (row.remoteInternal) dialog.remote.targetParameters[L"brisol-user-type"] = L"internal";
    dialog.remote.targetParameters[L"subject"] = L"Invoice 42";
    const auto channel = rig.Make(dialog);
    EXPECT_EQ(channel->IsFromInternal(), row.fromInternal) << row.name;
    EXPECT_EQ(channel->IsToInternal(), row.toInternal) << row.name;
    EXPECT_EQ(channel->GetInfo(), L"Invoice 42") << row.name;
  }
  // Without a subject parameter the info is an empty text.
  Rig rig;
  EXPECT_EQ(rig.Make(Dialog(L"d1", DialogInfo::confirmed))->GetInfo(), L"");
}

// A call ringing on the desk phone: the pick-up calls the caller and
// replaces the caller's early dialog.
TEST(RemoteCallChannel, PickUpOfACallRingingOnTheDeskPhone) {
  Rig rig;
  const auto channel = rig.Make(Dialog(L"d1", DialogInfo::early, true));
  EXPECT_TRUE(channel->IsOnOwnAnswerPlace());
  // Side 0 is the calling party, the one the new call goes to. Here bob calls ann, so his target
  // is the one dialled.
  EXPECT_EQ(channel->GetPickupSide(), 0);
  ASSERT_TRUE(channel->CanPickUp());
  EXPECT_TRUE(channel->IsPickupEarlyOnly());
  EXPECT_EQ(Text(channel->GetPickupRecord()->target), "sip:bob@10.0.0.2:5060");
  EXPECT_EQ(channel->GetCallingPartyTag(), L"bob-tag");

  channel->PickUp();
  ASSERT_EQ(rig.account.calls.requests.size(), 1u);
  const mdl::OutgoingCallRequest& request = rig.account.calls.requests.front();
  EXPECT_EQ(Text(request.target.uri()), "sip:bob@10.0.0.2:5060");
  // Checked before the members are read, because a request may come without a Replaces.
  ASSERT_TRUE(request.replaces);
  EXPECT_EQ(request.replaces->callId, "call-1");
  // The tags are seen from the party that receives the new call. Bob gets it, and his own tag is
  // the To tag there, while ann's is the From tag. Swapped, his device would not find the dialog
  // to replace.
  EXPECT_EQ(request.replaces->toTag, "bob-tag");
  EXPECT_EQ(request.replaces->fromTag, "ann-tag");
  // The dialog was still ringing. The flag keeps the request from taking over a call that has been
  // answered in the meantime.
  EXPECT_TRUE(request.replaces->earlyOnly);
}

// The new call takes the replaced party with its target parameters: a
// camped-on call keeps the time it first came in, unless that is no number.
TEST(RemoteCallChannel, PickUpCarriesTheReplacedPartysParameters) {
  struct Row {
    const char* name;
    std::optional<std::wstring> received;
    std::optional<std::wstring> passed;
  };
  // The value must be a number as a whole: "12s" is dropped rather than read as 12, and the
  // request then has no such entry.
  const std::vector<Row> rows = {
      {"a number", L"120", L"120"},
      {"none", std::nullopt, std::nullopt},
      {"no number", L"12s", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig;
    // Ringing on ann's desk phone: bob is called back, ann's side is replaced.
    DialogInfo dialog = Dialog(L"d1", DialogInfo::early, true);
    // Given in every row and expected unchanged in every row, so a bad or missing receive time
    // must not cost the other parameters.
    dialog.local.targetParameters[L"x-camp-on-duration"] = L"30";
    if (row.received) dialog.local.targetParameters[L"x-initial-received"] = *row.received;
    const auto channel = rig.Make(dialog);
    channel->PickUp();
    ASSERT_EQ(rig.account.calls.requests.size(), 1u);
    const mdl::OutgoingCallRequest& request = rig.account.calls.requests.front();
    ASSERT_TRUE(request.replacedParty);
    // The replaced party is ann's side, the one whose phone rings, and not bob, who is called.
    EXPECT_EQ(request.replacedParty->GetAddress(), L"ann@example.org");
    EXPECT_EQ(request.replacedProperties.at(L"x-camp-on-duration"), L"30");
    const auto found = request.replacedProperties.find(L"x-initial-received");
    // Fatal on a mismatch, because the next check reads through `found`, which must not be the end
    // iterator.
    ASSERT_EQ(found != request.replacedProperties.end(), row.passed.has_value());
    // The test runs within the second of the dialog's report.
    if (row.passed) {
      // Leaves room for a second passing during the test: for 120, a value of 121 is still
      // accepted.
      EXPECT_LE(std::stol(found->second) - std::stol(*row.passed), 1);
    }
  }
}

// Covers which side a pick-up calls when the user's own device or a parked party gives way, and
// when no pick-up is possible. In each row PickUp is called as well, so that the answer of
// CanPickUp and the request placed agree.
TEST(RemoteCallChannel, PickUpTargets) {
  struct Row {
    const char* name;
    DialogInfo dialog;
    bool canPickUp;
    // 0 calls the calling party, 1 the called one. Rows that cannot be picked up expect 0 too, so
    // the side means something only when CanPickUp is true.
    int side;
    const char* target;
  };
  DialogInfo mobile = Dialog(L"d1", DialogInfo::confirmed);
  mobile.local.targetParameters[L"aptype"] = L"mobile_voip";
  // Carol replaces ann as the caller, so the user is no party and only the parked mark makes a
  // pick-up possible. Bob's side is parked, so the caller is called. The target still reads ann
  // because just the identity was changed.
  DialogInfo parkedByOther = Dialog(L"d1", DialogInfo::confirmed);
  parkedByOther.local.identity = Uri("sip:carol@example.org");
  parkedByOther.remote.targetParameters[L"brisol-media-service"] = L"parked";
  // The mirror case: the mark moves from bob's side to the caller's, and the pick-up now calls
  // bob, side 1.
  DialogInfo callerParked = parkedByOther;
  callerParked.remote.targetParameters.clear();
  callerParked.local.targetParameters[L"brisol-media-service"] = L"parked";
  // A Replaces needs both tags, so a ringing call that could otherwise be picked up is refused. An
  // empty tag counts the same as a missing one.
  DialogInfo noTag = Dialog(L"d1", DialogInfo::early, true);
  noTag.localTag.reset();
  DialogInfo emptyTag = noTag;
  emptyTag.localTag = L"";
  DialogInfo targetOnly = Dialog(L"d1", DialogInfo::confirmed, true);
  // The caller's identity is gone but the target remains, and the target is what a pick-up dials.
  targetOnly.remote.identity.reset();
  const std::vector<Row> rows = {
      // Ann's own mobile calls bob: the mobile leaves, bob stays.
      {"the user's mobile calls out", mobile, true, 1, "sip:bob@10.0.0.2:5060"},
      {"called side parked", parkedByOther, true, 0, "sip:ann@10.0.0.1:5060"},
      {"calling side parked", callerParked, true, 1, "sip:bob@10.0.0.2:5060"},
      {"no local tag", noTag, false, 0, ""},
      {"an empty local tag", emptyTag, false, 0, ""},
      {"a caller known by target only", targetOnly, true, 0, "sip:bob@10.0.0.2:5060"},
  };
  for (const Row& row : rows) {
    Rig rig;
    const auto channel = rig.Make(row.dialog);
    EXPECT_EQ(channel->CanPickUp(), row.canPickUp) << row.name;
    EXPECT_EQ(channel->GetPickupSide(), row.side) << row.name;
    // The record is read only where a pick-up is possible.
    if (row.canPickUp) {
      EXPECT_EQ(Text(channel->GetPickupRecord()->target), row.target) << row.name;
      // These rows all hold confirmed dialogs, so the replacement must not be limited to a ringing
      // one.
      EXPECT_FALSE(channel->IsPickupEarlyOnly()) << row.name;
    }
    // Called in the refused rows as well, where it must place no request.
    channel->PickUp();
    EXPECT_EQ(rig.account.calls.requests.size(), row.canPickUp ? 1u : 0u) << row.name;
  }
}

// Walks one channel through adding, repeating, updating and removing dialogs, and compares all the
// notifications at the end as one ordered list.
TEST(RemoteCallChannel, DialogIntake) {
  Rig rig;
  const auto channel = rig.Make(Dialog(L"d1", DialogInfo::early));
  channel->AddDialog(Dialog(L"d2", DialogInfo::early));
  // A dialog id already held keeps its first record.
  channel->AddDialog(Dialog(L"d2", DialogInfo::confirmed));
  EXPECT_EQ(channel->GetStateText(), L"Ringing");
  // An update of a dialog never added still tells the listeners.
  channel->UpdateDialog(Dialog(L"d9", DialogInfo::confirmed));
  // Both forks have to be confirmed before the text changes: with d1 confirmed and d2 still early
  // the channel would go on showing "Ringing".
  channel->UpdateDialog(Dialog(L"d1", DialogInfo::confirmed));
  channel->UpdateDialog(Dialog(L"d2", DialogInfo::confirmed));
  EXPECT_EQ(channel->GetStateText(), L"Connected");
  // The first removal leaves d2 in the channel, so the call goes on. The end is told once, as the
  // last entry, when no dialog is left.
  channel->RemoveDialog(Dialog(L"d1", DialogInfo::terminated));
  channel->RemoveDialog(Dialog(L"d2", DialogInfo::terminated));
  EXPECT_EQ(rig.seen, (std::vector<std::string>{"updated", "updated", "updated", "updated", "updated", "updated", "ended"}));
}

// kamailio tells a dialog's tags and targets only while it rings.
TEST(RemoteCallChannel, AnUpdateWithoutTagsOrTargetsKeepsThoseKnown) {
  Rig rig;
  const auto channel = rig.Make(Dialog(L"d1", DialogInfo::early, true));
  // The same dialog, now confirmed, with both tags and bob's target missing. Taken over as it is,
  // it would wipe what a pick-up needs.
  DialogInfo confirmed = Dialog(L"d1", DialogInfo::confirmed, true);
  confirmed.localTag.reset();
  confirmed.remoteTag.reset();
  confirmed.remote.target.reset();
  channel->UpdateDialog(confirmed);
  EXPECT_EQ(channel->GetStateText(), L"Connected");
  // Possible only because the tags from the ringing dialog were kept. The state does come from the
  // update, which is why the early-only limit is gone.
  ASSERT_TRUE(channel->CanPickUp());
  EXPECT_FALSE(channel->IsPickupEarlyOnly());
  EXPECT_EQ(channel->GetCallingPartyTag(), L"bob-tag");
  EXPECT_EQ(Text(channel->GetPickupRecord()->target), "sip:bob@10.0.0.2:5060");
}

TEST(RemoteCallChannel, IdsAndLocalCalls) {
  {
    Rig rig;
    DialogInfo dialog = Dialog(L"d1", DialogInfo::confirmed);
    // The id is known as a local call's, yet with the mode off the channel neither reports it nor
    // counts the call as local.
    dialog.local.targetParameters[L"device-call-id"] = L"device-7";
    rig.account.calls.localIds = {L"device-7"};
    const auto channel = rig.Make(dialog);
    // Outside the back-to-back mode the dialog's Call-ID is the id.
    EXPECT_EQ(channel->GetDeviceCallId(), L"");
    EXPECT_EQ(channel->GetId(), L"call-1");
    EXPECT_FALSE(channel->IsLocalCall());
  }
  {
    Rig rig(true);
    DialogInfo dialog = Dialog(L"d1", DialogInfo::confirmed);
    // With the mode on, the device's id becomes the channel's id and makes the call local, while
    // GetCallId still gives the dialog's own Call-ID.
    dialog.remote.targetParameters[L"device-call-id"] = L"device-7";
    rig.account.calls.localIds = {L"device-7"};
    const auto channel = rig.Make(dialog);
    EXPECT_EQ(channel->GetId(), L"device-7");
    EXPECT_EQ(channel->GetCallId(), L"call-1");
    EXPECT_TRUE(channel->IsLocalCall());
  }
  {
    Rig rig;
    DialogInfo dialog = Dialog(L"d1", DialogInfo::confirmed);
    // The initial call id can mark a call as local too, without the back-to-back mode.
    dialog.remote.targetParameters[L"initial-call-id"] = L"mine";
    const auto channel = rig.Make(dialog);
    EXPECT_FALSE(channel->IsLocalCall());
    // A call of this client's that starts later makes it local.
    rig.account.calls.localIds = {L"mine"};
    // The id is put in the list first and the signal raised after it, so a channel that looks the
    // id up on the signal finds it. The signal carries no call here, so the match has to come from
    // the id.
    rig.account.calls.added(nullptr);
    EXPECT_TRUE(channel->IsLocalCall());
  }
}

}  // namespace remote_call_channel_test
