/*
 * Answers address-book queries through libebook's asynchronous calls. A query becomes a search
 * expression, and one operation object carries it through the registry, the list of books and then
 * book after book, each opened if needed and asked for its contacts. The object travels as the
 * user data of the pending call and the callback takes it back, so a search has one call under way
 * at a time. Contacts are converted as they arrive, and the choice among them is made after the
 * last book. The registry and the opened clients stay in the session for later searches.
 */
#include "engine/addressbook/eds_address_books.h"

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include <libebook/libebook.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/text_validators.h"

namespace mdl::addressbook {

// Named, not anonymous: the session's members hold them.
namespace glibref {

// A GObject reference held for its scope.
template <typename T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* object) : object_(object) {}  // takes the reference
  // A copy adds a reference of its own, so each holder releases exactly one.
  Ref(const Ref& other) : object_(other.object_ ? static_cast<T*>(g_object_ref(other.object_)) : nullptr) {}
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  // Taken by value, so this serves copies and moves alike: the old object leaves in the parameter
  // and is released when that ends. Assigning a holder to itself is harmless.
  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Ref() {
    if (object_) g_object_unref(object_);
  }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// Owns the GError that a finish call may set through the address of its member. With no error set,
// the message is empty, the code is 0 and Cancelled is false.
struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() {
    if (error) g_error_free(error);
  }
  bool Cancelled() const { return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }
  std::wstring Message() const { return error ? brisol::Utf8ToWide(error->message) : std::wstring(); }
  int Code() const { return error ? error->code : 0; }
};

}  // namespace glibref

namespace {

using glibref::ErrorHolder;
using glibref::Ref;

// The string still belongs to the contact, so it is converted and not freed. A missing field gives
// an empty text.
std::wstring Text(EContact* contact, EContactField field) {
  const char* value = static_cast<const char*>(e_contact_get_const(contact, field));
  return value ? brisol::Utf8ToWide(value) : std::wstring();
}

// Gives the first value that is not empty. Here e_contact_get hands over a list with its strings,
// so all of it is freed, including the values not looked at.
std::wstring FirstOfList(EContact* contact, EContactField field) {
  GList* values = static_cast<GList*>(e_contact_get(contact, field));
  std::wstring first;
  for (GList* item = values; item && first.empty(); item = item->next) {
    if (item->data) first = brisol::Utf8ToWide(static_cast<const char*>(item->data));
  }
  g_list_free_full(values, g_free);
  return first;
}

void FillAddress(EContact* contact, ::Contact& record) {
  EContactAddress* address = static_cast<EContactAddress*>(e_contact_get(contact, E_CONTACT_ADDRESS_WORK));
  // The home address counts only when there is no work address at all; the two are never mixed
  // field by field. With neither, the record's address fields stay empty.
  if (!address) address = static_cast<EContactAddress*>(e_contact_get(contact, E_CONTACT_ADDRESS_HOME));
  if (!address) return;
  const auto text = [](const char* value) { return value ? brisol::Utf8ToWide(value) : std::wstring(); };
  record.street = text(address->street);
  record.state = text(address->region);
  record.city = text(address->locality);
  record.postalCode = text(address->code);
  record.postOfficeBox = text(address->po);
  record.country = text(address->country);
  e_contact_address_free(address);
}

}  // namespace

// The address books of the session bus: one registry connection and one
// client per book, made when first needed and shared by every search of the
// searcher. A connection that fails is dropped, so the next search makes it
// again (the service restarted). The thread of the default GLib context.
class AddressBookSession : public std::enable_shared_from_this<AddressBookSession> {
 public:
  // The contacts found, or the message of what failed (then `code`).
  using Done = std::function<void(std::vector<FoundContact>, const std::wstring& error, int code)>;

  void Search(bool allBooks, const std::string& sexp, GCancellable* cancellable, Done done);
  // The registry has answered once.
  bool Answers() const { return static_cast<bool>(registry_); }
  // Starts the registry's connection without a search.
  void Warm();

 private:
  // The state of one search, owned by whichever step is running. Before an asynchronous call it is
  // released into the callback's data pointer, and the callback puts it back into a unique_ptr at
  // once. Its shared pointer keeps the session alive until the search has ended.
  struct Op {
    std::shared_ptr<AddressBookSession> session;
    bool allBooks = false;
    std::string sexp;
    Ref<GCancellable> cancellable;
    Done done;
    std::vector<Ref<ESource>> books;
    // Index of the book in hand. The callbacks look up books[next] for its uid and raise the index
    // only when they are through with that book.
    std::size_t next = 0;
    std::vector<FoundContact> found;
    // Counts books that answered, even with no contacts, which tells an empty result from a failed
    // search.
    std::size_t answered = 0;
    std::wstring error;
    int code = 0;
  };

  static void OnRegistry(GObject*, GAsyncResult* result, gpointer data);
  static void OnConnected(GObject*, GAsyncResult* result, gpointer data);
  static void OnContacts(GObject* source, GAsyncResult* result, gpointer data);
  static void OnWarmed(GObject*, GAsyncResult* result, gpointer data);
  static void ListBooks(std::unique_ptr<Op> op);
  static void NextBook(std::unique_ptr<Op> op);
  static void End(std::unique_ptr<Op> op);
  static FoundContact Convert(EContact* contact, const std::string& bookUid);

  Ref<ESourceRegistry> registry_;
  // Set while a warm-up is pending, so that calling Warm again does not start a second one.
  bool warming_ = false;
  // Opened clients by the uid of their source. A client is added once it has connected and removed
  // when a search on it fails.
  std::map<std::string, Ref<EBookClient>> clients_;
};

void AddressBookSession::Warm() {
  if (registry_ || warming_) return;
  warming_ = true;
  // The callback gets a weak pointer on the heap: unlike a search, a warm-up does not keep the
  // session alive.
  e_source_registry_new(nullptr, &AddressBookSession::OnWarmed,
                        new std::weak_ptr<AddressBookSession>(shared_from_this()));
}

void AddressBookSession::OnWarmed(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::weak_ptr<AddressBookSession>> weak(static_cast<std::weak_ptr<AddressBookSession>*>(data));
  ErrorHolder error;
  // Finished before looking at the session, so a registry that arrives after the session's end is
  // still taken over and released by its holder.
  Ref<ESourceRegistry> registry(e_source_registry_new_finish(result, &error.error));
  const auto session = weak->lock();
  if (!session) return;
  // Cleared on failure as well, so a later Warm can try again.
  session->warming_ = false;
  if (!registry) {
    BLOG_INFO(brisol::log_channel::contactstore) << L"No address books: " << error.Message();
    return;
  }
  // A search may have brought its own registry while this one was connecting; the one already in
  // place stays.
  if (!session->registry_) session->registry_ = std::move(registry);
}

void AddressBookSession::Search(bool allBooks, const std::string& sexp, GCancellable* cancellable, Done done) {
  auto op = std::make_unique<Op>();
  op->session = shared_from_this();
  op->allBooks = allBooks;
  op->sexp = sexp;
  // The holder releases a reference when it ends, so it is given an extra one; the caller keeps
  // its own.
  op->cancellable = Ref<GCancellable>(G_CANCELLABLE(g_object_ref(cancellable)));
  op->done = std::move(done);
  if (registry_) {
    ListBooks(std::move(op));
    return;
  }
  // Not cancelled with the search: the registry's start is shared by the
  // searches waiting for it, and a cancelled one would fail them all. A
  // search cancelled meanwhile ends once the registry is there.
  e_source_registry_new(nullptr, &AddressBookSession::OnRegistry, op.release());
}

void AddressBookSession::OnRegistry(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Op> op(static_cast<Op*>(data));
  ErrorHolder error;
  Ref<ESourceRegistry> registry(e_source_registry_new_finish(result, &error.error));
  if (!registry) {
    op->error = L"The address-book service does not answer: " + error.Message();
    op->code = error.Code();
    End(std::move(op));
    return;
  }
  // Several searches can be waiting for a registry of their own. The first to arrive is kept, and
  // the others go on with that one, their own being released here.
  if (!op->session->registry_) op->session->registry_ = std::move(registry);
  ListBooks(std::move(op));
}

// Collects the books to ask: every enabled one, or just the default book. The default may be
// missing, which leaves the list empty.
void AddressBookSession::ListBooks(std::unique_ptr<Op> op) {
  ESourceRegistry* registry = op->session->registry_.get();
  if (op->allBooks) {
    GList* books = e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_ADDRESS_BOOK);
    for (GList* item = books; item; item = item->next) {
      // The list's own references are dropped just below, so each book kept needs another one.
      op->books.emplace_back(E_SOURCE(g_object_ref(item->data)));
    }
    g_list_free_full(books, g_object_unref);
  } else if (ESource* book = e_source_registry_ref_default_address_book(registry)) {
    op->books.emplace_back(book);
  }
  if (op->books.empty()) {
    op->error = L"There is no address book";
  }
  // With an empty list this goes straight to End, which reports the error set above.
  NextBook(std::move(op));
}

// Starts the work on the next book, or ends the search when there is none left or it was
// cancelled. Books are asked one after another, never at the same time.
void AddressBookSession::NextBook(std::unique_ptr<Op> op) {
  if (op->next >= op->books.size() || g_cancellable_is_cancelled(op->cancellable.get())) {
    End(std::move(op));
    return;
  }
  ESource* book = op->books[op->next].get();
  const auto client = op->session->clients_.find(e_source_get_uid(book));
  if (client != op->session->clients_.end()) {
    EBookClient* found = client->second.get();
    // Everything taken from op is fetched before the call. Arguments have no fixed order of
    // evaluation, and reading op after its release would go through a null pointer.
    GCancellable* cancel = op->cancellable.get();
    const std::string sexp = op->sexp;
    e_book_client_get_contacts(found, sexp.c_str(), cancel, &AddressBookSession::OnContacts, op.release());
    return;
  }
  GCancellable* cancel = op->cancellable.get();
  // No wait for a book to come online ((guint32) -1; 0 would wait for
  // ever): its cached contacts answer.
  e_book_client_connect(book, static_cast<guint32>(-1), cancel, &AddressBookSession::OnConnected, op.release());
}

void AddressBookSession::OnConnected(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Op> op(static_cast<Op*>(data));
  ErrorHolder error;
  EClient* client = e_book_client_connect_finish(result, &error.error);
  if (!client) {
    // A cancelled connect is no fault of the book, so it is neither logged nor recorded. NextBook
    // then sees the cancellation and ends the search.
    if (!error.Cancelled()) {
      BLOG_WARNING(brisol::log_channel::contactstore)
          << L"Address book " << brisol::Utf8ToWide(e_source_get_uid(op->books[op->next].get()))
          << L" cannot be opened: " << error.Message();
      op->error = L"The address book cannot be opened: " + error.Message();
      op->code = error.Code();
    }
    // One book that cannot be opened does not stop the search; its error only matters if no other
    // book answers.
    ++op->next;
    NextBook(std::move(op));
    return;
  }
  Ref<EBookClient> book(E_BOOK_CLIENT(client));
  // The map gets its own reference, so later searches skip the connect for this book.
  op->session->clients_[e_source_get_uid(op->books[op->next].get())] = book;
  GCancellable* cancel = op->cancellable.get();
  const std::string sexp = op->sexp;
  e_book_client_get_contacts(book.get(), sexp.c_str(), cancel, &AddressBookSession::OnContacts, op.release());
}

void AddressBookSession::OnContacts(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Op> op(static_cast<Op*>(data));
  ErrorHolder error;
  GSList* contacts = nullptr;
  // Copied as text because it is needed for every contact and for removing the client on failure.
  const std::string uid = e_source_get_uid(op->books[op->next].get());
  if (e_book_client_get_contacts_finish(E_BOOK_CLIENT(source), result, &contacts, &error.error)) {
    ++op->answered;
    for (GSList* item = contacts; item; item = item->next) {
      op->found.push_back(Convert(E_CONTACT(item->data), uid));
    }
    g_slist_free_full(contacts, g_object_unref);
  } else if (!error.Cancelled()) {
    // The book's backend or the whole service went away: the next search
    // connects afresh.
    BLOG_WARNING(brisol::log_channel::contactstore)
        << L"Address book " << brisol::Utf8ToWide(uid) << L" failed to search: " << error.Message();
    op->session->clients_.erase(uid);
    op->error = L"The address book failed to search: " + error.Message();
    op->code = error.Code();
  }
  ++op->next;
  NextBook(std::move(op));
}

// The last step of a search, which hands its result to done. When several books failed and none
// answered, the error reported is that of the last one to fail.
void AddressBookSession::End(std::unique_ptr<Op> op) {
  // Looked at first, so contacts already collected from earlier books are dropped once the search
  // is cancelled.
  if (g_cancellable_is_cancelled(op->cancellable.get())) {
    op->done({}, L"cancelled", G_IO_ERROR_CANCELLED);
    return;
  }
  // A book that failed while another answered leaves the answer (and its
  // warning in the log); the search fails only when no book answered.
  if (op->answered > 0) {
    op->done(std::move(op->found), std::wstring(), 0);
  } else {
    op->done({}, op->error.empty() ? std::wstring(L"No address book answered") : op->error, op->code);
  }
}

// Builds the record from the contact's fields and, apart from it, the list of all its phone
// numbers. The record's lists are for the known kinds, while a number search matches against the
// full list.
FoundContact AddressBookSession::Convert(EContact* contact, const std::string& bookUid) {
  FoundContact found;
  ::Contact& record = found.record;
  record.fullName = Text(contact, E_CONTACT_FULL_NAME);
  record.fileAs = Text(contact, E_CONTACT_FILE_AS);
  record.firstName = Text(contact, E_CONTACT_GIVEN_NAME);
  record.lastName = Text(contact, E_CONTACT_FAMILY_NAME);
  using Record = ::Contact;
  using NumberList = Record::NumberList;
  // Pairs each phone field with the list its number goes to. Two fields may share a list: both
  // business numbers end up in businessNumbers, in this order.
  const struct {
    EContactField field;
    NumberList Record::*list;
  } lists[] = {
      {E_CONTACT_PHONE_BUSINESS, &::Contact::businessNumbers},
      {E_CONTACT_PHONE_BUSINESS_2, &::Contact::businessNumbers},
      {E_CONTACT_PHONE_HOME, &::Contact::homeNumbers},
      {E_CONTACT_PHONE_HOME_2, &::Contact::homeNumbers},
      {E_CONTACT_PHONE_MOBILE, &::Contact::mobileNumbers},
      {E_CONTACT_PHONE_OTHER, &::Contact::otherNumbers},
      {E_CONTACT_PHONE_BUSINESS_FAX, &::Contact::businessFaxNumbers},
      {E_CONTACT_PHONE_HOME_FAX, &::Contact::furtherNumbers},
      {E_CONTACT_PHONE_OTHER_FAX, &::Contact::otherFaxNumbers},
  };
  for (const auto& kind : lists) Record::AddNumber(record.*kind.list, Text(contact, kind.field));
  record.imAddress = FirstOfList(contact, E_CONTACT_SIP);
  // The first Jabber address stands in only when the contact has no SIP address.
  if (record.imAddress.empty()) record.imAddress = FirstOfList(contact, E_CONTACT_IM_JABBER);
  record.primaryNumber = Text(contact, E_CONTACT_PHONE_PRIMARY);
  record.company = Text(contact, E_CONTACT_ORG);
  // Unique across the books, never empty: the search keys its results by it.
  record.entryId = brisol::Utf8ToWide(bookUid) + L"/" + Text(contact, E_CONTACT_UID);
  record.department = Text(contact, E_CONTACT_ORG_UNIT);
  record.jobTitle = Text(contact, E_CONTACT_TITLE);
  FillAddress(contact, record);
  record.email1 = Text(contact, E_CONTACT_EMAIL_1);
  record.email2 = Text(contact, E_CONTACT_EMAIL_2);
  record.email3 = Text(contact, E_CONTACT_EMAIL_3);

  // The attributes and each value read from them are handed over to this code, so both are freed
  // here.
  GList* numbers = e_contact_get_attributes(contact, E_CONTACT_TEL);
  for (GList* item = numbers; item; item = item->next) {
    gchar* value = e_vcard_attribute_get_value(static_cast<EVCardAttribute*>(item->data));
    if (value) found.numbers.push_back(brisol::Utf8ToWide(value));
    g_free(value);
  }
  g_list_free_full(numbers, reinterpret_cast<GDestroyNotify>(e_vcard_attribute_free));
  return found;
}

namespace {

// The query of a name search, built by the client library (which quotes
// every value): the text is never pasted into it.
std::string NameQuery(const std::wstring& text, bool extended) {
  std::vector<std::string> tokens;
  std::wstring token;
  // The added blank closes the last word. Several blanks in a row give no empty words, since a
  // word is stored only when it has characters.
  for (wchar_t c : text + L' ') {
    if (c != L' ') {
      token += c;
    } else if (!token.empty()) {
      tokens.push_back(brisol::WideToUtf8(token));
      token.clear();
    }
  }
  // At most two parts: the first word, and all others joined by single blanks. The text anna maria
  // berg gives anna and maria berg. At least one word is required, because the first part is used
  // without a check below.
  std::vector<std::string> words;
  if (!tokens.empty()) words.push_back(tokens.front());
  if (tokens.size() > 1) {
    std::string rest = tokens[1];
    for (std::size_t i = 2; i < tokens.size(); ++i) rest += " " + tokens[i];
    words.push_back(rest);
  }
  // The properties the names are in. The full name stands for both the
  // common and the full name of other stores; a middle name has no field of
  // its own to search here.
  static const EContactField kFields[] = {E_CONTACT_GIVEN_NAME, E_CONTACT_FULL_NAME, E_CONTACT_FAMILY_NAME,
                                          E_CONTACT_NICKNAME,   E_CONTACT_ORG,       E_CONTACT_FILE_AS};
  const EBookQueryTest test = extended ? E_BOOK_QUERY_CONTAINS : E_BOOK_QUERY_BEGINS_WITH;
  // One group for each field. With a single part, any field may match it; with two, the field must
  // match the first part and one of the others the second.
  std::vector<EBookQuery*> groups;
  for (EContactField field : kFields) {
    EBookQuery* first = e_book_query_field_test(field, test, words.front().c_str());
    if (words.size() < 2) {
      groups.push_back(first);
      continue;
    }
    std::vector<EBookQuery*> others;
    for (EContactField other : kFields) {
      // Testing the start of fields, the second part must be found in a different field than the
      // first. Extended searches look anywhere in a field, so a full name holding both parts is
      // enough.
      if (other == field && !extended) continue;
      others.push_back(e_book_query_field_test(other, test, words[1].c_str()));
    }
    // TRUE passes the parts' references on to the combined query, so only the outermost query is
    // released at the end.
    EBookQuery* second = e_book_query_or(static_cast<gint>(others.size()), others.data(), TRUE);
    EBookQuery* both[] = {first, second};
    groups.push_back(e_book_query_and(2, both, TRUE));
  }
  EBookQuery* query = e_book_query_or(static_cast<gint>(groups.size()), groups.data(), TRUE);
  gchar* sexp = e_book_query_to_string(query);
  std::string result(sexp ? sexp : "");
  g_free(sexp);
  e_book_query_unref(query);
  return result;
}

// Every contact with a number ending in the looked-up number's last dial
// character; NumbersMatch then makes the choice.
std::string NumberQuery(const std::wstring& dialCharacters) {
  // Needs at least one dial character, or the position would wrap around. For 0301234 the books
  // are asked for numbers ending in 4, which also lets through one stored as 030 12-34.
  const std::string last = brisol::WideToUtf8(dialCharacters.substr(dialCharacters.size() - 1));
  EBookQuery* query = e_book_query_field_test(E_CONTACT_TEL, E_BOOK_QUERY_ENDS_WITH, last.c_str());
  gchar* sexp = e_book_query_to_string(query);
  std::string result(sexp ? sexp : "");
  g_free(sexp);
  e_book_query_unref(query);
  return result;
}


}  // namespace

// The session as the stores' searcher: the query built here, the records
// chosen from what the books found.
class EdsSearcher : public IAddressBookSearcher {
 public:
  std::unique_ptr<Search> Start(const AddressBookQuery& query, Done done) override;
  bool Answers() const override { return session_->Answers(); }
  void Warm() override { session_->Warm(); }

 private:
  // Cancels on its end; the session's late answer then finds it gone.
  struct Running : Search {
    Ref<GCancellable> cancellable{g_cancellable_new()};
    // Shared with the callback, which can run after this object is gone and so must not look at
    // the object itself.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ~Running() override {
      *alive = false;
      g_cancellable_cancel(cancellable.get());
    }
  };

  std::shared_ptr<AddressBookSession> session_ = std::make_shared<AddressBookSession>();
};

// Builds the expression and hands it to the session. An extended query also widens the search from
// the default book to all enabled ones. The caller must keep the returned object for as long as it
// wants the answer.
std::unique_ptr<IAddressBookSearcher::Search> EdsSearcher::Start(const AddressBookQuery& query, Done done) {
  auto running = std::make_unique<Running>();
  const std::string sexp = query.byName ? NameQuery(query.words, query.extended)
                                        : NumberQuery(brisol::StripNonDialCharacters(query.number));
  session_->Search(query.extended, sexp, running->cancellable.get(),
                   [alive = running->alive, query, done = std::move(done)](std::vector<FoundContact> found,
                                                                            const std::wstring& error, int) {
                     // Also swallows the cancelled result that the session reports for a dropped
                     // search.
                     if (!*alive) return;
                     if (!error.empty()) {
                       done({}, error);
                       return;
                     }
                     // Taken before the contacts are moved away, for the log line below.
                     const std::size_t count = found.size();
                     std::vector<::Contact> records = ChooseRecords(query, std::move(found));
                     BLOG_INFO(brisol::log_channel::contactstore)
                         << L"Address book found " << records.size() << L" of " << count << L" for "
                         << (query.byName ? query.words : query.number);
                     done(std::move(records), std::wstring());
                   });
  return running;
}

// Each call gives a searcher with a session of its own, so registry and clients are shared only
// among the searches of that one.
std::shared_ptr<IAddressBookSearcher> MakeAddressBookSession() { return std::make_shared<EdsSearcher>(); }

}  // namespace mdl::addressbook
