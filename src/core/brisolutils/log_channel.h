#pragma once

namespace brisol {

// One object per component; every record names the channel it was written
// on. Channels live for the whole process (records hold their address) and
// link themselves into a process-wide list as they are constructed.
class LogChannel {
 public:
  explicit LogChannel(const wchar_t* name, int level = 0);
  LogChannel(const LogChannel&) = delete;
  LogChannel& operator=(const LogChannel&) = delete;

  const wchar_t* Name() const { return name_; }
  const LogChannel* Next() const { return next_; }

  // The most recently constructed channel, or null before the first.
  static const LogChannel* Head();

 private:
  const LogChannel* next_;
  const wchar_t* name_;
  int level_;  // kept for the record layout; nothing reads it
};

}  // namespace brisol
