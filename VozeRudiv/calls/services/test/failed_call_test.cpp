// What a failed call tells and sounds, by the status code of its response.
#include "calls/services/failed_call.h"

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/recording_alert_handler.h"

namespace {

boost::shared_ptr<doubles::LocalCallChannelDouble> FailedWith(int code, const std::wstring& reason,
                                                              const std::wstring& warning = L"") {
  auto channel = boost::make_shared<doubles::LocalCallChannelDouble>();
  channel->state = mdl::ILocalCallChannel::StateFailed;
  channel->hasFailure = true;
  channel->failure.statusCode = code;
  channel->failure.reasonPhrase = reason;
  channel->failure.warningCode = warning;
  channel->failure.warningHost = L"pbx.example.com";
  channel->failure.warningText = L"Out of credit";
  return channel;
}

TEST(FailedCall, TextsAndToneFollowTheStatusCode) {
  struct Case {
    int code;
    const wchar_t* reason;
    const wchar_t* title;
    const wchar_t* message;
    const wchar_t* details;
    const char* tone;
  };
  const std::vector<Case> cases = {
      {403, L"Forbidden", L"Forbidden", L"You are not authorized", L"", "error loop"},
      {404, L"Not Found", L"Unknown user", L"The user is unknown", L"", "error loop"},
      {480, L"Temporarily Unavailable", L"User unavailable", L"The user is unavailable", L"", "error loop"},
      {486, L"Busy Here", L"Busy", L"The user is busy", L"", "busy"},
      {487, L"Request Terminated", L"", L"", L"", "error loop"},
      {488, L"Not Acceptable Here", L"Incompatible media or encryption", L"Incompatible media or encryption", L"",
       "error loop"},
      {603, L"Decline", L"Declined", L"The user declined your call", L"", "busy"},
      {500, L"Server Internal Error", L"Failed", L"The call failed",
       L"Received an error message: 500\nReason: Server Internal Error", "error loop"},
      {302, L"Moved Temporarily", L"Failed", L"The call failed",
       L"Received an error message: 302\nReason: Moved Temporarily", "error loop"},
      {503, L"100% % %1% down", L"Failed", L"The call failed",
       L"Received an error message: 503\nReason: 100% % %1% down", "error loop"},
  };
  for (const Case& c : cases) {
    mdl::FailedCall failed(FailedWith(c.code, c.reason));
    EXPECT_TRUE(failed.HasResponse());
    EXPECT_EQ(failed.GetTitle(), c.title) << c.code;
    EXPECT_EQ(failed.GetMessage(), c.message) << c.code;
    EXPECT_EQ(failed.GetDetails(), c.details) << c.code;
    calltest::RecordingAlertHandler alerts;
    failed.PlayTone(&alerts);
    EXPECT_EQ(alerts.Take(), std::vector<std::string>{c.tone}) << c.code;
  }
}

TEST(FailedCall, WithoutAResponseNothingIsToldOrHeard) {
  auto channel = boost::make_shared<doubles::LocalCallChannelDouble>();
  channel->state = mdl::ILocalCallChannel::StateFailed;
  mdl::FailedCall failed(channel);
  EXPECT_FALSE(failed.HasResponse());
  EXPECT_EQ(failed.GetStatusCode(), 0);
  EXPECT_EQ(failed.GetTitle() + failed.GetMessage() + failed.GetDetails(), L"");
  calltest::RecordingAlertHandler alerts;
  failed.PlayTone(&alerts);
  EXPECT_TRUE(alerts.Take().empty());
  failed.PlayTone();  // no application: no alert handler, no crash
}

TEST(FailedCall, KeepsTheWarningOfTheResponse) {
  mdl::FailedCall failed(FailedWith(403, L"Forbidden", L"701"));
  EXPECT_EQ(failed.GetWarningCode(), L"701");
  EXPECT_EQ(failed.GetWarningAgent(), L"pbx.example.com");
  EXPECT_EQ(failed.GetWarningText(), L"Out of credit");
  EXPECT_EQ(failed.GetReasonPhrase(), L"Forbidden");
  EXPECT_EQ(failed.GetTitle(), L"Forbidden") << "a warning does not change the texts";
}

}  // namespace
