// The two wordings of the call-control device types.

#include "ui/call_device/call_control_status.h"

#include <gtest/gtest.h>

namespace {

using namespace gui::CallControlStatus;

TEST(CallControlStatus, TextsOfBothWordingsReadBackAsTheirType) {
  const struct {
    CallControlStatusID id;
    const wchar_t* classic;
    const wchar_t* ctiv5;
  } rows[] = {
      {NONE, L"none", L"none"},         {VOZERUDIV, L"soft", L"VOZERUDIV"}, {DESKPHONE, L"desktop", L"DESKPHONE"},
      {MOBILE, L"mobile", L"MOBILE"},   {ALL_PHONES, L"", L"default"},      {FXS, L"fxs", L"default"},
      {EXTERNAL_PBX, L"external_pbx", L"default"}, {UNKNOWN, L"unknown", L"default"}, {FAX, L"fax", L"default"},
      {MOBILE_VOIP, L"mobile_voip", L"default"},    {TABLET, L"default", L"TABLET"},   {DECT, L"default", L"DECT"},
      {PBX, L"default", L"PBX"},        {THIRD_PARTY, L"default", L"THIRD_PARTY"},
      {static_cast<CallControlStatusID>(40), L"default", L"default"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    EXPECT_EQ(ToText(row.id, false), row.classic);
    EXPECT_EQ(ToText(row.id, true), row.ctiv5);
  }
  // Reading: the texts each wording knows, and any other as NONE.
  EXPECT_EQ(FromText(L"mobile_voip", false), MOBILE);
  EXPECT_EQ(FromText(L"mobile_voip", true), NONE);
  EXPECT_EQ(FromText(L"PBX", false), EXTERNAL_PBX);
  EXPECT_EQ(FromText(L"PBX", true), PBX);
  EXPECT_EQ(FromText(L"", false), ALL_PHONES);
  EXPECT_EQ(FromText(L"", true), NONE);
  EXPECT_EQ(FromText(L"Soft", false), NONE) << "case counts";
  EXPECT_EQ(FromText(L"default", true), NONE);
}

}  // namespace
