#pragma once
// The machine's time zone in the form Windows describes zones with, which
// is what an Exchange availability request carries. Times of day are wall
// clock times in force just before the change.

struct LocalTimeZone {
  struct TimeChange {
    int bias = 0;        // minutes added to the zone bias while this period lasts
    int hour = 0;        // local clock time of the change
    int minute = 0;
    int month = 0;       // 1 to 12; 0 when the zone has no daylight time
    int dayOfWeek = 0;   // 0 = Sunday to 6 = Saturday
    int day = 0;         // occurrence of that weekday in the month, 1 to 5 (5 = last)
  };

  int bias = 0;               // minutes; UTC = local standard time + bias
  bool daylightNow = false;   // daylight time is in force now
  TimeChange standardChange;  // the change to standard time
  TimeChange daylightChange;  // the change to daylight time
};

// Reads the zone from ICU's default time zone, using the rules in force
// around the current date.
LocalTimeZone GetLocalTimeZone();
