#pragma once

#include <functional>
#include <memory>
#include <string>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "brisolutils/signal.h"

namespace mdl {
class ILiveAidManager;
class INotificationCentre;
class LiveAidItem;
class NotificationBase;
}  // namespace mdl

namespace gui {

// Turns a widget page's finished download ("COLLAB_DOWNLOAD_COMPLETE", the
// file's path) into a live aid notice "Download completed. " with an
// "Open containing folder" link that shows the file in the desktop's file
// manager. A path is used only when it is absolute and names a regular
// file; it goes to the file manager as a file URI over D-Bus, never through
// a shell. One per program, shared by the collaboration tab and panel.
// GUI thread.
class CollaborationDownloadNotifier : private boost::noncopyable {
 public:
  // Shows the file in its folder; the program's asks the file manager.
  using FolderOpener = std::function<void(const std::wstring& path)>;

  static boost::shared_ptr<CollaborationDownloadNotifier> GetInstance();

  CollaborationDownloadNotifier(const boost::shared_ptr<mdl::INotificationCentre>& centre,
                                std::weak_ptr<mdl::ILiveAidManager> liveAid, FolderOpener opener);
  virtual ~CollaborationDownloadNotifier();

  // Notice off, members gone, path forgotten.
  void Clear();

  const mdl::LiveAidItem& Notice() const { return *notice_; }
  const std::wstring& Path() const { return path_; }
  // Runs what a click on the link runs.
  void OpenContainingFolder() { OnOpenContainingFolder(); }

  // An absolute path of a regular file, or "" when the text is none.
  static std::wstring CheckedFile(const std::wstring& path);
  // The desktop's file manager with the file selected (org.freedesktop.
  // FileManager1.ShowItems), else the folder opened by its default handler.
  static void ShowInFileManager(const std::wstring& path);

 private:
  void OnNotification(const boost::shared_ptr<mdl::NotificationBase>& notification);
  void OnOpenContainingFolder();

  boost::signals2::scoped_connection notificationConnection_;
  Signal<void()>::Connection openFolderConnection_;
  std::unique_ptr<mdl::LiveAidItem> notice_;
  std::wstring path_;
  FolderOpener opener_;
};

}  // namespace gui
