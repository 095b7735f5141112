#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <wx/panel.h>

class wxStaticText;

namespace mdl {
class ListContact;
struct ContactInfo;
namespace labels {
class IPhoneLabelManager;
}
}  // namespace mdl

namespace gui {

class ContactListWindow;

// The card of an opened contact row: who the person is (title, department,
// company), each of the card's numbers as a link that calls it (or hands
// the call waiting for a target to it), the e-mail addresses, and the
// address to call. Made again from the record whenever it changes; while
// the record is still being fetched it says so.
class ContactCard : public wxPanel {
 public:
  struct Line {
    std::wstring label;
    std::wstring value;
    // A number to call (else a plain line).
    bool callable = false;
  };

  ContactCard(wxWindow* parent, ContactListWindow& list);

  void ShowContact(const boost::shared_ptr<mdl::ListContact>& contact);
  const std::vector<Line>& GetLines() const { return lines_; }
  // The numbers' links in the order shown.
  const std::vector<wxWindow*>& GetNumberLinks() const { return links_; }

  // The card's lines for a record (without one: none).
  // A number's label: the name of its own phone label (`labels` may be
  // null), else its kind.
  static std::vector<Line> LinesOf(const mdl::ContactInfo* record, mdl::labels::IPhoneLabelManager* labels);

 private:
  void OnNumber(const std::wstring& number);

  ContactListWindow& list_;
  boost::shared_ptr<mdl::ListContact> contact_;
  std::vector<Line> lines_;
  std::vector<wxWindow*> links_;
};

}  // namespace gui
