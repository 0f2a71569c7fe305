// The fake's dialogs: the file dialog answers from the test's script, a
// message box is recorded and closed at once.
#include "platform/fake/fake_state.h"

namespace mirelight::platform::fake {

namespace {

// The window a dialog would be owned by: the one shown last that is still
// visible (the fake's active window is the one shown last); -1 for none.
std::int32_t ForegroundWindow(const FakeState& state) {
  std::int32_t owner = -1;
  std::uint64_t latest = 0;
  for (const auto& [number, window] : state.windows) {
    if (window.settings.visible && window.shown_order > latest) {
      owner = number;
      latest = window.shown_order;
    }
  }
  return owner;
}

}  // namespace

void QueueFileChoice(const std::string& path) {
  Locked state;
  state->file_choices.push_back(path);
}

std::vector<std::string> FileDialogTitles() {
  Locked state;
  return state->file_dialog_titles;
}

std::vector<MessageBoxShown> MessageBoxes() {
  Locked state;
  return state->message_boxes;
}

void ResetDialogs() {
  Locked state;
  state->file_choices.clear();
  state->file_dialog_titles.clear();
  state->message_boxes.clear();
}

}  // namespace mirelight::platform::fake

namespace mirelight::platform {

using namespace fake;

std::string ChooseFileToOpen(const char* title) {
  Locked state;
  if (state->phase != Phase::kRunning) return "";
  state->file_dialog_titles.emplace_back(title != nullptr ? title : "");
  NoteChange(*state);
  if (state->file_choices.empty()) return "";
  std::string path = std::move(state->file_choices.front());
  state->file_choices.pop_front();
  return path;
}

void ShowMessageBox(const char* title, const char* text, MessageIcon icon) {
  Locked state;
  if (state->phase != Phase::kRunning) return;
  state->message_boxes.push_back(
      {title != nullptr ? title : "", text != nullptr ? text : "", icon, ForegroundWindow(*state)});
  NoteChange(*state);
}

}  // namespace mirelight::platform
