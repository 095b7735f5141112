/*
 * Judges JSON text in one linear scan before a parser sees it, and builds a property tree from
 * text that passes. Both CheckJsonBounds overloads share one template, so bytes and wide text
 * follow the same rules. ReadJsonTree runs that check first and turns the parser's own error into
 * the same exception type, so its callers catch one type for bad text.
 */
#include "brisolutils/json_input.h"

#include <sstream>

#include <boost/exception/get_error_info.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "brisolutils/exceptions.h"

namespace brisol {

namespace {

template <class Char>
void CheckBounds(std::basic_string_view<Char> text) {
  if (text.size() > kJsonMaxLength) {
    MDL_THROW(JsonInputException() << mdl::err_msg("The JSON text is longer than " + std::to_string(kJsonMaxLength)));
  }
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Char c = text[i];
    if (inString) {
      // A backslash that ends the text moves i past the end, which the loop's condition tolerates.
      if (c == Char('\\')) {
        ++i;  // the escaped character, a quote among them
      } else if (c == Char('"')) {
        inString = false;
      }
    } else if (c == Char('"')) {
      inString = true;
    } else if (c == Char('[') || c == Char('{')) {
      // The bound is inclusive: 64 open brackets pass, the 65th throws.
      if (++depth > kJsonMaxDepth) {
        MDL_THROW(JsonInputException() << mdl::err_msg("The JSON text nests deeper than " +
                                                       std::to_string(kJsonMaxDepth)));
      }
    } else if ((c == Char(']') || c == Char('}')) && depth > 0) {
      // Reached only with something open; for a stray "]" the unsigned depth would wrap below 0
      // and spoil the count.
      --depth;
    }
  }
}

}  // namespace

const char* JsonInputException::what() const noexcept {
  if (const std::string* message = boost::get_error_info<mdl::err_msg>(*this)) {
    // The pointer belongs to the message stored in this exception and lives no longer than it.
    return message->c_str();
  }
  return "brisol::JsonInputException";
}

void CheckJsonBounds(std::string_view text) { CheckBounds(text); }

void CheckJsonBounds(std::wstring_view text) { CheckBounds(text); }

boost::property_tree::wptree ReadJsonTree(const std::wstring& text) {
  CheckJsonBounds(text);
  std::wistringstream in(text);
  boost::property_tree::wptree tree;
  try {
    boost::property_tree::read_json(in, tree);
  } catch (const boost::property_tree::json_parser_error& e) {
    MDL_THROW(JsonInputException() << mdl::err_msg(e.what()));
  }
  return tree;
}

}  // namespace brisol
