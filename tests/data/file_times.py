#!/usr/bin/env python3
"""Independent reference for the file-date texts: for the path in argv[1] prints the
creation text, the padded creation text and the access text, one per line, from
coreutils stat (birth time, else modification time) and the local time zone."""
import subprocess
import sys
import time

path = sys.argv[1]
birth, mtime, atime = (int(v) for v in subprocess.check_output(
    ["stat", "-c", "%W %Y %X", "--", path], text=True).split())
created = time.localtime(birth if birth > 0 else mtime)
accessed = time.localtime(atime)
print(time.strftime("%Y%m%d_%H%M%S", created))
print("%d-%2d-%2d %02d:%02d:%02d" % created[:6])
print(time.strftime("%Y%m%d_%H%M%S", accessed))
