#!/usr/bin/python3
"""The MSI's ProductCode and package code: name-based UUIDs (version 5)
under the product's UpgradeCode, so that the same input gives the same code.

    msi_codes.py product UPGRADE_CODE VERSION
        the ProductCode of VERSION, in lower case, as wixl takes it: each
        version has its own, and a rebuild keeps it
    msi_codes.py package UPGRADE_CODE DIGEST
        the package code of a package whose contents hash to DIGEST, in
        upper case and braces, as msi_summary.py writes it
"""
import sys
import uuid


def product_code(upgrade_code, version):
    return str(uuid.uuid5(uuid.UUID(upgrade_code), "velmora-inspector " + version))


def package_code(upgrade_code, digest):
    code = uuid.uuid5(uuid.UUID(upgrade_code), "velmora-inspector package " + digest)
    return "{%s}" % str(code).upper()


def main(argv):
    codes = {"product": product_code, "package": package_code}
    if len(argv) != 4 or argv[1] not in codes:
        sys.exit("usage: msi_codes.py product UPGRADE_CODE VERSION | package UPGRADE_CODE DIGEST")
    try:
        print(codes[argv[1]](argv[2], argv[3]))
    except ValueError:
        sys.exit(f"msi_codes.py: the UpgradeCode is not a UUID: {argv[2]!r}")


if __name__ == "__main__":
    main(sys.argv)
