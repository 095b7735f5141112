/*
 * Turns the list of outside applications into one stored text and back. Parsing cuts the text into
 * records and each record into fields, and both cuts use the same splitter, which loses empty
 * pieces. Writing therefore puts the word "empty" in place of an empty expression, and reading
 * turns it back. Texts that would break this form are reported by a separate check, which neither
 * the reader nor the writer runs itself.
 */
#include "calls/external_apps/external_application.h"

#include <cstddef>

namespace mdl {

const wchar_t* const kCallingNamePlaceholder = L"$CALLINGNAME";
const wchar_t* const kCallingNumberPlaceholder = L"$CALLINGNUMBER";
const wchar_t* const kMetaTextPlaceholder = L"$METATEXT";
const wchar_t* const kTransferredByPlaceholder = L"$TRANSFERREDBY";

namespace {

const std::wstring kRecordSeparator = L"||%%";
const std::wstring kFieldSeparator = L"|:|:";
const std::wstring kEmptyExpression = L"empty";
// Four fields for the application itself and three for each of its four variables: 4 + 4 * 3 = 16.
constexpr std::size_t kFieldCount = 16;

// An empty piece vanishes instead of holding its place: "a|:|:|:|:b" gives two pieces, "a" and
// "b". An empty text gives none, so an empty setting parses to an empty list.
std::vector<std::wstring> SplitDroppingEmpty(const std::wstring& text, const std::wstring& separator) {
  std::vector<std::wstring> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    const std::wstring piece = text.substr(start, at == std::wstring::npos ? std::wstring::npos : at - start);
    if (!piece.empty()) pieces.push_back(piece);
    if (at == std::wstring::npos) break;
    start = at + separator.size();
  }
  return pieces;
}

std::wstring ReadExpression(const std::wstring& field) { return field == kEmptyExpression ? std::wstring() : field; }

std::wstring WriteExpression(const std::wstring& expression) {
  return expression.empty() ? kEmptyExpression : expression;
}

bool HoldsSeparator(const std::wstring& text) {
  return text.find(kFieldSeparator) != std::wstring::npos || text.find(kRecordSeparator) != std::wstring::npos;
}

}  // namespace

ExternalApplication::ExternalApplication()
    : variables{{kCallingNamePlaceholder, L"", L""},
                {kCallingNumberPlaceholder, L"", L""},
                {kMetaTextPlaceholder, L"", L""},
                {kTransferredByPlaceholder, L"", L""}} {}

ExternalApplications ParseExternalApplications(const std::wstring& stored) {
  ExternalApplications applications;
  for (const std::wstring& record : SplitDroppingEmpty(stored, kRecordSeparator)) {
    const std::vector<std::wstring> fields = SplitDroppingEmpty(record, kFieldSeparator);
    if (fields.size() != kFieldCount) continue;
    ExternalApplication application;
    application.launchUri = fields[0];
    application.description = fields[1];
    application.autoLaunch = fields[2] == L"true";
    application.showShortcut = fields[3] == L"true";
    // The constructor has already put in its four default variables. Left there, the stored ones
    // would follow them and the record would be written back with 28 fields, which the next parse
    // skips.
    application.variables.clear();
    // Variables start at fields 4, 7, 10 and 13, so the last read is field 15.
    for (std::size_t at = 4; at < kFieldCount; at += 3) {
      application.variables.push_back({fields[at], ReadExpression(fields[at + 1]), ReadExpression(fields[at + 2])});
    }
    applications.push_back(application);
  }
  return applications;
}

std::wstring SerializeExternalApplications(const ExternalApplications& applications) {
  std::wstring stored;
  for (const ExternalApplication& application : applications) {
    if (!stored.empty()) stored += kRecordSeparator;
    stored += application.launchUri + kFieldSeparator + application.description + kFieldSeparator +
              (application.autoLaunch ? L"true" : L"false") + kFieldSeparator +
              (application.showShortcut ? L"true" : L"false");
    for (const ExternalApplicationVariable& variable : application.variables) {
      stored += kFieldSeparator + variable.name + kFieldSeparator + WriteExpression(variable.matchExpression) +
                kFieldSeparator + WriteExpression(variable.replaceExpression);
    }
  }
  return stored;
}

std::wstring StoredFormProblem(const ExternalApplication& application) {
  // An empty text here would be dropped by the splitter, leaving 15 fields and losing the whole
  // record.
  if (application.description.empty()) return L"The description is empty";
  if (application.launchUri.empty()) return L"The launch URI is empty";
  if (HoldsSeparator(application.description) || HoldsSeparator(application.launchUri)) {
    return L"A text holds \"|:|:\" or \"||%%\"";
  }
  for (const ExternalApplicationVariable& variable : application.variables) {
    for (const std::wstring* expression : {&variable.matchExpression, &variable.replaceExpression}) {
      if (HoldsSeparator(*expression)) return L"An expression holds \"|:|:\" or \"||%%\"";
      // Stored as it is, this word would be read back as no expression at all.
      if (*expression == kEmptyExpression) return L"An expression is exactly \"empty\"";
    }
  }
  return std::wstring();
}

}  // namespace mdl
