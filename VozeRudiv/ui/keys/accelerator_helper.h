#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/exception/exception.hpp>
#include <boost/exception/info.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "ui/keys/key_binding.h"

namespace gui {

class IMenuLabels;

// The path of a file that could not be written (8-bit).
typedef boost::error_info<struct tag_err_path, std::string> err_path;

// Saving key_bindings.dat failed. Carries mdl::err_file, mdl::err_line,
// mdl::err_msg ("Could not create directory", "Could not create file",
// "Could not copy accelerators to file stream"), the system's mdl::err_code
// and, for the file, err_path.
struct AcceleratorHelperException : virtual boost::exception, virtual std::exception {
  const char* what() const noexcept override { return "key bindings not saved"; }
};

// The main window's keyboard shortcuts: reads key_bindings.dat (or takes the
// defaults), puts each combination after a tab into the label of the menu
// item its command reaches (the toolkit makes that the item's accelerator),
// answers look-ups by combination and writes the list back on request.
class AcceleratorHelper {
 public:
  // Loads the file and applies it; applies the defaults when the file is
  // missing, unreadable or malformed. The file is not written here.
  AcceleratorHelper(std::unique_ptr<IMenuLabels> menus, std::wstring filePath, std::vector<KeyBinding> defaults);
  virtual ~AcceleratorHelper();
  AcceleratorHelper(const AcceleratorHelper&) = delete;
  AcceleratorHelper& operator=(const AcceleratorHelper&) = delete;

  // The bindings in force, in order, with command ids and descriptions.
  std::vector<KeyBinding> GetBindings() const { return bindings_; }
  const std::vector<KeyBinding>& GetDefaults() const { return defaults_; }
  const std::wstring& GetFilePath() const { return filePath_; }

  // Replaces the bindings in force by those of the list that can be put into
  // a menu label (the others are dropped), then raises the changed signal.
  void Apply(const std::vector<KeyBinding>& bindings);
  void RestoreDefaults();
  // Writes the bindings in force. The file is replaced whole (a temporary
  // file beside it, renamed over it), so a failed save leaves the previous
  // file as it was. Throws AcceleratorHelperException.
  void Save() const;

  // Whether a binding in force has the record's combination.
  bool IsBound(const KeyBinding& record) const;
  // The menu command of the binding in force with the record's combination
  // (also stored into the record); -1 when there is none or no menu item has
  // that id.
  int FindCommandId(KeyBinding& record) const;

  boost::signals2::connection ConnectBindingsChanged(const boost::signals2::signal<void()>::slot_type& slot);

  // Whether a menu label can carry the combination (the editor accepts
  // nothing else, so no accepted edit is dropped when applied).
  static bool CanBeAccelerator(const KeyBinding& record);

 private:
  bool Load();
  bool ApplyBinding(KeyBinding& record);

  std::unique_ptr<IMenuLabels> menus_;
  std::wstring filePath_;
  std::vector<KeyBinding> defaults_;
  std::vector<KeyBinding> bindings_;
  boost::signals2::signal<void()> bindingsChanged_;
};

}  // namespace gui
