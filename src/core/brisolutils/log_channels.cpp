/*
 * Defines the shared channels, one object each for the whole process. Their constructors run
 * during static initialisation and put each channel at the head of the list that LogChannel::Head
 * starts. Within one source objects are constructed in the order of their definitions, so a walk
 * along Next meets windowhandling before autocomplete.
 */
#include "brisolutils/log_channels.h"

namespace brisol {
namespace log_channel {

// The channel keeps the pointer to its name, not a copy, which a literal outlives the process's
// channels to satisfy. FormatRecord writes this text as the channel field, so changing it changes
// the log lines. A static initialiser in another source may run before these constructors and must
// not count on a channel's name or its place in the list.
LogChannel autocomplete(L"autocomplete");
LogChannel callcomchannel(L"callcomchannel");
LogChannel calllistwindow(L"calllistwindow");
LogChannel calllog(L"calllog");
LogChannel contactlistmgr(L"contactlistmgr");
LogChannel contactstore(L"contactstore");
LogChannel cticallchannel(L"cticallchannel");
LogChannel cticallmanager(L"cticallmanager");
LogChannel dialoginfo(L"dialoginfo");
LogChannel engine(L"engine");
LogChannel engineapi(L"engineapi");
LogChannel enginesdk(L"enginesdk");
LogChannel eventhandler(L"eventhandler");
LogChannel exchange(L"exchange");
LogChannel general(L"general");
LogChannel gui(L"gui");
LogChannel headset(L"headset");
LogChannel httpcallchannel(L"httpcallchannel");
LogChannel httpmanager(L"httpmanager");
LogChannel localcallchannel(L"localcallchannel");
LogChannel localcallmanager(L"localcallmanager");
LogChannel log(L"log");
LogChannel mwi(L"mwi");
LogChannel networkmonitor(L"networkmonitor");
LogChannel power(L"power");
LogChannel presence(L"presence");
LogChannel presencelist(L"presencelist");
LogChannel profiling(L"profiling");
LogChannel publication(L"publication");
LogChannel python(L"python");
LogChannel registration(L"registration");
LogChannel remotecall(L"remotecall");
LogChannel remotesettingsmanager(L"remotesettingsmanager");
LogChannel resiprocate(L"resiprocate");
LogChannel rtcp_statistics(L"rtcp_statistics");
LogChannel sdpchannel(L"sdpchannel");
LogChannel session(L"session");
LogChannel sipmanager(L"sipmanager");
LogChannel sipuseragent(L"sipuseragent");
LogChannel srtp(L"srtp");
LogChannel subscription(L"subscription");
LogChannel telephonymonitor(L"telephonymonitor");
LogChannel unknown(L"unknown");
LogChannel useraccount(L"useraccount");
LogChannel userinteraction(L"userinteraction");
LogChannel voiceengine(L"voiceengine");
LogChannel windowhandling(L"windowhandling");

}  // namespace log_channel
}  // namespace brisol
