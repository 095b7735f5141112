#pragma once

namespace gui {

// Pop-up menus show their entries' images only with GTK's
// "gtk-menu-images" setting, off by default, and several menus tell state
// by an image alone: this turns it on for the process. False when GTK's
// settings cannot be reached (the toolkit not started).
bool EnableMenuImages();
// The setting as GTK has it now.
bool AreMenuImagesShown();

}  // namespace gui
