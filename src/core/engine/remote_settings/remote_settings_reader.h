#pragma once

#include <string>

#include "engine/remote_settings/remote_settings_values.h"

namespace mdl {

// Reads a configuration document ("user-info"; bytes, UTF-8 unless its
// declaration or a byte order mark says otherwise). Throws SettingsException
// for a document that is not well-formed, a required number that is none, a
// malformed activity or role list, or a parser that cannot be set up safely.
// Unknown elements and attributes, and a root of another name, are no
// failure: they leave the values as they were.
RemoteSettingsValues ReadRemoteSettingsDocument(const std::string& document);

}  // namespace mdl
