#pragma once

#include <vector>

#include "resip/dum/user_profile.h"

namespace resip {

// The manager-wide profile: what this user agent supports and accepts; also
// the user profile of requests no user's profile answers.
class MasterProfile : public UserProfile {
 public:
  MasterProfile();

  void addSupportedOptionTag(const Token& tag);
  const std::vector<Token>& getSupportedOptionTags() const { return optionTags_; }

  void clearSupportedMethods() { methods_.clear(); }
  void addSupportedMethod(MethodTypes method);
  bool isMethodSupported(MethodTypes method) const;
  const std::vector<MethodTypes>& getSupportedMethods() const { return methods_; }

  // Body types accepted per method, in the order added.
  void addSupportedMimeType(MethodTypes method, const Mime& mime);
  bool isMimeTypeSupported(MethodTypes method, const Mime& mime) const;
  std::vector<Mime> getSupportedMimeTypes(MethodTypes method) const;

  void addSupportedLanguage(const Token& language) { languages_.push_back(language); }
  const std::vector<Token>& getSupportedLanguages() const { return languages_; }
  void addSupportedEncoding(const Token& encoding) { encodings_.push_back(encoding); }
  const std::vector<Token>& getSupportedEncodings() const { return encodings_; }

 private:
  std::vector<Token> optionTags_;
  std::vector<MethodTypes> methods_;
  std::vector<std::pair<MethodTypes, Mime>> mimeTypes_;
  std::vector<Token> languages_;
  std::vector<Token> encodings_;
};

}  // namespace resip
