// The file dialog and the message boxes. Each runs on the UI thread without
// a nested main loop: the caller waits until the dialog's answer arrives.
#include <memory>
#include <string>

#include "platform/gtk/desktop_internal.h"
#include "platform/gtk/glib_owner.h"

namespace mirelight::platform::desktop {

namespace {

// The folder of the file the file dialog returned last, where the next one
// opens; empty until the first answer. Kept in memory only (UI thread only).
std::string last_folder;

// The response of an answer given at once. The chooser dialog checks only
// its accept responses before it lets them through; this one it leaves alone.
constexpr gint kAnswerAtOnce = 1;

struct DialogAnswer {
  std::string* path = nullptr;  // file dialog only
  TaskDone done;
  bool answered = false;
};

void OnFileDialogResponse(GtkDialog* dialog, gint response, gpointer data) {
  auto* answer = static_cast<DialogAnswer*>(data);
  if (answer->answered) return;
  answer->answered = true;
  if (response == GTK_RESPONSE_ACCEPT || response == kAnswerAtOnce) {
    // Null for a location that is not a local file.
    if (const GlibString name{gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))}) {
      *answer->path = name.get();
      const GlibString folder(g_path_get_dirname(name.get()));
      last_folder = folder.get();
    }
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
  answer->done();
}

// Whether the chooser's current answer can be given at once: a path whose
// folder exists and that is not itself a folder (typing a folder's name
// opens it, which the chooser does itself).
bool CanAnswerAtOnce(GtkFileChooser* chooser) {
  const GlibString name(gtk_file_chooser_get_filename(chooser));
  if (name == nullptr) return false;
  const GlibString folder(g_path_get_dirname(name.get()));
  return !g_file_test(name.get(), G_FILE_TEST_IS_DIR) &&
         g_file_test(folder.get(), G_FILE_TEST_IS_DIR);
}

// The Open button answers at once. The toolkit would hold a button activated
// by Return or a double click pressed for a quarter of a second, then throw
// the first response away to check the typed file's existence and activate
// the button again; the program makes its own existence check afterwards.
// Runs on the button's activation and click; answering destroys the dialog,
// which ends a pending hold without a click.
void AnswerAtOnce(GtkButton*, gpointer dialog) {
  if (CanAnswerAtOnce(GTK_FILE_CHOOSER(dialog))) {
    gtk_dialog_response(GTK_DIALOG(dialog), kAnswerAtOnce);
  }
}

void OnMessageResponse(GtkDialog* dialog, gint, gpointer data) {
  auto* answer = static_cast<DialogAnswer*>(data);
  if (answer->answered) return;
  answer->answered = true;
  gtk_widget_destroy(GTK_WIDGET(dialog));
  answer->done();
}

// Connects `handler` to the dialog's response with the answer, which the
// dialog then owns: it is freed with the handler's connection, once the
// dialog is gone and no emission runs the handler any more.
void ConnectAnswer(GtkWidget* dialog, GCallback handler, std::string* path, TaskDone done) {
  ConnectOwning(dialog, "response", handler,
                std::make_unique<DialogAnswer>(DialogAnswer{path, std::move(done)}));
}

// The chooser opens with its location entry shown and focused, so that what
// the user types names a file instead of starting a search, and one Escape
// still cancels. The setting lives in the in-memory settings backend.
void ShowLocationEntry() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  const SettingsSchemaRef schema(
      source != nullptr
          ? g_settings_schema_source_lookup(source, "org.gtk.Settings.FileChooser", TRUE)
          : nullptr);
  if (schema == nullptr || !g_settings_schema_has_key(schema.get(), "location-mode")) return;
  const ObjectRef<GSettings> settings(g_settings_new_full(schema.get(), nullptr, nullptr));
  g_settings_set_string(settings.get(), "location-mode", "filename-entry");
}

// Opens the location entry of the chooser widget inside `widget`, the way
// Ctrl+L does: the setting above is not honoured when the chooser starts in
// a folder of its own choosing.
void OpenLocationEntry(GtkWidget* widget, gpointer) {
  if (GTK_IS_FILE_CHOOSER_WIDGET(widget)) {
    g_signal_emit_by_name(widget, "location-popup", "");
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), OpenLocationEntry, nullptr);
  }
}

// One Escape cancels the dialog, even while the location entry, which would
// otherwise take the first Escape to close itself, has the focus.
gboolean OnFileDialogKey(GtkWidget* dialog, GdkEventKey* event, gpointer) {
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  return TRUE;
}

}  // namespace

}  // namespace mirelight::platform::desktop

namespace mirelight::platform {

using namespace desktop;

std::string ChooseFileToOpen(const char* title) {
  std::string path;
  RunOnUiThreadDeferred([&](TaskDone done) {
    ShowLocationEntry();
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        ValidUtf8(title).get(), DialogOwner(), GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
        GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    if (dialog == nullptr) {
      done();
      return;
    }
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, FALSE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    if (GtkWidget* open =
            gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT)) {
      g_signal_connect(open, "activate", G_CALLBACK(AnswerAtOnce), dialog);
      g_signal_connect(open, "clicked", G_CALLBACK(AnswerAtOnce), dialog);
    }
    if (!last_folder.empty()) gtk_file_chooser_set_current_folder(chooser, last_folder.c_str());
    ConnectAnswer(dialog, G_CALLBACK(OnFileDialogResponse), &path, std::move(done));
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(OnFileDialogKey), nullptr);
    gtk_widget_show(dialog);
    OpenLocationEntry(dialog, nullptr);
  });
  return path;
}

void ShowMessageBox(const char* title, const char* text, MessageIcon icon) {
  RunOnUiThreadDeferred([&](TaskDone done) {
    const bool error = icon == MessageIcon::kError;
    GtkWidget* dialog = gtk_message_dialog_new(
        DialogOwner(),
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", ValidUtf8(text).get());
    if (dialog == nullptr) {
      done();
      return;
    }
    gtk_window_set_title(GTK_WINDOW(dialog), ValidUtf8(title).get());
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);

    // The toolkit no longer draws the kind's icon by itself; put it back, and
    // name it for assistive technology.
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    const char* name = error ? "dialog-error" : "dialog-information";
    const char* symbolic = error ? "dialog-error-symbolic" : "dialog-information-symbolic";
    GtkWidget* image = gtk_image_new_from_icon_name(
        gtk_icon_theme_has_icon(theme, name) ? name : symbolic, GTK_ICON_SIZE_DIALOG);
    atk_object_set_name(gtk_widget_get_accessible(image), error ? "Error" : "Information");
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), image);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_widget_show(image);

    ConnectAnswer(dialog, G_CALLBACK(OnMessageResponse), nullptr, std::move(done));
    gtk_window_present(GTK_WINDOW(dialog));
  });
}

}  // namespace mirelight::platform
