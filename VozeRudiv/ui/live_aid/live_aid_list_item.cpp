#include "ui/live_aid/live_aid_list_item.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/bitmap_button.h"
#include "ui/controls/control_look.h"
#include "ui/controls/link_button.h"
#include "ui/controls/look_helpers.h"
#include "ui/controls/text_edit_control.h"
#include "ui/lists/list_window.h"
#include "ui/live_aid/live_aid_item.h"

namespace gui {

using brisol::log_channel::gui;

namespace {

// A picture of the program's images; an empty one when it does not load
// (a missing picture must not cost the user the notice).
wxBitmap Picture(const std::wstring& name) {
  if (name.empty()) return wxNullBitmap;
  try {
    return ControlLook().GetBitmap(name);
  } catch (const std::invalid_argument& e) {
    BLOG_ERROR(brisol::log_channel::gui) << L"Live aid picture missing: " << e.what();
    return wxNullBitmap;
  }
}

std::wstring IconPicture(int icon) {
  switch (icon) {
    case mdl::LiveAidItem::ExclamationIcon:
      return ControlLook().IsHeaderBrandingDark() ? L"liveaid_exclamation_light.png" : L"liveaid_exclamation_dark.png";
    case mdl::LiveAidItem::MissedCallIcon:
      return L"liveaid_missed.png";
    case mdl::LiveAidItem::RedStatusIcon:
      return L"status_red.png";
    default:
      return L"";
  }
}

// The height of a row of one line, in pixels at 96 DPI and the usual text.
constexpr int kLineHeight = 23;
// Above and below a line's text.
constexpr int kLinePadding = 3;

// `text` in lines no wider than `width` in `window`'s font: broken at
// spaces, and inside a word only where the word alone is wider (a long
// folder name).
std::wstring WrapText(const wxWindow& window, const std::wstring& text, int width) {
  const auto fits = [&](const std::wstring& line) { return window.GetTextExtent(line).GetWidth() <= width; };
  std::wstring wrapped;
  std::wstring::size_type paragraph = 0;
  while (paragraph <= text.size()) {
    const std::wstring::size_type end = std::min(text.find(L'\n', paragraph), text.size());
    std::wstring line;
    bool first = true;
    for (std::wstring::size_type at = paragraph; at <= end;) {
      const std::wstring::size_type space = std::min(text.find(L' ', at), end);
      std::wstring word = text.substr(at, space - at);
      const std::wstring joined = first ? word : line + L" " + word;
      if (fits(joined)) {
        line = joined;
      } else {
        if (!first) wrapped += line + L"\n";
        while (word.size() > 1 && !fits(word)) {
          std::wstring::size_type cut = 1;
          while (cut + 1 < word.size() && fits(word.substr(0, cut + 1))) ++cut;
          wrapped += word.substr(0, cut) + L"\n";
          word.erase(0, cut);
        }
        line = word;
      }
      first = false;
      at = space + 1;
    }
    wrapped += line;
    if (end < text.size()) wrapped += L"\n";
    paragraph = end + 1;
  }
  return wrapped;
}

// The words of `text` after those of `spoken`, one space between each: the
// members' texts carry the spaces that lay them out.
void AppendWords(std::wstring& spoken, const std::wstring& text) {
  std::size_t at = 0;
  while ((at = text.find_first_not_of(L" \t\n", at)) != std::wstring::npos) {
    const std::size_t end = std::min(text.find_first_of(L" \t\n", at), text.size());
    spoken += (spoken.empty() ? L"" : L" ") + text.substr(at, end - at);
    at = end;
  }
}

}  // namespace

LiveAidListItem::LiveAidListItem(ListWindow* owner, wxWindow* parent, mdl::ILiveAidItem* item, wxWindowID id,
                                 const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : ListItem(owner, parent, wxVERTICAL, id, pos, size, style, name), itemType_(item->GetType()), item_(item) {
  SetBackgroundColour(GetBrandingHeaderColour());
  SetForegroundColour(GetBrandingHeaderTextColour());
  // A screen reader announces a notice as it comes, by its text.
  SetAccessibleRole(*this, AccessibleRole::Notification);
  OnChanged();
  changed_ = item_->ConnectOnChanged([this] { OnChanged(); });
  terminated_ = item_->ConnectOnTerminated([this] { OnTerminated(); });
}

LiveAidListItem::~LiveAidListItem() {
  changed_.reset();
  terminated_.reset();
}

wxColour LiveAidListItem::GetSeparatorColour() const { return *wxWHITE; }

wxDateTime LiveAidListItem::GetTimeStamp() const { return item_->GetTimeStamp(); }

void LiveAidListItem::OnTerminated() {
  BLOG_DEBUG(gui) << L"Handle Terminated";
  // Clicks reach posters one deferred call after the control's event and
  // the close button acts after its own: no control of the row is inside a
  // handler of its own now.
  item_ = nullptr;
  if (ListWindow* list = GetListWindow()) list->RemoveItem(this);
}

std::wstring LiveAidListItem::Look() const {
  std::wostringstream look;
  const auto colour = [&](const wxColour& shade) { look << shade.GetRGBA() << L'|'; };
  colour(GetBrandingHeaderColour());
  colour(GetBrandingHeaderTextColour());
  colour(GetBrandingMainHoverColour());
  colour(GetBrandingMainDisabledColour());
  const wxFont font = GetListWindow() ? GetListWindow()->GetFont() : GetFont();
  look << font.GetNativeFontInfoDesc().ToStdWstring() << L'|' << ControlLook().IsHeaderBrandingDark() << L'|'
       << item_->GetIcon() << L'|' << item_->IsClosable() << L'|';
  if (itemType_ == mdl::ILiveAidItem::MessageType) look << item_->GetTimeStampText() << L'|';
  for (const auto& member : item_->GetMembers()) {
    look << L'\n' << member->GetType() << L'|' << member->GetActionType();
    for (const std::wstring& part :
         {member->GetText(), member->GetToolTip(), member->GetFocusedToolTip(), member->GetHintText(), member->GetImage(),
          member->GetFocusedImage(), member->GetPressedImage(), member->GetHoverImage(), member->GetDisabledImage()}) {
      look << L'|' << part.size() << L':' << part;
    }
  }
  return look.str();
}

void LiveAidListItem::OnChanged() {
  if (!item_) return;
  BLOG_DEBUG(gui) << L"Handle Changed";
  // Told anew as it was (a server's answer that changed nothing of it), the
  // notice keeps its controls, given to its new members: built anew, a link
  // the user was clicking was gone between the press and the release, and
  // the click was lost.
  std::wstring look = Look();
  if (content_ && look == look_) {
    const auto& members = item_->GetMembers();
    for (const auto& [place, attach] : attached_) attach(*members[place]);
    return;
  }
  look_ = std::move(look);
  attached_.clear();
  wxWindowUpdateLocker frozen(this);
  wxSizer* own = GetSizer();
  if (content_) {
    content_->Clear(true);
    own->Remove(content_);
  }
  icon_ = time_ = close_ = nullptr;
  pictures_.clear();
  labels_.clear();
  content_ = new wxBoxSizer(wxHORIZONTAL);
  own->Add(content_, 0, wxEXPAND | wxLEFT, 0);

  const wxColour header = GetBrandingHeaderColour();
  const wxColour text = GetBrandingHeaderTextColour();
  const wxFont listFont = GetListWindow() ? GetListWindow()->GetFont() : GetFont();

  const std::wstring icon = IconPicture(item_->GetIcon());
  if (!icon.empty()) {
    auto* picture = new wxStaticBitmap(this, wxID_ANY, Picture(icon), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                                       "staticBitmap");
    content_->Add(picture, 0, wxALIGN_CENTER_VERTICAL)->SetMinSize(FromDIP(20), -1);
    content_->AddSpacer(5);
    icon_ = picture;
  }
  if (itemType_ == mdl::ILiveAidItem::MessageType) {
    auto* time = new wxStaticText(this, wxID_ANY, item_->GetTimeStampText(), wxDefaultPosition, wxDefaultSize, 0,
                                  "staticText");
    time->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Smaller());
    time->SetBackgroundColour(header);
    time->SetForegroundColour(text);
    content_->Add(time, 0, wxALIGN_CENTER_VERTICAL);
    content_->AddSpacer(5);
    time_ = time;
  }
  content_->SetMinSize(-1, LineHeight(*this));

  bool edit = false;
  std::wstring spoken;
  const auto& members = item_->GetMembers();
  for (std::size_t place = 0; place < members.size(); ++place) {
    const auto& member = members[place];
    if (member->GetType() == mdl::ILiveAidItemMember::TextType) AppendWords(spoken, member->GetText());
    const int type = member->GetType();
    const int action = member->GetActionType();
    const bool acts = action == mdl::ILiveAidItemMember::ClickActionType ||
                      action == mdl::ILiveAidItemMember::MenuActionType;
    const std::wstring tip = member->GetToolTip();
    if (type == mdl::ILiveAidItemMember::TextType && action == mdl::ILiveAidItemMember::NoActionType) {
      // Texts from outside (a caller's name "Smith & Co"): "&" is no mnemonic.
      auto* label = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                     "staticText");
      label->SetLabelText(member->GetText());
      label->SetFont(listFont);
      label->SetBackgroundColour(header);
      label->SetForegroundColour(text);
      content_->Add(label, 0, wxALIGN_CENTER_VERTICAL);
      labels_.emplace_back(label, member->GetText());
    } else if (type == mdl::ILiveAidItemMember::TextType && acts) {
      auto* link = new LinkButton(this, member->GetText(), wxBORDER_NONE);
      link->SetName("LiveAidLink");
      link->SetFont(listFont);
      link->SetBackgroundColour(header);
      link->SetNormalColour(text);
      link->SetHoverColour(GetBrandingMainHoverColour());
      link->SetDisabledColour(GetBrandingMainDisabledColour());
      if (!tip.empty()) link->SetToolTip(tip);
      content_->Add(link, 0, wxALIGN_CENTER_VERTICAL);
      attached_.emplace_back(place, [link](mdl::ILiveAidItemMember& to) { to.AttachLink(link); });
      attached_.back().second(*member);
    } else if (type == mdl::ILiveAidItemMember::ImageType && action == mdl::ILiveAidItemMember::NoActionType) {
      auto* picture = new wxStaticBitmap(this, wxID_ANY, Picture(member->GetImage()), wxDefaultPosition,
                                         wxDefaultSize, wxBORDER_NONE, "staticBitmap");
      if (!tip.empty()) picture->SetToolTip(tip);
      content_->Add(picture, 0, wxALIGN_CENTER_VERTICAL)->SetMinSize(FromDIP(20), -1);
      pictures_[picture] = member->GetImage();
    } else if (type == mdl::ILiveAidItemMember::ImageType && acts) {
      auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(20, 20)),
                                wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
      panel->SetBackgroundColour(header);
      panel->SetForegroundColour(text);
      auto* inner = new wxBoxSizer(wxHORIZONTAL);
      panel->SetSizer(inner);
      auto* button = new BitmapButton(panel, Picture(member->GetImage()));
      button->SetName(member->GetImage());
      const wxBitmap focused = Picture(member->GetFocusedImage());
      const wxBitmap pressed = Picture(member->GetPressedImage());
      const wxBitmap hover = Picture(member->GetHoverImage());
      const wxBitmap disabled = Picture(member->GetDisabledImage());
      if (focused.IsOk()) button->SetBitmapFocus(focused);
      if (pressed.IsOk()) button->SetBitmapPressed(pressed);
      if (hover.IsOk()) button->SetBitmapCurrent(hover);
      if (disabled.IsOk()) button->SetBitmapDisabled(disabled);
      if (!tip.empty()) button->SetToolTip(tip);
      inner->AddStretchSpacer(1);
      inner->Add(button, 0, wxALIGN_CENTER_VERTICAL);
      inner->AddStretchSpacer(1);
      content_->Add(panel, 0, wxALIGN_CENTER_VERTICAL)->SetMinSize(FromDIP(20), -1);
      pictures_[panel] = member->GetImage();
      attached_.emplace_back(place, [button](mdl::ILiveAidItemMember& to) { to.AttachButton(button); });
      attached_.back().second(*member);
    } else if (type == mdl::ILiveAidItemMember::EditType) {
      edit = true;
      // As tall as its text in the list's font, which larger desktop text
      // makes taller than the 16 pixels of the usual size.
      int textHeight = 0;
      GetTextExtent("Ag", nullptr, &textHeight, nullptr, nullptr, listFont.IsOk() ? &listFont : nullptr);
      const int fieldHeight = std::max(FromDIP(16), textHeight);
      auto* field = new TextEditControl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, fieldHeight),
                                        wxBORDER_NONE, wxDefaultValidator, "TextEditControl");
      field->SetNormalBackgroundColour(header);
      field->SetHoverBackgroundColour(MixColours(header, 15));
      field->SetFocusBackgroundColour(MixColours(header, 15));
      field->SetForegroundColour(text);
      if (!tip.empty()) field->SetToolTip(tip);
      if (!member->GetHintText().empty()) {
        field->SetHintText(member->GetHintText());
      } else if (!tip.empty()) {
        SetAccessibleName(*field, tip);
      }
      field->SetFont(listFont);
      content_->Add(field, 1, wxEXPAND | wxTOP, 5);
      attached_.emplace_back(place, [field](mdl::ILiveAidItemMember& to) { to.AttachEditControl(field); });
      attached_.back().second(*member);
    }
    content_->AddSpacer(5);
  }
  SetAccessibleName(*this, spoken);
  spoken_ = spoken;
  if (edit) {
    content_->AddSpacer(5);
  } else {
    content_->AddStretchSpacer(1);
  }
  if (item_->IsClosable()) {
    const std::wstring stem =
        ControlLook().IsHeaderBrandingDark() ? L"liveaid_close_light" : L"liveaid_close_dark";
    auto* close = new BitmapButton(this, Picture(stem + L"_n.png"));
    close->SetName("LiveAidClose");
    const wxBitmap normal = Picture(stem + L"_n.png");
    if (normal.IsOk()) close->SetBitmapFocus(normal);
    const wxBitmap hover = Picture(stem + L"_o.png");
    if (hover.IsOk()) close->SetBitmapCurrent(hover);
    const wxBitmap pressed = Picture(stem + L"_p.png");
    if (pressed.IsOk()) close->SetBitmapPressed(pressed);
    close->SetToolTip(_("Close"));
    mdl::ILiveAidItem* notice = item_;
    // Closing may delete the notice and so this row: not inside the click.
    close->ConnectClicked([this, notice] {
      CallAfter([this, notice] {
        if (item_ == notice) notice->Close();
      });
    });
    content_->Add(close, 0, wxALIGN_CENTER_VERTICAL);
    content_->AddSpacer(5);
    close_ = close;
  }
  FitToWidth(width_);
  Layout();
  Fit();
  if (GetParent()) GetParent()->Layout();
}

int LiveAidListItem::LineHeight(const wxWindow& window) {
  const wxWindow* list = window.GetParent() ? window.GetParent() : &window;
  const int text = std::max(window.GetTextExtent("Ag").GetHeight(), list->GetTextExtent("Ag").GetHeight());
  return std::max(window.FromDIP(kLineHeight), text + 2 * window.FromDIP(kLinePadding));
}

void LiveAidListItem::FitToWidth(int width) {
  width_ = width;
  if (labels_.empty() || !GetSizer()) return;
  for (const auto& [label, text] : labels_) {
    if (label->GetLabelText().ToStdWstring() != text) label->SetLabelText(text);
  }
  // No width yet: every text on one line.
  int excess = width > 0 ? GetSizer()->CalcMin().GetWidth() - width : 0;
  std::vector<std::pair<wxStaticText*, std::wstring>> widest = labels_;
  std::stable_sort(widest.begin(), widest.end(), [](const auto& a, const auto& b) {
    return a.first->GetBestSize().GetWidth() > b.first->GetBestSize().GetWidth();
  });
  bool wrapped = false;
  for (const auto& [label, text] : widest) {
    if (excess <= 0) break;
    const int now = label->GetBestSize().GetWidth();
    // Narrower than a few words it is no longer read as a text.
    const int target = std::max(FromDIP(60), now - excess);
    if (target >= now) continue;
    label->SetLabelText(WrapText(*label, text, target));
    excess -= now - label->GetBestSize().GetWidth();
    wrapped = true;
  }
  // A row of several lines has its picture, time and close button beside
  // its first line; what follows a wrapped text (a link) stands beside the
  // text's last line, where it reads after the text ("echo@127.0.0.1 on
  // Resume hold" it read beside the first). A row of one line has them in
  // its middle.
  bool afterWrapped = false;
  int lineOfText = 0;
  for (wxSizerItem* entry : content_->GetChildren()) {
    wxWindow* window = entry->GetWindow();
    if (!window || (entry->GetFlag() & wxEXPAND)) continue;
    if (!wrapped) {
      entry->SetFlag(wxALIGN_CENTER_VERTICAL);
      entry->SetBorder(0);
      continue;
    }
    const bool text = std::any_of(labels_.begin(), labels_.end(), [&](const auto& l) { return l.first == window; });
    const int height = text ? window->GetTextExtent("Ag").GetHeight() : window->GetBestSize().GetHeight();
    if (afterWrapped && window != close_) {
      entry->SetFlag(wxALIGN_BOTTOM | wxBOTTOM);
      entry->SetBorder(std::max(0, (lineOfText - height) / 2));
    } else {
      entry->SetFlag(wxALIGN_TOP | wxTOP);
      entry->SetBorder(std::max(0, (LineHeight(*this) - height) / 2));
    }
    if (text && !afterWrapped && static_cast<wxStaticText*>(window)->GetLabelText().Contains("\n")) {
      afterWrapped = true;
      lineOfText = height;
    }
  }
  // Texts wrapped anew may leave the row as high as it was: no size event
  // would lay it out again.
  InvalidateBestSize();
  Layout();
}

std::wstring LiveAidListItem::GetShownText() const {
  std::wstring shown;
  if (!content_) return shown;
  for (wxSizerItem* entry : content_->GetChildren()) {
    wxWindow* window = entry->GetWindow();
    if (!window || !window->IsShown() || window == icon_ || window == time_ || window == close_) continue;
    if (auto* link = dynamic_cast<LinkButton*>(window)) {
      shown += L"[" + link->GetLabel().ToStdWstring() + L"]";
    } else if (auto* label = dynamic_cast<wxStaticText*>(window)) {
      // As it reads, whatever lines it is wrapped into.
      const auto text = std::find_if(labels_.begin(), labels_.end(), [&](const auto& l) { return l.first == label; });
      shown += text != labels_.end() ? text->second : label->GetLabelText().ToStdWstring();
    } else if (const auto picture = pictures_.find(window); picture != pictures_.end()) {
      shown += L"[" + picture->second + L"]";
    } else if (auto* field = dynamic_cast<TextEditControl*>(window)) {
      shown += L"[" + field->GetValue().ToStdWstring() + L"]";
    }
  }
  return shown;
}

wxWindow* LiveAidListItem::FindLink(const std::wstring& label) const {
  if (!content_) return nullptr;
  for (wxSizerItem* entry : content_->GetChildren()) {
    auto* link = dynamic_cast<LinkButton*>(entry->GetWindow());
    if (link && link->GetLabel().ToStdWstring() == label) return link;
  }
  return nullptr;
}

void LiveAidListItem::LogActionSpots() const {
  if (!content_ || !IsShownOnScreen()) return;
  // A row scrolled out of the strip has its links off the screen: a click
  // there lands on what covers them.
  const ListWindow* list = GetListWindow();
  const wxRect visible = list ? wxRect(list->ClientToScreen(wxPoint(0, 0)), list->GetClientSize()) : wxRect();
  for (wxSizerItem* entry : content_->GetChildren()) {
    // A link by its label, an edit field by its hint.
    wxWindow* spot = entry->GetWindow();
    std::wstring label;
    if (auto* link = dynamic_cast<LinkButton*>(spot)) {
      label = link->GetLabel().ToStdWstring();
    } else if (auto* field = dynamic_cast<TextEditControl*>(spot)) {
      label = field->GetHintText().ToStdWstring();
    } else if (const auto button = pictures_.find(spot);
               button != pictures_.end() && dynamic_cast<wxPanel*>(spot)) {
      // A picture button by its picture.
      label = button->second;
    } else {
      continue;
    }
    const wxRect area = spot->GetScreenRect();
    const wxPoint centre = area.GetPosition() + wxPoint(area.width / 2, area.height / 2);
    if (list && !visible.Contains(centre)) continue;
    BLOG_DEBUG(gui) << L"Live aid action \"" << label << L"\" at " << centre.x << L"," << centre.y;
    // Two notices may offer the same action (two held calls' Resume): by
    // the notice's words the right one is found.
    BLOG_DEBUG(gui) << L"Live aid action \"" << label << L"\" of \"" << spoken_ << L"\" at " << centre.x << L","
                    << centre.y;
  }
}

}  // namespace gui
