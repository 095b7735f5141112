#include "engine/subscription/dialogs.h"

#include <boost/throw_exception.hpp>

#include "engine/subscription/isubscription.h"
#include "sip_manager/bodies/dialog_info_contents.h"

namespace mdl {

Dialogs::Dialogs(const resip::Uri& resource) : resource_(resource) {}

Dialogs::~Dialogs() = default;

void Dialogs::Update(const resip::Contents* body) {
  if (!body) {
    // The server holds no dialog state of the address: no dialogs, and the
    // next document is taken whatever its version.
    const Map old = std::move(dialogs_);
    dialogs_.clear();
    version_ = -1;
    for (const auto& [id, dialog] : old) removed_(dialog);
    body_(body);
    return;
  }
  const auto* document = dynamic_cast<const DialogInfoContents*>(body);
  if (!document) BOOST_THROW_EXCEPTION(ISubscription::UnknownMediaTypeException());
  const std::int32_t version = document->GetVersion();
  const bool next = version_ == -1 || static_cast<std::int64_t>(version) == static_cast<std::int64_t>(version_) + 1;
  if (next) {
    version_ = version;
    Process(*document);
  } else if (version > version_) {
    if (document->GetState() == DialogInfoContents::partial) BOOST_THROW_EXCEPTION(DialogInvalidVersionException());
    version_ = version;
    Process(*document);
  }
  body_(body);
}

void Dialogs::Process(const DialogInfoContents& document) {
  const Map old = dialogs_;
  dialogs_ = document.GetDialogs();
  if (document.GetState() == DialogInfoContents::partial) {
    // A partial document tells only what changed: the rest stays.
    for (const auto& [id, dialog] : old) dialogs_.emplace(id, dialog);
  }
  std::set<std::wstring> gone;
  for (const auto& [id, dialog] : dialogs_) {
    const auto known = old.find(id);
    if (known == old.end() && dialog.state == DialogInfo::terminated) {
      // Ended before this side knew of it (servers list an ended dialog in
      // their full documents for a while): nothing to add or take away.
      gone.insert(id);
      continue;
    }
    if (known == old.end()) {
      added_(dialog);
    } else if (dialog != known->second) {
      updated_(dialog);
    }
    if (dialog.state == DialogInfo::terminated) {
      gone.insert(id);
      removed_(dialog);
    }
  }
  for (const auto& [id, dialog] : old) {
    if (dialogs_.count(id)) continue;
    gone.insert(id);
    removed_(dialog);
  }
  for (const std::wstring& id : gone) dialogs_.erase(id);
}

void Dialogs::Terminate(long code, const std::wstring& reason) {
  version_ = -1;
  dialogs_.clear();
  terminated_(code, reason);
}

}  // namespace mdl
