// Key names, the key_bindings.dat format and the accelerator helper over a
// menu table, without a display.

#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "brisolutils/exceptions.h"
#include "fake_menu_labels.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "ui/keys/accelerator_helper.h"
#include "ui/keys/default_key_bindings.h"
#include "ui/keys/key_bindings_file.h"
#include "ui/keys/key_names.h"

namespace {

using gui::KeyBinding;

KeyBinding Binding(const std::wstring& name, int flags, int key) {
  KeyBinding b;
  b.commandName = name;
  b.modifierFlags = flags;
  b.keyCode = key;
  return b;
}

using testsupport::WriteFile;

struct NameCase {
  int key;
  int flags;
  const wchar_t* editor;       // FormatKeyCombination; empty: fails
  const wchar_t* accelerator;  // FormatAccelerator without the tab; empty: fails
};

TEST(KeyNames, EditorAndMenuFormsNameTheKeysTheirRulesAllow) {
  const NameCase cases[] = {
      {'A', 2, L"Ctrl+A", L"Ctrl+A"},
      {'A', 0, L"", L""},                       // a letter alone types
      {'A', 4, L"", L""},                       // so does Shift+letter
      {'A', 8, L"A", L"A"},                     // meta counts as a modifier, shows no text
      {351, 2 | 4, L"Ctrl+Shift+F12", L"Shift+Ctrl+F12"},
      {'X', 1 | 2 | 4, L"Ctrl+Shift+Alt+X", L"Shift+Alt+Ctrl+X"},
      {13, 0, L"", L""},
      {13, 2, L"Ctrl+Return", L"Ctrl+Return"},
      {27, 0, L"Esc", L""},                     // the editor names keys a menu cannot carry
      {9, 0, L"Tab", L""},
      {9, 2, L"", L""},
      {8, 0, L"Back", L""},
      {364, 0, L"NumLock", L""},
      {365, 0, L"Scroll", L""},
      {327, 2, L"Ctrl+NUMPAD3", L""},
      {313, 0, L"Home", L"Home"},
      {313, 2, L"", L""},                       // navigation keys only alone
      {127, 0, L"Del", L"Del"},
      {322, 0, L"Ins", L"Ins"},
      {366, 0, L"PgUp", L"PgUp"},
      {367, 0, L"PgDn", L"PgDn"},
      {340, 0, L"F1", L"F1"},
      {363, 1, L"Alt+F24", L"Alt+F24"},
      {387, 0, L"KP_MULTIPLY", L"KP_MULTIPLY"},
      {392, 2, L"Ctrl+KP_DIVIDE", L"Ctrl+KP_DIVIDE"},
      {386, 0, L"", L""},                       // keypad = and separator have no name
      {389, 0, L"", L""},
      {32, 2, L"", L""},                        // Space never
      {308, 2, L"", L""},                       // a modifier key alone
      {0, 0, L"", L""},
  };
  for (const NameCase& c : cases) {
    std::wstring text = L"stale";
    EXPECT_EQ(gui::FormatKeyCombination(c.key, c.flags, text), *c.editor != 0) << c.key << " " << c.flags;
    EXPECT_EQ(text, c.editor) << c.key << " " << c.flags;
    std::wstring suffix = L"stale";
    const bool named = gui::FormatAccelerator(Binding(L"x", c.flags, c.key), suffix);
    EXPECT_EQ(named, *c.accelerator != 0) << c.key << " " << c.flags;
    EXPECT_EQ(suffix, named ? std::wstring(L"\t") + c.accelerator : std::wstring()) << c.key << " " << c.flags;
  }
}

struct ParseCase {
  const char* name;
  const char* text;
  bool ok;
  std::vector<KeyBinding> records;
};

TEST(KeyBindingsFile, ParsesRecordsAcrossAnyWhitespaceAndRefusesMalformedFiles) {
  const ParseCase cases[] = {
      {"one per line", "call-answer 2 65\nattendant-calls-up 0 313\n", true,
       {Binding(L"call-answer", 2, 65), Binding(L"attendant-calls-up", 0, 313)}},
      {"a record over lines and tabs", "call-answer\n2\t\t65   help-contents 0\r\n340", true,
       {Binding(L"call-answer", 2, 65), Binding(L"help-contents", 0, 340)}},
      {"last record cut short", "call-answer 2 65\ncall-hangup 2", true, {Binding(L"call-answer", 2, 65)}},
      {"last record only a name", "call-answer 2 65 call-hangup", true, {Binding(L"call-answer", 2, 65)}},
      {"a letter for the flags", "call-answer 2 65\ncall-hangup x 72\n", false, {}},
      {"free text", "# my shortcuts\ncall-answer 2 65\n", false, {}},
      {"a number with trailing letters", "call-answer 2 65a\n", false, {}},
      {"empty", "", false, {}},
      {"whitespace only", " \n\t\n", false, {}},
      {"first record incomplete", "call-answer 2", false, {}},
      {"a byte above ASCII stays one character", "caf\xe9 2 65\n", true, {Binding(L"caf\u00e9", 2, 65)}},
  };
  for (const ParseCase& c : cases) {
    std::vector<KeyBinding> records{Binding(L"stale", 0, 0)};
    EXPECT_EQ(gui::ParseKeyBindings(c.text, records), c.ok) << c.name;
    EXPECT_EQ(records, c.records) << c.name;
  }
}

TEST(KeyBindingsFile, WrittenFormIsOneRecordPerLineAndReadsBack) {
  const std::vector<KeyBinding> records{Binding(L"call-answer", 2, 89), Binding(L"attendant-calls-up", 0, 313)};
  const std::string text = gui::FormatKeyBindings(records);
  EXPECT_EQ(text, "call-answer 2 89\nattendant-calls-up 0 313\n");
  std::vector<KeyBinding> back;
  ASSERT_TRUE(gui::ParseKeyBindings(text, back));
  EXPECT_EQ(back, records);
}

TEST(DefaultKeyBindings, TheTransferBypassRowFollowsTheSetting) {
  const auto without = gui::DefaultKeyBindings(false);
  const auto with = gui::DefaultKeyBindings(true);
  ASSERT_EQ(without.size(), 27u);
  ASSERT_EQ(with.size(), 28u);
  EXPECT_EQ(with.back().commandName, L"call-transfer-diversion-bypass");
  EXPECT_EQ(with.back().commandId, 6320);
  // No two defaults share a name or a combination: the merge relies on it.
  for (std::size_t i = 0; i < with.size(); ++i) {
    for (std::size_t j = i + 1; j < with.size(); ++j) {
      EXPECT_NE(with[i].commandName, with[j].commandName);
      EXPECT_FALSE(with[i].SameCombination(with[j])) << i << " " << j;
    }
  }
}

// A helper over a full menu table and a file in a folder of the test's own.
struct HelperFixture : ::testing::Test {
  testsupport::TempDir dir;
  boost::filesystem::path file = dir.Path() / "cfg" / "key_bindings.dat";
  std::shared_ptr<keystest::MenuTable> menus = keystest::FullMenus();
  std::vector<KeyBinding> defaults = gui::DefaultKeyBindings(false);

  std::unique_ptr<gui::AcceleratorHelper> Make() {
    return std::make_unique<gui::AcceleratorHelper>(std::make_unique<keystest::FakeMenuLabels>(menus),
                                                    file.wstring(), defaults);
  }
  void WriteBindings(const std::string& text) {
    boost::filesystem::create_directories(file.parent_path());
    WriteFile(file, text);
  }
  // The bindings in force as "name flags key" for short comparisons.
  static std::vector<std::string> InForce(const gui::AcceleratorHelper& helper) {
    std::vector<std::string> out;
    for (const KeyBinding& b : helper.GetBindings()) {
      out.push_back(gui::FormatKeyBindings({b}));
      out.back().pop_back();
    }
    return out;
  }
};

TEST_F(HelperFixture, WithoutAFileTheDefaultsAreInForceAndInTheMenuLabels) {
  auto helper = Make();
  const auto bindings = helper->GetBindings();
  ASSERT_EQ(bindings.size(), defaults.size());
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    EXPECT_EQ(bindings[i].commandName, defaults[i].commandName);
  }
  EXPECT_EQ(menus->labels[6317], L"&Answer\tCtrl+A");
  EXPECT_EQ(menus->labels[5006], L"E&xit\tAlt+X");
  EXPECT_EQ(menus->labels[6328], L"Blind transfer\tKP_MULTIPLY");
  EXPECT_EQ(bindings[2].description, L"Go to Calls");
  EXPECT_EQ(bindings[2].commandId, 6313);
  EXPECT_FALSE(boost::filesystem::exists(file)) << "the defaults are never written on their own";
}

struct LoadCase {
  const char* name;
  const char* file;
  // Lines expected among the bindings in force, and lines that must not be.
  std::vector<std::string> present;
  std::vector<std::string> absent;
  std::size_t count;
};

TEST_F(HelperFixture, LoadMergesMissingDefaultsAndDropsWhatCannotBeApplied) {
  const LoadCase cases[] = {
      {"a short file keeps the user's key and frees the old one", "call-answer 2 89\n",
       {"call-answer 2 89", "call-hangup 2 72"}, {"call-answer 2 65"}, 27},
      {"a default whose key the user gave away is left out", "call-answer 2 72\n",
       {"call-answer 2 72"}, {"call-hangup 2 72"}, 26},
      {"an unknown name in a full file: nothing merged, the record dropped", nullptr, {}, {"no-such-command 2 89"}, 26},
      {"a letter as flags: the whole file ignored", "call-answer 2 89\ncall-hangup x 72\n",
       {"call-answer 2 65"}, {"call-answer 2 89"}, 27},
      {"a letter alone cannot be an accelerator", "call-answer 0 65\n", {}, {"call-answer 0 65"}, 26},
      {"navigation keys only alone", "attendant-calls-up 2 313\n", {}, {"attendant-calls-up 2 313"}, 26},
      {"Ctrl+F12 for help", "help-contents 2 351\n", {"help-contents 2 351"}, {}, 27},
      {"the same name twice: both in force", "call-answer 2 89\ncall-answer 2 90\n",
       {"call-answer 2 89", "call-answer 2 90"}, {}, 28},
  };
  for (const LoadCase& c : cases) {
    menus = keystest::FullMenus();
    if (c.file) {
      WriteBindings(c.file);
    } else {
      // Every default but the answer, then an unknown name: as many records
      // as the defaults.
      std::vector<KeyBinding> full(defaults.begin() + 1, defaults.end());
      full.push_back(Binding(L"no-such-command", 2, 89));
      WriteBindings(gui::FormatKeyBindings(full));
    }
    auto helper = Make();
    const auto inForce = InForce(*helper);
    for (const std::string& line : c.present) {
      EXPECT_NE(std::find(inForce.begin(), inForce.end(), line), inForce.end()) << c.name << ": " << line;
    }
    for (const std::string& line : c.absent) {
      EXPECT_EQ(std::find(inForce.begin(), inForce.end(), line), inForce.end()) << c.name << ": " << line;
    }
    EXPECT_EQ(inForce.size(), c.count) << c.name;
  }
}

TEST_F(HelperFixture, TheLaterOfTwoRecordsForOneCommandEndsInTheLabel) {
  WriteBindings("call-answer 2 89\ncall-answer 2 90\n");
  auto helper = Make();
  EXPECT_EQ(menus->labels[6317], L"&Answer\tCtrl+Z");
}

TEST_F(HelperFixture, BindingsWhoseMenuItemIsAbsentAreNotInForce) {
  for (int id = 6328; id <= 6341; ++id) {
    menus->labels.erase(id);
  }
  auto helper = Make();
  EXPECT_EQ(helper->GetBindings().size(), 27u - 14u);
  KeyBinding home = Binding(L"", 0, 313);
  EXPECT_FALSE(helper->IsBound(home));
  EXPECT_EQ(helper->FindCommandId(home), -1);
}

TEST_F(HelperFixture, ApplyingAnUnnameableKeyKeepsTheItemsPreviousLabelAndRaisesTheSignal) {
  auto helper = Make();
  int changes = 0;
  boost::signals2::scoped_connection connection = helper->ConnectBindingsChanged([&] { ++changes; });
  auto edited = helper->GetBindings();
  edited[4].modifierFlags = 0;
  edited[4].keyCode = 27;  // Esc
  helper->Apply(edited);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(helper->GetBindings().size(), 26u);
  EXPECT_EQ(menus->labels[6317], L"&Answer\tCtrl+A");
  helper->RestoreDefaults();
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(helper->GetBindings().size(), 27u);
}

TEST_F(HelperFixture, FindCommandIdAnswersByCombinationOnly) {
  auto helper = Make();
  KeyBinding ctrlA = Binding(L"ignored", 2, 65);
  EXPECT_TRUE(helper->IsBound(ctrlA));
  EXPECT_EQ(helper->FindCommandId(ctrlA), 6317);
  EXPECT_EQ(ctrlA.commandId, 6317);
  KeyBinding ctrlY = Binding(L"call-answer", 2, 89);
  EXPECT_FALSE(helper->IsBound(ctrlY));
  EXPECT_EQ(helper->FindCommandId(ctrlY), -1);
}

TEST_F(HelperFixture, SaveCreatesTheFolderAndReadsBackAsSaved) {
  auto helper = Make();
  auto edited = helper->GetBindings();
  edited[4].keyCode = 'Y';
  helper->Apply(edited);
  helper->Save();
  const std::string text = testsupport::ReadFile(file);
  EXPECT_EQ(text.substr(0, text.find('\n', text.find("call-answer"))).substr(text.find("call-answer")),
            "call-answer 2 89");
  std::size_t lines = std::count(text.begin(), text.end(), '\n');
  EXPECT_EQ(lines, 27u);

  menus = keystest::FullMenus();
  auto again = Make();
  EXPECT_EQ(again->GetBindings(), helper->GetBindings());
  EXPECT_EQ(menus->labels[6317], L"&Answer\tCtrl+Y");
}

// A save replaces the file instead of cutting and rewriting it: another
// name of the old file keeps the old bytes, and nothing is left beside it.
TEST_F(HelperFixture, SaveReplacesTheFileWholeNeverRewritingItInPlace) {
  WriteBindings("call-answer 2 89\n");
  const boost::filesystem::path link = dir.Path() / "old-name";
  boost::filesystem::create_hard_link(file, link);
  auto helper = Make();
  helper->RestoreDefaults();
  helper->Save();
  EXPECT_EQ(testsupport::ReadFile(link), "call-answer 2 89\n");
  EXPECT_NE(testsupport::ReadFile(file), "call-answer 2 89\n");
  std::size_t entries = 0;
  for (auto it = boost::filesystem::directory_iterator(file.parent_path()); it != boost::filesystem::directory_iterator(); ++it) {
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

struct SaveFailure {
  const char* name;
  std::function<void(const boost::filesystem::path& file)> prepare;
  const char* message;
};

TEST_F(HelperFixture, FailedSavesThrowWithTheirReasonAndLeaveTheBindingsInForce) {
  const SaveFailure failures[] = {
      {"the folder is a file",
       [](const boost::filesystem::path& f) { WriteFile(f.parent_path(), "not a folder"); },
       "Could not create directory"},
      // The new file is written, but cannot take the old one's place.
      {"the file is a folder with content",
       [](const boost::filesystem::path& f) {
         boost::filesystem::create_directories(f / "inside");
       },
       "Could not copy accelerators to file stream"},
  };
  for (const SaveFailure& failure : failures) {
    boost::filesystem::remove_all(file.parent_path());
    auto helper = Make();
    failure.prepare(file);
    const auto before = helper->GetBindings();
    try {
      helper->Save();
      ADD_FAILURE() << failure.name << ": no exception";
    } catch (const gui::AcceleratorHelperException& error) {
      const std::string* message = boost::get_error_info<mdl::err_msg>(error);
      ASSERT_NE(message, nullptr) << failure.name;
      EXPECT_EQ(*message, failure.message) << failure.name;
      EXPECT_NE(boost::get_error_info<mdl::err_file>(error), nullptr);
      EXPECT_NE(boost::get_error_info<mdl::err_line>(error), nullptr);
      EXPECT_NE(boost::get_error_info<gui::err_path>(error), nullptr);
    }
    EXPECT_EQ(helper->GetBindings(), before) << failure.name;
  }
}

}  // namespace
