#include "engine/presence/shortcut_documents.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <optional>

#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/uuid.h"
#include "engine/presence/document_text.h"
#include "engine/presence/shortcut.h"
#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/sax_token.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace mdl::presence {

namespace {




// An attribute's value: the quotation mark that would end it is escaped
// too, so an id of any kind keeps the document well-formed.
std::string AttributeText(const std::wstring& value) {
  std::string escaped;
  for (char c : text::Escaped(value)) {
    if (c == '"') {
      escaped += "&quot;";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

const wchar_t* const kDurationTypes[] = {L"NO_END_TIME", L"UNTIL_NEXT_WORKING_DAY", L"MINUTES"};

std::wstring Upper(const std::wstring& text) {
  std::wstring upper;
  upper.reserve(text.size());
  for (wchar_t c : text) upper.push_back(static_cast<wchar_t>(u_toupper(static_cast<UChar32>(c))));
  return upper;
}

bool EqualsNoCase(const std::wstring& a, const wchar_t* b) { return Upper(a) == Upper(b); }

// A whole signed decimal number (the text is trimmed already), else 0.
template <class T>
T Number(const std::wstring& text) {
  const std::string narrow = brisol::WideToUtf8(text);
  const char* begin = narrow.data();
  const char* end = begin + narrow.size();
  if (begin != end && *begin == '+') ++begin;
  T value = 0;
  const auto [rest, error] = std::from_chars(begin, end, value);
  return error == std::errc() && rest == end && begin != end ? value : T(0);
}

// The image names of version 1 and the pictures they are now.
const std::map<std::wstring, std::wstring> kV1Images = {
    {L"available", L"ic_shortcut_big_green"}, {L"busy", L"ic_shortcut_big_red"}, {L"car", L"ic_shortcut_car"},
    {L"coffee", L"ic_shortcut_coffee"},       {L"home", L"ic_shortcut_home"},    {L"office", L"ic_shortcut_office"},
    {L"pizza", L"ic_shortcut_pizza"},         {L"plane", L"ic_shortcut_plane"},  {L"watch", L"ic_shortcut_watch"}};

// One shortcut element of either version.
class ShortcutToken final : public SaxToken {
 public:
  ShortcutToken(Shortcuts& result, const XMLSAX::Element& element, bool v2)
      : result_(result), shortcut_(boost::make_shared<Shortcut>()), v2_(v2) {
    shortcut_->SetId(element.attributes.Value(L"id"));
  }

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    const std::wstring& name = child.localName;
    Shortcut& s = *shortcut_;
    auto take = [](auto f) { return std::make_unique<text::TextToken>(f); };
    if (name == (v2_ ? L"name" : L"n")) return take([&s](const std::wstring& t) { s.SetName(t); });
    if (name == (v2_ ? L"activityId" : L"a")) return take([&s](const std::wstring& t) { s.SetActivityId(t); });
    if (name == (v2_ ? L"imageId" : L"ii")) return take([&s](const std::wstring& t) { s.SetImageId(t); });
    if (name == L"diversionPhoneNumber") return take([&s](const std::wstring& t) { s.SetDiversionPhoneNumber(t); });
    if (name == (v2_ ? L"durationMinutes" : L"dm")) {
      return take([&s](const std::wstring& t) { s.SetDurationMinutes(Number<long>(t)); });
    }
    if (name == (v2_ ? L"order" : L"o")) return take([&s](const std::wstring& t) { s.SetOrder(Number<int>(t)); });
    if (v2_) return CreateV2Child(name);
    return CreateV1Child(name);
  }

  void OnEnd() override {
    Shortcut& s = *shortcut_;
    const bool number = !s.GetDiversionPhoneNumber().empty();
    if (v2_) {
      if (!diversionSeen_) {
        s.SetDiversionMode(number ? IShortcut::DiversionNumber : IShortcut::NoDiversion);
      } else {
        if (s.GetDiversionMode() == IShortcut::DiversionNumber && !number) {
          s.SetDiversionMode(IShortcut::DiversionWithoutNumber);
        }
        if (number && s.GetDiversionMode() == IShortcut::NoDiversion) s.SetDiversionMode(IShortcut::DiversionNumber);
      }
    } else {
      const auto image = kV1Images.find(s.GetImageId());
      if (image != kV1Images.end()) s.SetImageId(image->second);
      if (s.GetDiversionMode() == IShortcut::NoDiversion && number) s.SetDiversionMode(IShortcut::DiversionNumber);
    }
    result_.push_back(shortcut_);
  }

 private:
  std::unique_ptr<SaxToken> CreateV2Child(const std::wstring& name) {
    Shortcut& s = *shortcut_;
    if (name == L"available") {
      return std::make_unique<text::TextToken>([&s](const std::wstring& t) { s.SetAvailable(EqualsNoCase(t, L"true")); });
    }
    if (name == L"durationType") {
      return std::make_unique<text::TextToken>([&s](const std::wstring& t) {
        for (int i = 0; i < 3; ++i) {
          if (EqualsNoCase(t, kDurationTypes[i])) s.SetDurationType(i);
        }
      });
    }
    if (name == L"applyDiversionNumber") {
      return std::make_unique<text::TextToken>([this, &s](const std::wstring& t) {
        diversionSeen_ = true;
        if (EqualsNoCase(t, L"false")) s.SetDiversionMode(IShortcut::NoDiversion);
        if (EqualsNoCase(t, L"true")) s.SetDiversionMode(IShortcut::DiversionNumber);
      });
    }
    return nullptr;
  }

  std::unique_ptr<SaxToken> CreateV1Child(const std::wstring& name) {
    Shortcut& s = *shortcut_;
    if (name == L"availability") {
      return std::make_unique<text::TextToken>([&s](const std::wstring& t) { s.SetAvailable(t != L"0"); });
    }
    const auto digit = [](const std::wstring& t) -> std::optional<int> {
      if (t == L"0" || t == L"1" || t == L"2") return t[0] - L'0';
      return std::nullopt;
    };
    if (name == L"d") {
      return std::make_unique<text::TextToken>([&s, digit](const std::wstring& t) {
        if (const auto value = digit(t)) s.SetDurationType(*value);
      });
    }
    if (name == L"divmode") {
      return std::make_unique<text::TextToken>([&s, digit](const std::wstring& t) {
        if (const auto value = digit(t)) s.SetDiversionMode(*value);
      });
    }
    return nullptr;
  }

  Shortcuts& result_;
  const boost::shared_ptr<Shortcut> shortcut_;
  const bool v2_;
  bool diversionSeen_ = false;
};

// A list of either version.
class ShortcutsToken final : public SaxToken {
 public:
  ShortcutsToken(Shortcuts& result, bool v2) : result_(result), v2_(v2) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.localName != (v2_ ? L"presenceShortcut" : L"s")) return nullptr;
    return std::make_unique<ShortcutToken>(result_, child, v2_);
  }

 private:
  Shortcuts& result_;
  const bool v2_;
};

class XmlShortcutDocument final : public SaxToken {
 public:
  explicit XmlShortcutDocument(Shortcuts& result) : result_(result) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.localName == L"presenceShortcuts") return std::make_unique<ShortcutsToken>(result_, true);
    if (child.localName == L"presenceShortcut") return std::make_unique<ShortcutToken>(result_, child, true);
    if (child.localName == L"ss") return std::make_unique<ShortcutsToken>(result_, false);
    if (child.localName == L"s") return std::make_unique<ShortcutToken>(result_, child, false);
    return nullptr;
  }

 private:
  Shortcuts& result_;
};

}  // namespace

std::string ShortcutToXml(const IShortcut& shortcut) {
  const std::wstring id = shortcut.GetId().empty() ? GenerateUuid() : shortcut.GetId();
  const int type = shortcut.GetDurationType();
  const int mode = shortcut.GetDiversionMode();
  std::string xml = "<presenceShortcut id=\"" + AttributeText(id) + "\">";
  xml += text::Element("name", text::Escaped(shortcut.GetName()));
  xml += text::Element("activityId", text::Escaped(shortcut.GetActivityId()));
  xml += text::Element("available", shortcut.IsAvailable() ? "true" : "false");
  xml += text::Element("durationType", type >= 0 && type <= 2 ? brisol::WideToUtf8(kDurationTypes[type]) : std::string());
  xml += text::Element("durationMinutes", std::to_string(shortcut.GetDurationMinutes()));
  xml += text::Element("applyDiversionNumber", mode == IShortcut::NoDiversion ? "false"
                                         : mode == IShortcut::DiversionNumber || mode == IShortcut::DiversionWithoutNumber
                                             ? "true"
                                             : "");
  xml += text::Element("diversionPhoneNumber",
                 mode == IShortcut::DiversionNumber ? text::Escaped(shortcut.GetDiversionPhoneNumber()) : std::string());
  xml += text::Element("order", std::to_string(shortcut.GetOrder()));
  xml += text::Element("imageId", text::Escaped(shortcut.GetImageId()));
  return xml + "</presenceShortcut>";
}

std::string ShortcutToXmlDocument(const IShortcut& shortcut) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + ShortcutToXml(shortcut);
}

std::string ShortcutsToV1Xml(const Shortcuts& shortcuts) {
  std::string xml = "<ss>";
  for (const auto& s : shortcuts) {
    xml += "<s id=\"" + AttributeText(s->GetId()) + "\">";
    xml += text::Element("n", text::Escaped(s->GetName()));
    xml += text::Element("a", text::Escaped(s->GetActivityId()));
    xml += text::Element("availability", s->IsAvailable() ? "1" : "0");
    xml += text::Element("d", std::to_string(s->GetDurationType()));
    xml += text::Element("dm", std::to_string(s->GetDurationMinutes()));
    xml += text::Element("o", std::to_string(s->GetOrder()));
    xml += text::Element("ii", text::Escaped(s->GetImageId()));
    xml += text::Element("divmode", std::to_string(s->GetDiversionMode()));
    xml += text::Element("diversionPhoneNumber", text::Escaped(s->GetDiversionPhoneNumber()));
    xml += "</s>";
  }
  return xml + "</ss>";
}

Shortcuts ReadShortcuts(const std::string& document, bool& wellFormed) {
  Shortcuts result;
  wellFormed = false;
  SaxTokenHandler handler(std::make_unique<XmlShortcutDocument>(result));
  try {
    if (const std::optional<std::string> error = XMLSAX::Parse(document, handler)) {
      BLOG_ERROR(brisol::log_channel::engine) << L"ShortcutManager::ParseXml, Got SAXParseException: "
                                              << brisol::Utf8ToWide(*error) << L"\nWhen parsing:\n"
                                              << brisol::Utf8ToWide(document);
      return result;
    }
  } catch (const XMLSAX::InternalException& e) {
    BLOG_ERROR(brisol::log_channel::engine) << L"ShortcutManager::ParseXml, Can't configure SAX parser: SAXException "
                                            << brisol::Utf8ToWide(e.what());
    return {};
  }
  wellFormed = true;
  return result;
}

Shortcuts ParseXml(const std::string& document) {
  bool wellFormed = false;
  Shortcuts shortcuts = ReadShortcuts(document, wellFormed);
  if (wellFormed) {
    std::stable_sort(shortcuts.begin(), shortcuts.end(), [](const auto& a, const auto& b) {
      return Upper(a->GetName()) < Upper(b->GetName());
    });
  }
  return shortcuts;
}

}  // namespace mdl::presence
