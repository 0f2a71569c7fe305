"""Checks the Windows release (scripts/build-windows-release.sh) under Wine,
in a throwaway Wine prefix, on the display of scripts/lib/with-display.sh:

- the installer, run silently per user and then with /ALLUSERS, installs the
  portable folder's files and its uninstaller into the mode's programs
  folder, a Start-menu shortcut to the program, and an entry in the list of
  installed programs in the mode's hive (and nothing in the other one);
- the installed program starts, shows its file dialog and exits with 0 when
  the dialog is closed;
- while the installed program runs, neither the installer nor the
  uninstaller changes anything, and both fail; an uninstaller driven page
  by page asks to close the program and, when it is closed and Retry is
  chosen, uninstalls;
- the silent uninstaller named in that entry removes every installed file,
  the folder, the shortcut and the entry;
- the installer driven page by page while the installed program runs asks
  to close it and, cancelled, says whole on its page that nothing was
  changed;
- every page's window is titled "Mirelight Setup" or "Mirelight Uninstall",
  with no space at the end;
- a second silent run without /ALLUSERS upgrades an installation for all
  users rather than making another one;
- driven page by page with /ALLUSERS beside an installation per user, Back
  on the folder page goes back to the users page, the licence page shows
  the licence, and the finish page runs the program; the all-users
  uninstaller then started without arguments, as Settings starts it,
  removes exactly its own installation and leaves the one per user whole;
- the portable zip holds exactly the program, a read-me, the licence and
  the libraries' notices, and its program starts the same way alone in an
  empty folder;
- the program's manifest asks for Common Controls 6 and per-monitor DPI
  awareness, the installer's for no administrator rights; both carry the
  licence's copyright line in their version information.

  test_windows_release.py RELEASE_FOLDER DRIVER

DRIVER is the Win32 driver of the end-to-end tests (tests/e2e/windows/driver.cpp),
which reads and clicks the installer's pages.

Prints one line per check and exits with 0 when all passed."""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree
import zipfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
WINE = os.path.join(ROOT, "scripts", "lib", "wine.sh")
DIALOG_TITLE = "Select stereogram image"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Mirelight"
PUBLISHER = "Mirelight developers"
# How long Wine may take to start a program and show its dialog; generous,
# since a new prefix finishes setting itself up on the first start.
DIALOG_WAIT = 120.0
SETUP_TITLE = "Mirelight Setup"
UNINSTALL_TITLE = "Mirelight Uninstall"
# What each page of the installer shows, and only that page.
FOLDER_PAGE = "Destination Folder"
USERS_PAGE = "For all users of this computer (needs administrator rights)"
LICENCE_PAGE = "I Agree"
RUN_CHECKBOX = "Run Mirelight"
# What the installer's page says when the user cancels it over a running program.
NOTHING_CHANGED = "Mirelight is running: nothing was changed."
IJG_STATEMENT = "This software is based in part on the work of the Independent JPEG Group."

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


class Licence:
    """A licence text of the release, as data/licences.txt lists it: its file in
    the portable folder, what makes it, and words that only it holds."""

    def __init__(self, line):
        fields = [field.strip() for field in line.split("|")]
        self.file, *self.sources = fields[0].split()
        self.words = fields[1:]


def licences():
    """The licence texts of the release, the project's own first."""
    with open(os.path.join(ROOT, "data", "licences.txt")) as f:
        return [Licence(line) for line in f if line.strip() and not line.startswith("#")]


def project_licence():
    """The project's licence file."""
    return os.path.join(ROOT, licences()[0].sources[0])


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        match = re.search(r"project\(\s*mirelight\s+VERSION\s+([0-9.]+)", f.read())
    return match.group(1)


class Wine:
    """A Wine prefix of its own under /tmp, removed by close()."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="mirelight-wine.", dir="/tmp")
        self.env = dict(os.environ, WINEPREFIX=self.folder, WINEDEBUG="-all")
        subprocess.run([os.path.join(ROOT, "scripts", "lib", "wine-prefix.sh"), self.folder], check=True)

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env)
        shutil.rmtree(self.folder, ignore_errors=True)

    def wait(self, timeout=None):
        """Waits until every process in the prefix has ended (an uninstaller
        goes on in a copy of itself after the one started ends). After
        timeout seconds, if given, ends them and fails."""
        try:
            subprocess.run(["wineserver", "-w"], env=self.env, check=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            check(False, f"every process in the prefix ended within {timeout} s")
            subprocess.run(["wineserver", "-k"], env=self.env)

    def run(self, *command):
        result = subprocess.run([WINE, *command], env=self.env, capture_output=True, text=True)
        self.wait()
        return result

    def run_alone(self, *command):
        """Runs a command and waits for it alone, not for the prefix's other processes.
        Its output goes through files: a Wine server it starts holds on to what it was
        given, and would keep a pipe from ending."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            result = subprocess.run([WINE, *command], env=self.env, stdout=out, stderr=err)
            out.seek(0)
            err.seek(0)
            result.stdout = out.read().decode("utf-8", "replace")
            result.stderr = err.read().decode("utf-8", "replace")
        return result

    def start(self, *command):
        return subprocess.Popen([WINE, *command], env=self.env)

    def variable(self, name):
        """The value of an environment variable as Windows programs see it."""
        return self.run("cmd", "/c", "echo", f"%{name}%").stdout.strip()

    def unix_path(self, windows_path):
        result = subprocess.run(["winepath", "-u", windows_path], env=self.env, capture_output=True, text=True)
        return result.stdout.strip()

    def short_path(self, windows_path):
        result = subprocess.run(["winepath", "-s", windows_path], env=self.env, capture_output=True, text=True)
        return result.stdout.strip()

    def windows_path(self, unix_path):
        result = subprocess.run(["winepath", "-w", unix_path], env=self.env, capture_output=True, text=True)
        return result.stdout.strip()

    def registry_values(self, hive, key):
        """The values of a registry key as {name: (type, text)}, or None when the key does not exist."""
        result = self.run_alone("reg", "query", f"{hive}\\{key}")
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.splitlines():
            parts = line.strip().split("    ")
            if len(parts) == 3:
                values[parts[0]] = (parts[1], parts[2])
            elif len(parts) == 2 and parts[1].startswith("REG_"):
                values[parts[0]] = (parts[1], "")
        return values


def windows():
    """The X windows on the display as (id, title) pairs."""
    result = subprocess.run(["wmctrl", "-l"], capture_output=True, text=True)
    found = []
    for line in result.stdout.splitlines():
        fields = line.split(None, 3)
        if len(fields) == 4:
            found.append((fields[0], fields[3]))
    return found


def window_ids(title):
    return [id for id, shown in windows() if shown == title]


def wait_for_dialog(process=None):
    """The X windows of the program's file dialog, once there (or once process has ended)."""
    deadline = time.monotonic() + DIALOG_WAIT
    dialog = []
    while not dialog and (process is None or process.poll() is None) and time.monotonic() < deadline:
        time.sleep(0.2)
        dialog = window_ids(DIALOG_TITLE)
    return dialog


def start_and_cancel(wine, program, what, while_running=None):
    """Starts program under Wine, calls while_running() while its file dialog
    is shown, closes the dialog and checks that the program then exits with 0."""
    process = wine.start(program)
    try:
        dialog = wait_for_dialog(process)
        if check(bool(dialog), f"{what}: shows its dialog \"{DIALOG_TITLE}\""):
            if while_running:
                while_running()
            subprocess.run(["wmctrl", "-i", "-c", dialog[0]], check=True)
        code = process.wait(timeout=DIALOG_WAIT)
        check(code == 0, f"{what}: exits with 0 when the dialog is closed (exit code {code})")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        wine.wait()


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def files_under(folder):
    found = set()
    for base, _, names in os.walk(folder):
        for name in names:
            found.add(os.path.relpath(os.path.join(base, name), folder).replace(os.sep, "/"))
    return found


def shortcut_paths(path):
    """The target path, the icon path and the icon's index stored in a shell link (.lnk) file."""
    with open(path, "rb") as f:
        data = f.read()
    header_size, = struct.unpack_from("<I", data, 0)
    flags, = struct.unpack_from("<I", data, 20)
    has_id_list, has_link_info, unicode = flags & 0x1, flags & 0x2, flags & 0x80
    position = header_size
    if has_id_list:
        size, = struct.unpack_from("<H", data, position)
        position += 2 + size
    target = None
    if has_link_info:
        info_size, _, info_flags = struct.unpack_from("<III", data, position)
        local_offset, = struct.unpack_from("<I", data, position + 16)
        if info_flags & 0x1:  # VolumeIDAndLocalBasePath
            end = data.index(b"\0", position + local_offset)
            target = data[position + local_offset : end].decode("latin-1")
        position += info_size
    strings = []
    # Name, relative path, working folder, arguments, icon location, in this order when present.
    for bit in (0x4, 0x8, 0x10, 0x20, 0x40):
        if flags & bit:
            count, = struct.unpack_from("<H", data, position)
            position += 2
            size = count * 2 if unicode else count
            raw = data[position : position + size]
            # Some writers count a closing NUL in.
            strings.append((bit, raw.decode("utf-16-le" if unicode else "latin-1").rstrip("\0")))
            position += size
    icon = next((text for bit, text in strings if bit == 0x40), None)
    icon_index, = struct.unpack_from("<i", data, 56)
    return target, icon, icon_index


def same_path(a, b):
    return a is not None and b is not None and a.lower() == b.lower()


class Mode:
    """An installation mode: its installer options, its entry's hive and its folders."""

    def __init__(self, wine, what, options, hive, other_hive, programs_folder, start_menu):
        self.what, self.options, self.hive, self.other_hive = what, options, hive, other_hive
        self.folder = programs_folder + "\\Mirelight"
        self.unix_folder = wine.unix_path(self.folder)
        self.shortcut = wine.unix_path(start_menu + "\\Mirelight.lnk")
        self.start_menu = start_menu


def installed_state(wine, mode):
    """What is there of an installation: its files with their contents, its entry, its shortcut."""
    files = {}
    if os.path.isdir(mode.unix_folder):
        files = {name: read_bytes(os.path.join(mode.unix_folder, name)) for name in files_under(mode.unix_folder)}
    shortcut = read_bytes(mode.shortcut) if os.path.isfile(mode.shortcut) else None
    return files, wine.registry_values(mode.hive, UNINSTALL_KEY), shortcut


def check_installed(wine, mode, portable, version, what):
    """Checks that the installation of mode is complete and holds the portable folder's files."""
    folder = mode.folder
    values = wine.registry_values(mode.hive, UNINSTALL_KEY) or {}
    check(bool(values), f"{what}: the uninstall entry is in {mode.hive}")
    expected = {
        "DisplayName": ("REG_SZ", "Mirelight"),
        "DisplayVersion": ("REG_SZ", version),
        "Publisher": ("REG_SZ", PUBLISHER),
        "DisplayIcon": ("REG_SZ", folder + "\\mirelight.exe,0"),
        "InstallLocation": ("REG_SZ", folder),
        "UninstallString": ("REG_SZ", f'"{folder}\\uninstall.exe"'),
        "QuietUninstallString": ("REG_SZ", f'"{folder}\\uninstall.exe" /S'),
        "NoModify": ("REG_DWORD", "0x1"),
        "NoRepair": ("REG_DWORD", "0x1"),
    }
    for name, value in expected.items():
        check(values.get(name) == value, f"{what}: {name} is {value[1]} ({values.get(name)})")
    size_type, size_text = values.get("EstimatedSize", ("", "0"))
    size_kib = int(size_text, 16) if size_type == "REG_DWORD" else 0
    check(size_kib >= len(portable["mirelight.exe"]) // 1024, f"{what}: EstimatedSize {size_kib} KiB holds the program")
    check(set(values) == set(expected) | {"EstimatedSize"}, f"{what}: the entry holds no other values ({sorted(values)})")

    installed = files_under(mode.unix_folder) if os.path.isdir(mode.unix_folder) else set()
    wanted = set(portable) | {"uninstall.exe"}
    check(installed == wanted, f"{what}: {folder} holds exactly {sorted(wanted)} ({sorted(installed)})")
    for name, data in portable.items():
        path = os.path.join(mode.unix_folder, name)
        check(os.path.isfile(path) and read_bytes(path) == data, f"{what}: {name} is the zip's")

    if check(os.path.isfile(mode.shortcut), f"{what}: the shortcut {mode.start_menu}\\Mirelight.lnk exists"):
        target, icon, icon_index = shortcut_paths(mode.shortcut)
        program = folder + "\\mirelight.exe"
        check(same_path(target, program), f"{what}: the shortcut starts {program} ({target})")
        check(same_path(icon, program) and icon_index == 0, f"{what}: its icon is the program's ({icon}, {icon_index})")
    return values


def check_removed(wine, mode, what):
    left = files_under(mode.unix_folder) if os.path.isdir(mode.unix_folder) else set()
    check(not os.path.exists(mode.unix_folder), f"{what}: removed {mode.folder} (left: {sorted(left)})")
    check(not os.path.exists(mode.shortcut), f"{what}: removed the shortcut")
    check(wine.registry_values(mode.hive, UNINSTALL_KEY) is None, f"{what}: removed the uninstall entry")


def quiet_uninstall(wine, values, what):
    """Runs the entry's QuietUninstallString as Windows would."""
    quiet = values.get("QuietUninstallString", ("", ""))[1]
    match = re.fullmatch(r'"([^"]+)"(.*)', quiet)
    if check(match is not None, f"{what}: the quiet uninstall command can be run"):
        result = wine.run(match.group(1), *match.group(2).split())
        check(result.returncode == 0, f"{what}: the silent uninstaller exits with 0 (exit code {result.returncode})")


def check_while_running(wine, installer, mode, what):
    """While the installed program runs: the installer and the uninstaller fail and change nothing."""
    before = installed_state(wine, mode)
    result = wine.run_alone(installer, "/S", *mode.options)
    check(result.returncode != 0, f"{what}: the silent installer fails while the program runs (exit code {result.returncode})")
    # Run in place (_?=), the uninstaller is the process started and gives its
    # exit code; the folder it is given there takes no quotes, so no spaces.
    folder = wine.short_path(mode.folder)
    result = wine.run_alone(folder + "\\uninstall.exe", "/S", "_?=" + folder)
    check(result.returncode != 0, f"{what}: the silent uninstaller fails while the program runs (exit code {result.returncode})")
    check(installed_state(wine, mode) == before, f"{what}: and neither changed any file, the entry or the shortcut")


def check_install_mode(wine, installer, portable, version, mode):
    what = mode.what
    result = wine.run(installer, "/S", *mode.options)
    check(result.returncode == 0, f"{what}: the silent installer exits with 0 (exit code {result.returncode})")
    values = check_installed(wine, mode, portable, version, what)
    check(wine.registry_values(mode.other_hive, UNINSTALL_KEY) is None, f"{what}: no uninstall entry is in {mode.other_hive}")
    start_and_cancel(wine, mode.folder + "\\mirelight.exe", f"{what}: the installed program",
                     lambda: check_while_running(wine, installer, mode, f"{what}: the installed program"))
    quiet_uninstall(wine, values, what)
    check_removed(wine, mode, f"{what}: uninstalling")


def check_upgrade_for_all_users(wine, installer, portable, version, per_user, all_users):
    """A silent run without /ALLUSERS upgrades the installation for all users."""
    what = "upgrade"
    wine.run(installer, "/S", *all_users.options)
    result = wine.run(installer, "/S")
    check(result.returncode == 0, f"{what}: a second silent run without /ALLUSERS exits with 0 (exit code {result.returncode})")
    check(wine.registry_values(per_user.hive, UNINSTALL_KEY) is None and not os.path.exists(per_user.unix_folder),
          f"{what}: it installed nothing per user")
    values = check_installed(wine, all_users, portable, version, f"{what}: the installation for all users")
    quiet_uninstall(wine, values, what)
    check_removed(wine, all_users, f"{what}: uninstalling")


def shown(label):
    """A control's label as shown, from the driver's listing: its access key's "&" left out."""
    return re.sub(r"&(.)", r"\1", label[0]) if label else ""


class Driver:
    """The end-to-end tests' Win32 driver, run in the prefix."""

    def __init__(self, wine, path):
        self.wine, self.path = wine, wine.windows_path(path)

    def __call__(self, *arguments):
        return self.wine.run_alone(self.path, *arguments)

    def wait_for_page(self, title, text):
        """Waits until dialog title shows a control labelled text; returns the driver's
        listing of the dialog's controls, or "" when it did not come."""
        deadline = time.monotonic() + DIALOG_WAIT
        while time.monotonic() < deadline:
            listing = self("dialog", title, "1000").stdout
            labels = [shown(line.split(None, 6)[6:]) for line in listing.splitlines() if line.startswith("child=")]
            if text in labels:
                return listing
            time.sleep(0.2)
        return ""

    def wait_for_message(self, title, text):
        """Waits until a message box titled title says something beginning with text
        (its page, of the same title, says other things); returns what the driver
        read of it, or what it read last."""
        deadline = time.monotonic() + DIALOG_WAIT
        message = ""
        while time.monotonic() < deadline:
            message = self("message", title, "1000").stdout
            if f"text={text}" in message:
                break
            time.sleep(0.2)
        return message

    def click(self, title, label):
        """Clicks the button labelled label in the topmost dialog titled title."""
        result = self("click", title, label, str(int(DIALOG_WAIT * 1000)))
        return check(result.returncode == 0, f"clicked \"{label}\" in {title}")

    def text_fits(self, listing, text):
        """True when a control of the listing holds text whole and is wide enough to show it."""
        for line in listing.splitlines():
            fields = line.split(None, 6)
            if line.startswith("child=") and fields[6:] == [text]:
                extent = self("text-extent", text).stdout
                match = re.search(r"^extent=(\d+) ", extent, re.MULTILINE)
                return match is not None and int(match.group(1)) <= int(fields[4])
        return False


def check_title(title, what):
    """Checks that the windows titled title, give or take spaces at its end, are titled
    exactly that (the stock pages of NSIS end it with a space)."""
    titles = [shown for _, shown in windows() if shown.rstrip() == title]
    check(bool(titles) and all(shown == title for shown in titles),
          f"{what}: the window is titled \"{title}\" ({titles})")


def check_asked_to_close(wine, driver, installer, mode):
    """The uninstaller started while the program runs asks to close it, changes
    nothing meanwhile, and uninstalls once it is closed and Retry is chosen."""
    what = "asked to close"
    wine.run(installer, "/S", *mode.options)
    before = installed_state(wine, mode)
    program = wine.start(mode.folder + "\\mirelight.exe")
    uninstaller = None
    try:
        dialog = wait_for_dialog(program)
        if not check(bool(dialog), f"{what}: the installed program shows its dialog"):
            return
        uninstaller = wine.start(mode.folder + "\\uninstall.exe")
        driver.wait_for_page(UNINSTALL_TITLE, "Uninstall")
        check_title(UNINSTALL_TITLE, f"{what}: the uninstaller's first page")
        driver.click(UNINSTALL_TITLE, "Uninstall")
        message = driver.wait_for_message(UNINSTALL_TITLE, f"Mirelight is running from {mode.folder}.")
        check(f"text=Mirelight is running from {mode.folder}." in message,
              f"{what}: the uninstaller says that Mirelight runs ({' '.join(message.split())})")
        check(installed_state(wine, mode) == before, f"{what}: and has changed nothing yet")
        subprocess.run(["wmctrl", "-i", "-c", dialog[0]], check=True)
        program.wait(timeout=DIALOG_WAIT)
        driver.click(UNINSTALL_TITLE, "Retry")
        driver.wait_for_page(UNINSTALL_TITLE, "Close")
        check_title(UNINSTALL_TITLE, f"{what}: the uninstaller's last page")
        driver.click(UNINSTALL_TITLE, "Close")
    finally:
        for process in (program, uninstaller):
            if process and process.poll() is None:
                process.wait(timeout=DIALOG_WAIT)
        wine.wait(DIALOG_WAIT)
    check_removed(wine, mode, f"{what}: closed, then Retry")


def check_cancelled_while_running(wine, driver, installer, mode):
    """The installer driven page by page while the installed program runs asks to
    close it and, cancelled, says whole that it changed nothing."""
    what = "cancelled while running"
    wine.run(installer, "/S", *mode.options)
    before = installed_state(wine, mode)
    program = wine.start(mode.folder + "\\mirelight.exe")
    setup = None
    try:
        dialog = wait_for_dialog(program)
        if not check(bool(dialog), f"{what}: the installed program shows its dialog"):
            return
        setup = wine.start(installer)
        driver.wait_for_page(SETUP_TITLE, LICENCE_PAGE)
        driver.click(SETUP_TITLE, "I Agree")
        driver.wait_for_page(SETUP_TITLE, USERS_PAGE)
        driver.click(SETUP_TITLE, "Next >")
        driver.wait_for_page(SETUP_TITLE, FOLDER_PAGE)
        driver.click(SETUP_TITLE, "Install")
        message = driver.wait_for_message(SETUP_TITLE, f"Mirelight is running from {mode.folder}.")
        check(f"text=Mirelight is running from {mode.folder}." in message,
              f"{what}: the installer says that Mirelight runs ({' '.join(message.split())})")
        driver.click(SETUP_TITLE, "Cancel")
        listing = driver.wait_for_page(SETUP_TITLE, NOTHING_CHANGED)
        check(driver.text_fits(listing, NOTHING_CHANGED), f"{what}: the page shows \"{NOTHING_CHANGED}\" whole")
        check_title(SETUP_TITLE, f"{what}: the page after the files")
        check(installed_state(wine, mode) == before, f"{what}: and nothing was changed")
        driver.click(SETUP_TITLE, "Cancel")
        code = setup.wait(timeout=DIALOG_WAIT)
        check(code != 0, f"{what}: Setup fails (exit code {code})")
        subprocess.run(["wmctrl", "-i", "-c", dialog[0]], check=True)
        program.wait(timeout=DIALOG_WAIT)
    finally:
        for process in (program, setup):
            if process and process.poll() is None:
                process.wait(timeout=DIALOG_WAIT)
        wine.wait(DIALOG_WAIT)
    quiet_uninstall(wine, before[1] or {}, what)
    check_removed(wine, mode, f"{what}: uninstalling")


def check_pages_beside_per_user(wine, driver, installer, portable, version, per_user, all_users, copyright_line):
    """Installs for all users page by page beside an installation per user, then
    uninstalls that one as Settings does, without arguments."""
    what = "pages"
    wine.run(installer, "/S")
    per_user_before = installed_state(wine, per_user)

    setup = wine.start(installer, *all_users.options)
    try:
        check(bool(driver.wait_for_page(SETUP_TITLE, FOLDER_PAGE)), f"{what}: /ALLUSERS opens on the folder page")
        check_title(SETUP_TITLE, f"{what}: the folder page")
        driver.click(SETUP_TITLE, "< Back")
        check(bool(driver.wait_for_page(SETUP_TITLE, USERS_PAGE)), f"{what}: Back on the folder page shows the users page")
        check_title(SETUP_TITLE, f"{what}: the users page")
        check(setup.poll() is None, f"{what}: and Setup goes on")
        driver.click(SETUP_TITLE, "< Back")
        listing = driver.wait_for_page(SETUP_TITLE, LICENCE_PAGE)
        check(copyright_line in listing, f"{what}: Back again shows the licence page with the licence")
        check_title(SETUP_TITLE, f"{what}: the licence page")
        driver.click(SETUP_TITLE, "I Agree")
        driver.wait_for_page(SETUP_TITLE, USERS_PAGE)
        driver.click(SETUP_TITLE, "Next >")
        driver.wait_for_page(SETUP_TITLE, FOLDER_PAGE)
        driver.click(SETUP_TITLE, "Install")
        check(bool(driver.wait_for_page(SETUP_TITLE, RUN_CHECKBOX)), f"{what}: the finish page offers to run Mirelight")
        check_title(SETUP_TITLE, f"{what}: the finish page")
        driver.click(SETUP_TITLE, "Finish")
        code = setup.wait(timeout=DIALOG_WAIT)
        check(code == 0, f"{what}: Setup exits with 0 (exit code {code})")
        dialog = wait_for_dialog()
        if check(bool(dialog), f"{what}: Finish started the installed program"):
            subprocess.run(["wmctrl", "-i", "-c", dialog[0]], check=True)
    finally:
        if setup.poll() is None:
            setup.kill()
            setup.wait()
        wine.wait(DIALOG_WAIT)
    check_installed(wine, all_users, portable, version, f"{what}: the installation for all users")

    uninstaller = wine.start(all_users.folder + "\\uninstall.exe")
    try:
        driver.wait_for_page(UNINSTALL_TITLE, "Uninstall")
        driver.click(UNINSTALL_TITLE, "Uninstall")
        driver.wait_for_page(UNINSTALL_TITLE, "Close")
        driver.click(UNINSTALL_TITLE, "Close")
    finally:
        uninstaller.wait(timeout=DIALOG_WAIT)
        wine.wait(DIALOG_WAIT)
    check_removed(wine, all_users, f"{what}: the all-users uninstaller without arguments")
    check(installed_state(wine, per_user) == per_user_before, f"{what}: and left the installation per user whole")
    quiet_uninstall(wine, per_user_before[1] or {}, f"{what}: per user")
    check_removed(wine, per_user, f"{what}: per user, uninstalling")


def manifest(program):
    """The application manifest embedded in a Windows program, parsed, or None."""
    match = re.search(rb"<\?xml[^>]*>\s*<assembly.*?</assembly>", program, re.DOTALL)
    return ElementTree.fromstring(match.group(0)) if match else None


def check_manifests(program, installer):
    """Checks what the program's and the installer's manifests ask of Windows."""
    asm, asm3 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"
    dpi_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
    found = manifest(program)
    if check(found is not None, "zip: mirelight.exe carries a manifest"):
        controls = [
            identity.attrib
            for identity in found.iter(asm + "assemblyIdentity")
            if identity.get("name") == "Microsoft.Windows.Common-Controls"
        ]
        check(any(c.get("version") == "6.0.0.0" for c in controls), "zip: the program uses Common Controls 6")
        awareness = [element.text for element in found.iter(dpi_2016 + "dpiAwareness")]
        check(awareness == ["PerMonitorV2,PerMonitor"], f"zip: the program is per-monitor DPI aware ({awareness})")
    found = manifest(installer)
    levels = [element.get("level") for element in found.iter(asm3 + "requestedExecutionLevel")] if found is not None else []
    check(levels == ["asInvoker"], f"the installer starts without administrator rights ({levels})")


def copyright_line():
    """The copyright line of the project's licence."""
    with open(project_licence()) as f:
        return next(line.strip() for line in f if line.startswith("Copyright "))


def check_zip(path, name):
    """Checks the portable zip's listing, licence and notices; returns its files
    by their names in the portable folder."""
    with zipfile.ZipFile(path) as archive:
        listing = {entry for entry in archive.namelist() if not entry.endswith("/")}
        wanted = {f"{name}/{n}" for n in ["mirelight.exe", "README.txt"]}
        wanted |= {f"{name}/{licence.file}" for licence in licences()}
        check(listing == wanted, f"zip: holds exactly {sorted(wanted)} ({sorted(listing)})")
        portable = {entry[len(name) + 1 :]: archive.read(entry) for entry in listing & wanted}
    text = {entry: data.decode("utf-8", "replace") for entry, data in portable.items() if entry.endswith(".txt")}
    check(portable.get("mirelight.exe", b"")[:2] == b"MZ", "zip: mirelight.exe is a Windows program")
    own, *libraries = licences()
    check(all(licence.words for licence in libraries), "data/licences.txt gives words for every library's licence")
    for licence in libraries:
        missing = [word for word in licence.words if word not in text.get(licence.file, "")]
        check(not missing, f"zip: {licence.file} is that library's licence and notices (missing: {missing})")
    with open(project_licence()) as f:
        terms = f.read().replace("\n", "\r\n")
    check(text.get(own.file) == terms, f"zip: {own.file} is the project's {own.sources[0]}")
    readme = text.get("README.txt", "")
    check("mirelight.exe" in readme, "zip: README.txt tells of mirelight.exe")
    # Read as a person reads it, across line ends.
    said = [" ".join(t.split()) for t in (readme, text.get("licences/libjpeg-turbo.txt", ""))]
    check(all(IJG_STATEMENT in t for t in said),
          "zip: README.txt and libjpeg-turbo.txt say that it is based in part on the IJG's work")
    return portable


def check_copyright(data, what, copyright):
    """Checks that a Windows file's version information gives the licence's copyright line."""
    value = "LegalCopyright\0".encode("utf-16-le")
    position = data.find(value)
    found = data[position + len(value) :].decode("utf-16-le", "replace") if position >= 0 else ""
    # The value follows its name, after padding to a 32-bit boundary.
    check(found.lstrip("\0").startswith(copyright + "\0"), f"{what}: LegalCopyright is \"{copyright}\"")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    release = os.path.abspath(sys.argv[1])
    version = project_version()
    copyright = copyright_line()
    name = f"mirelight-{version}-windows-x64"
    installer = os.path.join(release, name + "-setup.exe")
    archive = os.path.join(release, name + ".zip")
    check(os.path.isfile(installer), f"the installer {os.path.basename(installer)} was made")
    check(os.path.isfile(archive), f"the portable zip {os.path.basename(archive)} was made")
    if failures:
        return 1

    portable = check_zip(archive, name)
    program = portable.get("mirelight.exe", b"")
    check_manifests(program, read_bytes(installer))
    check_copyright(program, "zip: mirelight.exe", copyright)
    check_copyright(read_bytes(installer), "the installer", copyright)
    wine = Wine()
    try:
        windows_installer = wine.windows_path(installer)
        driver = Driver(wine, sys.argv[2])
        per_user = Mode(wine, "per user", [], "HKCU", "HKLM", wine.variable("LOCALAPPDATA") + "\\Programs",
                        wine.variable("APPDATA") + "\\Microsoft\\Windows\\Start Menu\\Programs")
        all_users = Mode(wine, "all users", ["/ALLUSERS"], "HKLM", "HKCU", wine.variable("ProgramW6432"),
                         wine.variable("ProgramData") + "\\Microsoft\\Windows\\Start Menu\\Programs")
        for mode in (per_user, all_users):
            check_install_mode(wine, windows_installer, portable, version, mode)
        check_upgrade_for_all_users(wine, windows_installer, portable, version, per_user, all_users)
        check_asked_to_close(wine, driver, windows_installer, per_user)
        check_cancelled_while_running(wine, driver, windows_installer, per_user)
        check_pages_beside_per_user(wine, driver, windows_installer, portable, version, per_user, all_users, copyright)

        alone = tempfile.mkdtemp(prefix="mirelight-portable.", dir="/tmp")
        try:
            with open(os.path.join(alone, "mirelight.exe"), "wb") as f:
                f.write(program)
            start_and_cancel(wine, wine.windows_path(os.path.join(alone, "mirelight.exe")), "zip: the program alone in a folder")
        finally:
            shutil.rmtree(alone)
    finally:
        wine.close()

    print("windows release check " + ("passed" if not failures else f"FAILED ({len(failures)} checks)"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
