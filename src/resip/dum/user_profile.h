#pragma once

#include <map>

#include "resip/dum/profile.h"
#include "resip/name_addr.h"
#include "resip/tuple.h"

namespace resip {

// One user's settings: who they are, how they authenticate, how they are
// reached. Profiles are compared by identity.
class UserProfile : public Profile {
 public:
  struct DigestCredential {
    Data realm;
    Data user;
    // The password, or the hex MD5 of "user:realm:password" when isA1Hash.
    Data password;
    bool isA1Hash = false;
  };

  UserProfile() = default;
  explicit UserProfile(SharedPtr<Profile> base) : Profile(std::move(base)) {}

  void setDefaultFrom(const NameAddr& from) { defaultFrom_ = from; }
  const NameAddr& getDefaultFrom() const { return defaultFrom_; }

  void setDigestCredential(const Data& realm, const Data& user, const Data& password, bool isA1Hash = false);
  void clearDigestCredentials() { credentials_.clear(); }
  // The credential for `realm`, else the one set for the empty realm, else
  // null.
  const DigestCredential* getDigestCredential(const Data& realm) const;

  void setInstanceId(const Data& id) { instanceId_ = id; }
  const Data& getInstanceId() const { return instanceId_; }

  // The connection that requests of this user must leave on (outbound);
  // the empty tuple lets the stack choose.
  void setClientOutboundFlowTuple(const Tuple& tuple) { flowTuple_ = tuple; }
  void clearClientOutboundFlowTuple() { flowTuple_ = Tuple(); }
  const Tuple& getClientOutboundFlowTuple() const { return flowTuple_; }

  // The public GRUU the registrar handed out.
  bool hasPublicGruu() const { return !publicGruu_.host().empty(); }
  const Uri& getPublicGruu() const { return publicGruu_; }
  void setPublicGruu(const Uri& gruu) { publicGruu_ = gruu; }

 private:
  NameAddr defaultFrom_;
  std::map<Data, DigestCredential> credentials_;
  Data instanceId_;
  Tuple flowTuple_;
  Uri publicGruu_;
};

}  // namespace resip
