#pragma once
// The two XML forms of presence shortcuts: version 2, which the server's
// REST API exchanges (one shortcut in a request, one or a list in an
// answer), and version 1, the list the local settings keep. One reader
// takes both and tells them apart by the root element. Neither form has a
// namespace; the writers give UTF-8.

#include <string>

#include "engine/presence/ishortcut_manager.h"

namespace mdl::presence {

// The "presenceShortcut" element of version 2. A shortcut without an id is
// written with a fresh UUID (and keeps its empty id).
std::string ShortcutToXml(const IShortcut& shortcut);
// The declaration and that element: the body of a create or an update.
std::string ShortcutToXmlDocument(const IShortcut& shortcut);
// The version 1 list, "<ss>…</ss>".
std::string ShortcutsToV1Xml(const Shortcuts& shortcuts);

// The shortcuts of a document of either form, in document order. A
// document that is not well-formed gives those read before the error (the
// error is logged with the text); another root, none.
Shortcuts ReadShortcuts(const std::string& document, bool& wellFormed);
// A server's answer: the shortcuts sorted by name, letters compared in
// upper case, when the document was well-formed; in document order
// otherwise.
Shortcuts ParseXml(const std::string& document);

}  // namespace mdl::presence
