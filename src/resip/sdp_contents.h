#pragma once

#include <cstdint>
#include <list>
#include <utility>
#include <vector>

#include "resip/contents.h"

namespace resip {

// application/sdp (RFC 4566). Written in a fixed line order: v, o, s, i,
// u, e, p, c, b, t, the session's attributes, then per medium m, i, c, b,
// one a=rtpmap (and a=fmtp when the codec has parameters) per codec in
// codec order, and the medium's other attributes in the order they were
// added. Lines of the types r, z and k are not kept.
class SdpContents : public Contents {
 public:
  enum AddrType { IP4 = 1, IP6 };

  // An SDP with nothing in it: the answer when nothing was negotiated.
  static const SdpContents Empty;
  static const Mime& getStaticType();

  class Session {
   public:
    class Origin {
     public:
      Origin() = default;
      Origin(const Data& user, std::uint64_t sessionId, std::uint64_t version, AddrType addrType, const Data& address);

      const Data& user() const { return user_; }
      Data& user() { return user_; }
      std::uint64_t getSessionId() const { return sessionId_; }
      void setSessionId(std::uint64_t id) { sessionId_ = id; }
      std::uint64_t getVersion() const { return version_; }
      void setVersion(std::uint64_t version) { version_ = version; }
      AddrType getAddressType() const { return addrType_; }
      const Data& getAddress() const { return address_; }
      void setAddress(const Data& address, AddrType addrType = IP4);

     private:
      Data user_ = "-";
      std::uint64_t sessionId_ = 0;
      std::uint64_t version_ = 0;
      AddrType addrType_ = IP4;
      Data address_;
    };

    class Connection {
     public:
      Connection() = default;
      Connection(AddrType addrType, const Data& address, unsigned long ttl = 0);

      AddrType getAddressType() const { return addrType_; }
      const Data& getAddress() const { return address_; }
      void setAddress(const Data& address, AddrType addrType = IP4);
      unsigned long ttl() const { return ttl_; }

     private:
      AddrType addrType_ = IP4;
      Data address_;
      unsigned long ttl_ = 0;
    };

    class Time {
     public:
      Time(std::uint64_t start, std::uint64_t stop) : start_(start), stop_(stop) {}
      std::uint64_t getStart() const { return start_; }
      std::uint64_t getStop() const { return stop_; }

     private:
      std::uint64_t start_;
      std::uint64_t stop_;
    };

    class Codec {
     public:
      Codec() = default;
      Codec(const Data& name, unsigned long rate, const Data& parameters = Data::Empty,
            const Data& encodingParameters = Data::Empty);
      Codec(const Data& name, int payloadType, unsigned long rate);

      const Data& getName() const { return name_; }
      unsigned long getRate() const { return rate_; }
      int payloadType() const { return payloadType_; }
      int& payloadType() { return payloadType_; }
      // The a=fmtp text.
      const Data& parameters() const { return parameters_; }
      Data& parameters() { return parameters_; }
      // The channel count after the rate ("opus/48000/2").
      const Data& encodingParameters() const { return encodingParameters_; }
      Data& encodingParameters() { return encodingParameters_; }

      // Same name without regard to case, same rate, same encoding
      // parameters (none counts as "1").
      friend bool operator==(const Codec& a, const Codec& b);

     private:
      Data name_;
      unsigned long rate_ = 0;
      int payloadType_ = -1;
      Data parameters_;
      Data encodingParameters_;
    };

    // The attributes of a session or a medium in the order they were added.
    class Attributes {
     public:
      bool exists(const Data& key) const;
      std::list<Data> getValues(const Data& key) const;
      void clearAttribute(const Data& key);
      void addAttribute(const Data& key, const Data& value = Data::Empty);
      const std::vector<std::pair<Data, Data>>& items() const { return items_; }

     private:
      std::vector<std::pair<Data, Data>> items_;
    };

    class Medium : public Attributes {
     public:
      Medium() = default;
      Medium(const Data& name, unsigned long port, unsigned long multicast, const Data& protocol);
      // A copy is not part of a session: its connections are its own only.
      Medium(const Medium& other);
      Medium& operator=(const Medium& other);

      const Data& name() const { return name_; }
      unsigned long port() const { return port_; }
      void setPort(unsigned long port) { port_ = port; }
      // The number of ports ("m=audio 4000/2").
      unsigned long multicast() const { return multicast_; }
      const Data& protocol() const { return protocol_; }
      const Data& information() const { return information_; }
      Data& information() { return information_; }
      // The formats of a medium without codecs ("m=application 9 TCP/BFCP *").
      const std::list<Data>& getFormats() const { return formats_; }
      void addFormat(const Data& format) { formats_.push_back(format); }

      const std::list<Codec>& codecs() const { return codecs_; }
      void clearCodecs() { codecs_.clear(); }
      void addCodec(const Codec& codec) { codecs_.push_back(codec); }

      void addConnection(const Connection& connection) { connections_.push_back(connection); }
      const std::list<Connection>& getMediumConnections() const { return connections_; }
      // The medium's connections, or the session's when it has none.
      std::list<Connection> getConnections() const;
      void addBandwidth(const Data& bandwidth) { bandwidths_.push_back(bandwidth); }
      const std::list<Data>& bandwidths() const { return bandwidths_; }

     private:
      friend class Session;
      friend class SdpContents;

      Data name_;
      unsigned long port_ = 0;
      unsigned long multicast_ = 1;
      Data protocol_;
      Data information_;
      std::list<Data> formats_;
      std::list<Codec> codecs_;
      std::list<Connection> connections_;
      std::list<Data> bandwidths_;
      const Session* session_ = nullptr;
    };

    Session() = default;
    Session(const Session& other);
    Session& operator=(const Session& other);

    int version() const { return version_; }
    int& version() { return version_; }
    const Origin& origin() const { return origin_; }
    Origin& origin() { return origin_; }
    const Data& name() const { return name_; }
    Data& name() { return name_; }
    const Data& information() const { return information_; }
    Data& information() { return information_; }
    const Data& uri() const { return uri_; }
    Data& uri() { return uri_; }
    const std::list<Data>& getEmails() const { return emails_; }
    void addEmail(const Data& email) { emails_.push_back(email); }
    const std::list<Data>& getPhones() const { return phones_; }
    void addPhone(const Data& phone) { phones_.push_back(phone); }
    // The session-level connection; written when it has an address.
    const Connection& connection() const { return connection_; }
    Connection& connection() { return connection_; }
    bool isConnection() const { return !connection_.getAddress().empty(); }
    const std::list<Data>& bandwidths() const { return bandwidths_; }
    void addBandwidth(const Data& bandwidth) { bandwidths_.push_back(bandwidth); }
    const std::list<Time>& getTimes() const { return times_; }
    void addTime(const Time& time) { times_.push_back(time); }
    void addTime(std::uint64_t start, std::uint64_t stop) { times_.emplace_back(start, stop); }

    const std::list<Medium>& media() const { return media_; }
    std::list<Medium>& media() { return media_; }
    void addMedium(const Medium& medium);
    void clearMedium() { media_.clear(); }

    // Session-level attributes.
    bool exists(const Data& key) const { return attributes_.exists(key); }
    std::list<Data> getValues(const Data& key) const { return attributes_.getValues(key); }
    void clearAttribute(const Data& key) { attributes_.clearAttribute(key); }
    void addAttribute(const Data& key, const Data& value = Data::Empty) { attributes_.addAttribute(key, value); }

   private:
    friend class SdpContents;
    void relink();

    int version_ = 0;
    Origin origin_;
    Data name_ = "-";
    Data information_;
    Data uri_;
    std::list<Data> emails_;
    std::list<Data> phones_;
    Connection connection_;
    std::list<Data> bandwidths_;
    std::list<Time> times_;
    Attributes attributes_;
    std::list<Medium> media_;
  };

  SdpContents();
  SdpContents(const HeaderFieldValue& raw, const Mime& type);

  std::unique_ptr<Contents> clone() const override;
  void parse(ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override;

  Session& session();
  const Session& session() const;

 private:
  Session session_;
};

}  // namespace resip
