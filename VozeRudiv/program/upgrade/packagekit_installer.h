#pragma once

#include <memory>

#include <boost/noncopyable.hpp>

#include "program/upgrade/ipackage_installer.h"

struct _GDBusConnection;

namespace mdl {

// Installs through PackageKit on the system bus ("org.freedesktop.PackageKit"):
// a transaction of its own, InstallFiles with the package, the transaction's
// ErrorCode and Finished signals for the outcome. PackageKit asks the user
// for the right to install (polkit); a refusal there counts as cancelled.
// Asynchronous on the thread-default main context; one install at a time (a
// new one replaces the one before, whose `done` then never runs).
class PackageKitInstaller : public IPackageInstaller, private boost::noncopyable {
 public:
  // The bus to reach PackageKit on; null: the system bus.
  explicit PackageKitInstaller(_GDBusConnection* bus = nullptr);
  ~PackageKitInstaller() override;

  void Install(const boost::filesystem::path& package, Done done) override;

 private:
  class Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace mdl
