/*
 * Keeps each look-up with a signal of its own and connects the caller's slot to it, so nothing is
 * reported until the test calls Answer or Fail with the look-up's index. Look-ups are added at the
 * end and not removed here, so an index stays good for the whole test. ScopedContactStore lets
 * several searches use one such store, and their look-ups then share one list in the order of the
 * calls.
 */
#pragma once
// A desktop contact store the test answers by hand, or from a list of
// records it searches itself.

#include <memory>
#include <string>
#include <vector>

#include "engine/contact/contact_store.h"

namespace contacttest {

class FakeContactStore : public ContactStore {
 public:
  struct Asked {
    std::wstring text;
    bool byName = false;
    // Shared, because the entries are copied into the vector and may move when it grows; the
    // connected slot must stay with the one signal.
    std::shared_ptr<ResultSignal> answer;
  };

  ResultSignal::Connection Lookup(const std::wstring& text, const ResultSignal::Slot& slot) override {
    return Add(text, true, slot);
  }
  ResultSignal::Connection ReverseLookup(const std::wstring& text, const ResultSignal::Slot& slot) override {
    return Add(text, false, slot);
  }
  bool IsInstalled() override { return true; }
  std::wstring GetName() override { return L"Test contacts"; }
  bool IsEnabled() override { return enabled; }
  bool SetEnabled(bool on) override {
    enabled = on;
    return true;
  }
  bool SetExtendedSearch(bool on) override {
    // Keeps every value in order, so a test can see how often the option was set as well as its
    // last state.
    extendedSearch.push_back(on);
    return true;
  }
  bool SupportsExtendedSearch() override { return true; }
  FailureSignal::Connection ConnectOnFailure(const FailureSignal::Slot& slot) override {
    return failure.Connect(slot);
  }

  // Fails the look-up at `index` as a store that tells failures apart does:
  // the failure, then the empty answer.
  void Fail(std::size_t index, const std::wstring& message) {
    // One failure signal serves all look-ups, so the text is what tells a listener which of them
    // failed.
    failure(lookups.at(index).text, message, -1);
    Answer(index, {});
  }
  // Answers the look-up at `index` (the first is 0).
  void Answer(std::size_t index, const std::vector<Contact>& records) {
    // An index that was never asked for throws std::out_of_range.
    const Asked& lookup = lookups.at(index);
    (*lookup.answer)(records, lookup.text);
  }
  static Contact Record(const std::wstring& entryId, const std::wstring& name, const std::wstring& number = L"",
                        const std::wstring& company = L"") {
    Contact record;
    record.entryId = entryId;
    record.fullName = name;
    record.company = company;
    // Without a number the list stays empty, rather than holding one entry with an empty number.
    if (!number.empty()) record.businessNumbers.emplace_back(number, L"");
    return record;
  }

  std::vector<Asked> lookups;
  std::vector<bool> extendedSearch;
  FailureSignal failure;
  bool enabled = true;

 private:
  ResultSignal::Connection Add(const std::wstring& text, bool byName, const ResultSignal::Slot& slot) {
    Asked lookup;
    lookup.text = text;
    lookup.byName = byName;
    lookup.answer = std::make_shared<ResultSignal>();
    lookups.push_back(lookup);
    // The copy in the list points to the same signal, so a slot connected here is reached by
    // Answer.
    return lookup.answer->Connect(slot);
  }
};

// Makes the store for every search while it exists; the searches share it.
class ScopedContactStore {
 public:
  ScopedContactStore() {
    // The lambda keeps `this`, so the object must stay where it is while the maker is set.
    mdl::SetContactStoreMaker([this](mdl::ISettingsManager&, const std::wstring&) {
      // The maker has to give away a store, but the test must keep the fake. Each search therefore
      // owns a thin forwarder that only refers to it.
      struct Shared : ContactStore {
        explicit Shared(FakeContactStore& s) : store(s) {}
        ResultSignal::Connection Lookup(const std::wstring& t, const ResultSignal::Slot& slot) override {
          return store.Lookup(t, slot);
        }
        ResultSignal::Connection ReverseLookup(const std::wstring& t, const ResultSignal::Slot& slot) override {
          return store.ReverseLookup(t, slot);
        }
        bool IsInstalled() override { return store.IsInstalled(); }
        std::wstring GetName() override { return store.GetName(); }
        bool IsEnabled() override { return store.IsEnabled(); }
        bool SetEnabled(bool on) override { return store.SetEnabled(on); }
        bool SetExtendedSearch(bool on) override { return store.SetExtendedSearch(on); }
        bool SupportsExtendedSearch() override { return store.SupportsExtendedSearch(); }
        FailureSignal::Connection ConnectOnFailure(const FailureSignal::Slot& slot) override {
          return store.ConnectOnFailure(slot);
        }
        FakeContactStore& store;
      };
      return std::make_unique<Shared>(store);
    });
  }
  // Stores already made still refer to `store`, so the searches must be gone before this object
  // is.
  ~ScopedContactStore() { mdl::SetContactStoreMaker(nullptr); }

  FakeContactStore store;
};

}  // namespace contacttest
