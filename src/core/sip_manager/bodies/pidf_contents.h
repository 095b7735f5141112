#pragma once
// application/pidf+xml: the presence of a contact (NOTIFY) or of the user
// (PUBLISH, and the presence setter's server request). Reading fills the
// whole model; writing covers what the user sets: entity, tuples, devices,
// and of the person the note, the activity with its end and the role.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "resip/contents.h"
#include "resip/uri.h"
#include "sip_manager/bodies/pidf_device.h"
#include "sip_manager/bodies/pidf_presence.h"
#include "sip_manager/bodies/pidf_tuple.h"
#include "sip_manager/bodies/search_match.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace mdl {

class PidfContents : public resip::Contents {
 public:
  class ParseException : public XMLSAX::Exception {
   public:
    using XMLSAX::Exception::Exception;
  };
  class InternalException : public XMLSAX::Exception {
   public:
    using XMLSAX::Exception::Exception;
  };

  using Tuples = std::map<std::wstring, PidfTuple>;
  using Devices = std::map<std::wstring, PidfDevice>;
  using SearchMatches = std::map<std::wstring, SearchMatch>;

  static const resip::Mime& getStaticType();
  static bool init();

  PidfContents();
  PidfContents(const resip::HeaderFieldValue& raw, const resip::Mime& type);

  std::unique_ptr<resip::Contents> clone() const override;
  // The document as read, without the bytes it was read from: what a
  // holder of many documents keeps (a presence list's members). Parses the
  // body first and throws as GetPresence does; what was read moves to the
  // new object, and this one is left empty.
  std::unique_ptr<PidfContents> TakeParsed();
  // Throws ParseException for a document that is not well-formed,
  // InternalException when the parser cannot be set up, XMLSAX::ParseException
  // for a preferred URI and resip::ParseException for a tuple contact that
  // is not a URI.
  void parse(resip::ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override;

  // Parses the body; null when the document has no person.
  const PidfPresence* GetPresence() const;
  // A new empty person for the caller to fill, in place of the old one.
  PidfPresence& ResetPresence();

  const resip::Uri& GetEntity() const;
  void SetEntity(const resip::Uri& entity);
  // Each keeps an entry already present under the id.
  void AddTuple(const std::wstring& id, const PidfTuple& tuple);
  void AddDevice(const std::wstring& id, const PidfDevice& device);
  void AddSearchMatch(const std::wstring& id, const SearchMatch& match);

  // These two do not parse: ask for the presence first.
  const Tuples& GetTuples() const { return tuples_; }
  const Devices& GetDevices() const { return devices_; }
  // Parses the body and counts as a change of it.
  SearchMatches& GetSearchMatches();

 private:
  friend class PidfContentHandler;

  std::optional<resip::Uri> entity_;
  std::optional<PidfPresence> presence_;
  Tuples tuples_;
  Devices devices_;
  SearchMatches searchMatches_;
};

static const bool s_pidfContentsInit = PidfContents::init();

}  // namespace mdl
