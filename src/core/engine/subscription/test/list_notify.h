/*
 * Builds RLMI, PIDF and dialog-info documents by joining strings and packs them into
 * multipart/related bodies for the tests to feed in. A resource's instance names its document by a
 * cid, and the part with the same Content-ID carries that document; callers of ListNotify must
 * keep the two in step, while KamailioListBody derives both itself. Values are inserted without
 * XML escaping, so they must not contain markup characters unless a broken document is wanted. No
 * state is kept between calls, so versions are the caller's to count.
 */
#pragma once
// The bodies of event-list NOTIFYs (RFC 4662) and of their resources'
// documents, as a resource list server writes them.

#include <memory>
#include <string>
#include <vector>

#include "resip/contents.h"
#include "resip/sip_message.h"

namespace subscriptiontest {

inline constexpr char kBob[] = "sip:bob@example.com";
inline constexpr char kCarol[] = "sip:carol@example.com";

// The cid is written without angle brackets, whereas the Content-ID of the matching part has them:
// cid "x@h" belongs to "<x@h>".
struct Instance {
  std::string id;
  std::string state;  // "active", "pending", "terminated"
  std::string cid;    // none when empty
};

struct Resource {
  std::string uri;
  std::string name;  // none when empty
  std::vector<Instance> instances;
};

// An empty contentId leaves the header out. The body is copied as it is, which lets a test send a
// document that is cut short or of another type.
struct Part {
  std::string contentId;  // the header's value as written, "<x@y>"
  std::string type;
  std::string body;
};

// The instances are written in the order given, so a test can list "i2" before "i1". An empty list
// of resources is valid and gives a list element with nothing in it, as a notification that
// changes nothing or a full state of no one.
inline std::string Rlmi(int version, bool full, const std::vector<Resource>& resources,
                        const std::string& related = "") {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list xmlns=\"urn:ietf:params:xml:ns:rlmi\"";
  // The b prefix is declared together with the one attribute that uses it, so a list without a
  // related address shows no trace of the extension.
  if (!related.empty()) text += " xmlns:b=\"urn:brisol:params:xml:ns:rlmi\" b:related=\"" + related + "\"";
  text += " uri=\"sip:list@example.com\" version=\"" + std::to_string(version) + "\" fullState=\"" +
          (full ? "true" : "false") + "\">";
  for (const Resource& resource : resources) {
    text += "<resource uri=\"" + resource.uri + "\">";
    if (!resource.name.empty()) text += "<name>" + resource.name + "</name>";
    for (const Instance& instance : resource.instances) {
      text += "<instance id=\"" + instance.id + "\" state=\"" + instance.state + "\"";
      if (!instance.cid.empty()) text += " cid=\"" + instance.cid + "\"";
      text += "/>";
    }
    text += "</resource>";
  }
  return text + "</list>";
}

// A PIDF document of `entity` with its activity and note.
inline std::string Pidf(const std::string& entity, const std::string& activity, const std::string& note = "") {
  // An empty note leaves out its element, but the activity element is written even when the
  // activity is empty. The one service is open and names neither a device nor a capability.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><presence xmlns=\"urn:ietf:params:xml:ns:pidf\" "
         "xmlns:dm=\"urn:ietf:params:xml:ns:pidf:data-model\" xmlns:rpid=\"urn:ietf:params:xml:ns:pidf:rpid\" "
         "xmlns:vx=\"urn:brisol:params:xml:ns:pidf:vozerudiv\" entity=\"" +
         entity + "\"><tuple id=\"t1\"><status><basic>open</basic></status></tuple><dm:person id=\"p\">" +
         (note.empty() ? "" : "<dm:note>" + note + "</dm:note>") + "<rpid:activities><vx:activity>" + activity +
         "</vx:activity></rpid:activities></dm:person></presence>";
}

// One dialog-info document of `entity` with dialogs "<id>=<state>".
inline std::string DialogInfoDocument(const std::string& entity, int version, bool full,
                                      const std::vector<std::pair<std::string, std::string>>& dialogs) {
  std::string text = "<?xml version=\"1.0\"?><dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" version=\"" +
                     std::to_string(version) + "\" state=\"" + (full ? "full" : "partial") + "\" entity=\"" + entity +
                     "\">";
  for (const auto& [id, state] : dialogs) {
    // The call id follows from the dialog id, so dialog "a" has "call-a" in each document and
    // stays the same call from one version to the next.
    text += "<dialog id=\"" + id + "\" call-id=\"call-" + id + "\" direction=\"initiator\"><state>" + state +
            "</state></dialog>";
  }
  return text + "</dialog-info>";
}

// A NOTIFY of the list with the RLMI document first and the parts after it.
inline resip::SipMessage ListNotify(const std::string& rlmi, const std::vector<Part>& parts) {
  // Fixed text, so no part's content may contain a line that starts with "--" and this string, or
  // the body would be split there.
  const std::string boundary = "50UBfW7LSCVLtggUPe5z";
  // The Content-Type below has no start parameter, and multipart/related then takes the first part
  // as its root. The RLMI document therefore has to come before the others.
  std::string body = "--" + boundary + "\r\nContent-ID: <rlmi@example.com>\r\nContent-Type: application/rlmi+xml\r\n\r\n" +
                     rlmi + "\r\n";
  for (const Part& part : parts) {
    body += "--" + boundary + "\r\n";
    if (!part.contentId.empty()) body += "Content-ID: " + part.contentId + "\r\n";
    body += "Content-Type: " + part.type + "\r\n\r\n" + part.body + "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  // The body is finished by now because Content-Length is taken from its size. The Event header
  // says presence even when the parts are dialog documents; the list tests hand over only the
  // contents, so it plays no part there.
  const std::string text =
      "NOTIFY sip:alice@127.0.0.1 SIP/2.0\r\n"
      "Via: SIP/2.0/TCP 127.0.0.1;branch=z9hG4bKwxdelg\r\n"
      "From: <sip:list@example.com>;tag=zpNctbZq\r\n"
      "To: <sip:alice@example.com>;tag=ie4hbb8t\r\n"
      "Call-ID: cdB34qLToC@127.0.0.1\r\n"
      "CSeq: 1 NOTIFY\r\n"
      "Event: presence\r\n"
      "Subscription-State: active;expires=600\r\n"
      "Content-Type: multipart/related;type=\"application/rlmi+xml\";boundary=" +
      boundary + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return resip::SipMessage::parse(resip::Data(text));
}

// A member's presence document as kamailio's list service passes one of
// the program's on: its presence_xml writes it again, indented. The note
// and activity follow `version`.
inline std::string IndentedPidf(const std::string& entity, const std::string& host, int version) {
  // The hour runs from 1 to 12 and the activity alternates, so consecutive versions differ in
  // both: version 5 gives "Back at 6" and Busy, version 12 gives "Back at 1" and Available.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<presence xmlns=\"urn:ietf:params:xml:ns:pidf\" xmlns:dm=\"urn:ietf:params:xml:ns:pidf:data-model\" "
         "xmlns:rpid=\"urn:ietf:params:xml:ns:pidf:rpid\" xmlns:caps=\"urn:ietf:params:xml:ns:pidf:caps\" "
         "xmlns:vx=\"urn:brisol:params:xml:ns:pidf:vozerudiv\" entity=\"" + entity + "\">\n"
         "  <tuple id=\"t1\">\n    <status>\n      <basic>open</basic>\n    </status>\n"
         "    <caps:servcaps>\n      <caps:methods>\n        <caps:supported>\n          <caps:MESSAGE/>\n"
         "        </caps:supported>\n      </caps:methods>\n      <caps:audio>true</caps:audio>\n"
         "    </caps:servcaps>\n    <contact>" + entity + ";gr=" + host + "</contact>\n  </tuple>\n"
         "  <dm:person id=\"1\">\n    <dm:note>Back at " + std::to_string(version % 12 + 1) + "</dm:note>\n"
         "    <rpid:activities>\n      <vx:activity>" + (version % 2 ? "Busy" : "Available") +
         "</vx:activity>\n    </rpid:activities>\n  </dm:person>\n</presence>\n";
}

// One list notification as kamailio's list service writes it: its
// Content-Type, its multipart/related body, and the XML documents in it
// (the RLMI document first, then one presence document per member).
struct ListBody {
  // The type holds the boundary and the start id used in the body, so the two are only valid
  // together.
  std::string type;
  std::string body;
  std::vector<std::string> documents;
};

inline ListBody KamailioListBody(const std::string& list, const std::vector<std::string>& members, int version,
                                 bool full) {
  const std::string boundary = "QLcGyretLMo56QFNJnscjMEg";
  // Called once for the RLMI instance and once for the part's header, and has to return the same
  // id both times, so it depends on nothing but position, address and version. With version 1 the
  // first member's number is 784073617 and the second's 784073624.
  const auto cid = [version](std::size_t i, const std::string& uri) {
    return "1797690651." + uri + "." + std::to_string(784073616 + i * 7 + static_cast<std::size_t>(version));
  };
  std::string rlmi = "<?xml version=\"1.0\"?>\n<list uri=\"" + list +
                     "\" xmlns=\"urn:ietf:params:xml:ns:rlmi\" version=\"" + std::to_string(version) +
                     "\" fullState=\"" + (full ? "true" : "false") + "\">";
  for (std::size_t i = 0; i < members.size(); ++i) {
    rlmi += "<resource uri=\"" + members[i] + "\"><instance id=\"Scf8UhwQ\" state=\"active\" cid=\"" +
            cid(i, members[i]) + "\"/></resource>";
  }
  ListBody out;
  out.documents.push_back(rlmi + "</list>\n");
  // Documents are added in member order behind the RLMI document, which is why member i is found
  // at documents[i + 1] below.
  for (const std::string& member : members) out.documents.push_back(IndentedPidf(member, "10.0.0.1", version));
  // This id appears in the start parameter and as the Content-ID of the first part; the two must
  // agree for the root document to be found.
  const std::string start = "1797690651." + list + "." + std::to_string(1576129810 + version);
  out.type = "multipart/related;type=\"application/rlmi+xml\";start=\"<" + start + ">\";boundary=\"" + boundary +
             "\"";
  out.body = "--" + boundary + "\r\nContent-Transfer-Encoding: binary\r\nContent-ID: <" + start +
             ">\r\nContent-Type: application/rlmi+xml;charset=\"UTF-8\"\r\n\r\n" + out.documents[0] + "\r\n";
  for (std::size_t i = 0; i < members.size(); ++i) {
    out.body += "--" + boundary + "\r\nContent-Transfer-Encoding: binary\r\nContent-ID: <" + cid(i, members[i]) +
                ">\r\nContent-Type: application/pidf+xml\r\n\r\n" + out.documents[i + 1] + "\r\n";
  }
  out.body += "--" + boundary + "--\r\n";
  return out;
}

// The caller owns the returned body and may pass any type, including one that does not fit the
// text.
inline std::unique_ptr<resip::Contents> MakeBody(const char* type, const char* subType, const std::string& text) {
  return resip::Contents::createContents(resip::Mime(type, subType), resip::Data(text));
}

}  // namespace subscriptiontest
