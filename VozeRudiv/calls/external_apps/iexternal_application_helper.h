#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "calls/external_apps/external_application.h"

namespace mdl {

class ILocalCallChannel;

// The configured outside applications and their launch for a call. GUI
// thread only.
class IExternalApplicationHelper {
 public:
  virtual ~IExternalApplicationHelper() = default;

  virtual ExternalApplications GetApplications() const = 0;
  // Replaces the list in memory; SaveApplications stores it.
  virtual void SetApplications(const ExternalApplications& applications) = 0;
  virtual void SaveApplications() = 0;
  // Launches the first application of that description (exact text) with
  // the call's values. False when none matches or the launch fails; the
  // caller tells the user.
  virtual bool LaunchApplication(const std::wstring& description, const boost::shared_ptr<ILocalCallChannel>& call) = 0;
  // The URI the application would open for these values (the dialogs'
  // preview); false when an expression fails or the template is refused.
  virtual bool BuildLaunchUri(std::wstring& out, const ExternalApplication& application,
                              const std::wstring& callingNumber, const std::wstring& callingName,
                              const std::wstring& metaText, const std::wstring& transferredBy) = 0;
};

}  // namespace mdl
