#pragma once

#include "resip/data.h"

namespace resip {

// A header outside the typed set, named by the program ("X-Brisol-DTMF").
// Its values are StringCategory texts, one per header line.
class ExtensionHeader {
 public:
  explicit ExtensionHeader(const Data& name) : name_(name) {}
  const Data& getName() const { return name_; }

 private:
  Data name_;
};

}  // namespace resip
