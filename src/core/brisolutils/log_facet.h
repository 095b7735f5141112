#pragma once

#include <cwchar>
#include <locale>

namespace brisol {

// Converts the wide texts of a record (channel, use case, message) to
// UTF-8 as the log file sink writes them. Each character is encoded on its
// own; a value that is no Unicode scalar value is written as U+FFFD, so the
// files are always valid UTF-8. The narrow-to-wide direction is the
// standard one.
class LogFacet : public std::codecvt<wchar_t, char, std::mbstate_t> {
 public:
  explicit LogFacet(std::size_t refs = 0) : std::codecvt<wchar_t, char, std::mbstate_t>(refs) {}

 protected:
  result do_out(state_type& state, const intern_type* from, const intern_type* fromEnd, const intern_type*& fromNext,
                extern_type* to, extern_type* toEnd, extern_type*& toNext) const override;
  result do_unshift(state_type& state, extern_type* to, extern_type* toEnd, extern_type*& toNext) const override;
  int do_encoding() const noexcept override { return 0; }
  int do_max_length() const noexcept override { return 4; }
  bool do_always_noconv() const noexcept override { return false; }
};

}  // namespace brisol
