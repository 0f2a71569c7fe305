#include <glib.h>
#include <glib/gstdio.h>

#include <string>
#include <vector>

#include "platform/gtk/desktop_internal.h"
#include "platform/gtk/glib_owner.h"

namespace mirelight::platform::desktop {

namespace {

// Folders of the account that the toolkit creates, empty, when they are
// missing: the file chooser's places list makes the GTK configuration folder
// to watch its bookmarks there, and the recent-files list the data folder.
// Deepest first, so that a parent is removed after its child.
std::vector<std::string> WatchedFolders() {
  std::vector<std::string> folders;
  const std::string config = g_get_user_config_dir();
  const std::string data = g_get_user_data_dir();
  folders.push_back(config + "/gtk-3.0");
  folders.push_back(config);
  folders.push_back(data);
  const GlibString data_parent(g_path_get_dirname(data.c_str()));
  if (std::string(data_parent.get()) != g_get_home_dir()) folders.push_back(data_parent.get());
  return folders;
}

std::vector<std::string> missing_at_start;

}  // namespace

void NoteMissingAccountFolders() {
  missing_at_start.clear();
  for (const std::string& folder : WatchedFolders()) {
    if (!g_file_test(folder.c_str(), G_FILE_TEST_EXISTS)) missing_at_start.push_back(folder);
  }
}

void RemoveNewEmptyAccountFolders() {
  // g_rmdir removes only empty folders, so nothing that holds a file goes.
  for (const std::string& folder : missing_at_start) g_rmdir(folder.c_str());
  missing_at_start.clear();
}

}  // namespace mirelight::platform::desktop
