#include "engine/presence/personal_presence_manager.h"

#include <exception>
#include <map>

#include <boost/any.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/notification_base.h"
#include "brisolutils/notification_centre.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "brisolutils/url_builder.h"
#include "engine/account/iuser_account.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/date_time_text.h"
#include "engine/http/http_request.h"
#include "engine/iengine.h"
#include "engine/presence/contact_presence_request.h"
#include "engine/presence/document_text.h"
#include "engine/publication/ipublication_usage.h"
#include "engine/publication/ipublish_uac.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/remote_settings/iremote_settings_manager.h"
#include "engine/settings/isettings_manager.h"
#include "engine/sip/iua_services.h"
#include "engine/subscription/ipresence_uac.h"
#include "engine/subscription/presentity_subscription.h"
#include "platform/idle_detector.h"
#include "platform/local_machine.h"
#include "resip/dum/user_profile.h"
#include "sip_manager/bodies/pidf_contents.h"
#include "sip_manager/sip_vocabulary.h"

namespace mdl::presence {

namespace {

#define PRESENCE_LOG(level) BLOG_##level(brisol::log_channel::presence)

// The program's contact namespace, in which the server reads presence changes.
const wchar_t kUntilNextWorkingDay[] = L"untilnextworkingday";
const wchar_t kFeatureUntilNextWorkingDay[] = L"presenceUntilNextWorkingDay";


std::wstring MachineId() {
  try {
    return localmachine::GetMacAddress();
  } catch (const std::exception& e) {
    PRESENCE_LOG(ERROR) << L"PersonalPresenceManager::PersonalPresenceManager, Can't GetMacAddress, "
                        << brisol::Widen(e.what());
    return L"dummyId";
  }
}

PersonalPresenceParts WithDefaults(PersonalPresenceParts parts) {
  if (!parts.now) parts.now = [] { return boost::posix_time::second_clock::universal_time(); };
  return parts;
}

}  // namespace

PersonalPresenceManager::PersonalPresenceManager(IUserAccount& account, PersonalPresenceParts parts)
    : account_(account),
      timers_(parts.timers ? *parts.timers : GlibTimerSource()),
      parts_(WithDefaults(std::move(parts))),
      personDocument_(std::make_unique<PidfContents>()),
      deviceDocument_(std::make_unique<PidfContents>()) {
  PRESENCE_LOG(TRACE) << L"PersonalPresenceManager constructor";
  personDocument_->ResetPresence();
}

PersonalPresenceManager::~PersonalPresenceManager() {
  PRESENCE_LOG(TRACE) << L"PersonalPresenceManager destructor";
  presentityChanged_.reset();
  presentityEnded_.reset();
  ownPresentity_.reset();
  publicationConnection_.reset();
  if (publication_) publication_->ForceStop();
}

// --- start and stop -----------------------------------------------------------------

void PersonalPresenceManager::ReadConfiguration() {
  ownAddress_ = account_.GetAddressOfRecord();
  if (const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings()) {
    publishExpires_ = remote->GetPublishExpires(publishExpires_);
    publishIdle_ = remote->GetPublishIdle(publishIdle_);
    publishIdleThreshold_ = remote->GetPublishIdleThreshold(publishIdleThreshold_);
  }
  PRESENCE_LOG(DEBUG) << L"PersonalPresenceManager::ReadConfiguration";
  PRESENCE_LOG(DEBUG) << L"publish-expires= " << publishExpires_;
  PRESENCE_LOG(DEBUG) << L"publish-idle= " << publishIdle_;
  PRESENCE_LOG(DEBUG) << L"publish-idle-threshold= " << publishIdleThreshold_ * 1000;
}

void PersonalPresenceManager::BuildDeviceDocument() {
  deviceDocument_ = std::make_unique<PidfContents>();
  const resip::Uri& own = ownAddress_.uri();
  PidfTuple program(L"1");
  program.SetOpen(true);
  program.SetDeviceId(machineId_);
  program.SetMessage(true);
  program.SetAudio(true);
  program.SetDescription(L"Vozerudiv");
  program.SetDuplex(PidfTuple::full);
  deviceDocument_->AddTuple(L"1", program);
  PidfTuple intercom(L"2");
  intercom.SetOpen(true);
  intercom.SetDeviceId(machineId_);
  intercom.SetMessage(true);
  intercom.SetAudio(true);
  intercom.SetDescription(L"Intercom");
  intercom.SetDuplex(PidfTuple::receiveOnly);
  resip::Uri contact = own;
  contact.param(p_intercom) = "true";
  intercom.SetContact(contact);
  deviceDocument_->AddTuple(L"2", intercom);
  PidfDevice device(L"3");
  device.SetDeviceId(machineId_);
  // The state the idle watch knows already: a start while the user is away
  // publishes them as away, not as active until the next change.
  device.SetIdle(publishIdle_ && lastIdleState_);
  deviceDocument_->AddDevice(L"3", device);
  deviceDocument_->SetEntity(own);
  personDocument_->SetEntity(own);
}

void PersonalPresenceManager::DoStart() {
  PRESENCE_LOG(TRACE) << L"PersonalPresenceManager::DoStart";
  if (IRemoteSettingsManager* settings = account_.GetRemoteSettingsManager()) {
    settingsConnection_ = settings->ConnectSettingsChanged(
        [this](const IRemoteSettings& now, const IRemoteSettings& previous, RemoteSettingsAction*) {
          OnRemoteSettingsUpdated(previous, now);
        });
  }
  ReadConfiguration();
  if (publishIdle_) {
    const int pollMs = 1000;
    const int thresholdMs = publishIdleThreshold_ * 1000;
    idleDetector_ = parts_.makeIdleDetector ? parts_.makeIdleDetector(pollMs, thresholdMs)
                                            : IdleDetector::Create(pollMs, thresholdMs);
    if (idleDetector_) {
      idleConnection_ = idleDetector_->ConnectOnIdleStateChanged([this](bool idle) { OnIdleStateChanged(idle); });
    }
  }
  personDocument_ = std::make_unique<PidfContents>();
  personDocument_->ResetPresence();
  machineId_ = parts_.machineId ? parts_.machineId() : MachineId();
  BuildDeviceDocument();

  IUAServices* ua = account_.GetEngine() ? account_.GetEngine()->GetUserAgent() : nullptr;
  IPublishUac* publish = ua ? ua->GetPublishUac() : nullptr;
  IPresenceUac* presence = ua ? ua->GetPresenceUac() : nullptr;
  const resip::SharedPtr<resip::UserProfile> profile = account_.GetUserProfile();
  if (!publish || !presence || !profile || ownAddress_.uri().host().empty()) {
    PRESENCE_LOG(WARNING) << L"PersonalPresenceManager::DoStart, no SIP identity yet: nothing published";
    return;
  }

  // A publication that outlived its stop (its removal failed) is taken over
  // at the server: the new one names its entity.
  const std::optional<resip::Token> entityTag = publication_ ? publication_->GetEntityTag() : std::nullopt;
  publicationConnection_.reset();
  if (publication_) publication_->ForceStop();
  publication_ = boost::shared_ptr<IPublicationUsage>(
      publish->CreatePublication(ownAddress_, profile, *deviceDocument_, L"presence", publishExpires_, entityTag));
  publicationConnection_ = publication_->ConnectOnTerminated([this](long code) { OnPublicationTerminated(code); });

  activity_.clear();
  availability_ = kAvailabilityNotGiven;

  ownPresentity_ = boost::shared_ptr<PresentitySubscription>(
      presence->CreatePresentitySubscription(ownAddress_.uri(), profile));
  presentityChanged_ = ownPresentity_->ConnectOnChanged([this] { OnPresentityUpdated(); });
  // The server answers: a later loss of the subscription is news again.
  presentityHeard_ = ownPresentity_->ConnectOnUpdated([this](const resip::Contents*) {
    nodeRestartWanted_ = false;
    nodeRestartHold_.Reset();
  });
  presentityEnded_ = ownPresentity_->ConnectOnTerminated(
      [this](long code, const std::wstring& reason) { OnPresentityTerminated(code, reason); });
  AddStoppable(boost::static_pointer_cast<IStoppable>(ownPresentity_));
  AddStoppable(boost::static_pointer_cast<IStoppable>(publication_));
}

void PersonalPresenceManager::DoStop() {
  PRESENCE_LOG(TRACE) << L"PersonalPresenceManager::DoStop";
  ownAddress_ = resip::NameAddr();
  idleConnection_.reset();
  idleDetector_.reset();
  request_.reset();
  nodeRestartHeld_.reset();
  presentityChanged_.reset();
  presentityHeard_.reset();
  presentityEnded_.reset();
  ownPresentity_.reset();
  publicationConnection_.reset();
  settingsConnection_.reset();
}

void PersonalPresenceManager::DoForceStop() {
  PRESENCE_LOG(TRACE) << L"PersonalPresenceManager::DoForceStop";
  DoStop();
}

void PersonalPresenceManager::OnRemoteSettingsUpdated(const IRemoteSettings& previous, const IRemoteSettings& now) {
  PRESENCE_LOG(TRACE) << L"PersonalPresenceManager::OnRemoteSettingsUpdated";
  const bool changed = previous.GetPublishExpires(publishExpires_) != now.GetPublishExpires(publishExpires_) ||
                       previous.GetPublishIdle(publishIdle_) != now.GetPublishIdle(publishIdle_) ||
                       previous.GetPublishIdleThreshold(publishIdleThreshold_) !=
                           now.GetPublishIdleThreshold(publishIdleThreshold_);
  if (!changed) return;
  if (Network::IServiceManager* container = account_.GetServiceManager()) container->RestartService(*this);
}

void PersonalPresenceManager::OnIdleStateChanged(bool idle) {
  PRESENCE_LOG(TRACE) << L"PersonalPresenceManager::OnIdleStateChanged idle=" << idle;
  // Without a publication the state is kept for the next one's document.
  if (idle != lastIdleState_ && publishIdle_ && publication_) {
    lastIdleState_ = idle;
    BuildDeviceDocument();
    publication_->Update(*deviceDocument_);
    return;
  }
  lastIdleState_ = idle;
}

void PersonalPresenceManager::OnPublicationTerminated(long code) {
  PRESENCE_LOG(TRACE) << L"PersonalPresenceManager::OnPublicationTerminated responseCode=" << code;
  publicationTerminated_(code);
}

// --- the own presentity -------------------------------------------------------------

void PersonalPresenceManager::OnPresentityUpdated() {
  PRESENCE_LOG(TRACE) << L"PersonalPresenceManager::OnPresentityUpdated";
  if (!ownPresentity_) {
    PRESENCE_LOG(WARNING) << L"PersonalPresence::OnPresentityUpdated: discarded the update because ownPresentity_ is "
                             L"not defined";
    return;
  }
  const PresentitySubscription& p = *ownPresentity_;
  const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings();
  bool changed = false;
  bool roleChanged = false;
  const std::wstring note = p.GetNote();
  if (note != note_) {
    note_ = note;
    changed = true;
  }
  std::wstring activity = p.GetActivity();
  if (activity.empty() && remote) activity = remote->GetDefaultActivityId();
  if (activity != activity_) {
    activity_ = activity;
    changed = true;
  }
  const std::wstring available = p.GetActivityAvailability();
  const Availability availability = available == L"true"    ? kAvailable
                                    : available == L"false" ? kNotAvailable
                                                            : kAvailabilityNotGiven;
  if (availability != availability_) {
    availability_ = availability;
    changed = true;
  }
  const std::wstring expiration = p.GetActivityExpiration();
  if (expiration != expiration_) {
    boost::posix_time::ptime end;
    if (ParseIsoDateTime(expiration, end)) {
      expirationTime_ = end;
      expiration_ = expiration;
      // The text is UTC ("Z"): it is compared with UTC.
      if (end <= parts_.now()) {
        activityExpired_ = true;
        expirationTimer_.reset();
      } else {
        activityExpired_ = false;
        ArmExpirationCheck();
      }
    } else {
      activityExpired_ = false;
      expirationTimer_.reset();
      expiration_.clear();
    }
    changed = true;
  }
  std::wstring role = p.GetRole();
  if (role.empty() && remote) role = remote->GetDefaultRoleId();
  if (role != role_) {
    role_ = role;
    changed = true;
    roleChanged = true;
  }
  const bool idle = p.IsIdle();
  if (idle != idle_) {
    idle_ = idle;
    changed = true;
  }
  const std::wstring vcard = p.GetVcard();
  if (vcard != vcard_) {
    vcard_ = vcard;
    vcardChanged_(vcard_);
  }
  if (roleChanged) roleChanged_(role_);
  if (changed) presenceChanged_();
}

void PersonalPresenceManager::ArmExpirationCheck() {
  expirationTimer_ = timers_.StartOneShot(kExpirationCheckMs, [this] { CheckActivityExpiration(); });
}

void PersonalPresenceManager::CheckActivityExpiration() {
  if (parts_.now() > expirationTime_) {
    activityExpired_ = true;
    expirationTimer_.reset();
    presenceChanged_();
    return;
  }
  ArmExpirationCheck();
}

void PersonalPresenceManager::OnPresentityTerminated(long code, const std::wstring& reason) {
  PRESENCE_LOG(TRACE) << L"PersonalPresenceManager::OnPresentityTerminated responseCode=" << code << L" reason="
                      << reason;
  if (code == 0 || code == 481 || code == 504) {
    // The server lost the subscription: the account sets up its services
    // anew. When that brings no notification either, the next restart
    // waits, longer each time, so a server that keeps losing it is not
    // given a loop of restarts.
    if (!nodeRestartWanted_) {
      nodeRestartWanted_ = true;
      account_.NotifyServiceNodeRestart();
      return;
    }
    nodeRestartHeld_ = timers_.StartOneShot(nodeRestartHold_.Next(), [this] {
      const std::unique_ptr<IOneShotTimer> done = std::move(nodeRestartHeld_);
      account_.NotifyServiceNodeRestart();
    });
    return;
  }
  if (reason == L"rejected") {
    NotificationCentre::Instance()->Post(boost::make_shared<NotificationBase>(
        kDisabledNotification, boost::any(std::map<std::string, boost::any>())));
    return;
  }
  presentityTerminated_(code);
}

// --- what the user asks ---------------------------------------------------------------

PersonalPresenceManager::Activity PersonalPresenceManager::GetActivity() const {
  Activity activity{activity_, std::nullopt};
  if (!expiration_.empty()) activity.expiration = expiration_;
  return activity;
}

PersonalPresenceManager::Roles PersonalPresenceManager::GetRoles() const {
  Roles roles;
  if (const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings()) {
    for (const auto& role : remote->GetRoles()) roles.emplace_back(role.id, role.text);
  }
  return roles;
}

PersonalPresenceManager::Activities PersonalPresenceManager::GetActivities() const {
  Activities activities;
  if (const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings()) {
    for (const auto& activity : remote->GetActivities()) activities.emplace_back(activity.id, activity.text);
  }
  return activities;
}

bool PersonalPresenceManager::FeatureEnabled() const {
  const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings();
  return remote && remote->IsFeatureEnabled(kFeatureUntilNextWorkingDay);
}

bool PersonalPresenceManager::SetPresenceUrlConfigured() const {
  const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings();
  return remote && !remote->GetSetPresenceUrl().empty();
}

void PersonalPresenceManager::SetActivity(const std::wstring& activityId, Availability availability,
                                          bool untilNextWorkingDay, const boost::posix_time::ptime& end,
                                          bool forcePremappedDiversion) {
  std::wstring expiration;
  if (untilNextWorkingDay) {
    expiration = kUntilNextWorkingDay;
  } else if (!end.is_special()) {
    expiration = ToIsoDateTimeString(end);
  }
  SendPresenceRequest(activityId, availability, expiration, role_, note_, forcePremappedDiversion);
}

void PersonalPresenceManager::SetActivityWithExpiration(const std::wstring& activityId, const std::wstring& expiration) {
  if (SetPresenceUrlConfigured()) SetPresence(activityId, expiration, role_, note_);
}

void PersonalPresenceManager::SetActivityUntilNextWorkingDay(const std::wstring& activityId, bool untilNextWorkingDay) {
  if (SetPresenceUrlConfigured()) {
    SetPresence(activityId, untilNextWorkingDay ? kUntilNextWorkingDay : L"", role_, note_);
  }
}

void PersonalPresenceManager::SetRole(const std::wstring& roleId) {
  if (FeatureEnabled()) {
    SendPresenceRequest(activity_, availability_, expiration_, roleId, note_, false);
  } else if (SetPresenceUrlConfigured()) {
    SetPresence(activity_, expiration_, roleId, note_);
  }
}

void PersonalPresenceManager::SetNote(const std::wstring& note) {
  if (FeatureEnabled()) {
    SendPresenceRequest(activity_, availability_, expiration_, role_, note, false);
  } else if (SetPresenceUrlConfigured()) {
    SetPresence(activity_, expiration_, role_, note);
  }
}

void PersonalPresenceManager::SetPresence(const std::wstring& activityId, const std::wstring& expiration,
                                          const std::wstring& roleId, const std::wstring& note) {
  if (FeatureEnabled()) {
    SendPresenceRequest(activityId, kAvailabilityNotGiven, expiration, roleId, note, false);
  } else {
    SendSetPresenceRequest(activityId, expiration, roleId, note);
  }
}

void PersonalPresenceManager::SendPresenceRequest(const std::wstring& activityId, Availability availability,
                                                  const std::wstring& expiration, const std::wstring& role,
                                                  const std::wstring& note, bool forcePremappedDiversion) {
  // The request before is dropped: only the latest one's outcome is told.
  request_ = std::make_unique<MemHttpRequest>(
      account_, BuildContactPresenceUrl(account_, std::wstring(), forcePremappedDiversion),
      [this](long code) { OnHttpSuccess(code); },
      [this](int transfer, long code) { OnHttpFailure(transfer, code); });
  request_->SetBody(BuildContactPresenceDocument(activityId, availability, expiration, role, note));
  request_->AddHeader(L"Content-Type: application/xml; charset=utf-8");
  request_->AddHeader(L"Accept: application/xml");
  request_->Put();
}

void PersonalPresenceManager::SendSetPresenceRequest(const std::wstring& activityId, const std::wstring& expiration,
                                                     const std::wstring& role, const std::wstring& note) {
  PidfPresence& person = personDocument_->ResetPresence();
  person.SetActivity(activityId);
  person.SetUntil(expiration);
  person.SetNote(note);
  person.SetRole(role);
  const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings();
  request_ = std::make_unique<MemHttpRequest>(
      account_, remote ? remote->GetSetPresenceUrl() : std::wstring(), [this](long code) { OnHttpSuccess(code); },
      [this](int transfer, long code) { OnHttpFailure(transfer, code); });
  request_->SetBody(personDocument_->getBodyData().str());
  request_->PostWithContentType(L"text/xml");
}

void PersonalPresenceManager::OnHttpSuccess(long code) {
  PRESENCE_LOG(TRACE) << L"PersonalPresenceManager::OnHttpSuccess. Response=" << code;
  if (!ownPresentity_) {
    PRESENCE_LOG(WARNING) << L"PersonalPresence::OnHttpSuccess: ownPresentity_ is not defined";
    return;
  }
  // The server tells the new state with the next notification.
  ownPresentity_->ScheduleNoNotifyCheck();
  presenceSetDone_(0);
}

void PersonalPresenceManager::OnHttpFailure(int transferCode, long code) {
  PRESENCE_LOG(TRACE) << L"PersonalPresenceManager::OnHttpFailure. Response=" << code << L". CurlCode=" << transferCode
                      << L". Response: " << brisol::Utf8ToWide(request_ ? request_->GetResponse() : std::string());
  presenceSetDone_(code != 0 ? code : transferCode);
}

}  // namespace mdl::presence
