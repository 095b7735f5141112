#pragma once

// Command ids the application object handles for every window.
namespace gui {

inline constexpr int kCommandExit = 5006;
inline constexpr int kCommandAbout = 5014;
inline constexpr int kCommandOptions = 5022;
inline constexpr int kCommandHelp = 6016;
inline constexpr int kCommandLogout = 6690;

}  // namespace gui
