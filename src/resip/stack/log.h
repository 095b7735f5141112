#pragma once

#include <sstream>
#include <string>

namespace resip {

// The SIP layer's own log: every record goes to the external logger the
// program installs; without one, records are dropped (or, for the console
// types, written to standard error).
class Log {
 public:
  enum Type { Cout = 0, Syslog, File, Cerr, VSDebugWindow, OnlyExternal };
  enum Level { None = -1, Crit = 2, Err = 3, Warning = 4, Info = 6, Debug = 7, Stack = 8 };

  // A named part of the SIP layer ("RESIP:DUM", "RESIP:DNS", …).
  class Subsystem {
   public:
    explicit Subsystem(std::string name) : name_(std::move(name)) {}
    const std::string& getSubsystem() const { return name_; }

    static const Subsystem DNS;
    static const Subsystem DUM;
    static const Subsystem TRANSPORT;
    static const Subsystem STACK;

   private:
    std::string name_;
  };

  class ExternalLogger {
   public:
    virtual ~ExternalLogger() = default;
    // Returns true when the layer should also write the record itself.
    virtual bool operator()(Level level, const Subsystem& subsystem, const std::string& appName,
                            const char* file, int line, const std::string& message,
                            const std::string& messageWithHeaders) = 0;
  };

  // The last three arguments name the application, the external logger
  // (may be null; kept, not owned) and the syslog facility (unused here).
  static void initialize(Type type, Level level, const std::string& appName, const char* logFileName,
                         ExternalLogger* externalLogger, const std::string& syslogFacility = "LOG_DAEMON");
  // Forgets the external logger; call before destroying it.
  static void reset();

  static bool isLogging(Level level);
  static Level level();
  static void setLevel(Level level);

  static void write(Level level, const Subsystem& subsystem, const char* file, int line,
                    const std::string& message);
};

}  // namespace resip

// Streams a record when its level is enabled:
//   RESIP_LOG(resip::Log::Debug, resip::Log::Subsystem::DNS, "resolved " << name);
#define RESIP_LOG(level, subsystem, expr)                                   \
  do {                                                                      \
    if (::resip::Log::isLogging(level)) {                                   \
      std::ostringstream resip_log_stream_;                                 \
      resip_log_stream_ << expr;                                            \
      ::resip::Log::write((level), (subsystem), __FILE__, __LINE__,         \
                          resip_log_stream_.str());                         \
    }                                                                       \
  } while (false)
