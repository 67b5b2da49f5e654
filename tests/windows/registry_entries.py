"""Prints what tests/windows/msi_test.sh checks of a registry export (reg
export, UTF-16) of HKLM\\Software: each uninstall entry as
"name|version|publisher|nomodify", and each installed product's icon as
"icon|NAME|PATH".

    registry_entries.py FILE
"""
import re, sys
text = open(sys.argv[1], encoding="utf-16").read()
for section in re.split(r"\r?\n(?=\[)", text):
    head = section.split("\n", 1)[0]
    values = dict(re.findall(r'^"([^"]+)"=(.*?)\r?$', section, re.M))
    s = lambda k: values.get(k, "").strip('"').replace("\\\\", "\\")
    if re.search(r"\\CurrentVersion\\Uninstall\\[^\\]+\]", head, re.I) and "DisplayName" in values:
        print("|".join([s("DisplayName"), s("DisplayVersion"), s("Publisher"), values.get("NoModify", "")]))
    if re.search(r"\\Installer\\Products\\[0-9A-F]{32}\]", head) and "ProductIcon" in values:
        print("icon|" + s("ProductName") + "|" + s("ProductIcon"))
