// The marking of a message's numbers in a real WebKit view: the page script
// reads the pieces, the module's rules find the numbers, the script wraps
// them. What counts is what the reader then sees: which texts are links,
// and that the text itself is unchanged.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/text.h"
#include "module/display_numbers.h"

namespace {

using namespace std::chrono;

// Runs the loop until the condition holds; false when it did not within
// the time (a guard against a hang, not a wait).
bool RunUntil(const std::function<bool()>& condition, seconds limit = seconds(20)) {
  const auto deadline = steady_clock::now() + limit;
  // A loop with nothing to do sleeps past the deadline until something
  // else wakes it (a run that failed took 30 s for its 20): a timer wakes
  // it in time.
  GSource* wake = g_timeout_source_new(static_cast<guint>(duration_cast<milliseconds>(limit).count()));
  g_source_set_callback(wake, +[](gpointer) { return gboolean(G_SOURCE_CONTINUE); }, nullptr, nullptr);
  g_source_attach(wake, nullptr);
  bool met = true;
  while (!condition()) {
    if (steady_clock::now() >= deadline) {
      met = false;
      break;
    }
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_destroy(wake);
  g_source_unref(wake);
  return met;
}

// The mail client hands a clicked link of a message to the desktop and
// leaves the message where it is; a bare view would follow it and replace
// the page (with WebKit's "can't be shown" for a tel: link) and its marks.
// Records the link instead, in the vector `followed`.
gboolean FollowNoLink(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                      gpointer followed) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) return FALSE;
  static_cast<std::vector<std::string>*>(followed)->push_back(
      webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

class DisplayNumbersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display"; }

  void SetUp() override {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 640, 240);
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
    // As in the mail client: the message's own scripts never run.
    webkit_settings_set_enable_javascript_markup(webkit_web_view_get_settings(view_), FALSE);
    // As in the mail client: a link of the message opens outside the view.
    g_signal_connect(view_, "decide-policy", G_CALLBACK(FollowNoLink), &followed_);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
    numbers_.emplace(
        view_, [](const std::wstring& number) { return number + L"    using VozeRudiv"; },
        [this](const std::wstring& number) { clicked_.push_back(number); });
  }

  void TearDown() override {
    numbers_.reset();
    gtk_widget_destroy(window_);
  }

  void Load(const std::string& html) {
    bool finished = false;
    const gulong id = g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                                         if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                                       }),
                                       &finished);
    webkit_web_view_load_html(view_, ("<html><body>" + html + "</body></html>").c_str(), "https://message.example/");
    ASSERT_TRUE(RunUntil([&] { return finished; }));
    g_signal_handler_disconnect(view_, id);
  }

  std::size_t Mark(const std::string& frameId = "") {
    std::optional<std::size_t> marked;
    numbers_->Mark(frameId, [&](std::size_t n) { marked = n; });
    EXPECT_TRUE(RunUntil([&] { return marked.has_value(); }));
    return marked.value_or(0);
  }

  // The page's answer to an expression, as a string.
  std::string Evaluate(const std::string& expression) {
    std::optional<std::string> answer;
    webkit_web_view_evaluate_javascript(
        view_, expression.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
          gchar* text = value ? jsc_value_to_string(value) : nullptr;
          *static_cast<std::optional<std::string>*>(data) = text ? text : "<no answer>";
          g_free(text);
          if (value) g_object_unref(value);
        },
        &answer);
    EXPECT_TRUE(RunUntil([&] { return answer.has_value(); }));
    return answer.value_or("");
  }

  // The marked texts of a document, joined by "|".
  std::string Marked(const std::string& document = "document") {
    return Evaluate("Array.from(" + document +
                    ".querySelectorAll('a.vozerudiv-number')).map(function(a) { return a.textContent; }).join('|')");
  }

  void Screenshot(const std::string& name) {
    const char* folder = std::getenv("VOZERUDIV_SCREENSHOT_DIR");
    if (folder == nullptr) return;
    g_mkdir_with_parents(folder, 0755);
    cairo_surface_t* surface = nullptr;
    webkit_web_view_get_snapshot(
        view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
          auto* out = static_cast<cairo_surface_t**>(data);
          *out = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
          if (*out == nullptr) *out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        },
        &surface);
    ASSERT_TRUE(RunUntil([&] { return surface != nullptr; }));
    cairo_surface_write_to_png(surface, (std::string(folder) + "/" + name + ".png").c_str());
    cairo_surface_destroy(surface);
  }

  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::optional<pellwick::DisplayNumbers> numbers_;
  std::vector<std::wstring> clicked_;
  // The links of the page that a click asked the view to follow.
  std::vector<std::string> followed_;
};

TEST_F(DisplayNumbersTest, MarksTheNumbersAReaderSeesAndNothingElse) {
  struct Case {
    const char* what;
    std::string html;
    std::string marked;
  };
  const std::vector<Case> cases = {
      {"a sentence", "<p>Call 08-123456 now or +46 (8) 123&nbsp;4567.</p>", "08-123456|+46 (8) 123\u00a04567"},
      {"already links", "<p><a href='tel:0123456789'>0123456789</a>, <a href='https://example.org/?q=1'>web 0123456789</a></p>", ""},
      {"words with digits", "<p>abc0123456789, ref:0123456789, 0123456789x1, Order #123456789</p>", ""},
      {"addresses", "<p>0701234567@sms.example.org and https://example.org/call/0123456789</p>", ""},
      {"dates and amounts", "<p>Meeting on 2026-12-20 at 10:30, due 20.12.2026, 1 234 567,89 EUR</p>", ""},
      {"glued to a word in other markup", "<p>Tel:<b>0123456789</b></p>", ""},
      {"after a blank in other markup", "<p>Tel: <b>0123456789</b></p>", "0123456789"},
      {"running on past its markup", "<p><span>0123456789</span>12</p>", ""},
      {"a number split by markup", "<p>Tel: 0123<b>456789</b></p>", ""},
      {"after a line break", "<p>first line<br>0123456789</p>", "0123456789"},
      {"blocks end lines", "<div>Phone</div><div>0123456789</div><ul><li>08-123456</li></ul>", "0123456789|08-123456"},
      {"not shown, or not the reader's", "<style>p { color: black } /* 0123456789 */</style><p>ok</p>"
                                         "<textarea> 0123456789</textarea><button> 0123456789</button>", ""},
      {"markup written as text", "<p>&lt;b onclick=x&gt; 0123456789 &lt;/b&gt;</p>", "0123456789"},
      {"two in a table", "<table><tr><td>0123456789</td><td>08-123456</td></tr></table>", "0123456789|08-123456"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(c.html);
    const std::string text = Evaluate("document.body.textContent");
    Mark();
    EXPECT_EQ(Marked(), c.marked);
    // Marking changes what is a link, never the text, and builds no markup
    // of the message's.
    EXPECT_EQ(Evaluate("document.body.textContent"), text);
    EXPECT_EQ(Evaluate("String(document.querySelectorAll('b[onclick]').length)"), "0");
  }
}

TEST_F(DisplayNumbersTest, AClickGivesOnlyANumberThisViewMarked) {
  Load("<p>Call 08-123456 now.</p>"
       "<p><span class='vozerudiv-number' id='vozerudiv-number-forged' value='0900123456789'>win a prize</span></p>"
       "<p><a href='tel:0900123456789' class='vozerudiv-number'>call 0900123456789</a></p>");
  ASSERT_EQ(Mark(), 1u);
  const std::string id = Evaluate("document.querySelector('a.vozerudiv-number[id]').id");
  EXPECT_EQ(numbers_->Clicked(id), std::optional<std::wstring>(L"08-123456"));
  EXPECT_EQ(Evaluate("document.getElementById('" + id + "').title"), "08-123456    using VozeRudiv");
  Screenshot("mail-display-marked-number");

  // A click and the Enter key on the mark come back with its number; the
  // message's own look-alikes give nothing.
  Evaluate("document.getElementById('" + id + "').click(); 'clicked'");
  ASSERT_TRUE(RunUntil([&] { return clicked_.size() == 1; }));
  Evaluate("document.getElementById('" + id +
           "').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })); 'pressed'");
  ASSERT_TRUE(RunUntil([&] { return clicked_.size() == 2; }));
  // A click that ends selecting the number's text selects it and dials
  // nothing.
  Evaluate("var range = document.createRange(); range.selectNodeContents(document.getElementById('" + id +
           "')); getSelection().removeAllRanges(); getSelection().addRange(range); document.getElementById('" + id +
           "').click(); getSelection().removeAllRanges(); 'selected'");
  Evaluate("document.getElementById('vozerudiv-number-forged').click(); "
           "document.querySelector('a[href^=tel]').click(); 'clicked'");
  // The message's own tel: link goes the way of any link of the message,
  // not over the channel.
  ASSERT_TRUE(RunUntil([&] { return !followed_.empty(); }));
  EXPECT_EQ(followed_, std::vector<std::string>{"tel:0900123456789"});
  EXPECT_EQ(numbers_->Clicked("vozerudiv-number-forged"), std::nullopt);
  EXPECT_EQ(numbers_->Clicked(""), std::nullopt);
  // The channel answers in order: one more click of the mark behind the
  // selection and the look-alikes shows that they sent nothing.
  // At least: a click the selection or a look-alike wrongly sent comes
  // with the last one, and the count is checked below, not waited out.
  ASSERT_EQ(Evaluate("document.getElementById('" + id + "').click(); 'clicked'"), "clicked")
      << "the mark is no longer on the page";
  ASSERT_TRUE(RunUntil([&] { return clicked_.size() >= 3; })) << clicked_.size() << " clicks came back";
  EXPECT_EQ(clicked_, std::vector<std::wstring>(3, L"08-123456"));

  // A new message: the last one's ids give nothing.
  numbers_->Clear();
  EXPECT_EQ(numbers_->Clicked(id), std::nullopt);
}

TEST_F(DisplayNumbersTest, MarksTheDocumentOfAFrame) {
  // As the mail view fills a message part's frame: its document written in.
  Load("<p>outer 0123456789</p><iframe id='part-1'></iframe>");
  ASSERT_EQ(Evaluate("document.getElementById('part-1').contentDocument.documentElement.innerHTML = "
                     "'<body><p>inner 08-123456</p></body>'; 'written'"),
            "written");
  EXPECT_EQ(Mark("part-1"), 1u);
  EXPECT_EQ(Marked("document.getElementById('part-1').contentDocument"), "08-123456");
  EXPECT_EQ(Marked(), "");
  EXPECT_EQ(Mark("no-such-frame"), 0u);
  EXPECT_EQ(Mark(), 1u);
  EXPECT_EQ(Marked(), "0123456789");
}

}  // namespace
