/*
 * Turns the media library's trace records into log lines, keeping those that carry the API-call
 * bit. Print filters on that bit, picks a log level from the record's bits and writes the text
 * that Format builds from the same bits. Nothing is stored between records.
 */
#include "engine/media/voice_engine/gips_trace.h"

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"

namespace mdl {

namespace {

constexpr unsigned kApiCall = 0x0010;

struct LevelName {
  unsigned bits;  // the bits the name stands for
  unsigned clears;
  const wchar_t* name;
};

// In the order the names are written.
const LevelName kLevelNames[] = {
    {0x0008, 0x0008, L"kTraceCritical"},  {0x0004, 0x0004, L"kTraceError"},
    {0x0002, 0x0002, L"kTraceWarning"},   {0x0800, 0x0800, L"kTraceDebug"},
    {0x1000, 0x1000, L"kTraceInfo"},      {0x0001, 0x0001, L"kTraceStateInfo"},
    {0x0010, 0x0010, L"kTraceApiCall"},   {0x00FF, 0x00FF, L"kTraceDefault"},
    {0x0020, 0x0020, L"kTraceModuleCall"}, {0x0100, 0x0100, L"kTraceMemory"},
    {0x0200, 0x0200, L"kTraceTimer"},     {0x0400, 0x0400, L"kTraceStream"},
    {0x2000, 0x2000, L"kTraceTerseInfo"},
};

}  // namespace

int GipsTrace::LogLevel(unsigned level) {
  using namespace brisol::logging;
  // The first bit found decides, most severe first: 0x0016 holds error and warning and goes out as
  // error. The API-call bit alone falls through to trace.
  if (level & 0x0008) return fatal;
  if (level & 0x0004) return error;
  if (level & 0x0002) return warning;
  if (level & 0x0800) return debug;
  if (level & 0x1000) return info;
  return trace;
}

std::wstring GipsTrace::Format(unsigned level, const char* message, int length) {
  if ((level & kApiCall) == 0) return std::wstring();
  std::wstring names;
  unsigned rest = level;
  for (const auto& entry : kLevelNames) {
    if ((rest & entry.bits) == 0) continue;
    if (!names.empty()) names += L",";
    names += entry.name;
    // Named bits are taken out so that kTraceDefault, which covers the low byte, appears just for
    // what is left. From 0x0050 kTraceApiCall takes 0x10, and the remaining 0x40 yields
    // kTraceDefault; from 0x0018 nothing remains.
    rest &= ~entry.clears;
  }
  std::wstring text = L"webrtc::TraceLevel=" + std::to_wstring(level) + L" (" + names + L"), traceString=";
  // The length bounds the text, so no terminating zero is needed. A null message or a length of 0
  // or less leaves the trace string empty.
  if (message && length > 0) text += brisol::Utf8ToWide(std::string(message, static_cast<std::size_t>(length)));
  return text;
}

void GipsTrace::Print(webrtc::TraceLevel level, const char* message, int length) {
  // Called by the library: nothing may leave.
  try {
    const auto bits = static_cast<unsigned>(level);
    // Format returns an empty string for such a record; leaving here keeps an empty line out of
    // the log.
    if ((bits & kApiCall) == 0) return;
    BRISOL_LOG(brisol::log_channel::voiceengine, LogLevel(bits)) << Format(bits, message, length);
  } catch (...) {
  }
}

}  // namespace mdl
