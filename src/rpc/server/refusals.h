#pragma once

namespace api {

// What a client hears when it asks before start, or after it was switched off.
inline constexpr char kNotStartedText[] =
    "The API has not been inititalized properly. Please call start() before using the API.";
inline constexpr char kDisabledText[] = "The API has been disabled for this client.";

}  // namespace api
