#include "engine/addressbook/evolution_module_link.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/platform_utils.h"

#ifndef VOZERUDIV_EVOLUTION_MODULE_DIR
#define VOZERUDIV_EVOLUTION_MODULE_DIR "/usr/lib/evolution/modules"
#endif
#ifndef VOZERUDIV_EVOLUTION_MODULE_SUBDIR
#define VOZERUDIV_EVOLUTION_MODULE_SUBDIR "lib/evolution/modules"
#endif

namespace mdl::addressbook {

namespace {

std::wstring Wide(const std::string& text) { return brisol::Utf8ToWide(text); }

// The file a link may point at: an existing regular file by its absolute,
// resolved name (a relative or dangling target would change meaning with
// the folder it is read from).
std::string ResolvedFile(const std::string& path) {
  if (path.empty()) return std::string();
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return std::string();
  struct stat info {};
  if (stat(resolved, &info) != 0 || !S_ISREG(info.st_mode)) return std::string();
  return resolved;
}

bool Stands(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Replaces `name` in `folder` by a link to `target` in one step: a link
// beside it under a name of its own, renamed over the old entry (a link or
// a file; the entry itself, never what it points at).
bool PlaceLink(const std::string& folder, const std::string& name, const std::string& target) {
  const std::string final = folder + "/" + name;
  const std::string temporary = folder + "/." + name + "." + std::to_string(getpid()) + ".new";
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0) {
    BLOG_WARNING(brisol::log_channel::contactstore)
        << L"Cannot link " << Wide(final) << L": " << Wide(std::strerror(errno));
    return false;
  }
  if (rename(temporary.c_str(), final.c_str()) != 0) {
    BLOG_WARNING(brisol::log_channel::contactstore)
        << L"Cannot link " << Wide(final) << L": " << Wide(std::strerror(errno));
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

EvolutionModuleLink::EvolutionModuleLink(Files files, std::string evolutionFolder, std::string userFolder)
    : files_(std::move(files)), evolutionFolder_(std::move(evolutionFolder)), userFolder_(std::move(userFolder)) {}

bool EvolutionModuleLink::CanLink() const {
  return !userFolder_.empty() && g_file_test(evolutionFolder_.c_str(), G_FILE_TEST_IS_DIR) &&
         !ResolvedFile(files_.module).empty();
}

bool EvolutionModuleLink::IsLinked() const { return Stands(userFolder_ + "/" + kModuleName); }

bool EvolutionModuleLink::Link(bool on) const {
  if (!on) {
    // Whatever stands under the module's names goes, a copy the install
    // script made too; unlink removes an entry, never what a link points at.
    for (const char* name : {kModuleName, kBrandingName, kProgramName}) {
      const std::string path = userFolder_ + "/" + name;
      if (Stands(path) && unlink(path.c_str()) != 0) {
        BLOG_WARNING(brisol::log_channel::contactstore)
            << L"Cannot remove " << Wide(path) << L": " << Wide(std::strerror(errno));
      }
    }
    BLOG_INFO(brisol::log_channel::contactstore) << L"Evolution module removed from " << Wide(userFolder_);
    return true;
  }
  if (!CanLink()) {
    BLOG_INFO(brisol::log_channel::contactstore) << L"No Evolution module to link (Evolution in "
                                                 << Wide(evolutionFolder_) << L", module " << Wide(files_.module) << L")";
    return true;
  }
  if (g_mkdir_with_parents(userFolder_.c_str(), 0700) != 0) {
    BLOG_WARNING(brisol::log_channel::contactstore)
        << L"Cannot make " << Wide(userFolder_) << L": " << Wide(std::strerror(errno));
    return false;
  }
  // The branding file and the program first: the module reads them when
  // Evolution loads it.
  const std::string branding = ResolvedFile(files_.branding);
  if (!branding.empty() && !PlaceLink(userFolder_, kBrandingName, branding)) return false;
  const std::string program = ResolvedFile(files_.program);
  if (!program.empty() && !PlaceLink(userFolder_, kProgramName, program)) return false;
  if (!PlaceLink(userFolder_, kModuleName, ResolvedFile(files_.module))) return false;
  BLOG_INFO(brisol::log_channel::contactstore) << L"Evolution module linked in " << Wide(userFolder_);
  return true;
}

EvolutionModuleLink ProgramsEvolutionModuleLink(const std::string& brandingFile) {
  std::wstring wideFolder;
  const std::string folder = GetModulePath(wideFolder) ? brisol::WideToUtf8(wideFolder) : std::string();
  EvolutionModuleLink::Files files;
  files.branding = brandingFile;
  files.program = folder.empty() ? std::string() : folder + "/" + EvolutionModuleLink::kProgramName;
  // Installed beside the program's libraries, else in the build tree.
  for (const char* beside : {"/../lib/vozerudiv/", "/../addins/evolution/"}) {
    const std::string candidate = folder + beside + EvolutionModuleLink::kModuleName;
    if (!folder.empty() && g_file_test(candidate.c_str(), G_FILE_TEST_IS_REGULAR)) {
      files.module = candidate;
      break;
    }
  }
  const std::string user =
      std::string(g_get_user_data_dir()) + "/evolution/modules/" + VOZERUDIV_EVOLUTION_MODULE_SUBDIR;
  return EvolutionModuleLink(std::move(files), VOZERUDIV_EVOLUTION_MODULE_DIR, user);
}

}  // namespace mdl::addressbook
