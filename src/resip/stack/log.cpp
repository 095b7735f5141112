/*
 * Keeps the log's settings in one process-wide state and passes records on under its mutex. A
 * record goes first to the external logger, whose answer decides whether it is also printed;
 * without a logger, the type alone decides. Filtering by level happens in isLogging, which
 * RESIP_LOG asks first; write itself does not check the level.
 */
#include "resip/stack/log.h"

#include <cstdio>
#include <mutex>

namespace resip {

const Log::Subsystem Log::Subsystem::DNS("RESIP:DNS");
const Log::Subsystem Log::Subsystem::DUM("RESIP:DUM");
const Log::Subsystem Log::Subsystem::TRANSPORT("RESIP:TRANSPORT");
const Log::Subsystem Log::Subsystem::STACK("RESIP:STACK");

namespace {

struct LogState {
  // Recursive because write calls the external logger with the lock held: a logger that logs or
  // calls setLevel on the same thread would otherwise deadlock.
  std::recursive_mutex mutex;
  Log::Type type = Log::Cerr;
  Log::Level level = Log::Warning;
  std::string appName;
  Log::ExternalLogger* external = nullptr;
};

LogState& State() {
  // Built on first call, so static initializers elsewhere can already use it.
  static LogState state;
  return state;
}

const char* LevelName(Log::Level level) {
  switch (level) {
    case Log::Crit: return "CRIT";
    case Log::Err: return "ERR";
    case Log::Warning: return "WARNING";
    case Log::Info: return "INFO";
    case Log::Debug: return "DEBUG";
    case Log::Stack: return "STACK";
    default: return "NONE";
  }
}

}  // namespace

void Log::initialize(Type type, Level level, const std::string& appName, const char* /*logFileName*/,
                     ExternalLogger* externalLogger, const std::string& /*syslogFacility*/) {
  LogState& state = State();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  state.type = type;
  state.level = level;
  state.appName = appName;
  state.external = externalLogger;
}

// Type, level and name stay, so with Cout or Cerr later records still reach the console.
void Log::reset() {
  LogState& state = State();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  state.external = nullptr;
}

bool Log::isLogging(Level level) {
  LogState& state = State();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  // Lower values are more severe: at Warning (4), Err (3) passes and Info (6) does not.
  return level <= state.level;
}

Log::Level Log::level() {
  LogState& state = State();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  return state.level;
}

void Log::setLevel(Level level) {
  LogState& state = State();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  state.level = level;
}

void Log::write(Level level, const Subsystem& subsystem, const char* file, int line,
                const std::string& message) {
  LogState& state = State();
  // The lock is held across the external call so that `reset` cannot return
  // while a record is still being handed to a logger about to be destroyed.
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  bool writeOwn = true;
  if (state.external) {
    // Both message arguments carry the same text, with no headers added.
    writeOwn = (*state.external)(level, subsystem, state.appName, file, line, message, message);
  }
  // A debugger window does not exist here; only the console types print.
  if (writeOwn && (state.type == Cout || state.type == Cerr)) {
    std::fprintf(state.type == Cout ? stdout : stderr, "%s | %s | %s:%d | %s\n", LevelName(level),
                 subsystem.getSubsystem().c_str(), file, line, message.c_str());
  }
}

}  // namespace resip
