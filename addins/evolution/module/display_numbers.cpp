/*
 * Marks phone numbers in a web page in two script rounds. Mark() runs a scan in the page,
 * Scanned() searches the returned text pieces and sends a second script with the places to mark,
 * and Marked() reports the count. One Pending travels through both rounds as the callbacks' data.
 * Each number is stored in the State under a new id, and a click sends the id back to
 * ClickArrived(), which looks the number up. The callbacks of the scripts hold the State only
 * weakly, so they do nothing for a view that has gone.
 */
#include "module/display_numbers.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/message_numbers.h"
#include "core/text.h"
#include "number_linker_js.h"

namespace pellwick {

struct DisplayNumbers::State {
  // Borrowed without a reference, yet used by the destructor: the web view must outlive the
  // DisplayNumbers.
  WebKitWebView* view = nullptr;
  GCancellable* cancellable = g_cancellable_new();
  Title title;
  Click click;
  std::string token;
  // The view's own channel for clicks: its name is unknown to a message.
  std::string channel;
  // Stays 0 when the channel could not be registered.
  gulong channelHandler = 0;
  // Clear() does not reset it, so an id from an earlier message is never given out again and a
  // late click on it finds nothing.
  std::size_t next = 0;
  std::map<std::string, std::wstring> numbers;

  ~State() {
    // Scripts still running end as cancelled. The signal handler must go too, because it holds a
    // bare pointer to this State.
    g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    if (channelHandler != 0) g_signal_handler_disconnect(manager, channelHandler);
    webkit_user_content_manager_unregister_script_message_handler(manager, channel.c_str());
  }
};

namespace {

// A JavaScript string literal of any text: everything but letters and
// digits escaped, so no text of a message or of Evolution can end it.
std::string JsString(const std::string& utf8) {
  std::string out = "'";
  const std::wstring text = FromUtf8(utf8);
  for (wchar_t c : text) {
    if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-') {
      out += static_cast<char>(c);
      continue;
    }
    auto unit = [&out](unsigned value) {
      // Room for a backslash, "u", four hex digits and the closing NUL: seven characters.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", value & 0xFFFF);
      out += escaped;
    };
    const auto code = static_cast<std::uint32_t>(c);
    if (code > 0xFFFF) {
      unit(0xD800 + ((code - 0x10000) >> 10));
      unit(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      unit(code);
    }
  }
  return out + "'";
}

// Anything but a string, such as an index past the end, reads as empty text.
std::string StringAt(JSCValue* array, unsigned index) {
  JSCValue* item = jsc_value_object_get_property_at_index(array, index);
  gchar* text = jsc_value_is_string(item) ? jsc_value_to_string(item) : nullptr;
  std::string out = text ? text : "";
  g_free(text);
  g_object_unref(item);
  return out;
}

unsigned LengthOf(JSCValue* array) {
  JSCValue* length = jsc_value_object_get_property(array, "length");
  const auto n = static_cast<unsigned>(jsc_value_to_int32(length));
  g_object_unref(length);
  return n;
}

// Allocated by Mark() and owned by whichever callback is due next; the weak pointer tells that
// callback whether the view is still there.
struct Pending {
  std::weak_ptr<DisplayNumbers::State> state;
  std::string frameId;
  std::function<void(std::size_t)> done;
};

// Gives a reference the caller must release, or null after a failure. Cancelling is the normal end
// of a view and is not logged.
JSCValue* Finish(GObject* view, GAsyncResult* result) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value == nullptr) {
    if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      g_warning("vozerudiv: cannot mark the message's numbers: %s", error ? error->message : "");
    }
    g_clear_error(&error);
  }
  return value;
}

void Marked(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  JSCValue* value = Finish(view, result);
  const auto state = pending->state.lock();
  if (state && pending->done) {
    // A failed script or an answer that is no number counts as 0 marked.
    pending->done(value && jsc_value_is_number(value) ? static_cast<std::size_t>(jsc_value_to_int32(value)) : 0);
  }
  if (value) g_object_unref(value);
}

void Scanned(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  JSCValue* value = Finish(view, result);
  const auto state = pending->state.lock();
  if (value == nullptr || !state) {
    if (value) g_object_unref(value);
    if (state && pending->done) pending->done(0);
    return;
  }
  // The scan's generation, then three texts per piece.
  std::vector<TextRun> runs;
  std::string generation;
  if (jsc_value_is_array(value)) {
    const unsigned length = LengthOf(value);
    generation = length > 0 ? StringAt(value, 0) : std::string();
    // Only whole groups of three are taken: a length of 7 gives pieces at 1 and 4, a length of 6
    // only the one at 1.
    for (unsigned i = 1; i + 2 < length; i += 3) {
      runs.push_back({FromUtf8(StringAt(value, i)), FromUtf8(StringAt(value, i + 1)), FromUtf8(StringAt(value, i + 2))});
    }
  }
  g_object_unref(value);
  const auto found = FindNumbersInRuns(runs);
  // Without a generation or a number there is nothing to mark, so the second round is left out and
  // the caller hears 0.
  if (generation.empty() || found.empty()) {
    if (pending->done) pending->done(0);
    return;
  }
  std::string marks;
  for (const RunNumber& number : found) {
    const std::string id = state->token + std::to_string(++state->next);
    // Stored before the script runs, so a link can be clicked as soon as it is on the page.
    state->numbers[id] = number.number;
    if (!marks.empty()) marks += ",";
    // One mark reads [piece, start, length, 'id', 'tooltip']; the texts pass through JsString and
    // the rest are plain numbers.
    marks += "[" + std::to_string(number.run) + "," + std::to_string(number.start) + "," +
             std::to_string(number.length) + "," + JsString(id) + "," + JsString(ToUtf8(state->title(number.number))) +
             "]";
  }
  // The generation came from the page as text and goes back as a number only: "7abc" becomes 7,
  // and text without leading digits becomes 0.
  const std::string script = std::string(kNumberLinkerScript) + "\nwindow.vozerudivNumbers.mark(" +
                             JsString(pending->frameId) + "," +
                             std::to_string(std::strtoul(generation.c_str(), nullptr, 10)) + ",[" + marks + "]," +
                             JsString(state->channel) + ");";
  // Ownership passes to Marked(), which frees the Pending and calls `done`.
  auto* next = pending.release();
  webkit_web_view_evaluate_javascript(state->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, state->cancellable, Marked, next);
}

// The value is borrowed from the result and not released here. A message that is no string, or an
// id not in the map, is ignored.
void ClickArrived(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* state = static_cast<DisplayNumbers::State*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  gchar* id = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  const auto found = id ? state->numbers.find(id) : state->numbers.end();
  g_free(id);
  if (found != state->numbers.end() && state->click) state->click(found->second);
}

}  // namespace

DisplayNumbers::DisplayNumbers(WebKitWebView* view, Title title, Click click) : state_(std::make_shared<State>()) {
  state_->view = view;
  state_->title = std::move(title);
  state_->click = std::move(click);
  gchar* uuid = g_uuid_string_random();
  std::string random;
  // Without its hyphens the UUID leaves 32 hex digits, shared by the ids' prefix and the channel's
  // name.
  for (const char* c = uuid; *c; ++c) {
    if (*c != '-') random += *c;
  }
  g_free(uuid);
  state_->token = std::string(kElementClass) + "-" + random + "-";
  state_->channel = "vozerudivNumber" + random;
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  if (webkit_user_content_manager_register_script_message_handler(manager, state_->channel.c_str())) {
    // The detail after "::" limits the handler to this view's channel, though other channels may
    // use the same manager.
    state_->channelHandler = g_signal_connect(manager, ("script-message-received::" + state_->channel).c_str(),
                                              G_CALLBACK(ClickArrived), state_.get());
  } else {
    g_warning("vozerudiv: no channel for clicks on the message's numbers");
  }
}

DisplayNumbers::~DisplayNumbers() = default;

void DisplayNumbers::Clear() { state_->numbers.clear(); }

// Adds to the numbers already known, so several frames of one message can be marked in turn. The
// frame's id is kept in the Pending because the second script needs it again.
void DisplayNumbers::Mark(const std::string& frameId, std::function<void(std::size_t)> done) {
  const std::string script =
      std::string(kNumberLinkerScript) + "\nwindow.vozerudivNumbers.scan(" + JsString(frameId) + ");";
  webkit_web_view_evaluate_javascript(state_->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, state_->cancellable, Scanned,
                                      new Pending{state_, frameId, std::move(done)});
}

std::optional<std::wstring> DisplayNumbers::Clicked(const std::string& elementId) const {
  const auto found = state_->numbers.find(elementId);
  if (found == state_->numbers.end()) return std::nullopt;
  return found->second;
}

}  // namespace pellwick
