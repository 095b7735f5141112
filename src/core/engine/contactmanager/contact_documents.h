#pragma once
// The documents the contact service exchanges with the server: a personal
// contact ("personal_contact", read and written), the server's information
// about a contact ("contact", read) and a contact's status in the user's
// lists ("contactAttributes", read and written).

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace mdl {
namespace contact {

// The program's contact namespace, version 3.4, as the server names it.
inline constexpr wchar_t kContactNamespace[] = L"urn:brisol:params:xml:ns:contacts:3.4";

// The status texts of ContactStatus.
extern const std::wstring kStatusFavorite;
extern const std::wstring kStatusContact;
extern const std::wstring kStatusVip;
extern const std::wstring kStatusBlocked;

class DocumentObject {
 public:
  virtual ~DocumentObject() = default;
};

// One number of a personal contact.
class PhoneNumber {
 public:
  virtual ~PhoneNumber() = default;

  std::wstring abbreviatedNumber;
  std::wstring number;
  bool preferred = false;
  std::wstring type;
};

// One personal contact. A new one is not shown in the default contact list
// until the user says so.
class ContactDocument : public DocumentObject {
 public:
  std::wstring contactId;
  std::wstring city;
  std::wstring company;
  std::wstring country;
  std::wstring department;
  std::wstring email;
  std::wstring firstName;
  std::wstring lastName;
  // Read only: never written.
  std::wstring ownerType;
  std::vector<PhoneNumber> phoneNumbers;
  std::wstring postalCode;
  bool showInDefaultContactList = false;
  std::wstring contactStatus;
  std::wstring speedDial;
  std::wstring street;
};

// What the server knows about one contact.
class ServerContactDocument : public DocumentObject {
 public:
  class Presence {
   public:
    class Activity {
     public:
      virtual ~Activity() = default;
      bool available = false;
      std::wstring expiration;
      std::wstring id;
    };

    virtual ~Presence() = default;
    void SetActivity(const Activity& value) { activity = value; }

    Activity activity;
    bool available = false;
    bool idle = false;
    std::vector<std::wstring> capabilities;
    std::wstring activityAccess;
    std::wstring futurePresenceAccess;
    std::wstring note;
    std::wstring noteAccess;
    std::wstring role;
    std::wstring roleAccess;
    std::wstring diversionAccess;
  };

  std::wstring GetId() const { return id; }
  std::wstring GetImage() const { return image; }

  bool collaboration = false;
  bool inCall = false;
  bool inList = false;
  Presence presence;
  std::wstring id;
  std::wstring company;
  std::wstring firstName;
  std::wstring image;
  std::wstring lastName;
  std::wstring preferredNumber;
  std::wstring type;
  std::wstring vcard;
  std::wstring contactStatus;
};

// A contact's status in the user's lists; written only when present.
struct ContactStatus {
  bool present = false;
  std::wstring contactStatus;
};

// Readers of the server's answers (bytes as received). An empty body is
// read as nothing: true, and `document` stays as it was. Otherwise
// `document` becomes a new document filled as far as the answer reads;
// false (logged) when it does not read to its end.
bool ParseContactDocument(const std::string& body, boost::shared_ptr<ContactDocument>& document);
bool ParseServerContactDocument(const std::string& body, boost::shared_ptr<ServerContactDocument>& document);
// Throws XMLSAX::ParseException (logged) for an answer that does not read.
ContactStatus ParseContactStatus(const std::string& body);

// The bodies of a create or update, and of a status set (UTF-8).
std::string WriteContactDocument(const ContactDocument& document);
std::string WriteContactAttributes(const ContactStatus& status);

}  // namespace contact
}  // namespace mdl
