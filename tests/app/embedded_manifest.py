"""Checks the application manifest embedded in a Windows program: well formed,
asking for Common Controls 6 and declaring Windows 7, 8, 8.1 and 10/11 as
supported.

    tests/app/embedded_manifest.py PROGRAM.exe
"""

import re
import sys
from xml.etree import ElementTree

ASM = "{urn:schemas-microsoft-com:asm.v1}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}


def embedded_manifest(program):
    with open(program, "rb") as f:
        match = re.search(rb"<\?xml[^>]*>\s*<assembly.*?</assembly>", f.read(), re.DOTALL)
    return ElementTree.fromstring(match.group(0)) if match else None


def problems(manifest):
    if manifest is None:
        return ["no manifest"]
    found = []
    controls = [identity.get("version") for identity in manifest.iter(ASM + "assemblyIdentity")
                if identity.get("name") == "Microsoft.Windows.Common-Controls"]
    if controls != ["6.0.0.0"]:
        found.append("Common Controls %s, not 6.0.0.0" % controls)
    ids = [system.get("Id") for system in manifest.iter(COMPATIBILITY + "supportedOS")]
    if sorted(ids) != sorted(SUPPORTED_OS):
        named = [SUPPORTED_OS.get(i, i) for i in ids]
        found.append("supported systems %s, not %s" % (named, sorted(SUPPORTED_OS.values())))
    return found


if __name__ == "__main__":
    found = problems(embedded_manifest(sys.argv[1]))
    for problem in found:
        print("%s: %s" % (sys.argv[1], problem), file=sys.stderr)
    sys.exit(1 if found else 0)
