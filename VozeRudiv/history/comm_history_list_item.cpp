#include "history/comm_history_list_item.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "contacts/personal_contact/contact_status_menu.h"
#include "engine/account/iuser_account.h"
#include "engine/call/call_by_address.h"
#include "engine/call/icall_manager.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/commhistory/icomm_history_manager.h"
#include "engine/contact/individual_contact.h"
#include "engine/iapp_state_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "engine/subscription/presentity.h"
#include "engine/vcardcache/ivcard_cache.h"
#include "history/comm_history_list_window.h"
#include "history/comm_history_row.h"
#include "history/commhist_media.h"
#include "history/history_parties.h"
#include "history/history_support.h"
#include "history/history_texts.h"
#include "history/media_player.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/controls/message_dialog.h"
#include "ui/controls/paired_text_ctrl.h"
#include "ui/controls/static_text.h"
#include "ui/controls/window_freeze_locker.h"
#include "ui/presence_look/presence_status_info.h"

namespace gui {

using history::Picture;
using history::TimersOf;

namespace {

const wxColour kMissedColour(169, 0, 0);
const wxColour kTimeColour(80, 80, 80);

wxBitmapButtonEx* SmallButton(wxWindow* parent, int id, const std::wstring& base, const wxString& tip) {
  auto* button = new wxBitmapButtonEx(parent, id, Picture(base + L"_n.png"), wxDefaultPosition, wxDefaultSize,
                                      wxBORDER_NONE, wxDefaultValidator, "button");
  button->SetBitmapName(base);
  button->SetToolTip(tip);
  return button;
}

}  // namespace

CommHistoryListItem::CommHistoryListItem(CommHistoryListWindow& list)
    : ListItem(&list, &list, wxVERTICAL, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
               "CommHistoryListItem"),
      list_(list) {
  auto* mainSizer = new wxBoxSizer(wxHORIZONTAL);
  GetSizer()->Add(mainSizer, 0, wxEXPAND | wxALL, 5);
  auto* expandSizer = new wxBoxSizer(wxHORIZONTAL);
  mainSizer->Add(expandSizer, 0, wxALIGN_CENTER, 0);
  expandBitmap_ = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
  expandBitmap_->SetMinSize(Picture(L"chevron_up.png").GetSize());
  expandSizer->Add(expandBitmap_, 0, wxALIGN_CENTER | wxLEFT, 3);
  auto* info = new wxBoxSizer(wxVERTICAL);
  mainSizer->Add(info, 1, wxEXPAND, 0);
  auto* nameLine = new wxBoxSizer(wxHORIZONTAL);
  auto* detailLine = new wxBoxSizer(wxHORIZONTAL);
  info->Add(nameLine, 0, wxEXPAND, 0);
  info->Add(detailLine, 0, wxEXPAND, 0);
  presenceBitmap_ = new wxStaticBitmap(this, wxID_ANY, Picture(L"empty_18x18.png"), wxDefaultPosition, wxDefaultSize, 0,
                                       "staticBitmap");
  presenceBitmap_->SetMinSize(wxSize(20, 20));
  nameLine->Add(presenceBitmap_, 0, wxALIGN_CENTER | wxALL, 5);
  nameText_ = new wxStaticTextEx(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticTextEx");
  nameLine->Add(nameText_, 1, wxEXPAND, 0);

  detailLine->AddSpacer(30);
  typeBitmap_ = new wxStaticBitmap(this, wxID_ANY, Picture(L"missed_call_small.png"), wxDefaultPosition, wxDefaultSize,
                                   0, "staticBitmap");
  detailLine->Add(typeBitmap_, 0, wxALIGN_CENTER | wxALL, 1);
  timeText_ = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");
  timeText_->SetForegroundColour(ControlLook().GetStyleColour(L"contactlistitem-notetext", kTimeColour));
  detailLine->Add(timeText_, 0, wxALIGN_CENTER, 0);
  detailLine_ = detailLine;

  auto* right = new wxBoxSizer(wxHORIZONTAL);
  mainSizer->Add(right, 0, wxALIGN_CENTER, 0);
  rowButtons_ = new wxBoxSizer(wxHORIZONTAL);
  right->Add(rowButtons_, 0, wxALIGN_CENTER | wxRIGHT, 5);
  playButton_ = new MediaPlayButton(this);
  rowButtons_->Add(playButton_, 0, 0, 0);
  mediaSpacer_ = rowButtons_->AddSpacer(32);
  dialButton_ = new wxBitmapButtonEx(this, kDialId, Picture(L"phone_small_n.png"), wxDefaultPosition, wxDefaultSize,
                                     wxBORDER_NONE, wxDefaultValidator, "button");
  dialButton_->SetBitmapName(L"phone_small");
  dialButton_->SetToolTip(_("Call Using ") + _("Vozerudiv"));
  dialImage_ = L"phone_small_n.png";
  rowButtons_->Add(dialButton_, 0, 0, 0);
  transferButton_ = SmallButton(this, kTransferId, L"transfer_small", _("Transfer to here"));
  rowButtons_->Add(transferButton_, 0, 0, 0);
  dialSpacer_ = rowButtons_->AddSpacer(32);

  details_ = new wxBoxSizer(wxVERTICAL);
  GetSizer()->Add(details_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
  media_ = new wxBoxSizer(wxHORIZONTAL);
  // The details line up under the name.
  const int indent = 3 + expandBitmap_->GetMinSize().GetWidth() + 5 + 20 + 5 - 5;
  details_->Add(media_, 0, wxEXPAND | wxLEFT, indent);
  auto* actions = new wxBoxSizer(wxHORIZONTAL);
  details_->Add(actions, 0, wxEXPAND | wxLEFT, indent);
  actions_ = actions;
  GetSizer()->Show(details_, false);

  for (wxWindow* child : std::initializer_list<wxWindow*>{expandBitmap_, presenceBitmap_, typeBitmap_}) {
    ForwardMouse(child, false);
  }
  for (wxWindow* child : std::initializer_list<wxWindow*>{nameText_, timeText_}) ForwardMouse(child, true);
  Bind(wxEVT_RIGHT_UP, &CommHistoryListItem::OnRightUp, this);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { CopyNumber(); }, kCopyNumberId);
  dialButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DialDestination(); });
  transferButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { TransferToHere(); });
  playButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPlayButton(); });
}

CommHistoryListItem::~CommHistoryListItem() = default;

void CommHistoryListItem::BuildDetails() {
  // Made when a row is first opened: a list of collapsed rows makes its
  // windows quicker without them.
  if (deleteButton_) return;
  numberText_ = new wxPairedTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "wxPairedTextCtrl");
  numberText_->SetForegroundColour(timeText_->GetForegroundColour());
  numberText_->SetFont(timeText_->GetFont());
  detailLine_->Add(numberText_, 0, wxALIGN_CENTER | wxTOP, 1);
  numberText_->Hide();
  auto* blank = new wxStaticTextEx(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticTextEx");
  actions_->Add(blank, 1, wxEXPAND, 0);
  ForwardMouse(blank, true);
  detailButtons_ = new wxBoxSizer(wxHORIZONTAL);
  actions_->Add(detailButtons_, 0, wxALIGN_CENTER | wxRIGHT, 5);
  createContactButton_ = SmallButton(this, kCreateContactId, L"add_contact_small", _("Create Contact"));
  detailButtons_->Add(createContactButton_, 0, 0, 0);
  contactStatusButton_ = SmallButton(this, kContactStatusId, L"favorite_hollow", _("Set this contact's state"));
  statusPicture_ = L"favorite_hollow";
  detailButtons_->Add(contactStatusButton_, 0, 0, 0);
  deleteButton_ = SmallButton(this, kDeleteId, L"remove_small", _("Delete item"));
  detailButtons_->Add(deleteButton_, 0, 0, 0);
  deleteButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AskToDelete(); });
  createContactButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenCreateContactMenu(); });
  contactStatusButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenContactStatusMenu(); });
}

void CommHistoryListItem::BuildMediaArea() {
  if (!row_) return;
  const mdl::commhist::ItemType type = row_->item->itemType;
  const bool player = type == mdl::commhist::VOICEMAIL || type == mdl::commhist::RECORDING;
  if (player && !mediaPanel_) {
    mediaPanel_ = new MediaPlayerPanel(this, list_);
    media_->Add(mediaPanel_, 1, wxEXPAND | wxRIGHT, 5);
    mediaPanel_->SetRow(row_);
  }
  if (type == mdl::commhist::FAX && !faxPanel_) {
    faxPanel_ = new FaxPanel(this, TimersOf(list_.Services()));
    media_->Add(faxPanel_, 1, wxEXPAND | wxRIGHT, 5);
  }
}

void CommHistoryListItem::ForwardMouse(wxWindow* child, bool rightToo) {
  child->Bind(wxEVT_LEFT_DOWN, &CommHistoryListItem::OnChildLeftDown, this);
  child->Bind(wxEVT_LEFT_UP, &CommHistoryListItem::OnChildLeftUp, this);
  if (rightToo) child->Bind(wxEVT_RIGHT_UP, &CommHistoryListItem::OnRightUp, this);
}

mdl::commhist::HistoryItemPtr CommHistoryListItem::GetHistoryItem() const {
  return row_ ? row_->item : mdl::commhist::HistoryItemPtr();
}

void CommHistoryListItem::ShowRow(CommHistoryRow* row) {
  row_ = row;
  if (mediaPanel_) mediaPanel_->SetRow(nullptr);
  if (faxPanel_) faxPanel_->StopThrobber();
  if (!row_) return;
  const mdl::commhist::HistoryItem& item = *row_->item;
  UpdateName();
  UpdatePresence();
  typeIcon_ = history::TypeIconName(item);
  try {
    typeBitmap_->SetBitmap(Picture(typeIcon_));
  } catch (const std::invalid_argument&) {
    // An entry of a kind the program does not know shows no kind picture.
    typeBitmap_->SetBitmap(wxNullBitmap);
  }
  const bool media = mdl::commhist::HasMedia(item.itemType);
  rowButtons_->Show(playButton_, media);
  mediaSpacer_->Show(!media);
  if (media) playButton_->SetHistoryItem(row_->item);
  UpdateButtons();
  const bool player = item.itemType == mdl::commhist::VOICEMAIL || item.itemType == mdl::commhist::RECORDING;
  if (IsExpanded()) {
    BuildDetails();
    BuildMediaArea();
  }
  ShowDetails();
  UpdateContactButtons();
  if (mediaPanel_ && player) mediaPanel_->SetRow(row_);
  if (faxPanel_ && item.itemType == mdl::commhist::FAX && list_.Services().history &&
      list_.Services().history->IsDownloading(item.itemId)) {
    faxPanel_->StartThrobber();
  }
  UpdateMedia();
  UpdateTimeText();
  UpdateChevron();
  Layout();
}

void CommHistoryListItem::UpdateName() {
  const mdl::commhist::HistoryItem& item = *row_->item;
  nameText_->SetLabel(row_->label);
  // The font and colour only when they change: setting a font compares it
  // with the last (through the toolkit) and restyles, and the pooled window
  // is bound to another entry at every scroll step.
  const std::pair<bool, bool> look{history::NameIsBold(item), history::NameIsRed(item)};
  if (nameLook_ == look) return;
  nameLook_ = look;
  wxFont font = nameText_->GetFont();
  font.SetWeight(look.first ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
  nameText_->SetFont(font);
  nameText_->SetForegroundColour(look.second ? kMissedColour : GetForegroundColour());
}

void CommHistoryListItem::UpdatePresence() {
  const HistoryServices& services = list_.Services();
  const auto presentity = row_->contact ? row_->contact->GetPresentity() : nullptr;
  const bool dialogs = services.settings && services.settings->GetBool(L"/general/enable-dialogs-in-commhist", false);
  const bool inCall = dialogs && row_->contact && row_->contact->HasActiveDialogs();
  const auto remote = services.account ? services.account->GetRemoteSettings() : nullptr;
  const PresenceLook look = LookOfPresence(presentity, inCall, remote.get(), services.settings);
  if (look.statusIcon != presenceIcon_) {
    presenceIcon_ = look.statusIcon;
    try {
      presenceBitmap_->SetBitmap(Picture(presenceIcon_));
    } catch (const std::invalid_argument&) {
      presenceIcon_ = L"empty_18x18.png";
      presenceBitmap_->SetBitmap(Picture(presenceIcon_));
    }
  }
  if (look.text.empty()) {
    presenceBitmap_->UnsetToolTip();
  } else {
    presenceBitmap_->SetToolTip(look.text);
  }
}

void CommHistoryListItem::UpdateContactButtons() {
  if (!detailButtons_) return;
  // The buttons show with the details only.
  const ContactButtons buttons = IsExpanded() ? ContactButtonsOf(*row_) : ContactButtons();
  detailButtons_->Show(createContactButton_, buttons.create);
  detailButtons_->Show(contactStatusButton_, buttons.status);
  if (!buttons.statusPicture.empty() && buttons.statusPicture != statusPicture_) {
    statusPicture_ = buttons.statusPicture;
    contactStatusButton_->SetBitmapName(statusPicture_);
  }
}

void CommHistoryListItem::OpenContactStatusMenu() { PopUpStates(contactStatusButton_, false); }

void CommHistoryListItem::OpenCreateContactMenu() { PopUpStates(createContactButton_, true); }

void CommHistoryListItem::PopUpStates(wxWindow* below, bool create) {
  if (!row_) return;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << (create ? L"Clicked on Create Contact" : L"Clicked on Contact Status");
  mdl::IUserAccount* account = list_.Services().account;
  const auto remote = account ? account->GetRemoteSettings() : nullptr;
  ContactStatusMenu menu(remote && remote->IsFeatureEnabled(L"contactStatus"));
  // The choice names the entry: the list may show another one in this
  // window by the time the menu closes.
  const std::int64_t id = row_->item->itemId;
  CommHistoryListWindow& list = list_;
  menu.ConnectSelected([&list, id, create, this](int state) {
    CommHistoryRow* row = list.FindRow(id);
    if (!row) return;
    if (create) {
      list.Parties().CreateContact(*row, state, this);
    } else {
      list.Parties().OnStatusSelected(*row, state, this);
    }
  });
  const wxRect button = below->GetRect();
  PopupMenu(&menu, button.GetLeft(), button.GetBottom());
}

void CommHistoryListItem::UpdateButtons() {
  const bool destination = !row_->item->destination.empty();
  const CallDeviceLook& device = list_.CallDevice();
  if (device.normal != dialImage_) {
    ShowCallDevice(*dialButton_, device);
    dialButton_->SetToolTip(device.label);
    dialImage_ = device.normal;
  }
  rowButtons_->Show(dialButton_, destination);
  mdl::IAppStateManager* transfers = list_.Services().appState;
  rowButtons_->Show(transferButton_, destination && transfers && transfers->GetTransferChannel());
  dialSpacer_->Show(!destination);
  // Enter on the focused row calls back.
  SetLinkedWindow(destination ? dialButton_ : nullptr);
}

void CommHistoryListItem::UpdateTimeText() {
  const mdl::commhist::HistoryItem& item = *row_->item;
  const boost::posix_time::ptime now = boost::posix_time::second_clock::local_time();
  std::wstring text = history::RelativeDateText(now, item.startTime, IsExpanded());
  const bool expanded = IsExpanded();
  if (expanded) {
    const std::int32_t duration = history::ShownDuration(item);
    if (duration > 0) text += L"  |  " + history::DurationText(duration);
    if (!item.number.empty()) text += L"  | ";
  }
  timeText_->SetLabel(text);
  if (numberText_) {
    numberText_->SetLabel(item.number);
    numberText_->Show(expanded && !item.number.empty());
  }
  // A screen reader hears the entry as the row reads: who, what, when.
  std::wstring name = row_->label;
  for (const std::wstring& part : {history::TypeText(item), history::RelativeDateText(now, item.startTime, false)}) {
    if (!part.empty()) name += (name.empty() ? L"" : L", ") + part;
  }
  SetAccessibleName(*this, name);
}

void CommHistoryListItem::UpdateChevron() {
  if (IsHovered()) {
    expandBitmap_->SetBitmap(Picture(IsExpanded() ? L"chevron_down.png" : L"chevron_up.png"));
  } else {
    expandBitmap_->SetBitmap(wxNullBitmap);
  }
}

void CommHistoryListItem::UpdateMedia() {
  if (!row_) return;
  const mdl::commhist::HistoryItemPtr& item = row_->item;
  if (mdl::commhist::HasMedia(item->itemType) && item->itemType != mdl::commhist::FAX) {
    const int state = list_.Player()->GetState(item);
    playButton_->SetState(state == 2 ? MediaPlayButton::Playing
                                     : state == 1 ? MediaPlayButton::Paused : MediaPlayButton::Idle);
    if (mediaPanel_ && mediaPanel_->IsShown()) mediaPanel_->UpdateState();
  }
  UpdateName();
}

void CommHistoryListItem::ShowDetails() {
  // Showing the details shows all they hold: the strip or the fax area of
  // the entry's kind only, and only while the row is open (a pooled row
  // keeps the areas of the kinds it showed before).
  const bool expanded = IsExpanded();
  GetSizer()->Show(details_, expanded);
  const mdl::commhist::ItemType type = row_ ? row_->item->itemType : mdl::commhist::IM;
  if (mediaPanel_) {
    media_->Show(mediaPanel_, expanded && (type == mdl::commhist::VOICEMAIL || type == mdl::commhist::RECORDING));
  }
  if (faxPanel_) media_->Show(faxPanel_, expanded && type == mdl::commhist::FAX);
}

void CommHistoryListItem::DoSetExpanded(bool expanded) {
  if (!row_) return;
  // The details, media area and buttons change at once: one repaint.
  WindowFreezeLocker freeze(this);
  if (expanded) {
    BuildDetails();
    BuildMediaArea();
    // The state button needs the party's state.
    list_.Parties().LearnStatus(*row_);
  }
  ShowDetails();
  UpdateContactButtons();
  UpdateMedia();
  UpdateTimeText();
  UpdateChevron();
  Layout();
  list_.RowSizeChanged(*this);
}

void CommHistoryListItem::ApplyHoverColour() {
  ListItem::ApplyHoverColour();
  UpdateChevron();
}

void CommHistoryListItem::RestoreNormalColour() {
  ListItem::RestoreNormalColour();
  UpdateChevron();
}

void CommHistoryListItem::OnChildLeftDown(wxMouseEvent& event) {
  leftDownOnChild_ = true;
  event.Skip();
}

void CommHistoryListItem::OnChildLeftUp(wxMouseEvent& event) {
  event.Skip();
  if (!leftDownOnChild_) return;
  leftDownOnChild_ = false;
  if (!row_) return;
  const auto key = static_cast<VirtualListWindow::Key>(row_->item->itemId);
  if (!IsSelected()) {
    list_.SelectRow(key);
  } else {
    list_.ExpandRow(key, !IsExpanded());
  }
}

void CommHistoryListItem::OnRightUp(wxMouseEvent& event) {
  event.Skip();
  if (!row_ || row_->item->number.empty()) return;
  if (!contextMenu_) {
    contextMenu_ = std::make_unique<wxMenu>();
    contextMenu_->Append(kCopyNumberId, _("Copy number"), wxString());
  }
  PopupMenu(contextMenu_.get());
}

void CommHistoryListItem::CopyNumber() {
  if (!row_) return;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Copy Number to clipboard: " << row_->item->number;
  if (wxTheClipboard->Open()) {
    wxTheClipboard->SetData(new wxTextDataObject(row_->item->number));
    wxTheClipboard->Close();
    // Kept after the program ends where a clipboard manager runs.
    wxTheClipboard->Flush();
  }
}

void CommHistoryListItem::DialDestination() {
  if (!row_) return;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Dial";
  resip::NameAddr target;
  if (!DestinationNameAddr(*row_->item, target)) return;
  if (mdl::ICallManager* calls = list_.Services().callManager) calls->Create(target);
}

void CommHistoryListItem::TransferToHere() {
  if (!row_) return;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Transfer";
  resip::NameAddr target;
  if (DestinationNameAddr(*row_->item, target)) TransferWaitingCallTo(list_.Services(), target);
}

void CommHistoryListItem::AskToDelete() {
  if (!row_) return;
  auto* dialog = new MessageDialog(this, _("Delete"),
                                   _("This item will be permanently deleted and cannot be recovered. Are you sure?"),
                                   wxYES_NO, "wxART_QUESTION");
  const std::int64_t id = row_->item->itemId;
  mdl::ICommHistoryManager* history = list_.Services().history;
  // The answer names the entry, not this window (which may show another
  // entry by then); the row goes when the history reports the removal.
  dialog->okSignal.connect([history, id] {
    if (history) history->ClearItem(id);
  });
  dialog->Show();
}

void CommHistoryListItem::OnPlayButton() {
  if (!row_) return;
  const mdl::commhist::HistoryItemPtr item = row_->item;
  const HistoryServices& services = list_.Services();
  const auto key = static_cast<VirtualListWindow::Key>(item->itemId);
  if (item->itemType == mdl::commhist::VOICEMAIL || item->itemType == mdl::commhist::RECORDING) {
    if ((!services.cache || !services.cache->HasVoicemail(item->itemId)) && !IsExpanded()) {
      // The strip shows the download.
      list_.ExpandRow(key, true);
    }
    if (CommHistoryListItem* shown = list_.FindRowWindow(item->itemId)) {
      // A message played from a closed row plays through its strip too.
      shown->BuildMediaArea();
      if (shown->mediaPanel_) shown->mediaPanel_->OnButtonClicked();
    }
    return;
  }
  if (item->itemType == mdl::commhist::FAX) {
    if (services.cache && services.cache->HasFax(item->itemId)) {
      list_.OpenFax(*row_);
      return;
    }
    if (!IsExpanded()) list_.ExpandRow(key, true);
    list_.Download(*row_);
    if (CommHistoryListItem* shown = list_.FindRowWindow(item->itemId)) {
      if (shown->faxPanel_) shown->faxPanel_->StartThrobber();
    }
  }
}

void CommHistoryListItem::OnDownloadEnded() {
  if (mediaPanel_) mediaPanel_->OnDownloadEnded();
  if (faxPanel_ && faxPanel_->IsThrobbing()) {
    faxPanel_->StopThrobber();
    list_.RowSizeChanged(*this);
  }
}

}  // namespace gui
