#pragma once

#include <wx/panel.h>

class wxCheckBox;
class wxRadioButton;

namespace gui {

// A check box behind a small value interface; its clicks reach the owner as
// wxEVT_CHECKBOX with the panel's id (read the state with GetValue).
class ICheckBox : public wxPanel {
 public:
  ICheckBox(wxWindow* parent, wxWindowID id);
  virtual void SetValue(bool value) = 0;
  virtual bool GetValue() const = 0;
  virtual bool IsChecked() const = 0;
};

// A stand-alone radio button (a group of its own): a click checks it and
// reaches the owner as wxEVT_RADIOBUTTON with the panel's id; keeping a
// choice exclusive is the owner's work.
class IRadioButton : public wxPanel {
 public:
  IRadioButton(wxWindow* parent, wxWindowID id);
  virtual void SetValue(bool value) = 0;
  virtual bool GetValue() const = 0;
};

ICheckBox* CreateCheckBox(wxWindow* parent, wxWindowID id, const wxString& label);
IRadioButton* CreateRadioButton(wxWindow* parent, wxWindowID id, const wxString& label = wxString(),
                                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                                long style = 0);

class RealCheckBox : public ICheckBox {
 public:
  RealCheckBox(wxWindow* parent, wxWindowID id, const wxString& label);
  void SetValue(bool value) override;
  bool GetValue() const override;
  bool IsChecked() const override { return GetValue(); }
  wxCheckBox* GetNative() const { return check_; }

 private:
  void OnClick(wxCommandEvent& event);
  wxCheckBox* check_;
};

class RealRadioButton : public IRadioButton {
 public:
  RealRadioButton(wxWindow* parent, wxWindowID id);
  void SetValue(bool value) override;
  bool GetValue() const override;
  wxRadioButton* GetNative() const { return radio_; }

 private:
  void OnButtonClick(wxCommandEvent& event);
  wxRadioButton* radio_;
};

}  // namespace gui
