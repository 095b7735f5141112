/*
 * Packs an item's id behind a random per-process token for a drag, and on a drop accepts only
 * bytes that start with the same token. Wire builds the payload for both the size query and the
 * copy, so the two agree as long as the id is unchanged in between.
 */
#include "ui/controls/drag_data_objects.h"

#include <cstring>
#include <random>

#include "brisolutils/text_conversions.h"

namespace gui {

namespace {

// Longest id taken from a drop: far above any call id or address.
constexpr std::size_t kMaxIdBytes = 4096;

}  // namespace

const std::string& InProcessDataObject::ProcessToken() {
  // Made once, on first use; a second token would make this process refuse its own drags.
  static const std::string token = [] {
    std::random_device random;
    std::string t(16, '\0');
    for (char& c : t) c = static_cast<char>(random() & 0xff);
    return t;
  }();
  return token;
}

InProcessDataObject::InProcessDataObject(const wxString& formatName, const std::wstring& id)
    : format_(formatName), id_(id) {
  SetFormat(format_);
}

std::string InProcessDataObject::Wire() const { return ProcessToken() + brisol::WideToUtf8(id_); }

size_t InProcessDataObject::GetDataSize() const { return Wire().size(); }

bool InProcessDataObject::GetDataHere(void* buffer) const {
  const std::string wire = Wire();
  // The buffer must hold GetDataSize() bytes; no terminator is written.
  std::memcpy(buffer, wire.data(), wire.size());
  return true;
}

bool InProcessDataObject::SetData(const wxDataFormat& format, size_t length, const void* buffer) {
  if (format.GetId() != format_.GetId()) return false;
  return SetData(length, buffer);
}

bool InProcessDataObject::SetData(size_t length, const void* buffer) {
  const std::string& token = ProcessToken();
  // The length is compared with the token first, so the subtraction cannot wrap. With the 16-byte
  // token, 16 bytes give an empty id and 4112 is the longest payload taken.
  if (!buffer || length < token.size() || length - token.size() > kMaxIdBytes) return false;
  const auto* bytes = static_cast<const char*>(buffer);
  if (std::memcmp(bytes, token.data(), token.size()) != 0) return false;
  const std::string id(bytes + token.size(), length - token.size());
  id_ = brisol::Utf8ToWide(id);
  return true;
}

}  // namespace gui
