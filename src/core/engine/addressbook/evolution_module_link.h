#pragma once

#include <string>

namespace mdl::addressbook {

// The mail client's call-bar module where Evolution loads a user's modules:
// links (never copies) to the program's own module, its branding file (the
// name in the bar's texts) and the program (what the bar's status button
// starts), in `userFolder` ($XDG_DATA_HOME/evolution/modules/<Evolution's
// module folder below its prefix>). Only this user's files are touched, so
// no administrator rights are needed.
class EvolutionModuleLink {
 public:
  static constexpr const char* kModuleName = "module-vozerudiv.so";
  static constexpr const char* kBrandingName = "appsettings.dat";
  static constexpr const char* kProgramName = "vozerudiv";

  struct Files {
    std::string module;
    std::string branding;
    std::string program;
  };

  // `evolutionFolder`: Evolution's own module folder, there while Evolution
  // is installed.
  EvolutionModuleLink(Files files, std::string evolutionFolder, std::string userFolder);

  // Evolution is installed and the program has its module: the link can be
  // made.
  bool CanLink() const;
  // The module stands in the user's folder (a link or a copy).
  bool IsLinked() const;
  // In place as far as it can be: linked, or nothing to link.
  bool InPlace() const { return IsLinked() || !CanLink(); }
  // Makes or removes the links. Making them is true when they stand, or
  // when there is nothing to link (no Evolution, no module: the address
  // books are read all the same); removing is always true (what was not
  // there is gone).
  bool Link(bool on) const;

  const std::string& UserFolder() const { return userFolder_; }

 private:
  Files files_;
  std::string evolutionFolder_;
  std::string userFolder_;
};

// The program's own: its module and branding file found from the program's
// folder (installed or in the build tree), Evolution's module folder of the
// build, and the user's folder below $XDG_DATA_HOME.
EvolutionModuleLink ProgramsEvolutionModuleLink(const std::string& brandingFile);

}  // namespace mdl::addressbook
