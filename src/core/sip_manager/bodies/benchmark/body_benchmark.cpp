// What reading and writing a body costs: a presence list NOTIFY carries one
// presence document per list member, all read on the GUI thread.
#include <benchmark/benchmark.h>

#include <sstream>

#include "brisolutils/logging.h"
#include "resip/header_field_value.h"
#include "sip_manager/bodies/is_composing_contents.h"
#include "sip_manager/bodies/pidf_contents.h"

namespace {

const char kPresence[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<presence xmlns="urn:ietf:params:xml:ns:pidf" xmlns:dm="urn:ietf:params:xml:ns:pidf:data-model"
    xmlns:rpid="urn:ietf:params:xml:ns:pidf:rpid" xmlns:caps="urn:ietf:params:xml:ns:pidf:caps"
    xmlns:vx="urn:brisol:params:xml:ns:pidf:vozerudiv" entity="sip:ann@example.com">
  <tuple id="t1">
    <status><basic>open</basic></status>
    <caps:servcaps><caps:methods><caps:supported><caps:MESSAGE/></caps:supported></caps:methods>
      <caps:audio>true</caps:audio></caps:servcaps>
    <contact>sip:ann@10.0.0.1:5061;transport=tls</contact>
  </tuple>
  <dm:person id="1">
    <dm:note>Back at 3</dm:note>
    <rpid:activities><vx:activity>Busy</vx:activity></rpid:activities>
    <vx:type inlist="true">PERSONAL</vx:type>
  </dm:person>
</presence>)";

const char kTyping[] =
    "<?xml version=\"1.0\"?>\n<isComposing xmlns=\"urn:ietf:params:xml:ns:im-iscomposing\">"
    "<state>active</state><refresh>120</refresh></isComposing>";

template <class Body>
Body Received(const char* text) {
  // Records are dropped while file output is off, as in the program.
  static const auto logging = brisol::Logging::Instance();
  return Body(resip::HeaderFieldValue(resip::Data(text)), Body::getStaticType());
}

void BM_ReadPresence(benchmark::State& state) {
  for (auto _ : state) {
    const auto body = Received<mdl::PidfContents>(kPresence);
    benchmark::DoNotOptimize(body.GetPresence());
  }
}
BENCHMARK(BM_ReadPresence);

void BM_ReadTypingNotice(benchmark::State& state) {
  for (auto _ : state) {
    const auto body = Received<IsComposingContents>(kTyping);
    benchmark::DoNotOptimize(body.IsActive());
  }
}
BENCHMARK(BM_ReadTypingNotice);

void BM_WritePresence(benchmark::State& state) {
  const auto received = Received<mdl::PidfContents>(kPresence);
  received.GetPresence();
  for (auto _ : state) {
    std::ostringstream out;
    received.encodeParsed(out);
    benchmark::DoNotOptimize(out.str());
  }
}
BENCHMARK(BM_WritePresence);

}  // namespace
