"""Checks the Windows release (scripts/package-windows.sh) under Wine, in a
throwaway Wine prefix, on the display of scripts/with-display.sh:

- the installer, run silently per user and then with /ALLUSERS, installs the
  program, its licences and its uninstaller into the mode's programs folder,
  a Start-menu shortcut to the program, and an entry in the list of
  installed programs in the mode's hive (and nothing in the other one);
- the installed program starts, shows its file dialog and exits with 0 when
  the dialog is closed;
- the silent uninstaller named in that entry removes every installed file,
  the folder, the shortcut and the entry;
- the portable zip holds exactly the program, a read-me and the licence
  texts, and its program starts the same way alone in an empty folder;
- the program's manifest asks for Common Controls 6 and per-monitor DPI
  awareness, the installer's for no administrator rights.

  test_windows_release.py RELEASE_FOLDER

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
DIALOG_TITLE = "Select stereogram image"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Mirelight"
PUBLISHER = "Mirelight developers"
# Each licence text and words that only that text holds.
LICENCES = {
    "libjpeg-turbo.txt": ["libjpeg-turbo Licenses", "Independent JPEG Group"],
    "libpng.txt": ["PNG Reference Library License"],
    "zlib.txt": ["Jean-loup Gailly", "Mark Adler"],
    "libtiff.txt": ["Sam Leffler", "Silicon Graphics"],
    "openjpeg.txt": ["Universite catholique de Louvain"],
    "mingw-w64-runtime.txt": ["winpthreads"],
}
# How long Wine may take to start a program and show its dialog; generous,
# since a new prefix finishes setting itself up on the first start.
DIALOG_WAIT = 120.0

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        match = re.search(r"project\(\s*mirelight\s+VERSION\s+([0-9.]+)", f.read())
    return match.group(1)


class Wine:
    """A Wine prefix of its own under /tmp, removed by close()."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="mirelight-wine.", dir="/tmp")
        self.env = dict(os.environ, WINEPREFIX=self.folder, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        self.run("wineboot", "-i")

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env)
        shutil.rmtree(self.folder, ignore_errors=True)

    def wait(self):
        """Waits until every process in the prefix has ended (an uninstaller
        goes on in a copy of itself after the one started ends)."""
        subprocess.run(["wineserver", "-w"], env=self.env, check=True)

    def run(self, *command):
        result = subprocess.run(["wine", *command], env=self.env, capture_output=True, text=True)
        self.wait()
        return result

    def start(self, *command):
        return subprocess.Popen(["wine", *command], env=self.env)

    def variable(self, name):
        """The value of an environment variable as Windows programs see it."""
        return self.run("cmd", "/c", "echo", f"%{name}%").stdout.strip()

    def unix_path(self, windows_path):
        result = subprocess.run(["winepath", "-u", windows_path], env=self.env, capture_output=True, text=True)
        return result.stdout.strip()

    def windows_path(self, unix_path):
        result = subprocess.run(["winepath", "-w", unix_path], env=self.env, capture_output=True, text=True)
        return result.stdout.strip()

    def registry_values(self, hive, key):
        """The values of a registry key as {name: (type, text)}, or None when the key does not exist."""
        result = self.run("reg", "query", f"{hive}\\{key}")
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


def window_ids(title):
    result = subprocess.run(["wmctrl", "-l"], capture_output=True, text=True)
    ids = []
    for line in result.stdout.splitlines():
        fields = line.split(None, 3)
        if len(fields) == 4 and fields[3] == title:
            ids.append(fields[0])
    return ids


def start_and_cancel(wine, program, what):
    """Starts program under Wine, closes its file dialog and checks that it then exits with 0."""
    process = wine.start(program)
    deadline = time.monotonic() + DIALOG_WAIT
    dialog = []
    try:
        while not dialog and process.poll() is None and time.monotonic() < deadline:
            time.sleep(0.2)
            dialog = window_ids(DIALOG_TITLE)
        if check(bool(dialog), f"{what}: shows its dialog \"{DIALOG_TITLE}\""):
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


def check_install_mode(wine, installer, program_bytes, licence_bytes, version, mode):
    what, options, hive, other_hive, programs_folder, start_menu = mode
    result = wine.run(installer, "/S", *options)
    check(result.returncode == 0, f"{what}: the silent installer exits with 0 (exit code {result.returncode})")

    folder = programs_folder + "\\Mirelight"
    values = wine.registry_values(hive, UNINSTALL_KEY) or {}
    check(bool(values), f"{what}: the uninstall entry is in {hive}")
    check(wine.registry_values(other_hive, UNINSTALL_KEY) is None, f"{what}: and not in {other_hive}")
    mode_option = "".join(" " + option for option in options)
    expected = {
        "DisplayName": ("REG_SZ", "Mirelight"),
        "DisplayVersion": ("REG_SZ", version),
        "Publisher": ("REG_SZ", PUBLISHER),
        "DisplayIcon": ("REG_SZ", folder + "\\mirelight.exe,0"),
        "InstallLocation": ("REG_SZ", folder),
        "UninstallString": ("REG_SZ", f'"{folder}\\uninstall.exe"{mode_option}'),
        "QuietUninstallString": ("REG_SZ", f'"{folder}\\uninstall.exe" /S{mode_option}'),
        "NoModify": ("REG_DWORD", "0x1"),
        "NoRepair": ("REG_DWORD", "0x1"),
    }
    for name, value in expected.items():
        check(values.get(name) == value, f"{what}: {name} is {value[1]} ({values.get(name)})")
    size_type, size_text = values.get("EstimatedSize", ("", "0"))
    size_kib = int(size_text, 16) if size_type == "REG_DWORD" else 0
    check(size_kib >= len(program_bytes) // 1024, f"{what}: EstimatedSize {size_kib} KiB holds the program")
    check(set(values) == set(expected) | {"EstimatedSize"}, f"{what}: the entry holds no other values ({sorted(values)})")

    unix_folder = wine.unix_path(folder)
    installed = files_under(unix_folder) if os.path.isdir(unix_folder) else set()
    wanted = {"mirelight.exe", "uninstall.exe"} | {"licences/" + name for name in LICENCES}
    check(installed == wanted, f"{what}: {folder} holds exactly {sorted(wanted)} ({sorted(installed)})")
    if "mirelight.exe" in installed:
        installed_program = read_bytes(os.path.join(unix_folder, "mirelight.exe"))
        check(installed_program == program_bytes, f"{what}: the installed program is the portable zip's")
    for name, data in licence_bytes.items():
        path = os.path.join(unix_folder, "licences", name)
        check(os.path.isfile(path) and read_bytes(path) == data, f"{what}: licences\\{name} is the zip's")

    shortcut = wine.unix_path(start_menu + "\\Mirelight.lnk")
    if check(os.path.isfile(shortcut), f"{what}: the shortcut {start_menu}\\Mirelight.lnk exists"):
        target, icon, icon_index = shortcut_paths(shortcut)
        program = folder + "\\mirelight.exe"
        check(same_path(target, program), f"{what}: the shortcut starts {program} ({target})")
        check(same_path(icon, program) and icon_index == 0, f"{what}: its icon is the program's ({icon}, {icon_index})")

    start_and_cancel(wine, folder + "\\mirelight.exe", f"{what}: the installed program")

    quiet = values.get("QuietUninstallString", ("", ""))[1]
    match = re.fullmatch(r'"([^"]+)"(.*)', quiet)
    if check(match is not None, f"{what}: the quiet uninstall command can be run"):
        result = wine.run(match.group(1), *match.group(2).split())
        check(result.returncode == 0, f"{what}: the silent uninstaller exits with 0 (exit code {result.returncode})")
    left = files_under(unix_folder) if os.path.isdir(unix_folder) else set()
    check(not os.path.exists(unix_folder), f"{what}: uninstalling removed {folder} (left: {sorted(left)})")
    check(not os.path.exists(shortcut), f"{what}: uninstalling removed the shortcut")
    check(wine.registry_values(hive, UNINSTALL_KEY) is None, f"{what}: uninstalling removed the uninstall entry")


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


def check_zip(path, name):
    """Checks the portable zip's listing and licence texts; returns its program and licences."""
    with zipfile.ZipFile(path) as archive:
        listing = {entry for entry in archive.namelist() if not entry.endswith("/")}
        wanted = {f"{name}/mirelight.exe", f"{name}/README.txt"} | {f"{name}/licences/{n}" for n in LICENCES}
        check(listing == wanted, f"zip: holds exactly {sorted(wanted)} ({sorted(listing)})")
        program = archive.read(f"{name}/mirelight.exe") if f"{name}/mirelight.exe" in listing else b""
        check(program[:2] == b"MZ", "zip: mirelight.exe is a Windows program")
        licences = {}
        for licence, words in LICENCES.items():
            entry = f"{name}/licences/{licence}"
            text = archive.read(entry).decode("utf-8", "replace") if entry in listing else ""
            check(all(word in text for word in words), f"zip: {licence} is that library's licence")
            licences[licence] = archive.read(entry) if entry in listing else b""
        readme = archive.read(f"{name}/README.txt").decode("utf-8", "replace") if f"{name}/README.txt" in listing else ""
        check("mirelight.exe" in readme, "zip: README.txt tells of mirelight.exe")
    return program, licences


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    release = os.path.abspath(sys.argv[1])
    version = project_version()
    name = f"mirelight-{version}-windows-x64"
    installer = os.path.join(release, name + "-setup.exe")
    archive = os.path.join(release, name + ".zip")
    check(os.path.isfile(installer), f"the installer {os.path.basename(installer)} was made")
    check(os.path.isfile(archive), f"the portable zip {os.path.basename(archive)} was made")
    if failures:
        return 1

    program, licences = check_zip(archive, name)
    check_manifests(program, read_bytes(installer))
    wine = Wine()
    try:
        windows_installer = wine.windows_path(installer)
        modes = [
            ("per user", [], "HKCU", "HKLM",
             wine.variable("LOCALAPPDATA") + "\\Programs", wine.variable("APPDATA") + "\\Microsoft\\Windows\\Start Menu\\Programs"),
            ("all users", ["/ALLUSERS"], "HKLM", "HKCU",
             wine.variable("ProgramW6432"), wine.variable("ProgramData") + "\\Microsoft\\Windows\\Start Menu\\Programs"),
        ]
        for mode in modes:
            check_install_mode(wine, windows_installer, program, licences, version, mode)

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
