#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "brisolutils/app_remote_names.h"

struct _GDBusConnection;
struct _GCancellable;

namespace pellwick {

struct AnswerPlace {
  std::wstring type;
  std::wstring label;
  std::wstring uri;
  bool operator==(const AnswerPlace&) const = default;
};

struct ProgramState {
  bool running = false;
  bool signedIn = false;
  // Asked only while signed in; absent when that request failed.
  std::optional<std::map<int, std::wstring>> texts;
  std::optional<std::vector<AnswerPlace>> answerPlaces;
};

enum class CallOutcome {
  placed,
  declined,  // the program signed out between the two requests: it says no, nothing to show
  notRunning,
  notSignedIn,
  failed,  // refused (no address) or no answer
};

// How the module reaches the running program. Every request answers
// exactly once, later, on the calling thread's loop; none answers after
// the link is destroyed.
class IProgramLink {
 public:
  virtual ~IProgramLink() = default;
  virtual void QueryState(std::function<void(const ProgramState&)> done) = 0;
  // With an empty type a call of the program's own device, else from the
  // answer place of that type.
  virtual void PlaceCall(const std::wstring& number, const std::wstring& answerPlaceType,
                         std::function<void(CallOutcome)> done) = 0;
};

// The program's remote-control object on the session bus:
// "com.brisol.VozeRudiv.Instance", "/com/brisol/VozeRudiv/AppRemote". A
// name without owner is a program that does not run; the requests never
// start it and give up after `timeoutMs`, so a program that hangs leaves
// the mail client responsive.
class AppRemoteClient : public IProgramLink {
 public:
  static constexpr const char* kBusName = appremote::kBusName;
  static constexpr const char* kObjectPath = appremote::kObjectPath;
  static constexpr const char* kRemoteInterface = appremote::kRemoteInterface;
  static constexpr const char* kResourcesInterface = appremote::kResourcesInterface;

  explicit AppRemoteClient(_GDBusConnection* connection, int timeoutMs = 2000);
  ~AppRemoteClient() override;
  AppRemoteClient(const AppRemoteClient&) = delete;
  AppRemoteClient& operator=(const AppRemoteClient&) = delete;

  void QueryState(std::function<void(const ProgramState&)> done) override;
  void PlaceCall(const std::wstring& number, const std::wstring& answerPlaceType,
                 std::function<void(CallOutcome)> done) override;

 private:
  struct Reply;
  void Call(const char* interface, const char* method, void* parameters, std::function<void(Reply&)> done);

  _GDBusConnection* connection_;
  _GCancellable* cancellable_;
  int timeoutMs_;
};

}  // namespace pellwick
