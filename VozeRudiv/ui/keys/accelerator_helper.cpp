/*
 * Turns a list of key bindings into menu label suffixes and keeps those that took effect as the
 * bindings in force. The constructor loads the file or falls back to the defaults, and both ways
 * end in Apply, which passes a copy of each record through ApplyBinding. Look-ups and Save work on
 * the resulting bindings_, so a record dropped by Apply is neither found nor written back.
 */
#include "ui/keys/accelerator_helper.h"

#include <algorithm>
#include <utility>

#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "settings/settings_file.h"
#include "ui/keys/imenu_labels.h"
#include "ui/keys/key_bindings_file.h"
#include "ui/keys/key_names.h"

namespace gui {

namespace {

boost::filesystem::path ToPath(const std::wstring& path) { return boost::filesystem::path(brisol::WideToUtf8(path)); }

}  // namespace

AcceleratorHelper::AcceleratorHelper(std::unique_ptr<IMenuLabels> menus, std::wstring filePath,
                                     std::vector<KeyBinding> defaults)
    : menus_(std::move(menus)), filePath_(std::move(filePath)), defaults_(std::move(defaults)) {
  // The changed signal raised in here reaches no slot, as none can be connected yet: an opener
  // reads the first list with GetBindings.
  if (!Load()) {
    Apply(defaults_);
  }
}

AcceleratorHelper::~AcceleratorHelper() { bindingsChanged_.disconnect_all_slots(); }

bool AcceleratorHelper::Load() {
  std::string text;
  try {
    if (!mdl::SettingsFile(ToPath(filePath_)).Read(text)) {
      return false;
    }
  } catch (const std::exception&) {
    BLOG_WARNING(brisol::log_channel::gui) << L"Can't read key bindings " << filePath_ << L"; using the defaults";
    return false;
  }
  std::vector<KeyBinding> loaded;
  if (!ParseKeyBindings(text, loaded)) {
    return false;
  }
  // Merged before Apply, which replaces the whole list in force and adds nothing of its own.
  MergeMissingDefaults(loaded, defaults_);
  Apply(loaded);
  return true;
}

// The list is cleared first, so bindings must not refer to bindings_ itself; GetBindings returns a
// copy, which can be edited and passed in.
void AcceleratorHelper::Apply(const std::vector<KeyBinding>& bindings) {
  bindings_.clear();
  for (KeyBinding record : bindings) {
    if (ApplyBinding(record)) {
      bindings_.push_back(std::move(record));
    }
  }
  // Raised last, so that a slot calling GetBindings sees the complete new list; it is raised even
  // when every record was dropped.
  bindingsChanged_();
}

void AcceleratorHelper::RestoreDefaults() { Apply(defaults_); }

// Completes the record in place and returns false when it is to be dropped. The command name is
// the key: the id comes from the default of that name, replacing whatever the record held.
bool AcceleratorHelper::ApplyBinding(KeyBinding& record) {
  const auto fallback = std::find_if(defaults_.begin(), defaults_.end(), [&](const KeyBinding& d) {
    return d.commandName == record.commandName;
  });
  if (fallback == defaults_.end()) {
    return false;
  }
  record.commandId = fallback->commandId;
  const std::optional<std::wstring> label = menus_ ? menus_->GetLabel(record.commandId) : std::nullopt;
  if (!label) {
    return false;
  }
  // Cutting at the tab keeps a second Apply from piling up suffixes: "&Open\tCtrl+O" gives
  // "&Open", described as "Open". Without a tab, find returns npos and the whole label stays.
  const std::wstring cut = label->substr(0, label->find(L'\t'));
  std::wstring suffix;
  if (!FormatAccelerator(record, suffix)) {
    return false;
  }
  menus_->SetLabel(record.commandId, cut + suffix);
  std::wstring description;
  std::copy_if(cut.begin(), cut.end(), std::back_inserter(description), [](wchar_t c) { return c != L'&'; });
  if (description.empty()) {
    return false;
  }
  record.description = std::move(description);
  return true;
}

void AcceleratorHelper::Save() const {
  const boost::filesystem::path path = ToPath(filePath_);
  try {
    const boost::filesystem::path folder = path.parent_path();
    // A bare file name has an empty parent path, and there is then no folder to make.
    if (!folder.empty() && !boost::filesystem::is_directory(folder)) {
      boost::filesystem::create_directories(folder);
    }
  } catch (const boost::filesystem::filesystem_error& error) {
    MDL_THROW(AcceleratorHelperException() << mdl::err_msg("Could not create directory")
                                           << err_path(path.parent_path().string())
                                           << mdl::err_code(error.code().value()));
  }
  try {
    mdl::SettingsFile(path).Replace(FormatKeyBindings(bindings_));
  } catch (const mdl::SettingsFileError& error) {
    // Both pointers are null when the error lacks that detail: the code is then reported as 0 and
    // the message as "Could not create file".
    const int* code = boost::get_error_info<mdl::err_code>(error);
    const std::string* what = boost::get_error_info<mdl::err_msg>(error);
    // The store says "Can't create ..." when no file could be made, "Can't
    // write ..." when writing or renaming it failed.
    const bool created = what && what->rfind("Can't create", 0) != 0;
    MDL_THROW(AcceleratorHelperException()
              << mdl::err_msg(created ? "Could not copy accelerators to file stream" : "Could not create file")
              << err_path(path.string()) << mdl::err_code(code ? *code : 0));
  }
}

bool AcceleratorHelper::IsBound(const KeyBinding& record) const {
  return std::any_of(bindings_.begin(), bindings_.end(),
                     [&](const KeyBinding& binding) { return binding.SameCombination(record); });
}

int AcceleratorHelper::FindCommandId(KeyBinding& record) const {
  // When two bindings share a combination, the earlier in the list wins.
  const auto found = std::find_if(bindings_.begin(), bindings_.end(),
                                  [&](const KeyBinding& binding) { return binding.SameCombination(record); });
  if (found == bindings_.end()) {
    return -1;
  }
  record.commandId = found->commandId;
  return menus_ && menus_->GetLabel(found->commandId) ? found->commandId : -1;
}

boost::signals2::connection AcceleratorHelper::ConnectBindingsChanged(
    const boost::signals2::signal<void()>::slot_type& slot) {
  return bindingsChanged_.connect(slot, boost::signals2::at_back);
}

// Uses the same formatter as ApplyBinding, so the two agree on which combinations fit; the suffix
// itself is discarded.
bool AcceleratorHelper::CanBeAccelerator(const KeyBinding& record) {
  std::wstring suffix;
  return FormatAccelerator(record, suffix);
}

}  // namespace gui
