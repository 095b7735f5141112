/*
 * Encodes wide text as UTF-8 one character at a time and keeps no state between calls.
 */
#include "brisolutils/log_facet.h"

#include "brisolutils/utf8.h"

namespace brisol {

LogFacet::result LogFacet::do_out(state_type&, const intern_type* from, const intern_type* fromEnd,
                                  const intern_type*& fromNext, extern_type* to, extern_type* toEnd,
                                  extern_type*& toNext) const {
  for (; from != fromEnd; ++from) {
    char bytes[4];
    const std::size_t count = utf8::Encode(utf8::ScalarOrReplacement(static_cast<char32_t>(*from)), bytes);
    // A character is written whole or not at all: with two bytes left, a three-byte one stays
    // unread and the result is partial, so the caller can resume there with more room.
    if (static_cast<std::size_t>(toEnd - to) < count) {
      break;
    }
    for (std::size_t i = 0; i < count; ++i) {
      *to++ = bytes[i];
    }
  }
  fromNext = from;
  toNext = to;
  return from == fromEnd ? ok : partial;
}

LogFacet::result LogFacet::do_unshift(state_type&, extern_type* to, extern_type*, extern_type*& toNext) const {
  toNext = to;
  return noconv;
}

}  // namespace brisol
