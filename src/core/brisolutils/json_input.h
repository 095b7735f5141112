#pragma once
// JSON text that comes from outside the program (the server's answers and
// SIP bodies). Every reader of such text checks its bounds first: the tree
// readers recurse once per level of nesting, and so do the copies and the
// destruction of their trees, so that a document nested a few ten thousand
// levels deep would end the process on its stack.

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

#include <boost/exception/exception.hpp>
#include <boost/property_tree/ptree_fwd.hpp>

namespace brisol {

// Far beyond what any document of the server nests (a handful of levels)
// and what it sends at once (a call list of a few kilobytes).
inline constexpr std::size_t kJsonMaxDepth = 64;
inline constexpr std::size_t kJsonMaxLength = 256 * 1024;

// The text is no JSON document the program reads: not JSON, or beyond the
// bounds.
struct JsonInputException : virtual boost::exception, virtual std::exception {
  const char* what() const noexcept override;
};

// Throws JsonInputException when the text is longer than kJsonMaxLength
// units (bytes of UTF-8, characters of wide text) or opens more than
// kJsonMaxDepth arrays and objects inside each other. Brackets inside
// strings do not count; nothing else of the text is judged.
void CheckJsonBounds(std::string_view text);
void CheckJsonBounds(std::wstring_view text);

// The text read as Boost.PropertyTree's JSON reader reads it, once its
// bounds are checked. Every failure is a JsonInputException.
boost::property_tree::wptree ReadJsonTree(const std::wstring& text);

}  // namespace brisol
