/*
 * Reads a dialog-info body into a Document in one SAX pass. parse() runs the handler over the
 * body: start tags check attributes, open a dialog or history and set a flag, character data
 * gathers per nesting level, and end tags store the text and file the finished record. Dialogs
 * enter the map when their element ends, and a history then finds its dialog there by id, so the
 * order of elements in the document matters. The getters for version, state and entity trigger the
 * parse through checkParsed().
 */
#include "sip_manager/bodies/dialog_info_contents.h"

#include <array>
#include <vector>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "resip/contents_factory.h"
#include "resip/parse_buffer.h"
#include "sip_manager/bodies/decimal_text.h"
#include "sip_manager/bodies/string_to_uri.h"
#include "sip_manager/bodies/xml_body_parser.h"
#include "sip_manager/xml/sax_text.h"
#include "sip_manager/xml/xml_exceptions.h"

using namespace std::string_view_literals;

namespace mdl {

// The header leaves the bound of this array open. This definition completes the type, so it has to
// stand before the std::size calls below.
const wchar_t DialogInfoContents::kHistoryNamespace[] = L"urn:brisol:params:xml:ns:dialog-info-history";

namespace {

constexpr std::wstring_view kDialogInfoNamespace = L"urn:ietf:params:xml:ns:dialog-info";
// Compared as a view, whose length is known: most names differ in it.
const std::wstring_view kHistory(DialogInfoContents::kHistoryNamespace,
                                 std::size(DialogInfoContents::kHistoryNamespace) - 1);

using DialogInfoDocument = DialogInfoContents::Document;
using Entry = DialogInfo::HistoryEntry;

// An empty value leaves the member as it is, so a reader of the record sees no value instead of an
// empty string, and a repeated element with an empty attribute does not erase an earlier value.
void SetIfNotEmpty(std::optional<std::wstring>& member, const std::wstring& value) {
  if (!value.empty()) member = value;
}

// The position of a name is the value of its enumerator: "local-bye" stands at index 3 of kEvents
// and gives localBye, which is 3. The name arrays must therefore keep the order of the
// enumerations. The match is exact and case-sensitive, and a text that matches nothing gives
// nullopt, which lets callers keep what they had.
template <class Enum, std::size_t N>
std::optional<Enum> Lookup(const std::array<std::wstring_view, N>& names, const std::wstring& text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (text == names[i]) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

// Indexed by the enumerations of DialogInfo.
constexpr std::array<std::wstring_view, 5> kStates = {L"trying", L"proceeding", L"early", L"confirmed", L"terminated"};
constexpr std::array<std::wstring_view, 10> kEvents = {L"cancelled",
                                                    L"rejected",
                                                    L"replaced",
                                                    L"local-bye",
                                                    L"remote-bye",
                                                    L"error",
                                                    L"timeout",
                                                    L"cti-not-found",
                                                    L"cti-local-early-terminate",
                                                    L"cti-remote-early-terminate"};
constexpr std::array<std::wstring_view, 2> kDirections = {L"initiator", L"receiver"};
// The history entry elements, each with the kind of entry it makes.
constexpr std::array<std::wstring_view, 5> kEntryNames = {L"no-answer", L"diverted-by", L"picked-up-from", L"parked",
                                                       L"parked-by"};
// Parallel to kEntryNames: "parked" at index 3 and "parked-by" at index 4 both give Entry::parked.
// A new name needs its kind at the same index here.
constexpr std::array<Entry::Kind, 5> kEntryKinds = {Entry::noAnswer, Entry::divertedBy, Entry::pickedUpFrom,
                                                    Entry::parked, Entry::parked};

}  // namespace

// Written against the SAX callbacks with a flag per open element, as the
// dialog-info vocabulary nests only a few levels deep.
class DialogInfoContentsHandler final : public XMLSAX::ContentHandler {
 public:
  explicit DialogInfoContentsHandler(DialogInfoDocument& document) : document_(document) {}

  // Elements of other namespaces take a level too, though nothing else is done for them. Otherwise
  // their text would run into that of the element around them and EndElement() would take away the
  // wrong level.
  void StartElement(const std::wstring& namespaceUri, const std::wstring& name, const std::wstring&,
                    const XMLSAX::Attributes& attributes) override {
    // The vector grows only when the nesting gets deeper than before: after three nested elements
    // it holds three strings, and a later element at the second level reuses texts_[1]. That
    // string may still hold the text of an earlier element, hence the clear.
    if (depth_ == texts_.size()) texts_.emplace_back();
    texts_[depth_++].clear();
    if (XMLSAX::Is(namespaceUri, kDialogInfoNamespace)) {
      StartDialogInfoElement(name, attributes);
    } else if (XMLSAX::Is(namespaceUri, kHistory)) {
      StartHistoryElement(name, attributes);
    }
  }

  void EndElement(const std::wstring& namespaceUri, const std::wstring& name, const std::wstring&) override {
    // The whole text directly inside the element, however the parser cut it
    // up and wherever its child elements stand.
    if (depth_ == 0) return;  // the parser never ends more elements than it started
    // The reference stays valid through the calls below, as neither of them changes texts_.
    std::wstring& text = texts_[--depth_];  // cleared when the next element at its level starts
    XMLSAX::TrimWhiteSpaceInPlace(text);
    if (XMLSAX::Is(namespaceUri, kDialogInfoNamespace)) {
      EndDialogInfoElement(name, text);
    } else if (XMLSAX::Is(namespaceUri, kHistory)) {
      EndHistoryElement(name, text);
    }
  }

  // A chunk belongs to the innermost open element, so the text of a child is kept apart from its
  // parent's. Chunks are appended because a parser may deliver one text in several calls.
  void Characters(const std::wstring& chunk) override {
    if (depth_ > 0) texts_[depth_ - 1] += chunk;
  }

 private:
  // The order of the branches matters. The test of in_.dialog comes before the elements that use
  // dialog_ without checking it, since a dialog's start tag sets both and its end tag clears both.
  // "param" stands ahead of that test because AddTargetParameter() makes its own checks.
  void StartDialogInfoElement(const std::wstring& name, const XMLSAX::Attributes& attributes) {
    if (name == L"dialog-info"sv) {
      in_.dialogInfo = true;
      document_.entity = StringToUriOr(attributes.Value(L"entity"), "Invalid uri");
      const auto version = ParseDecimalInt32(attributes.Value(L"version"));
      if (!version) throw XMLSAX::ParseException("Invalid version attribute");
      document_.version = *version;
      const auto state = attributes.Value(L"state");
      if (state == L"full"sv) {
        document_.state = DialogInfoContents::full;
      } else if (state == L"partial"sv) {
        document_.state = DialogInfoContents::partial;
      } else {
        throw XMLSAX::ParseException("Invalid notify state attribute");
      }
    } else if (name == L"dialog"sv) {
      // With in_.dialog still false, the contents of a dialog outside dialog-info are passed over
      // as well.
      if (!in_.dialogInfo) return;
      in_.dialog = true;
      const auto id = attributes.Value(L"id");
      // The id is the key in the map and what the ref of a history points to, so a dialog cannot
      // go without one.
      if (id.empty()) throw XMLSAX::ParseException("Invalid id attribute");
      // A dialog nested in another replaces the unfinished outer one. The outer end tag then finds
      // dialog_ empty and files nothing.
      dialog_.emplace(id);
      SetIfNotEmpty(dialog_->callId, attributes.Value(L"call-id"));
      SetIfNotEmpty(dialog_->localTag, attributes.Value(L"local-tag"));
      SetIfNotEmpty(dialog_->remoteTag, attributes.Value(L"remote-tag"));
      // RFC 4235 names the called side "recipient"; the telephony server
      // writes "receiver". Read as the initiator, a call to the user would
      // show its caller as the one called.
      const std::wstring directionText = attributes.Value(L"direction");
      if (directionText == L"recipient") dialog_->direction = DialogInfo::receiver;
      // "recipient" is not in kDirections, so the lookup finds nothing for it and the assignment
      // above stands. For an unknown or empty text the direction remains unset.
      if (const auto direction = Lookup<DialogInfo::Direction>(kDirections, directionText)) {
        dialog_->direction = direction;
      }
    } else if (name == L"param"sv) {
      AddTargetParameter(attributes);
    } else if (!in_.dialog) {
      // The rest belongs to a dialog.
    } else if (name == L"state"sv) {
      in_.state = true;
      if (const auto event = Lookup<DialogInfo::Event>(kEvents, attributes.Value(L"event"))) dialog_->event = event;
      // A code that does not read becomes 0 instead of failing the document, unlike the version
      // and the duration. The name of the state itself is the element's text and is stored at the
      // end tag.
      dialog_->code = ParseDecimalInt32(attributes.Value(L"code")).value_or(0);
    } else if (name == L"replaces"sv) {
      SetIfNotEmpty(dialog_->replacesCallId, attributes.Value(L"call-id"));
      SetIfNotEmpty(dialog_->replacesLocalTag, attributes.Value(L"local-tag"));
      SetIfNotEmpty(dialog_->replacesRemoteTag, attributes.Value(L"remote-tag"));
    } else if (name == L"local"sv) {
      in_.local = true;
    } else if (name == L"remote"sv) {
      in_.remote = true;
    } else if (name == L"target"sv) {
      const auto uri = attributes.Value(L"uri");
      // Returning before the flag is set also makes the param elements inside this target be
      // ignored.
      if (uri.empty()) return;
      in_.target = true;
      const auto target = StringToUriOr(uri, "Invalid uri");
      // The URI is read before the side is looked up, so one that does not read fails the document
      // even when the target stands outside local and remote.
      if (auto* side = Side()) side->target = target;
    } else if (name == L"identity"sv) {
      if (!in_.local && !in_.remote) return;
      in_.identity = true;
      // Side() is not null here: one of the two flags is set, and the branch on in_.dialog has
      // made sure that a dialog is open.
      SetIfNotEmpty(Side()->displayName, attributes.Value(L"display-name"));
    } else if (name == L"duration"sv) {
      in_.duration = true;
    } else if (name == L"referred-by"sv) {
      in_.referredBy = true;
      SetIfNotEmpty(dialog_->referredByDisplayName, attributes.Value(L"display-name"));
    }
  }

  // End tags also arrive for elements whose start tag was passed over, so the branches that store
  // text check the flag, the dialog or both before they write.
  void EndDialogInfoElement(const std::wstring& name, const std::wstring& text) {
    if (name == L"dialog-info"sv) {
      in_.dialogInfo = false;
    } else if (name == L"dialog"sv) {
      in_.dialog = false;
      // std::move is only a cast here: the map entry copies the id into its key before the dialog
      // is moved from. If the id is already in the map, the dialog read first stays.
      if (dialog_) document_.dialogs.emplace(dialog_->id, std::move(*dialog_));
      dialog_.reset();
    } else if (name == L"state"sv) {
      if (in_.state && dialog_ && !text.empty()) {
        // An unknown state name leaves the state unset and does not fail the document.
        if (const auto state = Lookup<DialogInfo::State>(kStates, text)) dialog_->state = state;
      }
      in_.state = false;
    } else if (name == L"identity"sv) {
      // A dialog element nested in the identity closes the dialog it
      // belonged to: the text then has no side left to go to.
      auto* side = Side();
      if (side && in_.identity && !text.empty()) side->identity = StringToUriOr(text, "Invalid uri");
      in_.identity = false;
    } else if (name == L"duration"sv) {
      if (in_.duration && dialog_ && !text.empty()) {
        const auto duration = ParseDecimalInt32(text);
        // An empty duration is simply left out, but a text such as "12s" that is no decimal number
        // fails the whole document.
        if (!duration) throw XMLSAX::ParseException("Invalid duration attribute");
        dialog_->duration = *duration;
      }
      in_.duration = false;
    } else if (name == L"referred-by"sv) {
      if (in_.referredBy && dialog_ && !text.empty()) dialog_->referredBy = StringToUriOr(text, "Invalid uri");
      in_.referredBy = false;
    } else if (name == L"local"sv) {
      in_.local = false;
    } else if (name == L"remote"sv) {
      in_.remote = false;
    } else if (name == L"target"sv) {
      in_.target = false;
    }
  }

  void StartHistoryElement(const std::wstring& name, const XMLSAX::Attributes& attributes) {
    if (name == L"history"sv) {
      in_.history = true;
      const auto ref = attributes.Value(L"ref");
      if (ref.empty()) throw XMLSAX::ParseException("Invalid ref attribute");
      // The entries are collected here and not in the dialog, which is looked up when the history
      // ends.
      history_ = DialogInfo::History{ref, {}};
    } else if (const auto entry = EntryIndex(name); entry && in_.history) {
      // The display name comes with the start tag and the URI as text with the end tag, so the
      // name waits here, in the slot of its element name.
      pendingEntries_[*entry] = attributes.Value(L"display-name");
    }
  }

  void EndHistoryElement(const std::wstring& name, const std::wstring& text) {
    if (name == L"history"sv) {
      in_.history = false;
      if (history_) {
        // Only a dialog whose end tag has already been read is in the map. A history whose ref
        // matches none of those is dropped.
        const auto dialog = document_.dialogs.find(history_->ref);
        if (dialog != document_.dialogs.end()) dialog->second.history = *history_;
      }
      history_.reset();
    } else if (const auto entry = EntryIndex(name)) {
      const auto& displayName = pendingEntries_[*entry];
      // An unset slot means that no start tag of this name was seen inside a history. An empty
      // display name is a set value and still makes an entry, with the URI alone.
      if (!displayName || text.empty()) return;
      // A party that is not a URI fails the parse with the stack's own error.
      resip::NameAddr party(StringToUri(text));
      if (!displayName->empty()) party.displayName() = resip::Data(brisol::WideToUtf8(*displayName));
      if (history_) history_->entries.push_back({kEntryKinds[*entry], party});
    }
  }

  // The index serves kEntryKinds and pendingEntries_ alike. "parked-by" gives 4 and so has its own
  // pending name, apart from "parked" at 3, although both make the same kind of entry.
  static std::optional<std::size_t> EntryIndex(const std::wstring& name) {
    for (std::size_t i = 0; i < kEntryNames.size(); ++i) {
      if (name == kEntryNames[i]) return i;
    }
    return std::nullopt;
  }

  // The side of the dialog being read: local, else remote, else none.
  DialogInfo::Participant* Side() {
    if (!dialog_) return nullptr;
    if (in_.local) return &dialog_->local;
    if (in_.remote) return &dialog_->remote;
    return nullptr;
  }

  // Parameters count only inside a target with a URI, on a known side. emplace keeps the first
  // value when a name is repeated.
  void AddTargetParameter(const XMLSAX::Attributes& attributes) {
    const auto name = attributes.Value(L"pname");
    if (name.empty() || !in_.target || !dialog_) return;
    if (auto* side = Side()) side->targetParameters.emplace(name, attributes.Value(L"pval"));
  }

  // These are flags and not counters, so the first end tag of a name clears its flag however many
  // start tags came before.
  struct Inside {
    bool dialogInfo = false, dialog = false, state = false, local = false, remote = false, identity = false,
         duration = false, referredBy = false, target = false, history = false;
  };

  DialogInfoDocument& document_;
  Inside in_;
  std::optional<DialogInfo> dialog_;
  std::optional<DialogInfo::History> history_;
  // The display name of each history entry element's latest start tag.
  std::array<std::optional<std::wstring>, kEntryNames.size()> pendingEntries_;
  // One per open element, the innermost at depth_ - 1; those past it keep
  // their storage for the next elements.
  std::vector<std::wstring> texts_;
  // The number of open elements; it does not exceed texts_.size().
  std::size_t depth_ = 0;
};

const resip::Mime& DialogInfoContents::getStaticType() {
  static const resip::Mime type("application", "dialog-info+xml");
  return type;
}

// Constructing the factory registers this body type with the SIP stack. The header calls init()
// from each source file that includes it, and the function-local static keeps that to one
// registration.
bool DialogInfoContents::init() {
  static const resip::ContentsFactory<DialogInfoContents> factory;
  return true;
}

DialogInfoContents::DialogInfoContents(const resip::HeaderFieldValue& raw, const resip::Mime& type)
    : Contents(raw, type) {}

std::unique_ptr<resip::Contents> DialogInfoContents::clone() const {
  return std::make_unique<DialogInfoContents>(*this);
}

// The handler writes straight into document_, so a parse that throws leaves there what was read up
// to that point.
void DialogInfoContents::parse(resip::ParseBuffer& pb) {
  DialogInfoContentsHandler handler(document_);
  ParseXmlBodyOrThrow<XMLSAX::ParseException, XMLSAX::InternalException>(
      {L"DialogInfoContents", L"DialogInfoContents::parse, Parsing ", brisol::log_channel::subscription}, pb.takeRestView(),
      handler);
  // The dialog-info start tag sets all three or throws. This check catches a well-formed document
  // that has no such element in the expected namespace.
  if (!document_.entity || !document_.state || !document_.version) {
    throw XMLSAX::ParseException("DialogInfoContents::parse, invalid dialog-info document!");
  }
}

std::int32_t DialogInfoContents::GetVersion() const {
  checkParsed();
  return document_.version.value_or(0);
}

DialogInfoContents::State DialogInfoContents::GetState() const {
  checkParsed();
  return document_.state.value_or(full);
}

// Returns a reference into this body, valid as long as the body is. The static empty URI gives the
// reference something to bind to when there is no entity.
const resip::Uri& DialogInfoContents::GetEntity() const {
  static const resip::Uri kNone;
  checkParsed();
  return document_.entity ? *document_.entity : kNone;
}

}  // namespace mdl
