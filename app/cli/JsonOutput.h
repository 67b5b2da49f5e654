// The --json forms of --show, --probe and --check: one JSON object each, in
// UTF-8, for scripts. The shapes are part of the program's interface; add
// keys, never rename or drop one.
//
//   --show:  {"file": F, "name": N, "description": D, "hardware_bytes": 96}
//            and "file_bytes": "2F746D70FF" when the path is not UTF-8
//   --probe: {"machine": {"kind": "virtual", "hypervisor": "KVM",
//             "platform": null, "container": false, "sources": [{"source":
//             "CPUID", "detail": "leaf 0x40000000: KVMKVMKVM"}, ...]},
//             "devices": [{"device": "HDD", "description": "Hard disk drive",
//             "records": {"SerialNumber": "C4F19A2"}, "source": "libblkid",
//             "detail": "/dev/sda1", "stability": "stable",
//             "contradicted": null}, ...]}
//            machine has "unverified": [{"cause": "user-namespace",
//            "detail": "/proc/self/uid_map: 0 1000 1"}, ...], empty where
//            nothing says the files were laid out; "contradicted" is, where
//            the kernel's reading of a value differs from its files',
//            {"source": "/dev/disk/by-uuid", "value": "BADC0DE",
//            "kernel_source": "statfs f_fsid", "kernel_value": "5E0A11B7"}:
//            the kernel's value is the one in records, and sealed
//   --check: {"match": false, "differing": ["HDD"],
//             "records": [{"device": "HDD", "record": "SerialNumber",
//             "file": "C4F19A2", "machine": "9A2C4F1", "match": false}, ...],
//             "causes": [{"device": "HDD", "cause": "volume-renewed"}],
//             "unverified": [...]}, as --probe's machine has it
//   --text:  {"text": "VELMORA-SI1:...", "qr_version": 12, "bytes": 312}:
//            the text form, the version of its QR code (null where the
//            program makes none or one would not hold it), the file's size
// kind is "physical", "virtual", "container", "emulated" or "unverified";
// hypervisor and platform are null where none is known. stability is
// "stable", "unstable", "host-dependent", "emulated", "unverified" or
// "absent" (records then {}); an "unverified" entry's cause is
// "user-namespace", "uid-map-unreadable" or "dev-not-devtmpfs". A side
// that lacks a record has null for its value. A device's cause is
// "host-generation", "other-processor", "volume-renewed", "not-read" or
// "unknown", a suggestion beside the verdict.
#ifndef VELMORA_APP_CLI_JSONOUTPUT_H
#define VELMORA_APP_CLI_JSONOUTPUT_H

#include <string>
#include <vector>

#include "app/core/ConfigurationFile.h"
#include "hardware/HardwareCheck.h"
#include "hardware/MachineReport.h"

// Texts are UTF-8; a byte that is not is replaced by U+FFFD. path is the
// file's name as the system spells it: when that is not UTF-8, "file" cannot
// reopen it, and "file_bytes" carries its bytes in hexadecimal.
std::string ShowJson(const std::string &path, const std::string &fileUtf8,
                     const std::string &nameUtf8, const std::string &descriptionUtf8,
                     uint32_t hardwareBytes);
std::string ProbeJson(const CMachineReport &report);
// qrVersion 0 for none.
std::string TextJson(const std::string &text, int qrVersion, size_t fileBytes);
// causes: LikelyCauses of the verdicts, one per differing device.
// report: the inspection the machine's side came from, for "unverified";
// none gives an empty list.
std::string CheckJson(const std::vector<CRecordVerdict> &verdicts,
                      const std::vector<CDeviceCause> &causes,
                      const CMachineReport *report = nullptr);

#endif
