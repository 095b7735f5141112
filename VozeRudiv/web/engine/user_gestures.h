#pragma once

namespace gui {

// The user's own presses in one view (a key, a mouse button), each the
// right to one thing a page may only do when asked: a window it opens. A
// press grants one until the page has handled it; taking it spends it, so a
// page that opens windows in a loop gets one per press. Only the view's
// native input grants: what the page says can end a grant, never make one.
//
// How long the page takes to handle a press is no matter (a busy machine
// may hold its input for seconds): the page's window.open shim, which sees
// the user's input events (trusted ones only) before the page's own
// handlers, tells when the page begins to handle one and when that handling
// is over (after the events of the release and what they ran at once, but
// before any timer they set). A grant lasts from the press to the end of the
// handling the page tells after it; a press the shim never saw (one in a
// frame of another origin) keeps its grant until it is spent, the next press
// or the next page. GUI thread.
class UserGestures {
 public:
  // The user pressed a key or a mouse button in the view: a new grant.
  void Pressed();
  // The page began (`true`) or ended handling the user's input, as its shim
  // tells. An end that comes before the page began handling the latest
  // press belongs to an earlier one.
  void PageHandling(bool handling);
  // Another page begins to load: nothing granted to the one before is left.
  void PageChanged();
  // True once per press, while its grant lasts.
  bool Take();

 private:
  enum class Grant { kNone, kPressed, kHandling };
  Grant grant_ = Grant::kNone;
  bool spent_ = false;
};

}  // namespace gui
