/*
 * Checks the text and log level made from trace bits, and that odd messages do not throw out of
 * the library callback. A table drives the two static functions directly, while Print is called on
 * an object because it is the method that catches exceptions.
 */
#include "engine/media/voice_engine/gips_trace.h"

#include <gtest/gtest.h>

#include <string>

#include "brisolutils/log.h"

namespace {

TEST(GipsTraceTest, RecordTextAndLevelByBits) {
  using namespace brisol::logging;
  struct Row {
    unsigned bits;
    int level;
    std::wstring names;  // empty: not logged
  };
  const Row rows[] = {
      {0x0002, trace, L""},  // without the API-call bit nothing is logged
      {0x0010, trace, L"kTraceApiCall"},
      {0x0018, fatal, L"kTraceCritical,kTraceApiCall"},
      {0x0016, error, L"kTraceError,kTraceWarning,kTraceApiCall"},
      {0x0812, warning, L"kTraceWarning,kTraceDebug,kTraceApiCall"},
      {0x1810, debug, L"kTraceDebug,kTraceInfo,kTraceApiCall"},
      {0x1011, info, L"kTraceInfo,kTraceStateInfo,kTraceApiCall"},
      // A low bit without a name of its own is "kTraceDefault", which takes the whole low byte.
      {0x0050, trace, L"kTraceApiCall,kTraceDefault"},
      {0x2730, trace, L"kTraceApiCall,kTraceDefault,kTraceMemory,kTraceTimer,kTraceStream,kTraceTerseInfo"},
      {0xFFFF, fatal,
       L"kTraceCritical,kTraceError,kTraceWarning,kTraceDebug,kTraceInfo,kTraceStateInfo,kTraceApiCall,"
       L"kTraceDefault,kTraceMemory,kTraceTimer,kTraceStream,kTraceTerseInfo"},
  };
  const std::string message = "SetSendCodec 3 PCMU trailing bytes";
  // Counts "SetSendCodec 3 PCMU": 12 letters, a space, the digit, a space and 4 letters. The rest
  // of the message must not show up in the text.
  const int length = 19;  // only the given number of bytes is written
  for (const auto& row : rows) {
    const std::wstring text = mdl::GipsTrace::Format(row.bits, message.data(), length);
    if (row.names.empty()) {
      EXPECT_EQ(text, L"") << row.bits;
      // For a record that is not logged the level has no effect, so the row's level is not
      // compared.
      continue;
    }
    EXPECT_EQ(text, L"webrtc::TraceLevel=" + std::to_wstring(row.bits) + L" (" + row.names +
                        L"), traceString=SetSendCodec 3 PCMU")
        << row.bits;
    EXPECT_EQ(mdl::GipsTrace::LogLevel(row.bits), row.level) << row.bits;
  }
}

TEST(GipsTraceTest, InvalidUtf8AndNullMessagesAreSafe) {
  mdl::GipsTrace trace;
  // The bytes 0xff and 0xfe occur nowhere in valid UTF-8, so the conversion to wide text meets
  // input it cannot decode.
  const char bad[] = {'a', '\xff', '\xfe', 'b'};
  EXPECT_NO_THROW(trace.Print(static_cast<webrtc::TraceLevel>(0x0010), bad, 4));
  // A null pointer with a length of 5 shows that the pointer is tested as well as the length. The
  // text still has its prefix, with the level 0x0010 written in decimal as 16.
  EXPECT_NO_THROW(trace.Print(static_cast<webrtc::TraceLevel>(0x0010), nullptr, 5));
  EXPECT_EQ(mdl::GipsTrace::Format(0x0010, nullptr, 5), L"webrtc::TraceLevel=16 (kTraceApiCall), traceString=");
}

}  // namespace
