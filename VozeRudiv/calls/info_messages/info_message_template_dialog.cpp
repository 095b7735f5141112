#include "calls/info_messages/info_message_template_dialog.h"

#include <boost/format.hpp>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "calls/info_messages/info_message_text.h"
#include "engine/settings/isettings_manager.h"
#include "engine/settings/settings_batch.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/control_look.h"

namespace gui {

namespace {

const wchar_t* const kEmailPage = L"Email";
const wchar_t* const kSmsPage = L"SMS";

void Store(mdl::ISettingsManager& settings, const wchar_t* key, const std::wstring& value) {
  // One batch per value: each is committed before the next is written.
  mdl::SettingsBatch batch(settings, true);
  batch.SetString(key, value);
}

}  // namespace

InfoMessageTemplatePanel::InfoMessageTemplatePanel(wxWindow* frame, mdl::ISettingsManager& settings)
    : wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel"), settings_(settings) {
  const wxColour textColour = ControlLook().GetStyleColour(L"preference-dialog-static-text", *wxBLACK);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  const std::wstring variables =
      (boost::wformat(wxGetTranslation(L"You can use %1%, %2%, %3%, %4%, %5%, %6%, %7%, and these values will "
                                       L"exchanged to real values when sending a message with a template.")
                          .ToStdWstring()) %
       L"$CALLINGNAME" % L"$CALLINGNUMBER" % L"$CALLINGTIME" % L"$CALLINGDATE" % L"$RECIPIENTNAME" %
       L"$CONTACTINFO" % L"$YOURNAME")
          .str();
  const wxString texts[3] = {
      _("Call message templates are used to create messages that you can send as emails or SMS' about the call. "
        "The messaging options are available during a call."),
      variables, _("Personalize your templates for Email and SMS' by editing the fields below.")};
  const int spacers[3] = {10, 10, 20};
  for (int i = 0; i < 3; ++i) {
    texts_[i] = new wxStaticText(this, wxID_ANY, texts[i], wxDefaultPosition, wxDefaultSize, 0, "staticText");
    sizer->Add(texts_[i], 0, wxEXPAND);
    sizer->AddSpacer(spacers[i]);
  }

  notebook_ = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook");
  auto label = [&textColour](wxWindow* parent, const wxString& text) {
    auto* item = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    item->SetForegroundColour(textColour);
    return item;
  };
  auto* emailPage = new wxPanel(notebook_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  auto* emailSizer = new wxBoxSizer(wxVERTICAL);
  emailSizer->Add(label(emailPage, _("Subject:")), 0, wxALL, 5);
  subject_ = new wxTextCtrl(emailPage, wxID_ANY, settings_.GetString(kEmailSubjectTemplateKey, GetDefaultEmailSubject()),
                            wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "subject");
  // A screen reader hears each field by the label above it.
  SetAccessibleName(*subject_, _("Subject"));
  emailSizer->Add(subject_, 0, wxALL | wxEXPAND, 5);
  emailSizer->Add(label(emailPage, _("Message:")), 0, wxALL, 5);
  email_ = new wxTextCtrl(emailPage, wxID_ANY, settings_.GetString(kEmailMessageTemplateKey, GetDefaultEmailMessage()),
                          wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE, wxDefaultValidator, "emailMessage");
  SetAccessibleName(*email_, _("Email message"));
  emailSizer->Add(email_, 1, wxALL | wxEXPAND, 5);
  emailPage->SetSizer(emailSizer);
  notebook_->AddPage(emailPage, _("Email"));

  auto* smsPage = new wxPanel(notebook_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  auto* smsSizer = new wxBoxSizer(wxVERTICAL);
  smsSizer->Add(label(smsPage, _("Message:")), 0, wxALL, 5);
  sms_ = new wxTextCtrl(smsPage, wxID_ANY, settings_.GetString(kSmsMessageTemplateKey, GetDefaultSmsMessage()),
                        wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE, wxDefaultValidator, "smsMessage");
  sms_->SetForegroundColour(textColour);
  SetAccessibleName(*sms_, _("SMS message"));
  smsSizer->Add(sms_, 1, wxALL | wxEXPAND, 5);
  smsPage->SetSizer(smsSizer);
  notebook_->AddPage(smsPage, _("SMS"));
  notebook_->SetSelection(settings_.GetString(kTemplateNotebookKey, kEmailPage) == kEmailPage ? 0 : 1);
  sizer->Add(notebook_, 1, wxEXPAND);

  sizer->AddSpacer(20);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* useDefault = new wxButton(this, wxID_ANY, _("Use default"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "defaultButton");
  useDefault->Bind(wxEVT_BUTTON, &InfoMessageTemplatePanel::OnDefaultButton, this);
  buttons->Add(useDefault, 0, wxALIGN_CENTER_VERTICAL);
  auto* standard = new wxStdDialogButtonSizer();
  auto* ok = new wxButton(this, wxID_OK);
  ok->SetDefault();
  ok->Bind(wxEVT_BUTTON, &InfoMessageTemplatePanel::OnOkClicked, this);
  standard->AddButton(ok);
  standard->AddButton(new wxButton(this, wxID_CANCEL));
  standard->Realize();
  // The standard row puts OK and Cancel at its right end itself.
  buttons->Add(standard, 1);
  sizer->Add(buttons, 0, wxEXPAND);

  outer->Add(sizer, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  SetSizer(outer);
  outer->SetSizeHints(this);
  outer->Fit(this);
}

InfoMessageTemplatePanel::~InfoMessageTemplatePanel() = default;

void InfoMessageTemplatePanel::WrapTexts(int width) {
  for (wxStaticText* text : texts_) text->Wrap(width);
  Layout();
  Refresh();
}

void InfoMessageTemplatePanel::OnDefaultButton(wxCommandEvent&) {
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"Default";
  if (notebook_->GetSelection() == 0) {
    subject_->SetValue(GetDefaultEmailSubject());
    email_->SetValue(GetDefaultEmailMessage());
  } else {
    sms_->SetValue(GetDefaultSmsMessage());
  }
}

void InfoMessageTemplatePanel::OnOkClicked(wxCommandEvent&) {
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"OK";
  Store(settings_, kTemplateNotebookKey, notebook_->GetSelection() == 1 ? kSmsPage : kEmailPage);
  Store(settings_, kEmailSubjectTemplateKey, subject_->GetValue().ToStdWstring());
  Store(settings_, kEmailMessageTemplateKey, email_->GetValue().ToStdWstring());
  Store(settings_, kSmsMessageTemplateKey, sms_->GetValue().ToStdWstring());
  GetParent()->Close();
}

InfoMessageTemplateFrame::InfoMessageTemplateFrame(wxWindow* parent, mdl::ISettingsManager& settings)
    : wxDialog(parent, wxID_ANY, _("Edit call message templates"), wxDefaultPosition, wxSize(620, 820),
               wxDEFAULT_DIALOG_STYLE, "dialog") {
  panel_ = new InfoMessageTemplatePanel(this, settings);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(panel_, 1, wxEXPAND);
  SetSizer(sizer);
  Centre(wxBOTH);
  Layout();
  panel_->WrapTexts(GetClientSize().GetWidth() - 40);
}

InfoMessageTemplateFrame::~InfoMessageTemplateFrame() = default;

}  // namespace gui
