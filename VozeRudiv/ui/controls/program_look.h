#pragma once

namespace gui {

// Makes the controls take their pictures from the program's resource loader
// and their colours and flags from its branding. Call once at start-up, after
// the application's services exist; does nothing outside the program.
void InstallProgramLook();

}  // namespace gui
