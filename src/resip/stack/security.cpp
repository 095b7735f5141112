/*
 * Keeps the TLS choices as plain values for the getters; nothing here opens the directory or
 * checks the cipher list.
 */
#include "resip/stack/security.h"

namespace resip {

BaseSecurity::BaseSecurity(std::string cipherList, std::string /*privateKeyPassPhrase*/,
                           std::string /*dhParamsFilename*/)
    : cipherList_(std::move(cipherList)) {}

void BaseSecurity::setPeerVerification(bool verify, const std::string& caDirectory) {
  verifyPeer_ = verify;
  caDirectory_ = caDirectory;
}

}  // namespace resip
