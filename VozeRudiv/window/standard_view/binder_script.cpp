/*
 * Builds one JavaScript call from a contact: the user id, or else the address, then the
 * organisation of its domain if one is known.
 */
#include "window/standard_view/binder_script.h"

#include "calls/services/moxtra_details.h"
#include "engine/contact/list_contact.h"
#include "engine/webquery/contact_lookup.h"
#include "web/engine/page_scripts.h"

namespace gui {

std::wstring BinderScriptFor(mdl::ListContact& contact, MoxtraDetails* details) {
  std::wstring address = mdl::UserIdOf(contact);
  if (address.empty()) address = contact.GetAddress();
  // From "user@host" the domain is "host"; without an "@" it stays empty and no organisation is
  // looked up.
  const std::size_t at = address.find(L'@');
  const std::wstring domain = at == std::wstring::npos ? std::wstring() : address.substr(at + 1);
  const std::wstring organisation =
      domain.empty() || !details ? std::wstring() : details->GetOrgidForDomain(domain);
  std::wstring script = L"showOrCreateBinder(" + pagescripts::JsonString(address);
  if (!organisation.empty()) script += L", " + pagescripts::JsonString(organisation);
  return script + L")";
}

}  // namespace gui
