/*
 * Gives every source access to the same channel objects, which the logging statements take as
 * their first argument. These are declarations only; log_channels.cpp holds the definitions, and
 * the constructors there do the linking into the channel list. A new shared channel therefore
 * needs a line in both places: a declaration without its definition fails at link time once it is
 * used.
 */
#pragma once
// The channels shared by many sources. A component with a channel of its
// own defines it in its one source file instead:
//   static brisol::LogChannel s_channel(L"featuremgr");

#include "brisolutils/log_channel.h"

namespace brisol {
namespace log_channel {

extern LogChannel autocomplete;
extern LogChannel callcomchannel;
extern LogChannel calllistwindow;
extern LogChannel calllog;
extern LogChannel contactlistmgr;
extern LogChannel contactstore;
extern LogChannel cticallchannel;
extern LogChannel cticallmanager;
extern LogChannel dialoginfo;
extern LogChannel engine;
extern LogChannel engineapi;
extern LogChannel enginesdk;
extern LogChannel eventhandler;
extern LogChannel exchange;
extern LogChannel general;
extern LogChannel gui;
extern LogChannel headset;
extern LogChannel httpcallchannel;
extern LogChannel httpmanager;
extern LogChannel localcallchannel;
extern LogChannel localcallmanager;
// Best named with its namespace: after a using-directive for log_channel, a bare "log" is
// ambiguous wherever the C library's log function is declared globally.
extern LogChannel log;
extern LogChannel mwi;
extern LogChannel networkmonitor;
extern LogChannel power;
extern LogChannel presence;
extern LogChannel presencelist;
extern LogChannel profiling;
extern LogChannel publication;
extern LogChannel python;
extern LogChannel registration;
extern LogChannel remotecall;
extern LogChannel remotesettingsmanager;
extern LogChannel resiprocate;
extern LogChannel rtcp_statistics;
extern LogChannel sdpchannel;
extern LogChannel session;
extern LogChannel sipmanager;
extern LogChannel sipuseragent;
extern LogChannel srtp;
extern LogChannel subscription;
extern LogChannel telephonymonitor;
extern LogChannel unknown;
extern LogChannel useraccount;
extern LogChannel userinteraction;
extern LogChannel voiceengine;
extern LogChannel windowhandling;

}  // namespace log_channel
}  // namespace brisol
