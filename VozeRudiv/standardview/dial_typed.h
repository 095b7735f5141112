#pragma once

#include <string>

namespace mdl {
class ILocalCallManager;
}

namespace gui {

class AbstractView;
struct DialControlServices;
struct FrameServices;

// The dial field's services of a view built with `services`.
DialControlServices DialFieldServices(AbstractView& view, const FrameServices& services);

// Calls what the user typed into a view's dial field: "sip:"/"sips:"
// addresses as typed, "user@host" with "sip:", a bare name or number at the
// configuration's domain. Returns whether a call was placed; a refusal the
// user should hear of comes back in `why` (empty when there was nothing to
// call).
bool DialTyped(const AbstractView& view, mdl::ILocalCallManager* calls, const std::wstring& typed, std::wstring& why);

}  // namespace gui
