#pragma once

// The toolkit's key codes that key bindings name, as plain numbers so that
// the bindings need no toolkit header.
namespace gui::keycode {

constexpr int kBack = 8;
constexpr int kTab = 9;
constexpr int kReturn = 13;
constexpr int kEscape = 27;
constexpr int kDelete = 127;
constexpr int kEnd = 312;
constexpr int kHome = 313;
constexpr int kInsert = 322;
constexpr int kNumpad0 = 324;
constexpr int kNumpad9 = 333;
constexpr int kF1 = 340;
constexpr int kF2 = 341;
constexpr int kF3 = 342;
constexpr int kF24 = 363;
constexpr int kNumLock = 364;
constexpr int kScroll = 365;
constexpr int kPageUp = 366;
constexpr int kPageDown = 367;
constexpr int kKeypadMultiply = 387;
constexpr int kKeypadSubtract = 390;

}  // namespace gui::keycode
