#pragma once
// How the built-in headset connectors announce themselves to the engine, and
// what the headset integration recognises them by.

namespace headset {

inline constexpr int kHeadsetClientType = 1;
inline constexpr char kVendorName[] = "Varko";
inline constexpr char kJabraClientId[] = "varko-jabra-headset";
inline constexpr char kJabraClientName[] = "Jabra";
inline constexpr char kPlantronicsClientId[] = "varko-plantronics-headset";
inline constexpr char kPlantronicsClientName[] = "Plantronics";
// After a connection that failed, the connector asks the engine to announce
// itself again this long after.
inline constexpr unsigned kRetryDelayMs = 5000;

}  // namespace headset
