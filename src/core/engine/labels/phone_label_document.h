#pragma once

#include <string>

#include "engine/labels/iphone_label.h"

namespace mdl {
namespace labels {

// The labels of a "phone_labels" document (bytes as received): one label per
// "phoneLabels" element with both a "labelValue" and a "labelName". Never
// fails: a document that breaks off gives the labels read before (logged),
// any other document none. `wellFormed`, when given, tells whether the
// whole document read.
PhoneLabels ParsePhoneLabelDocument(const std::string& document, bool* wellFormed = nullptr);

}  // namespace labels
}  // namespace mdl
