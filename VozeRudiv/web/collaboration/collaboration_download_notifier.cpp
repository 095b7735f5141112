#include "web/collaboration/collaboration_download_notifier.h"

#include <boost/any.hpp>
#include <gio/gio.h>
#include <sys/stat.h>
#include <wx/intl.h>

#include "brisolutils/log.h"
#include "brisolutils/notification_base.h"
#include "brisolutils/notification_centre.h"
#include "brisolutils/text_conversions.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_manager.h"

namespace gui {

namespace {

brisol::LogChannel s_collaborationDownloadNotifierLog(L"rudove");

struct GFree {
  void operator()(gchar* p) const { g_free(p); }
};

}  // namespace

boost::shared_ptr<CollaborationDownloadNotifier> CollaborationDownloadNotifier::GetInstance() {
  static const boost::shared_ptr<CollaborationDownloadNotifier> instance(new CollaborationDownloadNotifier(
      mdl::NotificationCentre::Instance(), mdl::LiveAidManager::GetShared(), &ShowInFileManager));
  return instance;
}

CollaborationDownloadNotifier::CollaborationDownloadNotifier(const boost::shared_ptr<mdl::INotificationCentre>& centre,
                                                             std::weak_ptr<mdl::ILiveAidManager> liveAid,
                                                             FolderOpener opener)
    : notice_(std::make_unique<mdl::LiveAidItem>(std::move(liveAid), mdl::ILiveAidItem::StateType,
                                                 mdl::LiveAidItem::AlwaysClosable)),
      opener_(std::move(opener)) {
  notificationConnection_ = centre->Connect([this](const boost::shared_ptr<mdl::NotificationBase>& n) {
    OnNotification(n);
  });
}

CollaborationDownloadNotifier::~CollaborationDownloadNotifier() = default;

void CollaborationDownloadNotifier::Clear() {
  openFolderConnection_ = {};
  notice_->ClearMembers();
  notice_->Hide();
  path_.clear();
}

void CollaborationDownloadNotifier::OnNotification(const boost::shared_ptr<mdl::NotificationBase>& notification) {
  const std::wstring name = notification->GetName();
  if (name != L"COLLAB_DOWNLOAD_STARTED" && name != L"COLLAB_DOWNLOAD_COMPLETE") return;
  BLOG_INFO(s_collaborationDownloadNotifierLog) << L"Download notification " << name;
  const boost::any payload = notification->GetData();
  const std::wstring* text = boost::any_cast<std::wstring>(&payload);
  if (name == L"COLLAB_DOWNLOAD_STARTED") {
    path_ = text ? *text : std::wstring();
    return;
  }
  openFolderConnection_ = {};
  notice_->ClearMembers();
  notice_->AddMember(wxGetTranslation(L"Download completed. ").ToStdWstring());
  if (text) path_ = *text;
  if (!CheckedFile(path_).empty()) {
    openFolderConnection_ = notice_->AddMember(wxGetTranslation(L"Open containing folder").ToStdWstring())
                                .ConnectOnClicked([this] { OnOpenContainingFolder(); });
  }
  notice_->Show();
}

void CollaborationDownloadNotifier::OnOpenContainingFolder() {
  notice_->ClearMembers();
  notice_->Hide();
  const std::wstring file = CheckedFile(path_);
  path_.clear();
  openFolderConnection_ = {};
  if (file.empty()) {
    BLOG_WARNING(s_collaborationDownloadNotifierLog) << L"The downloaded file is not there any more";
    return;
  }
  if (opener_) opener_(file);
}

std::wstring CollaborationDownloadNotifier::CheckedFile(const std::wstring& path) {
  if (path.empty() || path[0] != L'/' || path.find(L'\0') != std::wstring::npos) return std::wstring();
  struct stat info {};
  if (stat(brisol::WideToUtf8(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::wstring();
  return path;
}

void CollaborationDownloadNotifier::ShowInFileManager(const std::wstring& path) {
  const std::string file = brisol::WideToUtf8(path);
  std::unique_ptr<gchar, GFree> uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
  if (!uri) return;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus) {
    const gchar* uris[] = {uri.get(), nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    g_object_unref(bus);
    if (reply) {
      g_variant_unref(reply);
      return;
    }
  }
  BLOG_INFO(s_collaborationDownloadNotifierLog) << L"No file manager to show the file in: " << brisol::Utf8ToWide(error ? error->message : "");
  g_clear_error(&error);
  std::unique_ptr<gchar, GFree> folder(g_path_get_dirname(file.c_str()));
  std::unique_ptr<gchar, GFree> folderUri(g_filename_to_uri(folder.get(), nullptr, nullptr));
  if (folderUri && !g_app_info_launch_default_for_uri(folderUri.get(), nullptr, &error)) {
    BLOG_WARNING(s_collaborationDownloadNotifierLog) << L"The download's folder can't be opened: " << brisol::Utf8ToWide(error->message);
    g_clear_error(&error);
  }
}

}  // namespace gui
