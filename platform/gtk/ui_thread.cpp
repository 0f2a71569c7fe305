// The UI thread: starts the toolkit, runs its main loop and carries out the
// tasks that other threads queue for it.
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/gtk/desktop_internal.h"
#include "platform/gtk/glib_owner.h"

namespace mirelight::platform::desktop {

namespace {

enum class LayerState { kStopped, kStarting, kRunning, kEnded };

std::mutex queue_mutex;
std::condition_variable state_changed;
LayerState state = LayerState::kStopped;
std::deque<std::function<void()>> tasks;
bool drain_scheduled = false;
std::thread ui_thread;
std::thread::id ui_thread_id;
GMainLoop* main_loop = nullptr;  // UI thread only, while UiThreadMain owns it
DisplayInfo display;             // written before state becomes kRunning

// Runs every queued task. Tasks queued meanwhile (also from a task's own
// nested work) are taken by the same loop or by the next idle call.
gboolean DrainTasks(gpointer) {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(queue_mutex);
      if (tasks.empty()) {
        drain_scheduled = false;
        return G_SOURCE_REMOVE;
      }
      task = std::move(tasks.front());
      tasks.pop_front();
    }
    task();
  }
}

// Caller holds queue_mutex.
bool QueueLocked(std::function<void()> task) {
  if (state != LayerState::kRunning) return false;
  tasks.push_back(std::move(task));
  if (!drain_scheduled) {
    drain_scheduled = true;
    // g_idle_add may be called from any thread; it wakes the UI thread's
    // context. (g_main_context_invoke would run the task on the calling
    // thread while the context is not owned.)
    g_idle_add(DrainTasks, nullptr);
  }
  return true;
}

void ReadPrimaryDisplay() {
  GdkDisplay* gdk_display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display);
  if (monitor == nullptr && gdk_display_get_n_monitors(gdk_display) > 0) {
    monitor = gdk_display_get_monitor(gdk_display, 0);
  }
  MonitorReading reading;
  if (monitor != nullptr) {
    gdk_monitor_get_geometry(monitor, &display.geometry);
    display.scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
    reading.width = display.geometry.width;
    reading.height = display.geometry.height;
    reading.scale = display.scale;
    // On Wayland the geometry is logical on some compositors and in device
    // pixels on others (mutter); the output's mode tells which.
    if (const std::optional<OutputMode> mode = CurrentModeOf(monitor)) {
      reading.mode_width = mode->width;
      reading.mode_height = mode->height;
      reading.quarter_turned = mode->quarter_turned;
    }
  }
  reading.unit_dpi = gdk_screen_get_resolution(gdk_screen_get_default());
  display.figures = FiguresOf(reading);
}

// The recent-files list saves itself, as an empty file when recent files
// are off, whenever the file chooser reports a chosen file. Its "changed"
// class handler is the only writer; an empty one keeps the list in memory.
void KeepRecentFilesInMemory() {
  auto* recent_class =
      static_cast<GtkRecentManagerClass*>(g_type_class_ref(GTK_TYPE_RECENT_MANAGER));
  recent_class->changed = [](GtkRecentManager*) {};
  // The class stays referenced for the life of the process.
}

// The name of the installed desktop entry and of the program's icon: the
// windows carry it as their class, so that a desktop puts them under the
// launcher, and show the icon of that name.
constexpr char kApplicationId[] = "io.github.mirelight.Mirelight";

void UiThreadMain() {
  g_set_prgname(kApplicationId);
  const bool ok = gtk_init_check(nullptr, nullptr);
  MainLoopRef loop;
  if (ok) {
    gdk_set_program_class(kApplicationId);
    gtk_window_set_default_icon_name(kApplicationId);
    // Nothing may be written to disk: no recent-files list.
    g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);
    KeepRecentFilesInMemory();
    ReadPrimaryDisplay();
    loop.reset(g_main_loop_new(nullptr, FALSE));
    main_loop = loop.get();
  }
  {
    std::lock_guard lock(queue_mutex);
    state = ok ? LayerState::kRunning : LayerState::kEnded;
    state_changed.notify_all();
  }
  if (!ok) return;
  g_main_loop_run(main_loop);
  main_loop = nullptr;
}

}  // namespace

bool IsUiThread() {
  return ui_thread_id == std::this_thread::get_id();
}

bool RunOnUiThread(std::function<void()> task) {
  return RunOnUiThreadDeferred([&task](TaskDone done) {
    task();
    done();
  });
}

bool RunOnUiThreadDeferred(std::function<void(TaskDone)> task) {
  if (IsUiThread()) {
    // A nested call from a task: a deferred task here would wait on itself.
    task([] {});
    return true;
  }
  std::mutex done_mutex;
  std::condition_variable done_signal;
  bool finished = false;
  {
    std::lock_guard lock(queue_mutex);
    const bool queued = QueueLocked([&] {
      task([&] {
        std::lock_guard done_lock(done_mutex);
        finished = true;
        done_signal.notify_one();
      });
    });
    if (!queued) return false;
  }
  std::unique_lock done_lock(done_mutex);
  done_signal.wait(done_lock, [&] { return finished; });
  return true;
}

bool PostToUiThread(std::function<void()> task) {
  std::lock_guard lock(queue_mutex);
  return QueueLocked(std::move(task));
}

const DisplayInfo& PrimaryDisplay() {
  return display;
}

std::int32_t PositionInToolkitUnits(std::int32_t value, Units units) {
  if (units == Units::kToolkit) return value;
  const std::int32_t scale = display.scale;
  return value >= 0 ? value / scale : -((-value + scale - 1) / scale);
}

std::int32_t SizeInToolkitUnits(std::int32_t value, Units units) {
  if (value <= 0) return 0;
  if (units == Units::kToolkit) return value;
  return static_cast<std::int32_t>((static_cast<std::int64_t>(value) + display.scale - 1) /
                                   display.scale);
}

}  // namespace mirelight::platform::desktop

namespace mirelight::platform {

using namespace desktop;

bool StartDesktop() {
  std::unique_lock lock(queue_mutex);
  if (state == LayerState::kRunning) return true;
  if (state != LayerState::kStopped) return false;
  // Settings stay in memory; set before the toolkit reads the environment,
  // while no other thread of the program runs yet.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  NoteMissingAccountFolders();
  state = LayerState::kStarting;
  ui_thread = std::thread(UiThreadMain);
  ui_thread_id = ui_thread.get_id();
  state_changed.wait(lock, [] { return state != LayerState::kStarting; });
  const bool running = state == LayerState::kRunning;
  lock.unlock();
  if (!running) {
    ui_thread.join();
    ui_thread_id = std::thread::id();
  }
  return running;
}

void StopDesktop() {
  {
    std::lock_guard lock(queue_mutex);
    if (state != LayerState::kRunning) return;
  }
  RunOnUiThread([] {
    RemoveAllWindowsOnUiThread();
    {
      // No task is queued from now on; those already queued still run (in
      // this drain) and find no windows.
      std::lock_guard lock(queue_mutex);
      state = LayerState::kEnded;
    }
    g_main_loop_quit(main_loop);
  });
  ui_thread.join();
  RemoveNewEmptyAccountFolders();
}

}  // namespace mirelight::platform
