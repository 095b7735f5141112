#pragma once

#include <string>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

namespace mdl {

// Protects text so that only the same user can read it back (the local
// settings keep passwords this way). Protected data is an opaque byte string.
class ISecurity : private boost::noncopyable {
 public:
  virtual ~ISecurity() = default;

  // Protects the UTF-8 bytes of the text. 0 on success, -1 on failure (the
  // output is then left unchanged).
  virtual int Encrypt(const std::wstring& text, std::string& protectedData) = 0;
  // Gives back the UTF-8 bytes that were protected. 0 on success, -1 when
  // the data was not protected for this user or is damaged (the output is
  // then left unchanged).
  virtual int Decrypt(const std::string& protectedData, std::string& utf8Text) = 0;
};

// A new protection service for the current user, also kept in a process-wide
// holder (replacing the one before). GUI thread.
boost::shared_ptr<ISecurity> CreateSecurity();

}  // namespace mdl
