#pragma once

namespace gui {

// What the list logic needs to know of a row and may change on it. The rows
// of a list window are windows; the rules that keep one row selected, one
// expanded, move the focus cursor and stripe the rows are written against
// this interface so that they work, and are tested, without a display.
class IListRow {
 public:
  virtual ~IListRow() = default;

  virtual bool IsSelectable() const = 0;
  virtual bool IsExpandable() const = 0;
  virtual bool IsSelected() const = 0;
  virtual bool IsExpanded() const = 0;
  virtual bool IsFocused() const = 0;
  // Whether the row can take the keyboard focus now (a window's AcceptsFocus).
  virtual bool AcceptsFocus() const = 0;
  virtual bool UsesHoverHighlight() const = 0;
  // Whether the list's zebra mode may recolour the row; rows that paint a
  // background of their own (call rows) keep it.
  virtual bool UsesZebraBackground() const { return UsesHoverHighlight(); }

  virtual void SetSelected(bool selected) = 0;
  virtual void SetExpanded(bool expanded) = 0;
  // Asks for the keyboard focus; the focused flag follows the focus events.
  virtual void SetFocused(bool focused) = 0;
};

}  // namespace gui
