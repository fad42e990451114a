#!/usr/bin/env python3
"""The release's version and licence, told in several files, agree with the project's.

The version is CMake's project(VERSION); --version, the AppStream metadata's newest release and
the Debian changelog's newest entry must give the same one, and the metadata's release and the
changelog's entry the same day. The licence is LICENSE, the MIT licence: the Debian copyright
file must carry the same holder and text, and the metadata must name it.

Usage: release.py <source directory> <project version> <path to thread-sample>
"""

import email.utils
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

failures = []


def check(ok, message):
    if not ok:
        failures.append(f"tests/release.py line {sys._getframe(1).f_lineno}: {message}")


def run(*command):
    done = subprocess.run(command, capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        sys.exit(f"FAIL: tests/release.py line {sys._getframe(1).f_lineno}: {' '.join(command)} ended with "
                 f"{done.returncode}: {done.stderr}")
    return done.stdout.strip()


source, version, program = Path(sys.argv[1]), sys.argv[2], sys.argv[3]

# --version
said = run(program, "--version")
check(said == f"thread-sample {version}", f"--version says '{said}', the project is {version}")

# The AppStream metadata: its newest release comes first.
metainfo = ElementTree.parse(source / "desktop/org.example.thread_sample.metainfo.xml").getroot()
releases = metainfo.findall("releases/release")
check(releases, "the AppStream metadata has no release")
release_date = None
if releases:
    newest = releases[0]
    release_date = newest.get("date")
    check(newest.get("version") == version,
          f"the AppStream metadata's newest release is {newest.get('version')}, the project is {version}")
check(metainfo.findtext("project_license") == "MIT",
      f"the AppStream metadata's project_license is {metainfo.findtext('project_license')!r}, not MIT")

# The Debian changelog: a native package, so its version is the project's as it stands.
changelog = source / "debian/changelog"
debian_version = run("dpkg-parsechangelog", "-l", str(changelog), "-S", "Version")
check(debian_version == version, f"debian/changelog's newest entry is {debian_version}, the project is {version}")
debian_date = email.utils.parsedate_to_datetime(
    run("dpkg-parsechangelog", "-l", str(changelog), "-S", "Date")).date().isoformat()
check(debian_date == release_date,
      f"debian/changelog's newest entry is of {debian_date}, the AppStream release of {release_date}")

# The licence: LICENSE's holder and text, in the Debian copyright file's own format.
license_lines = (source / "LICENSE").read_text().splitlines()
check(license_lines[0] == "MIT License", f"LICENSE begins '{license_lines[0]}', not 'MIT License'")
holder = re.fullmatch(r"Copyright \(c\) (.+)", license_lines[2])
check(holder, f"LICENSE's third line is '{license_lines[2]}', not its copyright line")
license_text = "\n".join(license_lines[4:]).strip()

# Stanzas, fields and their continuation lines (" ." for an empty one).
stanzas = []
for block in re.split(r"\n\s*\n", (source / "debian/copyright").read_text().strip()):
    fields, name = {}, None
    for line in block.splitlines():
        if line.startswith((" ", "\t")):
            fields[name].append("" if line.strip() == "." else line[1:])
        else:
            name, _, value = line.partition(":")
            fields[name] = [value.strip()]
    stanzas.append(fields)
header, files = stanzas[0], [s for s in stanzas if "Files" in s]
check(header.get("Format", [""])[0] == "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
      "debian/copyright is not in the machine-readable format 1.0")
check([s["Files"][0] for s in files] == ["*"], "debian/copyright does not cover all files in one stanza")
if files and holder:
    check(files[0].get("Copyright") == [holder.group(1)],
          f"debian/copyright's holder is {files[0].get('Copyright')}, LICENSE's '{holder.group(1)}'")
    # Expat is Debian's name for the MIT licence.
    check(files[0].get("License") == ["Expat"], f"debian/copyright's licence is {files[0].get('License')}")
texts = [s["License"][1:] for s in stanzas if "Files" not in s and s.get("License", [""])[0] == "Expat"]
check(len(texts) == 1, "debian/copyright does not give the text of Expat once")
if texts:
    check("\n".join(texts[0]).strip() == license_text, "debian/copyright's Expat text is not LICENSE's")

if failures:
    print("FAIL: " + "\nFAIL: ".join(failures), file=sys.stderr)
    sys.exit(1)
print(f"PASS: --version, the AppStream release and debian/changelog are {version} of {release_date}; "
      "LICENSE, debian/copyright and the metadata name the MIT licence of the same holder")
