#pragma once
// A main window as far as the windows inside it ask: its layout's name, the
// selected and focused call and contact, and the contact search, as the test
// sets them. It builds nothing of its own (no menus, no tabs).

#include <string>

#include <boost/shared_ptr.hpp>

#include "window/frame/abstract_view.h"

namespace doubles {

struct ViewDouble : gui::AbstractView {
  ViewDouble(gui::FrameServices services, std::wstring name)
      : gui::AbstractView(nullptr, std::move(services), wxVERTICAL, wxBOTH), name(std::move(name)) {}
  void Construct() override {}
  std::wstring GetViewName() const override { return name; }
  void FocusDialField() override {}
  boost::shared_ptr<mdl::ILocalCallChannel> GetSelectedCall() const override { return selectedCall; }
  boost::shared_ptr<mdl::ILocalCallChannel> GetFocusedCall() const override { return focusedCall; }
  boost::shared_ptr<mdl::IContact> GetSelectedContact() const override { return selectedContact; }
  boost::shared_ptr<mdl::IContact> GetFocusedContact() const override { return focusedContact; }
  gui::ContactSearchResults GetContactSearch() const override { return search; }

  std::wstring name;
  boost::shared_ptr<mdl::ILocalCallChannel> selectedCall, focusedCall;
  boost::shared_ptr<mdl::IContact> selectedContact, focusedContact;
  gui::ContactSearchResults search;
};

}  // namespace doubles
