#pragma once

#include <string>

#include <wx/dataobj.h>

namespace gui {

// Data of a drag that stays inside the running program: the id of the
// dragged item (a call's id, a contact's address), never an object address.
// The receiving window looks the id up in its own manager, so an item that
// went away during the drag is simply not found. The wire form is this
// process's random token followed by the id in UTF-8: data of the format
// from another process (which could name anything) is refused.
class InProcessDataObject : public wxDataObjectSimple {
 public:
  InProcessDataObject(const wxString& formatName, const std::wstring& id);

  const std::wstring& GetId() const { return id_; }

  size_t GetDataSize() const override;
  bool GetDataHere(void* buffer) const override;
  bool SetData(size_t length, const void* buffer) override;
  // wxDataObjectSimple passes the format on; the data is taken only in ours.
  size_t GetDataSize(const wxDataFormat&) const override { return GetDataSize(); }
  bool GetDataHere(const wxDataFormat&, void* buffer) const override { return GetDataHere(buffer); }
  bool SetData(const wxDataFormat& format, size_t length, const void* buffer) override;

  // The token every payload of this process starts with.
  static const std::string& ProcessToken();

 private:
  std::string Wire() const;

  wxDataFormat format_;
  std::wstring id_;
};

// A dragged call, by its call id. Empty id: the receiving object of a drop target.
class TransferDataObject : public InProcessDataObject {
 public:
  explicit TransferDataObject(const std::wstring& callId = std::wstring())
      : InProcessDataObject("gui::TransferDataFormat", callId) {}
};

// A dragged contact, by its address.
class ContactDataObject : public InProcessDataObject {
 public:
  explicit ContactDataObject(const std::wstring& contactAddress = std::wstring())
      : InProcessDataObject("gui::ContactDataFormat", contactAddress) {}
};

}  // namespace gui
