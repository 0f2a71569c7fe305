// A shell extension for scripts/lib/with-gnome.sh. Once the shell is up it
// leaves the Activities overview, which would cover every window, and then
// owns io.github.mirelight.TestShell on the session bus, the sign that the
// desktop is ready. The object /io/github/mirelight/TestShell lets a test
// see the windows as mutter sees them and act on them as a person would.
/* exported init */
const { Clutter, Gio, GLib } = imports.gi;
const Main = imports.ui.main;

const NAME = 'io.github.mirelight.TestShell';
const PATH = '/io/github/mirelight/TestShell';
const INTERFACE = `
<node>
  <interface name="${NAME}">
    <method name="Windows">
      <arg type="s" direction="out" name="json"/>
    </method>
    <method name="Close">
      <arg type="t" direction="in" name="id"/>
    </method>
    <method name="Click">
      <arg type="d" direction="in" name="x"/>
      <arg type="d" direction="in" name="y"/>
    </method>
  </interface>
</node>`;

function rectangle(r) {
    return [r.x, r.y, r.width, r.height];
}

class TestShell {
    constructor() {
        const seat = Clutter.get_default_backend().get_default_seat();
        this._pointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
    }

    // Every window from the bottom of the stacking order up, as JSON: its
    // id, title, process, application id, frame and buffer rectangles and
    // its monitor's work area in the stage's pixels, and what mutter lets a
    // person do with it.
    Windows() {
        return JSON.stringify(global.get_window_actors().map(actor => {
            const w = actor.get_meta_window();
            return {
                id: w.get_id(),
                title: w.get_title(),
                pid: w.get_pid(),
                app_id: w.get_gtk_application_id() ?? w.get_wm_class(),
                frame: rectangle(w.get_frame_rect()),
                buffer: rectangle(w.get_buffer_rect()),
                work_area: rectangle(w.get_work_area_current_monitor()),
                can_maximize: w.can_maximize(),
                allows_resize: w.allows_resize(),
            };
        }));
    }

    // A close request, as Alt+F4 and the window menu send it.
    Close(id) {
        const actor = global.get_window_actors().find(a => a.get_meta_window().get_id() === id);
        actor?.get_meta_window().delete(global.get_current_time());
    }

    // A click of the primary button at (x, y) in the stage's pixels.
    Click(x, y) {
        const now = GLib.get_monotonic_time();
        this._pointer.notify_absolute_motion(now, x, y);
        this._pointer.notify_button(now, Clutter.BUTTON_PRIMARY, Clutter.ButtonState.PRESSED);
        this._pointer.notify_button(now, Clutter.BUTTON_PRIMARY, Clutter.ButtonState.RELEASED);
    }
}

class Extension {
    enable() {
        if (Main.layoutManager._startingUp)
            Main.layoutManager.connect('startup-complete', () => this._leaveOverview());
        else
            this._leaveOverview();
    }

    disable() {
        this._exported?.unexport();
        if (this._name)
            Gio.bus_unown_name(this._name);
    }

    _leaveOverview() {
        if (!Main.overview.visible) {
            this._serve();
            return;
        }
        const id = Main.overview.connect('hidden', () => {
            Main.overview.disconnect(id);
            this._serve();
        });
        Main.overview.hide();
    }

    _serve() {
        this._exported = Gio.DBusExportedObject.wrapJSObject(INTERFACE, new TestShell());
        this._exported.export(Gio.DBus.session, PATH);
        this._name = Gio.bus_own_name_on_connection(Gio.DBus.session, NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
    }
}

function init() {
    return new Extension();
}
