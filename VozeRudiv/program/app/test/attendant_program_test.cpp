// The attendant page in the program's attendant layout: a stand-in
// attendant application from the fake server asks for its load-time
// events, places a call to baresip through the page bridge, sees the call's
// events as it starts and ends, opens the call's dial pad, and hangs it up,
// each when the test says so.
// What the page received it reports back to the fake server.
#include <string>
#include <vector>

#include <signal.h>

#include "baresip_peer.h"
#include "brisolutils/text_conversions.h"
#include "calls_fixture.h"
#include "child_descriptors.h"
#include "support/process_tree.h"

namespace {

using namespace std::chrono_literals;

const char kAttendantApp[] = R"(<!doctype html><html><head><meta charset="utf-8"><title>Attendant</title>
<style>body{font:15px sans-serif;margin:16px;color:#123}li{margin:3px 0}</style></head><body>
<h2>Attendant console</h2><p id="who"></p><ul id="events"></ul><script>
var q=new URLSearchParams(location.search);
document.getElementById('who').textContent='Signed in as '+q.get('uniqueId');
var callId='',loaded=false,placed=false,hungUp=false,seen=[];
function report(t){fetch('/report?e='+encodeURIComponent(t));}
function show(t){var li=document.createElement('li');li.textContent=t;document.getElementById('events').appendChild(li);
  requestAnimationFrame(function(){requestAnimationFrame(function(){report('painted '+t);});});}
function ask(o){window.cefQuery({request:JSON.stringify(o),onSuccess:function(r){report('answer '+o.eventType+' ok');},
  onFailure:function(c,m){report('answer '+o.eventType+' failed '+c+' '+m);}});}
window.vozerudivEventService={vozerudivEvent:function(text){var e=JSON.parse(text);
  var line=e.eventType+(e.status?' '+e.status:'')+(e.remotePartyId?' '+e.remotePartyId:'');
  show(line);report(line);seen.push(e.eventType);
  if(e.eventType==='callStatus'&&e.callId)callId=e.callId;
  if(e.eventType==='keyboardShortcutsEvent')report('shortcuts '+(e.keyboardShortcuts||[]).map(function(k){
    return k.name+':'+k.flag+':'+k.keyCode;}).join(','));
  if(e.eventType==='ctiConfigDetailsEvent'&&!loaded){loaded=true;report('order '+seen.join(','));
    ask({eventType:'keyboardShortcutsAPI',requestType:'GetKeyboardShortcuts'});}}};
var padAsked=false;
setInterval(function(){fetch('/command').then(function(r){return r.text();}).then(function(c){
  if(c==='call'&&!placed){placed=true;ask({eventType:'callAPI',requestType:'Post',event:{remoteParty:'carol'}});}
  if(c==='dialpad'&&!padAsked){padAsked=true;ask({eventType:'dialPadAPI',requestType:'OpenDialPad'});}
  if(c==='hangup'&&callId&&!hungUp){hungUp=true;
    ask({eventType:'callAPI',requestType:'Put',event:{callId:callId,action:'terminate'}});}});},300);
ask({eventType:'eventAPI',requestType:'GetLoadEvents'});
</script></body></html>)";

class AttendantProgram : public callstest::CallsEndToEnd {
 protected:
  AttendantProgram() {
    server.Script("GET", "/pa/index.html", testsupport::FakeAnswer(200, kAttendantApp).Header("Content-Type", "text/html"));
    server.Script("GET", "/command", testsupport::FakeAnswer(200, ""));
    server.Script("GET", "/report", testsupport::FakeAnswer(204, ""));
    configurationSettings = "<webattendant-url>" + server.Url("/pa/index.html") + "</webattendant-url>";
    extraSettings = {{L"/general/view", L"RazeverIdiravuri"}};
  }

  // What the page reported, in order.
  std::vector<std::string> Reports() const {
    std::vector<std::string> reports;
    for (const auto& request : server.RequestsTo("/report")) {
      reports.push_back(brisol::WideToUtf8(
          brisol::UrlUnescape(brisol::Utf8ToWide(request.QueryValue("e").value_or("")), true)));
    }
    return reports;
  }
  bool Reported(const std::string& what) const {
    for (const std::string& report : Reports()) {
      if (report.find(what) != std::string::npos) return true;
    }
    return false;
  }
  // The page the program loaded last has loaded (the one it loaded while
  // signing in is loaded again once signed in, and any action of the first
  // is lost with it): after the newest load of its address, a load ended for
  // it and for each load it waited for.
  bool PageSettled() const {
    const std::string log = session.Log();
    const std::size_t asked = log.rfind("Load URL: (stripped) " + server.Url("/pa/index.html"));
    if (asked == std::string::npos) return false;
    const std::string after = log.substr(asked);
    return callstest::Count(after, "Load End. StatusCode=200") >
           callstest::Count(after, "The load under way ends first");
  }
  std::string AllReports() const {
    std::string all;
    for (const std::string& report : Reports()) all += report + "\n";
    return all;
  }
};

TEST_F(AttendantProgram, ThePagePlacesACallSeesItStartAndEndAndHangsItUp) {
  sipfixture::BaresipPeer carol(kamailio.TcpPort(), sipfixture::KamailioPeer::Password());
  ASSERT_TRUE(WaitFor([&] { return kamailio.Bindings("carol@127.0.0.1").size() == 1; })) << carol.Log();
  ASSERT_TRUE(WaitFor([&] { return Reported("ctiConfigDetailsEvent"); }, 60s)) << AllReports() << session.Log();
  // No calls yet: voicemail, queues, CTI configuration, in that order (the
  // page's reports are requests of their own and come in any order).
  ASSERT_TRUE(WaitFor([&] { return Reported("answer eventAPI ok"); })) << AllReports();
  EXPECT_TRUE(WaitFor([&] { return Reported("order voicemailConfiguredEvent,queueEvent,ctiConfigDetailsEvent"); }))
      << AllReports();
  const std::string query = server.RequestsTo("/pa/index.html").back().query;
  EXPECT_NE(std::string::npos, query.find("uniqueId=alice%40127.0.0.1")) << query;
  EXPECT_NE(std::string::npos, query.find("&t=")) << query;

  // The call is the signed-in page's: placed by a page the program then
  // loaded again, it was placed once more by the new page and refused
  // ("answer callAPI failed 1 Internal error"), while the first page's
  // answer went with it.
  ASSERT_TRUE(WaitFor([&] { return PageSettled(); })) << session.Log();
  server.Script("GET", "/command", testsupport::FakeAnswer(200, "call"));

  ASSERT_TRUE(WaitFor([&] { return carol.Log().find("Call established") != std::string::npos; }, 30s))
      << carol.Log() << AllReports();
  ASSERT_TRUE(WaitFor([&] { return Reported("callStatus created"); })) << AllReports();
  // The call's first event runs in the page before the answer to the query
  // that made it comes, and each report is a request of its own.
  EXPECT_TRUE(WaitFor([&] { return Reported("answer callAPI ok"); })) << AllReports();
  EXPECT_FALSE(Reported("answer callAPI failed")) << AllReports();
  // The page's text as the user sees it, the call's events listed.
  ASSERT_TRUE(WaitFor([&] { return Reported("painted callStatus Connected"); })) << AllReports();
  Screenshot("attendant-page-call-connected");
  // The main window's own key bindings, those for calls and the attendant.
  EXPECT_TRUE(WaitFor([&] { return Reported("call-answer:2:65"); })) << AllReports();
  EXPECT_TRUE(WaitFor([&] { return Reported("pa-blind-transfer:"); })) << AllReports();

  // The page opens the connected call's dial pad: a window of the program
  // named after the call's other party (xdotool's criteria all at once: by
  // default any one of them is enough, and the main window matches the pid).
  server.Script("GET", "/command", testsupport::FakeAnswer(200, "dialpad"));
  EXPECT_TRUE(programtest::Xdotool({"search", "--all", "--sync", "--onlyvisible", "--pid", std::to_string(program->Pid()),
                                    "--name", "carol"}))
      << AllReports();
  testsupport::gui::SaveScreenArea(0, 0, 4096, 4096, "attendant-page-dial-pad");

  server.Script("GET", "/command", testsupport::FakeAnswer(200, "hangup"));
  // carol is told (baresip's own line after it varies with how the
  // connection ends).
  EXPECT_TRUE(WaitFor([&] { return carol.Log().find("BYE sip:carol") != std::string::npos; }, 30s))
      << carol.Log() << AllReports();
  EXPECT_TRUE(WaitFor([&] { return Reported("painted callStatus finalterminated"); })) << AllReports();
  Screenshot("attendant-page-call-ended");
}

// The browser's processes end with the program, also when it is killed
// and can do nothing about them.
TEST_F(AttendantProgram, NoWebProcessOutlivesTheProgramKilled) {
  ASSERT_TRUE(WaitFor([&] { return Reported("answer eventAPI ok"); }, 60s)) << AllReports() << session.Log();
  const std::vector<pid_t> web = testsupport::DescendantsNamed(program->Pid(), "WebKit");
  ASSERT_FALSE(web.empty()) << "the page runs in processes of WebKit's own";
  ASSERT_TRUE(program->Signal(SIGKILL));
  EXPECT_EQ(program->WaitForExit(), -SIGKILL);
  EXPECT_TRUE(WaitFor([&] {
    for (const pid_t pid : web) {
      if (testsupport::ProcessRuns(pid)) return false;
    }
    return true;
  }, 10s)) << "a WebKit process outlived the program";
}

// The web engine's processes hold none of the program's sockets or files
// (child_descriptors.h), its page loaded.
TEST_F(AttendantProgram, NoChildHoldsASocketOrFileOfTheProgram) {
  ASSERT_TRUE(WaitFor([&] { return Reported("answer eventAPI ok"); }, 60s)) << AllReports() << session.Log();
  const std::vector<pid_t> web = testsupport::DescendantsNamed(program->Pid(), "WebKit");
  ASSERT_FALSE(web.empty()) << "the page runs in processes of WebKit's own";
  const programtest::ChildDescriptors found = programtest::InheritedByChildren(program->Pid(), session.Scratch());
  ASSERT_GT(found.programSockets, 0u) << "the program has sockets";
  EXPECT_GE(found.childrenRead, web.size()) << "every web process read";
  EXPECT_EQ(found.inherited, "");
}

}  // namespace

namespace {

// The collaboration tab's page in the program: credentials and token from
// the telephony server (the fake server's collaboration endpoints) through
// the account's collaboration access, then the rooms page of the stand-in
// collaboration service with them, its bridge answering the page.
const char kRoomsPage[] = R"(<!doctype html><html><head><meta charset="utf-8"><title>rooms</title></head><body>
<h2 id="who"></h2><script>var q=new URLSearchParams(location.search);
document.getElementById('who').textContent='Rooms for '+q.get('uniqueId');
function report(t){fetch('/report?e='+encodeURIComponent(t));}
window.cefQuery({request:JSON.stringify({eventType:'fetchChatBinders_done',event:{unread_feeds:'1',unread_chats:'3'}}),
  onSuccess:function(){report('counts answered');},onFailure:function(c,m){report('counts failed '+c);}});
</script></body></html>)";

class CollaborationProgram : public callstest::CallsEndToEnd {
 protected:
  CollaborationProgram() {
    server.SetState(R"({"collaboration": {"credentials": {"clientId": "cid", "clientSecret": "S3CRET", "orgId": "org",
        "mode": "m", "linkedOrganisations": {"organisations": []}},
        "token": {"access_token": "tok-1", "token_type": "bearer", "scope": "all", "expires_in": 3600}}})");
    server.Script("GET", "/rooms.html", testsupport::FakeAnswer(200, kRoomsPage).Header("Content-Type", "text/html"));
    server.Script("GET", "/loadingcollab.html", testsupport::FakeAnswer(200, "<html><body>waiting</body></html>")
                                                    .Header("Content-Type", "text/html"));
    server.Script("GET", "/report", testsupport::FakeAnswer(204, ""));
    userSettings = "<features><feature><name>rudoveCollaboration</name><enabled>true</enabled></feature></features>";
    configurationSettings = "<rudove-url>" + server.Url("/") + "</rudove-url>";
  }

  std::string RequestPaths() const {
    std::string paths = "the server was asked for:\n";
    for (const auto& request : server.Requests()) paths += "  " + request.method + " " + request.path + "\n";
    return paths;
  }
};

TEST_F(CollaborationProgram, TheRoomsPageComesWithTheServersTokenAndItsQueriesAreAnswered) {
  ASSERT_TRUE(WaitFor([&] { return !server.RequestsTo("/rooms.html").empty(); }, 60s)) << RequestPaths() << session.Log();
  const std::string query = server.RequestsTo("/rooms.html").front().query;
  EXPECT_EQ(0u, query.find("access_token=tok-1&client_id=cid&org_id=org&mode=m&host=")) << query;
  EXPECT_EQ(std::string::npos, query.find("S3CRET"));
  EXPECT_NE(std::string::npos, query.find("&t=T-alice")) << query;
  EXPECT_TRUE(WaitFor([&] {
    for (const auto& request : server.RequestsTo("/report")) {
      if (request.QueryValue("e").value_or("") == "counts%20answered") return true;
    }
    return false;
  })) << session.Log();
  EXPECT_EQ(std::string::npos, session.Log().find("tok-1")) << "the token never reaches the log";
  // The page's three unread chats on the Rudove tab's badge.
  EXPECT_TRUE(WaitFor([&] { return session.Log().find("Unread chats: 3") != std::string::npos; })) << session.Log();
  Screenshot("collaboration-program-unread-badge");
}

}  // namespace
