#pragma once

#include <string>

#include <boost/filesystem/path.hpp>

namespace mdl {

// Whether `signature` (64 bytes) is the Ed25519 signature, by the key whose
// public half is `publicKeyPem`, of the SHA-256 digest (32 bytes) of the
// file. False, with the reason in `why`, for a bad key, an unreadable file
// or a signature that does not match.
bool IsPackageSigned(const boost::filesystem::path& file, const std::string& signature,
                     const std::string& publicKeyPem, std::string* why);

}  // namespace mdl
