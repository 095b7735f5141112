#pragma once

#include <string>

namespace mdl {
class IAppStateManager;
}  // namespace mdl

namespace gui {

class AbstractView;
struct DialControlServices;
struct FrameServices;

// The dial field's services of a view built with `services`.
DialControlServices DialFieldServices(AbstractView& view, const FrameServices& services);

// Calls what the user typed into a view's dial field: "sip:"/"sips:"
// addresses as typed, "user@host" with "sip:", a bare name or number at the
// configuration's domain. While a call waits for its transfer target
// (`transfers`), the address is that target: the call is transferred blind
// there, with the transfer flags of the next call's options, and no call
// is placed. Returns whether a call was placed or transferred; a refusal
// the user should hear of comes back in `why` (empty when there was
// nothing to call). Calls go to the view's `services.localCalls`.
bool DialTyped(const AbstractView& view, const FrameServices& services, mdl::IAppStateManager* transfers,
               const std::wstring& typed, std::wstring& why);

}  // namespace gui
