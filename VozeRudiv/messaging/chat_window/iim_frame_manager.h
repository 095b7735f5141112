#pragma once

namespace mdl {
class Contact;
}

namespace gui {

// How the rest of the program opens chats (the contact list's chat button):
// one chat window per peer. GUI thread.
class IImFrameManager {
 public:
  // Brings the contact's chat window forward, or opens one.
  virtual void OpenImFrame(mdl::Contact& contact) = 0;
  // Asks every window of the activation list to activate itself.
  virtual void ActivateImFrames() = 0;
  virtual ~IImFrameManager() = default;
};

}  // namespace gui
