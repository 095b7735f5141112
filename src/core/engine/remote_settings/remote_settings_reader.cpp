/*
 * Turns a configuration XML document into a RemoteSettingsValues by way of a stack of element
 * tokens. Parse reports to the handler, which passes each event to the token stack; a parent token
 * picks the child's token by qualified name, and null skips that child with its content. Tables of
 * Child entries describe the sections and plain leaves, while records and special cases have token
 * classes of their own. Tokens write through references into one Values object, so it and the
 * tables must outlive the parse. Once parsing has succeeded, the answer places are sorted and
 * freed of duplicates.
 */
#include "engine/remote_settings/remote_settings_reader.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <boost/tokenizer.hpp>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/remote_settings/settings_exception.h"
#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/sax_token.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace mdl {

// The reader's building blocks: named, not anonymous, because the handler's
// own token classes derive from them.
namespace settingsreader {

// Text, Integer and Flag are the keys of the value slots: values[Text::Country] is an optional
// string, values[Integer::SendTos] an optional int and values[Flag::AcdView] an optional bool. The
// tokens below are bound to such slots and fill them in place.
typedef RemoteSettingsValues Values;
typedef Values::Text Text;
typedef Values::Integer Integer;
typedef Values::Flag Flag;
typedef XMLSAX::Attributes Attributes;

// An optional sign and decimal digits, nothing else, within 32 bits.
bool ParseInteger(const std::wstring& text, int& value) {
  // Spaces are not skipped: " 5" and "5 " both fail. On failure value keeps what it held, so a
  // caller must look at the result first.
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == L'-';
  if (!text.empty() && (text[0] == L'+' || text[0] == L'-')) {
    ++i;
  }
  // Catches the empty string as well as a lone "+" or "-".
  if (i == text.size()) {
    return false;
  }
  // The digits are gathered without their sign in a wider type, because the magnitude of INT_MIN,
  // 2147483648, does not fit an int.
  long long magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < L'0' || text[i] > L'9') {
      return false;
    }
    magnitude = magnitude * 10 + (text[i] - L'0');
    // Checked after each digit, so the next multiplication starts from at most 2147483648 and
    // cannot overflow, however long the text is. The bound itself must pass here for "-2147483648"
    // to be read.
    if (magnitude > -static_cast<long long>(INT_MIN)) {
      return false;
    }
  }
  const long long number = negative ? -magnitude : magnitude;
  // Only "2147483648" without a minus gets this far and is still too large; the loop let it
  // through for the sake of its negative twin.
  if (number > INT_MAX) {
    return false;
  }
  value = static_cast<int>(number);
  return true;
}

// Turns failure into an empty optional, which keeps a number that was read as 0 apart from no
// number at all.
std::optional<int> ReadInteger(const std::wstring& text) {
  int value = 0;
  return ParseInteger(text, value) ? std::optional<int>(value) : std::nullopt;
}

// A number the document cannot do without: anything else rejects it.
int RequireInteger(const std::wstring& text, const std::wstring& what) {
  const std::optional<int> value = ReadInteger(text);
  // Tests whether there is a number, not its value: "0" is accepted. The exception carries both
  // the text and the caller's name for it, so the message tells which element or attribute was
  // wrong.
  if (!value) {
    MDL_THROW(SettingsException("\"" + brisol::WideToUtf8(text) + "\" is no whole number: " +
                                brisol::WideToUtf8(what)));
  }
  return *value;
}

// Codec names are ASCII tokens ("PCMU", "opus").
std::wstring AsciiLower(std::wstring text) {
  // Changes A to Z alone and does not depend on the locale, so "PCMU" becomes "pcmu" and any other
  // character stays as it is.
  for (wchar_t& c : text) {
    if (c >= L'A' && c <= L'Z') {
      c = static_cast<wchar_t>(c - L'A' + L'a');
    }
  }
  return text;
}

// Items of a comma-separated list with "\" escapes and double quotes.
std::vector<std::wstring> SplitList(const std::wstring& text) {
  // Quotes keep a comma inside an item: a,"b,c" gives the two items a and b,c. Spaces around items
  // are kept, and "a,,b" has an empty item in the middle.
  typedef boost::escaped_list_separator<wchar_t> Separator;
  try {
    const boost::tokenizer<Separator, std::wstring::const_iterator, std::wstring> items(
        text, Separator(L'\\', L',', L'"'));
    // The tokenizer splits while it is iterated, so the copy has to be made inside the try block;
    // a bad escape shows up here, not only when the tokenizer is constructed.
    return std::vector<std::wstring>(items.begin(), items.end());
  } catch (const boost::escaped_list_error& e) {
    MDL_THROW(SettingsException(std::string("Malformed list: ") + e.what()));
  }
}

// How a section makes the token of one child element; null ignores the
// element with everything in it.
typedef std::function<std::unique_ptr<SaxToken>(Values&, const Attributes&)> Maker;

// The name is a bare pointer and is not copied. The tables pass string literals, which live as
// long as the program; a pointer into a temporary string would dangle.
struct Child {
  const wchar_t* name;
  Maker make;
};

typedef std::vector<Child> Children;

// An element whose children the table names, by their qualified names as
// written.
class SectionToken final : public SaxToken {
 public:
  SectionToken(Values& values, const Children& children) : values_(values), children_(children) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    // The first entry with the name wins, so a second entry of the same name in one table would
    // never be reached. The comparison is exact in case and includes a namespace prefix if the
    // document has one.
    for (const Child& known : children_) {
      if (child.qualifiedName == known.name) {
        return known.make(values_, child.attributes);
      }
    }
    return nullptr;
  }

 private:
  // Both are references: the token copies neither the values nor the table, and its owner must
  // keep them alive while the element is open.
  Values& values_;
  const Children& children_;
};

// Replaces the slot's content, so when an element is repeated the last text counts. An element
// that never appears leaves the slot empty.
class TextToken final : public SaxToken {
 public:
  explicit TextToken(std::optional<std::wstring>& slot) : slot_(slot) {}
  void OnText(const std::wstring& text) override { slot_ = text; }

 private:
  std::optional<std::wstring>& slot_;
};

// A member of the record its parent builds.
class MemberToken final : public SaxToken {
 public:
  explicit MemberToken(std::wstring& member) : member_(member) {}
  void OnText(const std::wstring& text) override { member_ = text; }

 private:
  // Points into a record held by the parent token, which therefore has to stay in place until this
  // child is finished.
  std::wstring& member_;
};

// Required means that the text must be a number if the element is there. An absent element raises
// nothing here and leaves its slot empty.
class RequiredIntegerToken final : public SaxToken {
 public:
  RequiredIntegerToken(std::optional<int>& slot, const wchar_t* element) : slot_(slot), element_(element) {}
  void OnText(const std::wstring& text) override { slot_ = RequireInteger(text, element_); }

 private:
  std::optional<int>& slot_;
  // Used for the error message alone; it is the literal from the table entry.
  const wchar_t* element_;
};

// A number the document may get wrong: the rule says what to store for it
// (given none when the text is no number), none keeping what was there.
typedef std::optional<int> (*LenientRule)(std::optional<int> number);

class LenientIntegerToken final : public SaxToken {
 public:
  LenientIntegerToken(std::optional<int>& slot, LenientRule rule) : slot_(slot), rule_(rule) {}
  void OnText(const std::wstring& text) override {
    // The condition asks whether the rule gave something to store, so a stored 0 counts. When the
    // rule gives none, an earlier good value of a repeated element survives.
    if (const std::optional<int> stored = rule_(ReadInteger(text))) {
      slot_ = stored;
    }
  }

 private:
  std::optional<int>& slot_;
  LenientRule rule_;
};

// Takes any number, zero and negatives included; text that is no number stores nothing.
std::optional<int> AsRead(std::optional<int> number) { return number; }

// Out of range is treated like no number: "1" or "70000" leaves the slot as it was, while "2" and
// "65535" are stored.
std::optional<int> PortNumber(std::optional<int> number) {
  return number && *number >= 2 && *number <= 65535 ? number : std::nullopt;
}

// Raises small numbers instead of refusing them: "30" and "-5" are stored as 60, "90" stays 90.
// Text that is no number stores nothing.
std::optional<int> AtLeast60(std::optional<int> number) {
  return number ? std::optional<int>(std::max(*number, 60)) : std::nullopt;
}

// The same lower bound at 600: "599" becomes 600, and text that is no number leaves the slot
// alone.
std::optional<int> AtLeast600(std::optional<int> number) {
  return number ? std::optional<int>(std::max(*number, 600)) : std::nullopt;
}

// Never gives none, so bad text overwrites the slot with 140. A number is not limited in any way,
// and an absent element does not come here, so its slot gets no 140.
std::optional<int> Or140(std::optional<int> number) { return number.value_or(140); }

void ReadRecord(const Attributes& attributes, IRemoteSettings::Activity& activity) {
  activity.id = attributes.Value(L"id");
  activity.isDefault = attributes.Value(L"default") == L"true";
  // -1 marks an attribute that held no number, which differs from the 0 that a plain list item
  // gets.
  activity.available = ReadInteger(attributes.Value(L"available")).value_or(-1);
}

void ReadRecord(const Attributes& attributes, IRemoteSettings::Role& role) {
  role.id = attributes.Value(L"id");
  role.isDefault = attributes.Value(L"default") == L"true";
}

// A plain item has nothing but its text, which serves as both id and display text: "busy" gives a
// record with the id "busy" and the text "busy".
void ReadListItem(const std::wstring& item, IRemoteSettings::Activity& activity) {
  activity.id = item;
  activity.available = 0;
  activity.text = item;
}

void ReadListItem(const std::wstring& item, IRemoteSettings::Role& role) {
  role.id = item;
  role.text = item;
}

// One activity or role: its attributes when it starts, its text when it ends.
template <typename Record>
class RecordToken : public SaxToken {
 public:
  RecordToken(std::vector<Record>& records, std::optional<std::wstring>& defaultId, const Attributes& attributes)
      : records_(records) {
    ReadRecord(attributes, record_);
    if (record_.isDefault) {
      // Set as soon as the start tag is read. If several records are marked as default, each keeps
      // its own flag but the last one determines this id.
      defaultId = record_.id;
    }
  }

  void OnText(const std::wstring& text) override { record_.text = text; }
  // The record joins the list only when its element ends, after its text was taken. It is moved
  // out, so the token must not be used for a second record.
  void OnEnd() override { records_.push_back(std::move(record_)); }

 private:
  std::vector<Record>& records_;
  Record record_;
};

// The activities or roles: elements, and the element's own text as a list
// of plain items that follow them.
template <typename Record, typename ItemToken>
class RecordListToken : public SaxToken {
 public:
  RecordListToken(std::vector<Record>& records, std::optional<std::wstring>& defaultId, const wchar_t* itemName)
      : records_(records), defaultId_(defaultId), itemName_(itemName) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    // Children of another name are skipped with their content; the element's own text is still
    // read as a list.
    if (child.qualifiedName != itemName_) {
      return nullptr;
    }
    return std::make_unique<ItemToken>(records_, defaultId_, child.attributes);
  }

  void OnText(const std::wstring& text) override {
    if (text.empty()) {
      return;
    }
    // A malformed list throws before the first item is added. Plain items never touch the default
    // id, since they have no attribute that could mark them.
    for (const std::wstring& item : SplitList(text)) {
      Record record;
      ReadListItem(item, record);
      records_.push_back(std::move(record));
    }
  }

 private:
  // The list and the default id belong to the values; each item token gets the same references and
  // writes to them directly.
  std::vector<Record>& records_;
  std::optional<std::wstring>& defaultId_;
  const wchar_t* itemName_;
};

}  // namespace settingsreader

// One activity or role of the element list.
class RemoteSettingsHandler::Activity final : public settingsreader::RecordToken<IRemoteSettings::Activity> {
 public:
  using RecordToken::RecordToken;
};

// A class of its own is needed because the list template takes the item's token type as a
// parameter and constructs it with the inherited constructor.
class RemoteSettingsHandler::Role final : public settingsreader::RecordToken<IRemoteSettings::Role> {
 public:
  using RecordToken::RecordToken;
};

// The unnamed attributes parameter gives the class the constructor that TokenChild calls; the
// element's own attributes are not read.
class RemoteSettingsHandler::Activities final
    : public settingsreader::RecordListToken<IRemoteSettings::Activity, Activity> {
 public:
  Activities(settingsreader::Values& values, const settingsreader::Attributes&)
      : RecordListToken(values.activities, values[settingsreader::Text::DefaultActivityId], L"activity") {}
};

class RemoteSettingsHandler::Roles final : public settingsreader::RecordListToken<IRemoteSettings::Role, Role> {
 public:
  Roles(settingsreader::Values& values, const settingsreader::Attributes&)
      : RecordListToken(values.roles, values[settingsreader::Text::DefaultRoleId], L"role") {}
};

class RemoteSettingsHandler::PublishIdle final : public Token {
 public:
  explicit PublishIdle(std::optional<bool>& slot) : slot_(slot) {}
  // Only "1" switches this on. "true", which the other flags expect, stores false here, and false
  // is still distinct from the empty slot of an absent element.
  void OnText(const std::wstring& text) override { slot_ = text == L"1"; }

 private:
  std::optional<bool>& slot_;
};

// The first field of an id wins; a field without an id is dropped.
class RemoteSettingsHandler::BrisolFieldXML final : public Token {
 public:
  BrisolFieldXML(settingsreader::Values& values, const settingsreader::Attributes&) : fields_(values.fields) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.qualifiedName == L"id") {
      return std::make_unique<settingsreader::MemberToken>(field_.id);
    }
    if (child.qualifiedName == L"label") {
      return std::make_unique<settingsreader::MemberToken>(field_.label);
    }
    return nullptr;
  }

  // Decided at the end tag, so id and label may come in either order. An id "dept" without a label
  // is stored as "dept" with the label "dept"; a second "dept" is ignored because emplace keeps
  // the entry already there.
  void OnEnd() override {
    if (field_.id.empty()) {
      return;
    }
    fields_.emplace(field_.id, field_.label.empty() ? field_.id : field_.label);
  }

 private:
  IRemoteSettings::Fields& fields_;
  IRemoteSettings::Field field_;
};

// A feature counts from its "enabled" element on, and only with its name
// read before: the entry is stored there, as it stands then.
class RemoteSettingsHandler::FeatureEnabledToken final : public Token {
 public:
  FeatureEnabledToken(settingsreader::Values::Feature& feature,
                      std::map<std::wstring, settingsreader::Values::Feature>& features)
      : feature_(feature), features_(features) {}

  void OnText(const std::wstring& text) override {
    feature_.enabled = text == L"true";
    if (!feature_.name.empty()) {
      // Stores a copy and replaces an earlier feature of the same name, unlike the fields above,
      // where the first wins. A value element that comes after this one changes the token's record
      // but not the stored copy.
      features_[feature_.name] = feature_;
    }
  }

 private:
  settingsreader::Values::Feature& feature_;
  std::map<std::wstring, settingsreader::Values::Feature>& features_;
};

// Collects the name and value in its own record and lends that record to the enabled token, which
// does the storing. There is no step at the end tag, so a feature without an "enabled" element
// leaves no trace.
class RemoteSettingsHandler::FeatureToken final : public Token {
 public:
  FeatureToken(settingsreader::Values& values, const settingsreader::Attributes&) : features_(values.features) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.qualifiedName == L"name") {
      return std::make_unique<settingsreader::MemberToken>(feature_.name);
    }
    if (child.qualifiedName == L"value") {
      return std::make_unique<settingsreader::MemberToken>(feature_.value);
    }
    if (child.qualifiedName == L"enabled") {
      return std::make_unique<FeatureEnabledToken>(feature_, features_);
    }
    return nullptr;
  }

 private:
  std::map<std::wstring, settingsreader::Values::Feature>& features_;
  settingsreader::Values::Feature feature_;
};

class RemoteSettingsHandler::EmergencyWarningSettings final : public Token {
 public:
  EmergencyWarningSettings(settingsreader::Values& values, const settingsreader::Attributes& attributes)
      : warning_(values.emergencyWarning) {
    const std::wstring enabled = attributes.Value(L"enabled");
    // An empty attribute counts as switched on, in contrast to the flags that need an exact
    // "true"; "false", "1" and "True" all switch it off. This happens at the start tag, so an
    // element without text has its effect too.
    warning_.enabled = enabled.empty() || enabled == L"true";
  }

  void OnText(const std::wstring& text) override { warning_.text = text; }

 private:
  IRemoteSettings::EmergencyWarning& warning_;
};

namespace settingsreader {

// The lambda captures the key, not a slot, because no values exist when the table is built. The
// slot is looked up each time the element starts, in the values of the document being read.
Child TextChild(const wchar_t* name, Text which) {
  return {name, [which](Values& values, const Attributes&) -> std::unique_ptr<SaxToken> {
            return std::make_unique<TextToken>(values[which]);
          }};
}

// The name goes in twice: once to match the element and once to be quoted if its text is no
// number.
Child RequiredIntegerChild(const wchar_t* name, Integer which) {
  return {name, [name, which](Values& values, const Attributes&) -> std::unique_ptr<SaxToken> {
            return std::make_unique<RequiredIntegerToken>(values[which], name);
          }};
}

Child LenientIntegerChild(const wchar_t* name, Integer which, LenientRule rule) {
  return {name, [which, rule](Values& values, const Attributes&) -> std::unique_ptr<SaxToken> {
            return std::make_unique<LenientIntegerToken>(values[which], rule);
          }};
}

// A flag from the start tag's "enabled" attribute, exactly "true".
Child EnabledFlagChild(const wchar_t* name, Flag which) {
  return {name, [which](Values& values, const Attributes& attributes) -> std::unique_ptr<SaxToken> {
            // An element without a matching attribute stores false, while an absent element leaves
            // the flag unset. The null that follows skips any content, which has no part in the
            // value.
            values[which] = attributes.Value(L"enabled") == L"true";
            return nullptr;
          }};
}

// A record read from the start tag's attributes alone.
Child StartTagChild(const wchar_t* name, void (*read)(Values&, const Attributes&)) {
  return {name, [read](Values& values, const Attributes& attributes) -> std::unique_ptr<SaxToken> {
            // The reading is done before null is returned, so the element's data is kept although
            // its content is ignored.
            read(values, attributes);
            return nullptr;
          }};
}

Child SectionChild(const wchar_t* name, Children children) {
  // SectionToken keeps a reference to this table, and Child entries are copied when a table is
  // built from a braced list. Sharing one table among the copies keeps its address the same and
  // spares deep copies of nested sections.
  const auto table = std::make_shared<const Children>(std::move(children));
  return {name, [table](Values& values, const Attributes&) -> std::unique_ptr<SaxToken> {
            return std::make_unique<SectionToken>(values, *table);
          }};
}

// For token classes with a constructor taking the values and the attributes. They must be complete
// types where this is instantiated, which is why the tables come after the class definitions.
template <typename Token>
Child TokenChild(const wchar_t* name) {
  return {name, [](Values& values, const Attributes& attributes) -> std::unique_ptr<SaxToken> {
            return std::make_unique<Token>(values, attributes);
          }};
}

void ReadWidget(Values& values, const Attributes& attributes) {
  std::wstring url = attributes.Value(L"url");
  // A widget without a url is dropped. Repeated urls are kept in document order.
  if (!url.empty()) {
    values.widgets.push_back(std::move(url));
  }
}

// Adds a line for each element, even when its attributes are empty; no check is made here.
void ReadLine(Values& values, const Attributes& attributes) {
  values.outboundLines.push_back(
      {attributes.Value(L"service"), attributes.Value(L"phonenumber"), attributes.Value(L"description")});
}

void ReadAnswerPlace(Values& values, const Attributes& attributes) {
  values.answerPlaces.push_back({attributes.Value(L"type"), attributes.Value(L"label"), attributes.Value(L"uri")});
}

void ReadCodec(Values& values, const Attributes& attributes) {
  // Read before anything is stored: a codec with a missing or bad rate throws and rejects the
  // whole document, not just this codec.
  const int rate = RequireInteger(attributes.Value(L"rate"), L"codec rate");
  values.codecs.emplace(AsciiLower(attributes.Value(L"name")), rate);
}

Children LocaleChildren() {
  return {
      TextChild(L"country", Text::Country),
      TextChild(L"language", Text::Language),
      TextChild(L"variant", Text::Variant),
  };
}

// The numbers here are lenient, so a bad one does not cost the user the rest of the configuration:
// a period of "10" becomes 60, and a port of "0" is passed over.
Children ExchangeChildren() {
  return {
      TextChild(L"userid", Text::ExchangeUserId),
      TextChild(L"url", Text::ExchangeUrl),
      // Kept, though nothing offers it: the address says which port.
      LenientIntegerChild(L"port", Integer::ExchangePort, &PortNumber),
      LenientIntegerChild(L"period", Integer::ExchangePeriod, &AtLeast60),
      LenientIntegerChild(L"busy-threshold", Integer::ExchangeBusyThreshold, &AtLeast600),
  };
}

// Mixes leaves, nested sections and record tokens. The token classes are named from outside the
// handler here, so they have to stay public in it.
Children UserSettingsChildren() {
  return {
      TextChild(L"display-name", Text::DisplayName),
      TextChild(L"user-id", Text::UserId),
      TextChild(L"user-password", Text::UserPassword),
      TokenChild<RemoteSettingsHandler::Activities>(L"activities"),
      TokenChild<RemoteSettingsHandler::Roles>(L"roles"),
      SectionChild(L"fields", Children{TokenChild<RemoteSettingsHandler::BrisolFieldXML>(L"field")}),
      SectionChild(L"locale", LocaleChildren()),
      SectionChild(L"outbound-line", Children{StartTagChild(L"line", &ReadLine)}),
      SectionChild(L"features", Children{TokenChild<RemoteSettingsHandler::FeatureToken>(L"feature")}),
      SectionChild(L"answerplaces", Children{StartTagChild(L"answerplace", &ReadAnswerPlace)}),
      SectionChild(L"exchange-settings", ExchangeChildren()),
      TokenChild<RemoteSettingsHandler::EmergencyWarningSettings>(L"emergency-warning"),
  };
}

// The string is what the document must contain, and the key only says where the text goes; the two
// need not resemble each other, as "tickets-url" and TicketApiUrl show. Renaming a key is harmless
// to documents, changing a string is not.
Children ConfigurationSettingsChildren() {
  return {
      RequiredIntegerChild(L"send-tos", Integer::SendTos),
      RequiredIntegerChild(L"session-expires", Integer::SessionExpires),
      RequiredIntegerChild(L"rtp-start-port", Integer::RtpStartPort),
      RequiredIntegerChild(L"rtp-stop-port", Integer::RtpStopPort),
      RequiredIntegerChild(L"subscription-expires", Integer::SubscriptionExpires),
      RequiredIntegerChild(L"registration-expires", Integer::RegistrationExpires),
      RequiredIntegerChild(L"publish-expires", Integer::PublishExpires),
      RequiredIntegerChild(L"call-log-refresh", Integer::CallLogRefresh),
      RequiredIntegerChild(L"publish-idle-threshold", Integer::PublishIdleThreshold),
      {L"publish-idle",
       [](Values& values, const Attributes&) -> std::unique_ptr<SaxToken> {
         // Written out by hand because PublishIdle takes just its slot, so it does not fit the
         // constructor that TokenChild calls.
         return std::make_unique<RemoteSettingsHandler::PublishIdle>(values[Flag::PublishIdle]);
       }},
      EnabledFlagChild(L"acd-view", Flag::AcdView),
      EnabledFlagChild(L"attendant-view", Flag::AttendantView),
      EnabledFlagChild(L"header-answer-mode", Flag::HeaderAnswerMode),
      SectionChild(L"codecs", Children{StartTagChild(L"codec", &ReadCodec)}),
      LenientIntegerChild(L"sms-character-limit", Integer::SmsCharacterLimit, &Or140),
      TextChild(L"acd-login-url", Text::AcdLoginUrl),
      TextChild(L"attendant-login-url", Text::AttendantLoginUrl),
      TextChild(L"contact-list-uri", Text::ContactListUri),
      TextChild(L"call-list-uri", Text::CallListUri),
      TextChild(L"history-url", Text::HistoryUrl),
      TextChild(L"call-park-uri", Text::ParkUri),
      TextChild(L"music-on-hold-uri", Text::MusicOnHoldUri),
      TextChild(L"recording-uri", Text::RecordingUri),
      TextChild(L"conference-factory-uri", Text::ConferenceFactoryUri),
      TextChild(L"conference-setup-uri", Text::ConferenceSetupUri),
      TextChild(L"edit-contacts-url", Text::EditContactsUrl),
      TextChild(L"self-provisioning-url", Text::SelfProvisioningUrl),
      TextChild(L"user-profile-url", Text::UserProfileUrl),
      TextChild(L"one-time-self-provisioning-url", Text::OneTimeSelfProvisioningUrl),
      TextChild(L"one-time-user-profile-url", Text::OneTimeUserProfileUrl),
      TextChild(L"unified-messaging-url", Text::UnifiedMessagingUrl),
      TextChild(L"set-presence-url", Text::SetPresenceUrl),
      TextChild(L"book-conference-url", Text::BookConferenceUrl),
      TextChild(L"start-rudove-url", Text::StartRudoveUrl),
      TextChild(L"call-routing-url", Text::CallRoutingUrl),
      TextChild(L"click-to-call-url", Text::ClickToCallUrl),
      TextChild(L"send-sms-url", Text::SendSmsUrl),
      TextChild(L"nightmode-url", Text::NightmodeUrl),
      TextChild(L"upgrade-download-url", Text::UpgradeDownloadUrl),
      TextChild(L"tickets-url", Text::TicketApiUrl),
      TextChild(L"comm-log-url", Text::CommHistoryUrl),
      TextChild(L"phone-labels-uri", Text::PhoneLabelsApiUrl),
      TextChild(L"personal-contacts-uri", Text::PersonalContactApiUrl),
      TextChild(L"buddy-list-uri", Text::FavoriteApiUrl),
      TextChild(L"presence-uri", Text::PresenceApiUrl),
      TextChild(L"timezone-uri", Text::TimeZoneApiUrl),
      TextChild(L"rudove-url", Text::RudoveUrl),
      TextChild(L"legal-url", Text::LegalUrl),
      TextChild(L"uc-analytics-portal-url", Text::CallRecordingsWebPageUrl),
      TextChild(L"privacy-url", Text::PrivacyUrl),
      TextChild(L"webattendant-url", Text::RazeverIdiravuriUrl),
      TextChild(L"reseller-webpage-url", Text::ResellerWebPageUrl),
      TextChild(L"device-id", Text::DeviceId),
      TextChild(L"brand-name", Text::BrandName),
      TextChild(L"system-http-url", Text::SystemHttpUrl),
      TextChild(L"reseller-external-http-url", Text::ResellerExternalHttpUrl),
  };
}

// Assembles the complete tree in one go: each inner table is built first and handed to its
// section. The entries hold no values of a particular document, so the result can serve any number
// of them.
Children UserInfoChildren() {
  return {
      SectionChild(L"user-settings", UserSettingsChildren()),
      SectionChild(L"sip-server-settings", Children{
                                               TextChild(L"proxy", Text::Proxy),
                                               TextChild(L"realm", Text::Realm),
                                               TextChild(L"domain", Text::Domain),
                                           }),
      SectionChild(L"configuration-settings", ConfigurationSettingsChildren()),
      SectionChild(L"security-settings", Children{
                                             TextChild(L"tls-support", Text::TlsSupport),
                                             TextChild(L"srtp-support", Text::SrtpSupport),
                                         }),
      SectionChild(L"widgets", Children{StartTagChild(L"widget", &ReadWidget)}),
      SectionChild(L"server-messages",
                   Children{SectionChild(L"upgrade", Children{
                                                              TextChild(L"recommended-version", Text::RecommendedVersion),
                                                              TextChild(L"required-version", Text::RequiredVersion),
                                                          })}),
      LenientIntegerChild(L"configuration-expires", Integer::ConfigurationExpires, &AsRead),
      TextChild(L"reconfigure-url", Text::ReconfigServerAddress),
      TextChild(L"password-expire-date", Text::PasswordExpireDate),
      TextChild(L"password-expire-warning-date", Text::PasswordExpireWarningDate),
  };
}

// By label, the first of each label in document order.
void SortAnswerPlaces(IRemoteSettings::AnswerPlaces& places) {
  // Labels are compared by character code, so upper case sorts before lower case and "Desk" and
  // "desk" stay two places.
  const auto byLabel = [](const IRemoteSettings::AnswerPlace& a, const IRemoteSettings::AnswerPlace& b) {
    return a.label < b.label;
  };
  // Equal labels have to be neighbours for unique to find them, and the stable sort keeps them in
  // document order, so the survivor is the first one. Labels B, A, B become A, B, B and then A
  // with the first B. Places with an empty label likewise shrink to one.
  std::stable_sort(places.begin(), places.end(), byLabel);
  places.erase(std::unique(places.begin(), places.end(),
                           [](const IRemoteSettings::AnswerPlace& a, const IRemoteSettings::AnswerPlace& b) {
                             return a.label == b.label;
                           }),
               places.end());
}

}  // namespace settingsreader

// The bottom of the stack. Another root is no error: the document then gives
// nothing.
class RemoteSettingsHandler::Xml final : public Token {
 public:
  explicit Xml(settingsreader::Values& values) : values_(values) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.qualifiedName != L"user-info") {
      return nullptr;
    }
    // Built once, on the first matching root, and kept for the rest of the program. That lifetime
    // matters, since the section tokens refer to the table instead of copying it.
    static const settingsreader::Children userInfo = settingsreader::UserInfoChildren();
    return std::make_unique<settingsreader::SectionToken>(values_, userInfo);
  }

 private:
  settingsreader::Values& values_;
};

// Keeps a reference to the caller's object and gives the same one to the root token, so that
// object must outlive the handler.
RemoteSettingsHandler::RemoteSettingsHandler(RemoteSettingsValues& settings)
    : settings_(settings), tokens_(std::make_unique<Xml>(settings)) {}

RemoteSettingsHandler::~RemoteSettingsHandler() = default;

void RemoteSettingsHandler::StartElement(const std::wstring& namespaceUri, const std::wstring& localName,
                                         const std::wstring& qualifiedName, const XMLSAX::Attributes& attributes) {
  tokens_.StartElement(namespaceUri, localName, qualifiedName, attributes);
}

void RemoteSettingsHandler::EndElement(const std::wstring& namespaceUri, const std::wstring& localName,
                                       const std::wstring& qualifiedName) {
  tokens_.EndElement(namespaceUri, localName, qualifiedName);
}

// The tokens' OnText methods assign rather than append, so they rely on the token stack to join
// the chunks and deliver an element's text in one piece.
void RemoteSettingsHandler::Characters(const std::wstring& chunk) { tokens_.Characters(chunk); }

// Not one of the overridden parser callbacks: whoever runs the parse has to call it afterwards.
// Without that call the places stay in document order, with repeated labels.
void RemoteSettingsHandler::EndDocument() { settingsreader::SortAnswerPlaces(settings_.answerPlaces); }

RemoteSettingsValues ReadRemoteSettingsDocument(const std::string& document) {
  // Declared before the handler that refers to it. Being local, it also keeps a half-read document
  // from the caller: if anything throws, no values are returned.
  RemoteSettingsValues values;
  RemoteSettingsHandler handler(values);
  std::optional<std::string> error;
  try {
    // Failure comes in two ways: a parser that cannot be set up throws InternalException, while an
    // error in the document is returned as text. Both end as a SettingsException, but only the
    // first is logged here.
    error = XMLSAX::Parse(document, handler);
  } catch (const XMLSAX::InternalException& e) {
    BLOG_ERROR(brisol::log_channel::engine)
        << L"RemoteSettings::parse, Can't configure SAX parser: SAXException " << brisol::Utf8ToWide(e.what());
    MDL_THROW(SettingsException(e.what()));
  }
  if (error) {
    MDL_THROW(SettingsException(*error));
  }
  // Reached only after a parse without error, so the sorting sees the full list of answer places.
  handler.EndDocument();
  return values;
}

}  // namespace mdl
