#pragma once

namespace gui {

// Toolkit assertions go to the log and processing goes on: the toolkit's own
// handler opens a modal dialog, which stops the program (and any test) on a
// failed check nobody is there to answer.
void InstallLoggingAssertHandler();

}  // namespace gui
