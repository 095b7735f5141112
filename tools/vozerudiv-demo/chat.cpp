/*
 * Runs text conversations on the terminal, one TerminalChat per channel, all adding to the same
 * three counters owned by ChatOnTerminal. Typed lines go only to the named target, while
 * conversations started by others are just printed. A first wait sends lines until the input ends,
 * and a second, limited one lets the outstanding answers and replies arrive.
 */
#include "chat.h"


#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/contact/contact.h"
#include "engine/im/iim_channel.h"
#include "engine/im/iim_manager.h"
#include "main_loop.h"
#include "terminal_input.h"
#include "resip/name_addr.h"

namespace demo {

namespace {

// One conversation on the terminal: what it tells is printed with the
// peer's name.
class TerminalChat {
 public:
  // Takes ownership of `channel`; the counters are references and must outlive this object.
  TerminalChat(mdl::IImChannel* channel, int& answersAwaited, int& received, int& refused)
      : channel_(channel),
        peer_(brisol::WideToUtf8(channel->GetContact()->GetRemoteId().GetNumberOrAddress())),
        awaited_(answersAwaited),
        received_(received),
        refused_(refused) {
    connections_.push_back(channel->ConnectOnMessageReceived([this](const std::wstring& text) {
      ++received_;
      std::cout << peer_ << ": " << brisol::WideToUtf8(text) << std::endl;
    }));
    connections_.push_back(channel->ConnectOnComposing([this] {
      typing_ = true;
      std::cout << "(" << peer_ << " is typing)" << std::endl;
    }));
    connections_.push_back(channel->ConnectOnComposingStopped([this] {
      if (typing_) std::cout << "(" << peer_ << " stopped typing)" << std::endl;
      typing_ = false;
    }));
    connections_.push_back(channel->ConnectOnMessageSent([this] {
      // Typing notices and acknowledgements are answered too; a note only
      // for the texts.
      if (texts_ == 0) return;
      --texts_;
      --awaited_;
      std::cout << "(delivered to " << peer_ << ")" << std::endl;
    }));
    connections_.push_back(channel->ConnectOnMessageFailed([this](int code, const std::wstring& why) {
      // Every failure counts as refused, but only one with a code of zero or more settles a text;
      // the check on texts_ keeps the counts from going below zero.
      if (code >= 0 && texts_ > 0) {
        --texts_;
        --awaited_;
      }
      ++refused_;
      std::cout << "(not delivered to " << peer_ << ": " << brisol::WideToUtf8(why) << ")" << std::endl;
    }));
  }

  void Send(const std::string& line) {
    // Counted before sending, so that an answer arriving during SendMessage finds its text already
    // outstanding.
    ++texts_;
    ++awaited_;
    channel_->SendMessage(brisol::Utf8ToWide(line), false);
  }

 private:
  std::unique_ptr<mdl::IImChannel> channel_;
  const std::string peer_;
  int& awaited_;
  int& received_;
  int& refused_;
  int texts_ = 0;
  bool typing_ = false;
  // Declared last, so the connections are destroyed before the channel and the fields their
  // handlers use.
  std::vector<mdl::IImChannel::NoticeSignal::Connection> connections_;
};

}  // namespace

bool ChatOnTerminal(mdl::IUserAccount& account, const std::string& target, std::chrono::seconds limit,
                    const bool& interrupted) {
  mdl::IImManager* manager = account.GetImManager();
  resip::NameAddr peer;
  try {
    peer = resip::NameAddr(resip::Data(target));
  } catch (const std::exception&) {
    std::cout << "not a SIP address: " << target << std::endl;
    return false;
  }
  int awaited = 0;
  int received = 0;
  int refused = 0;
  // Declared after the counters its chats refer to and before `opened`, whose handler fills it.
  std::vector<std::unique_ptr<TerminalChat>> others;
  // The window for conversations others start is this terminal.
  const auto opened = manager->ConnectOnNewChannel([&](mdl::IImChannel* channel, bool incoming) {
    // The channel created below belongs to `chat`; wrapping it here as well would give it two
    // owners.
    if (!incoming) return;
    std::cout << "(" << brisol::WideToUtf8(channel->GetContact()->GetRemoteId().GetNumberOrAddress())
              << " started a conversation)" << std::endl;
    others.push_back(std::make_unique<TerminalChat>(channel, awaited, received, refused));
  });
  TerminalChat chat(manager->CreateChannel(peer, mdl::Contact(mdl::RemoteId(peer, false)), false), awaited, received,
                    refused);
  std::cout << "chatting with " << target << "; type a line to send it, Ctrl+D to end" << std::endl;

  TerminalInput input;
  int sent = 0;
  RunUntil(
      [&] {
        // The exchange leaves an empty list behind, so each line is sent once even though this
        // condition runs repeatedly.
        for (const std::string& line : std::exchange(input.lines, {})) {
          if (line.empty()) continue;
          chat.Send(line);
          ++sent;
        }
        return interrupted || input.ended;
      },
      std::chrono::steady_clock::time_point::max());
  // The answers to what was sent, and as many texts back.
  RunUntil([&] { return interrupted || (awaited == 0 && received >= sent); },
           std::chrono::steady_clock::now() + limit);
  std::cout << "sent " << sent << ", received " << received << ", not delivered " << refused << std::endl;
  // Missing replies do not count against the result: three texts delivered and one received back
  // still give true, after the wait has used up `limit`.
  return refused == 0 && awaited == 0;
}

}  // namespace demo
