#pragma once

#include <string>
#include <vector>

namespace mdl {

// Transforms one placeholder's value before it enters a launch URI: every
// match of `matchExpression` (Perl syntax) is replaced by the Perl-style
// format `replaceExpression`. Either one empty leaves the value as it is.
struct ExternalApplicationVariable {
  std::wstring name;
  std::wstring matchExpression;
  std::wstring replaceExpression;

  bool operator==(const ExternalApplicationVariable&) const = default;
};

// One outside application tied to calls: a URI template with placeholders
// for the caller's data, opened for every incoming call (autoLaunch) or on
// request from a call's row (showShortcut).
struct ExternalApplication {
  ExternalApplication();

  std::wstring launchUri;
  std::wstring description;
  bool autoLaunch = false;
  bool showShortcut = true;
  std::vector<ExternalApplicationVariable> variables;

  bool operator==(const ExternalApplication&) const = default;
};

// The placeholders, in the order of an application's default variables.
extern const wchar_t* const kCallingNamePlaceholder;
extern const wchar_t* const kCallingNumberPlaceholder;
extern const wchar_t* const kMetaTextPlaceholder;
extern const wchar_t* const kTransferredByPlaceholder;

// The four values of a call that replace the placeholders.
struct ExternalCallValues {
  std::wstring callingNumber;
  std::wstring callingName;
  std::wstring metaText;
  std::wstring transferredBy;
};

typedef std::vector<ExternalApplication> ExternalApplications;

// The stored form of the list (the setting "/general/external-launch-parameter"):
// records joined by "||%%", each sixteen fields joined by "|:|:". Records
// that do not split into sixteen fields are skipped without a message.
ExternalApplications ParseExternalApplications(const std::wstring& stored);
std::wstring SerializeExternalApplications(const ExternalApplications& applications);

// Why the stored form cannot carry a field (an empty text, a separator, an
// expression that is exactly "empty"), or the empty text when it can. The
// editing dialogs refuse such texts instead of losing them at the next load.
std::wstring StoredFormProblem(const ExternalApplication& application);

}  // namespace mdl
