/*
 * Turns Evolution's messages and address book entries into the plain text and records that the
 * call bar works with. The two asynchronous requests keep their callback on the heap until the
 * answer is in, and drop it uncalled when they were cancelled, so a caller may cancel and then go
 * away. Message text passes from the part search through transfer decoding and character set
 * conversion, and for HTML through the removal of markup. The contact lookup takes two steps,
 * first the address book's client and then the query, and ends in a contact record. Built without
 * the address book library, it answers at once with no contact.
 */
#include "module/message_reader.h"

#include <camel/camel.h>
#include <libebook-contacts/libebook-contacts.h>
#ifdef VOZERUDIV_HAVE_LIBEBOOK
#include <libebook/libebook.h>
#endif
#include <shell/e-shell.h>

#include <memory>

#include "core/text.h"

namespace pellwick {

namespace {

// The string belongs to the contact and must not be freed; a field that is not set becomes an
// empty string.
std::wstring Field(EContact* contact, EContactField field) {
  const char* value = static_cast<const char*>(e_contact_get_const(contact, field));
  return value ? FromUtf8(value) : std::wstring();
}

// A field that is not set is passed on too, as an empty number, so AddUniqueNumber has to cope
// with that.
void AddNumber(ContactRecord::Numbers& list, EContact* contact, EContactField field) {
  AddUniqueNumber(list, {Field(contact, field), std::wstring()});
}

// Undoes the transfer encoding, such as base64 or quoted-printable. The result is still in the
// part's own character set, which ToUtf8From deals with next.
std::string DecodedText(CamelDataWrapper* content) {
  GOutputStream* stream = g_memory_output_stream_new_resizable();
  camel_data_wrapper_decode_to_output_stream_sync(content, stream, nullptr, nullptr);
  g_output_stream_close(stream, nullptr, nullptr);
  const auto* data = static_cast<const char*>(g_memory_output_stream_get_data(G_MEMORY_OUTPUT_STREAM(stream)));
  // The bytes are copied before the stream, which owns them, is released. The size is given
  // because the data has no closing zero to rely on, and an empty stream may have no data at all.
  std::string bytes(data ? data : "", g_memory_output_stream_get_data_size(G_MEMORY_OUTPUT_STREAM(stream)));
  g_object_unref(stream);
  return bytes;
}

std::string ToUtf8From(const std::string& bytes, const char* charset) {
  // A part that names no character set is taken as UTF-8 already, and US-ASCII is a subset of it,
  // so neither needs converting.
  if (charset == nullptr || g_ascii_strcasecmp(charset, "utf-8") == 0 || g_ascii_strcasecmp(charset, "us-ascii") == 0) {
    return bytes;
  }
  gsize written = 0;
  gchar* converted =
      g_convert_with_fallback(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", charset, "?", nullptr, &written, nullptr);
  // A character set the converter does not know, or bytes that are invalid in it, give the input
  // back unchanged; digits then mostly remain readable in ASCII-based sets.
  if (converted == nullptr) return bytes;
  std::string out(converted, written);
  g_free(converted);
  return out;
}

// Markup out, entities of blanks kept as blanks: numbers in an HTML
// message are found in what the reader sees.
std::string WithoutMarkup(const std::string& html) {
  std::string out;
  bool inTag = false;
  for (std::size_t i = 0; i < html.size(); ++i) {
    const char c = html[i];
    if (c == '<') {
      inTag = true;
      // A tag becomes a blank, so that digits on its two sides do not run together: "12<br>34"
      // turns into "12 34".
      out.push_back(' ');
    } else if (c == '>') {
      inTag = false;
    } else if (!inTag) {
      // The six characters become the two UTF-8 bytes of a no-break space. i moves on by 5 here
      // and by 1 in the loop, which makes the 6. Other entities stay as they are written.
      if (html.compare(i, 6, "&nbsp;") == 0) {
        out.append("\xC2\xA0");
        i += 5;
      } else {
        out.push_back(c);
      }
    }
  }
  return out;
}

// Searches depth first and returns the first match in the message's order, so a text part nested
// in an inner multipart is found before a later one outside it. The part returned still belongs to
// the message and must not be released.
CamelMimePart* FindPart(CamelMimePart* part, const char* subtype) {
  CamelDataWrapper* content = camel_medium_get_content(CAMEL_MEDIUM(part));
  if (content == nullptr) return nullptr;
  if (CAMEL_IS_MULTIPART(content)) {
    const guint count = camel_multipart_get_number(CAMEL_MULTIPART(content));
    for (guint i = 0; i < count; ++i) {
      if (CamelMimePart* found = FindPart(camel_multipart_get_part(CAMEL_MULTIPART(content), i), subtype)) return found;
    }
    return nullptr;
  }
  // A forwarded message attached as a whole is no multipart, so it ends here and its inside is not
  // searched.
  CamelContentType* type = camel_mime_part_get_content_type(part);
  return camel_content_type_is(type, "text", subtype) ? part : nullptr;
}

}  // namespace

// Works from the folder's message info, so the message itself need not be loaded. Of several
// senders the first is taken.
std::string SenderAddress(CamelFolder* folder, const std::string& uid) {
  CamelMessageInfo* info = camel_folder_get_message_info(folder, uid.c_str());
  if (info == nullptr) return std::string();
  std::string email;
  if (const char* from = camel_message_info_get_from(info)) {
    CamelInternetAddress* address = camel_internet_address_new();
    const char* mail = nullptr;
    if (camel_address_decode(CAMEL_ADDRESS(address), from) > 0 &&
        camel_internet_address_get(address, 0, nullptr, &mail) && mail) {
      // mail points into address, so it has to be copied before address is released.
      email = mail;
    }
    g_object_unref(address);
  }
  g_object_unref(info);
  return email;
}

std::wstring MessageText(CamelMimeMessage* message) {
  CamelMimePart* whole = CAMEL_MIME_PART(message);
  if (CamelMimePart* plain = FindPart(whole, "plain")) {
    // The character set is read from the part that was found, since each part of a message may
    // have its own.
    const char* charset = camel_content_type_param(camel_mime_part_get_content_type(plain), "charset");
    return FromUtf8(ToUtf8From(DecodedText(camel_medium_get_content(CAMEL_MEDIUM(plain))), charset));
  }
  if (CamelMimePart* html = FindPart(whole, "html")) {
    const char* charset = camel_content_type_param(camel_mime_part_get_content_type(html), "charset");
    // The markup goes only after the conversion: in UTF-8 the bytes of "<", ">" and "&" never
    // occur inside another character, so a scan byte by byte finds real ones only.
    return FromUtf8(WithoutMarkup(ToUtf8From(DecodedText(camel_medium_get_content(CAMEL_MEDIUM(html))), charset)));
  }
  return std::wstring();
}

void FetchMessageText(CamelFolder* folder, const std::string& uid, GCancellable* cancellable,
                      std::function<void(const std::wstring&)> done) {
  camel_folder_get_message(
      folder, uid.c_str(), G_PRIORITY_DEFAULT, cancellable,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes the callback back from the heap, so it is freed on every way out, the cancelled
        // one included.
        std::unique_ptr<std::function<void(const std::wstring&)>> done(
            static_cast<std::function<void(const std::wstring&)>*>(data));
        GError* error = nullptr;
        CamelMimeMessage* message = camel_folder_get_message_finish(CAMEL_FOLDER(source), result, &error);
        if (error != nullptr) {
          const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
          g_error_free(error);
          // No answer after a cancel: what the callback refers to may be gone by then, as with a
          // closed window.
          if (cancelled) return;
        }
        // Any other failure still answers, with empty text, so the caller can clear what it shows
        // of the last message.
        const std::wstring text = message ? MessageText(message) : std::wstring();
        if (message) g_object_unref(message);
        (*done)(text);
      },
      new std::function<void(const std::wstring&)>(std::move(done)));
}

// Copies the contact's fields into a record that does not depend on the contact afterwards. The
// numbers of the lists go through AddUniqueNumber; the primary number is a plain string.
ContactRecord ToContactRecord(EContact* contact) {
  ContactRecord record;
  record.EntryId = Field(contact, E_CONTACT_UID);
  record.FirstName = Field(contact, E_CONTACT_GIVEN_NAME);
  record.LastName = Field(contact, E_CONTACT_FAMILY_NAME);
  AddNumber(record.BusinessTelephoneNumber, contact, E_CONTACT_PHONE_BUSINESS);
  AddNumber(record.HomeTelephoneNumber, contact, E_CONTACT_PHONE_HOME);
  AddNumber(record.MobileTelephoneNumber, contact, E_CONTACT_PHONE_MOBILE);
  record.FullName = Field(contact, E_CONTACT_FULL_NAME);
  record.FileAs = Field(contact, E_CONTACT_FILE_AS);
  AddNumber(record.BusinessFaxNumber, contact, E_CONTACT_PHONE_BUSINESS_FAX);
  AddNumber(record.OtherFaxNumber, contact, E_CONTACT_PHONE_OTHER_FAX);
  AddNumber(record.OtherTelephoneNumber, contact, E_CONTACT_PHONE_OTHER);
  record.PrimaryTelephoneNumber = Field(contact, E_CONTACT_PHONE_PRIMARY);
  record.CompanyName = Field(contact, E_CONTACT_ORG);
  record.Department = Field(contact, E_CONTACT_ORG_UNIT);
  record.Title = Field(contact, E_CONTACT_TITLE);
  record.Email1Address = Field(contact, E_CONTACT_EMAIL_1);
  record.Email2Address = Field(contact, E_CONTACT_EMAIL_2);
  record.Email3Address = Field(contact, E_CONTACT_EMAIL_3);
  // Unlike the strings above, the address is an allocated copy that has to be freed here. It may
  // be missing as a whole, and each of its members may be null.
  if (auto* address = static_cast<EContactAddress*>(e_contact_get(contact, E_CONTACT_ADDRESS_WORK))) {
    record.MailingAddressStreet = FromUtf8(address->street ? address->street : "");
    record.MailingAddressState = FromUtf8(address->region ? address->region : "");
    record.MailingAddressCity = FromUtf8(address->locality ? address->locality : "");
    record.MailingAddressPostalCode = FromUtf8(address->code ? address->code : "");
    record.MailingAddressPostOfficeBox = FromUtf8(address->po ? address->po : "");
    record.MailingAddressCountry = FromUtf8(address->country ? address->country : "");
    e_contact_address_free(address);
  }
  return record;
}

#ifdef VOZERUDIV_HAVE_LIBEBOOK

namespace {

// What has to last from the start of the lookup through both asynchronous steps; one step owns it
// at a time.
struct Lookup {
  std::string query;
  GCancellable* cancellable;
  std::function<void(const std::optional<ContactRecord>&)> done;
};

}  // namespace

void LookupContactByEmail(EShell* shell, const std::string& email, GCancellable* cancellable,
                          std::function<void(const std::optional<ContactRecord>&)> done) {
  // An empty address never reaches the address book. The caller gets its answer before this
  // function returns, as it does when there is no default address book.
  ESource* source = email.empty() ? nullptr : e_source_registry_ref_default_address_book(e_shell_get_registry(shell));
  if (source == nullptr) {
    done(std::nullopt);
    return;
  }
  // The query is built by the library, not pasted together, so quotes or backslashes in an address
  // are escaped properly.
  EBookQuery* query = e_book_query_field_test(E_CONTACT_EMAIL, E_BOOK_QUERY_IS, email.c_str());
  gchar* text = e_book_query_to_string(query);
  e_book_query_unref(query);
  auto* lookup = new Lookup{text, cancellable, std::move(done)};
  g_free(text);
  e_client_cache_get_client(
      e_shell_get_client_cache(shell), source, E_SOURCE_EXTENSION_ADDRESS_BOOK, 10, cancellable,
      [](GObject* cache, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Lookup> lookup(static_cast<Lookup*>(data));
        GError* error = nullptr;
        EClient* client = e_client_cache_get_client_finish(E_CLIENT_CACHE(cache), result, &error);
        // A failure to open the address book counts as no contact; a cancelled request stays
        // silent.
        if (client == nullptr) {
          const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
          if (error) g_error_free(error);
          if (!cancelled) lookup->done(std::nullopt);
          return;
        }
        // Ownership moves on to the second request, whose callback wraps the pointer again. Left
        // in the unique_ptr, it would be freed at the end of this callback while the query still
        // needs it.
        Lookup* pending = lookup.release();
        e_book_client_get_contacts(
            E_BOOK_CLIENT(client), pending->query.c_str(), pending->cancellable,
            [](GObject* book, GAsyncResult* found, gpointer data) {
              std::unique_ptr<Lookup> lookup(static_cast<Lookup*>(data));
              GSList* contacts = nullptr;
              GError* error = nullptr;
              e_book_client_get_contacts_finish(E_BOOK_CLIENT(book), found, &contacts, &error);
              const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
              if (error) g_error_free(error);
              std::optional<ContactRecord> record;
              // When several contacts have the address, the first in the list is used. An empty
              // list is a null pointer and leaves record without a value.
              if (contacts) record = ToContactRecord(E_CONTACT(contacts->data));
              g_slist_free_full(contacts, g_object_unref);
              if (!cancelled) lookup->done(record);
            },
            pending);
        // The running query holds the client as its source object, so our reference can go now.
        g_object_unref(client);
      },
      lookup);
  g_object_unref(source);
}

#else

// Answers before it returns, which callers must allow for in the other build too.
void LookupContactByEmail(EShell*, const std::string&, GCancellable*,
                          std::function<void(const std::optional<ContactRecord>&)> done) {
  done(std::nullopt);
}

#endif

}  // namespace pellwick
