// --probe against the fake platform: the machine's kind, each device's
// source and stability, through the command line in this process; and on
// POSIX the real machine, run as the installed program is run, with a root
// run inside an overlay, as in a container.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#ifndef _WIN32
#include <cryptopp/rc2.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#endif

#include "app/core/Messages.h"
#include "tests/support/CommandLineRun.h"
#ifndef _WIN32
#include "si/SISection.h"
#include "tests/support/Inspector.h"
#include "tests/support/Process.h"
#include "tests/support/SIText.h"
#endif

TEST(ProbeCommand, ReportsTheFakeSourcesAndNeedsNoKey) {
  FakePlatform machine;
  machine.VolumeSource = FakePlatform::Source("statfs f_fsid", ValueUnstable);
  machine.VolumeSource.Detail = "overlay";
  ScopedPlatform scoped(&machine);
  ScopedEnv env("HARDWARE_SEAL_KEY", nullptr);
  Output json = Command({"--probe", "--json"});
  ASSERT_EQ(0, json.Status) << json.Err;
  EXPECT_EQ(nlohmann::json::parse(R"({"machine": {"kind": "container", "hypervisor": null,
      "platform": null, "container": true, "sources": [], "unverified": []}, "devices": [
      {"device": "HDD", "description": "Hard disk drive", "records": {"SerialNumber": "C4F19A2"},
       "source": "statfs f_fsid", "detail": "overlay", "stability": "unstable",
       "contradicted": null},
      {"device": "CPU", "description": "Processor",
       "records": {"Type": "24A", "Level": "6", "Revision": "801"},
       "source": "GetSystemInfo", "detail": "", "stability": "stable", "contradicted": null}]})"),
            nlohmann::json::parse(json.Out));
  // Records keep the order in which they are sealed.
  EXPECT_LT(json.Out.find("\"Type\""), json.Out.find("\"Level\""));
  EXPECT_LT(json.Out.find("\"Level\""), json.Out.find("\"Revision\""));

  Output text = Command({"--probe"});
  EXPECT_EQ(0, text.Status);
  EXPECT_EQ(0u,
            text.Out.find(Local("Машина: контейнер\n"
                                "HDD (Hard disk drive): statfs f_fsid (overlay), неустойчив (")))
      << text.Out;
  EXPECT_NE(
      std::string::npos,
      text.Out.find(Local("\n  SerialNumber=C4F19A2\nCPU (Processor): GetSystemInfo, устойчив\n"
                          "  Type=24A\n  Level=6\n  Revision=801\n")))
      << text.Out;

  machine.VolumeFails = true;
  nlohmann::json absent = nlohmann::json::parse(Command({"--probe", "--json"}).Out);
  EXPECT_EQ("absent", absent["devices"][0]["stability"]);
  EXPECT_TRUE(absent["devices"][0]["records"].empty());
}

namespace {

struct MachineCase {
  const char *what;
  bool isVirtual, emulated, container;
  const char *hypervisor, *platform;
  const char *kind;       // "kind" of --probe --json
  const char *firstLine;  // --probe's first line
  const char *cpu;        // the processor's stability
};

const MachineCase kMachines[] = {
    {"physical", false, false, false, "", "", "physical", "Машина: физическа", "stable"},
    {"KVM", true, false, false, "KVM", "", "virtual", "Машина: виртуална машина (хипервизор KVM)",
     "host-dependent"},
    {"Azure in a container", true, false, true, "Microsoft Hyper-V", "Microsoft Azure", "virtual",
     "Машина: виртуална машина (хипервизор Microsoft Hyper-V, платформа Microsoft Azure), "
     "в контейнер",
     "host-dependent"},
    {"EC2 by its firmware alone", true, false, false, "", "Amazon EC2", "virtual",
     "Машина: виртуална машина (платформа Amazon EC2)", "host-dependent"},
    {"x86 on ARM64", false, true, false, "", "", "emulated", "Машина: емулиран процесор",
     "emulated"},
    {"QEMU's TCG", true, true, false, "QEMU (TCG)", "", "emulated",
     "Машина: емулиран процесор (хипервизор QEMU (TCG))", "emulated"},
    {"container", false, false, true, "", "", "container", "Машина: контейнер", "stable"},
};

void Describe(const MachineCase &c, FakePlatform *fake) {
  fake->Machine.Virtual = c.isVirtual;
  fake->Machine.Emulated = c.emulated;
  fake->Machine.Container = c.container;
  fake->Machine.Hypervisor = c.hypervisor;
  fake->Machine.Platform = c.platform;
  if (c.isVirtual || c.emulated) fake->Machine.AddSource("CPUID", "leaf 0x40000000: test");
}

}  // namespace

// --probe names the machine's kind first and says of the processor what
// will change it; a batch run warns of it and still writes the file.
TEST(MachineKind, ProbeAndBatchRunTellTheMachinesKind) {
  TempDir dir;
  for (const MachineCase &c : kMachines) {
    SCOPED_TRACE(c.what);
    FakePlatform machine;
    Describe(c, &machine);
    ScopedPlatform scoped(&machine);
    ScopedEnv env("HARDWARE_SEAL_KEY", kKey);

    Output text = Command({"--probe"});
    ASSERT_EQ(0, text.Status);
    EXPECT_EQ(0u, text.Out.find(Local(c.firstLine) + "\n")) << text.Out;
    if (c.isVirtual || c.emulated) {
      EXPECT_NE(std::string::npos,
                text.Out.find(Local("  според: CPUID (leaf 0x40000000: test)\n")));
    }
    nlohmann::json json = nlohmann::json::parse(Command({"--probe", "--json"}).Out);
    EXPECT_EQ(c.kind, json["machine"]["kind"]);
    EXPECT_EQ(c.container, json["machine"]["container"]);
    if (*c.hypervisor)
      EXPECT_EQ(c.hypervisor, json["machine"]["hypervisor"]);
    else
      EXPECT_TRUE(json["machine"]["hypervisor"].is_null());
    if (*c.platform)
      EXPECT_EQ(c.platform, json["machine"]["platform"]);
    else
      EXPECT_TRUE(json["machine"]["platform"].is_null());
    EXPECT_EQ(c.cpu, json["devices"][1]["stability"]);
    EXPECT_EQ("stable", json["devices"][0]["stability"]);  // the disk's serial follows the disk

    Output batch = Command({"--name", "PC", "--output", dir.Path("pc.si")});
    EXPECT_EQ(0, batch.Status);
    EXPECT_EQ(Local(MsgWritten) + "\n", batch.Out);
    std::string warning;
    if (std::string(c.cpu) == "host-dependent") {
      std::string named = c.hypervisor;
      if (*c.platform) named += (named.empty() ? "" : ", ") + std::string(c.platform);
      warning = MsgHostDependentIdentity(named);
    } else if (std::string(c.cpu) == "emulated") {
      warning = MsgEmulatedIdentity;
    }
    EXPECT_EQ(warning.empty() ? "" : Local(warning) + "\n", batch.Err);
    EXPECT_NE("", ReadFile(dir.Path("pc.si")));
  }
}

#ifndef _WIN32
namespace {

const char kWarning[] = "Файлът ще престане да съответства на машината, когато контейнерът";

// The device description inside a file's Hardware record, opened with the
// key by Crypto++ on its own, not by the program's code.
bool OpenFile(const std::string &bytes, CSISection *description) {
  CSISection file;
  if (!ReadText(bytes, &file)) return false;
  CSIRecord *record = file.GetRecord("Hardware");
  if (record->IsNull()) return false;
  std::string hex = record->GetValue().Get(), sealed;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    sealed += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  CryptoPP::byte key[16] = {};
  std::memcpy(key, kKey, 15);
  CryptoPP::RC2Decryption cipher(key, 16, 1024);
  for (size_t i = 0; i + 8 <= sealed.size(); i += 8)
    cipher.ProcessBlock(reinterpret_cast<CryptoPP::byte *>(&sealed[i]));
  return ReadText(sealed.substr(0, sealed.find_last_not_of(' ') + 1), description);
}

// The records of --probe --json as a description, devices that were read only.
void ProbedDescription(const nlohmann::ordered_json &probe, CSISection *description) {
  for (const auto &device : probe.at("devices")) {
    if (device.at("stability") == "absent") {
      EXPECT_TRUE(device.at("records").empty());
      continue;
    }
    CSISection *section = description->AddSection(device.at("device").get<std::string>().c_str());
    for (const auto &record : device.at("records").items())
      section->SetRecord(record.key().c_str(), record.value().get<std::string>().c_str());
  }
}

std::string Describe(CSISection &section) {
  std::string text;
  for (uint32_t i = 0; i < section.GetItemCount(); i++) {
    CSISection *device = static_cast<CSISection *>(section.GetItem(i));
    for (uint32_t j = 0; j < device->GetItemCount(); j++) {
      CSIRecord *record = static_cast<CSIRecord *>(device->GetItem(j));
      text += std::string(device->GetName().Get()) + "/" + record->GetName().Get() + "=" +
              record->GetValue().Get() + "\n";
    }
  }
  return text;
}

// In the child: a private mount namespace whose root is an overlay of
// empty folders below base, with the libraries and the program's folder
// bound in at their own paths.
bool EnterOverlayRoot(const std::string &base, const std::string &programFolder) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (const char *dir : {"lower", "upper", "work", "merged"})
    fs::create_directory(base + "/" + dir, error);
  std::string merged = base + "/merged";
  std::string options =
      "lowerdir=" + base + "/lower,upperdir=" + base + "/upper,workdir=" + base + "/work";
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) != 0)
    return false;
  for (const char *name :
       {"bin", "sbin", "lib", "lib32", "lib64", "libx32", "usr", "etc", "dev", "proc"}) {
    std::string from = std::string("/") + name, to = merged + from;
    fs::file_status status = fs::symlink_status(from, error);
    if (fs::is_symlink(status)) {
      fs::create_symlink(fs::read_symlink(from, error), to, error);
    } else if (fs::is_directory(status)) {
      fs::create_directories(to, error);
      if (mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) return false;
    }
  }
  std::string to = merged + programFolder;
  fs::create_directories(to, error);
  return mount(programFolder.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         chroot(merged.c_str()) == 0 && chdir("/") == 0;
}

// In the child, as any user may where user namespaces are open to all: a
// user namespace of its own and a mount namespace in it, with /dev/zero
// bound over file; then the address space limited to limit bytes.
bool BindZeroOver(const std::string &file, rlim_t limit) {
  uid_t uid = geteuid();
  gid_t gid = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  auto Write = [](const char *path, const std::string &text) {
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) close(fd);
    return ok;
  };
  struct rlimit memory = {limit, limit};
  return Write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") &&
         Write("/proc/self/setgroups", "deny") &&
         Write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n") &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("/dev/zero", file.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         setrlimit(RLIMIT_AS, &memory) == 0;
}

// In the child: a user namespace of its own in which it is root (uid and
// gid are the caller's outside), as unshare -Urm makes, with a mount
// namespace of its own.
bool EnterUserNamespace(uid_t uid, gid_t gid) {
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  const std::pair<const char *, std::string> maps[] = {
      {"/proc/self/setgroups", "deny"},
      {"/proc/self/uid_map", "0 " + std::to_string(uid) + " 1"},
      {"/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"}};
  for (const auto &map : maps) {
    std::ofstream file(map.first);
    if (!(file << map.second << std::flush)) return false;
  }
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Then the attack: the real /dev kept at realDev, a tmpfs over /dev, and in
// it a link /dev/disk/by-uuid/0BADC0DE to the real node of the root's disk.
bool PlantLink(const std::string &realDev, const std::string &node) {
  std::string link = "/dev/disk/by-uuid/0BADC0DE";
  return mount("/dev", realDev.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0 &&
         mount("tmpfs", "/dev", "tmpfs", 0, "mode=755") == 0 && mkdir("/dev/disk", 0755) == 0 &&
         mkdir("/dev/disk/by-uuid", 0755) == 0 &&
         symlink((realDev + node.substr(std::strlen("/dev"))).c_str(), link.c_str()) == 0;
}

// The node in /dev of the block device that holds the root; empty where
// there is none (an overlay, a tmpfs).
std::string RootDiskNode() {
  struct stat root;
  if (stat("/", &root) != 0 || major(root.st_dev) == 0) return std::string();
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator("/dev", error)) {
    struct stat st;
    if (lstat(entry.path().c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == root.st_dev)
      return entry.path();
  }
  return std::string();
}

}  // namespace

// Every file the probes read is read to a bound: with /dev/zero bound over
// it, --probe still ends, under a memory limit, says what it found, and
// never held much of the endless file (a reading that only fails at the
// limit would, and then still succeed).
TEST(Probe, EndlessSourcesAreReadToABound) {
#ifdef VELMORA_TEST_EMULATOR
  GTEST_SKIP() << "a memory limit would bind " VELMORA_TEST_EMULATOR ", not the program";
#endif
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer reserves more address space than any limit allows.
  GTEST_SKIP() << "a memory limit cannot be set under AddressSanitizer";
#endif
  const rlim_t kLimit = rlim_t(512) << 20;
  const long kMostKiB = 64 << 10;  // the largest child's resident memory
  ProcessResult plain = Inspector({"--probe"}, [&] {
    struct rlimit memory = {kLimit, kLimit};
    return setrlimit(RLIMIT_AS, &memory) == 0;
  });
  ASSERT_EQ(0, plain.Status) << "the limit is too tight for any run: " << plain.Err;
  struct stat root;
  ASSERT_EQ(0, stat("/", &root));
  std::vector<std::string> sources = {"/proc/cpuinfo",
                                      "/sys/class/dmi/id/sys_vendor",
                                      "/sys/class/dmi/id/product_name",
                                      "/sys/class/dmi/id/board_asset_tag",
                                      "/sys/class/dmi/id/chassis_asset_tag",
                                      "/run/systemd/container",
                                      "/sys/devices/system/cpu/cpu0/regs/identification/midr_el1"};
  if (major(root.st_dev) != 0)
    sources.push_back("/sys/dev/block/" + std::to_string(major(root.st_dev)) + ":" +
                      std::to_string(minor(root.st_dev)) + "/uevent");
  std::string missing;
  unsigned tried = 0;
  for (const std::string &source : sources) {
    if (access(source.c_str(), F_OK) != 0) {
      missing += " " + source;
      continue;
    }
    ProcessResult r = Inspector({"--probe"}, [&] { return BindZeroOver(source, kLimit); });
    if (r.Status == kSetupFailed) GTEST_SKIP() << "no user namespace with mounts here";
    tried++;
    EXPECT_EQ(0, r.Status) << source << ": " << r.Err;
    EXPECT_NE(std::string::npos, r.Out.find("CPU")) << source << ": " << r.Out;
    EXPECT_LT(r.Out.size(), 16384u) << source;
    struct rusage usage;
    ASSERT_EQ(0, getrusage(RUSAGE_CHILDREN, &usage));
    EXPECT_LT(usage.ru_maxrss, kMostKiB) << source;
  }
  EXPECT_GT(tried, 0u);
  if (!missing.empty()) std::printf("not on this machine, so not tried:%s\n", missing.c_str());
}

TEST(Probe, ValuesAreWhatTheBatchRunSeals) {
  ProcessResult probe = Inspector({"--probe", "--json"});
  ASSERT_EQ(0, probe.Status) << probe.Err;
  nlohmann::ordered_json json = nlohmann::ordered_json::parse(probe.Out);
  ASSERT_EQ(2u, json.at("devices").size());
  EXPECT_EQ("HDD", json["devices"][0].at("device"));
  EXPECT_EQ("CPU", json["devices"][1].at("device"));
  // The processor is the host's in a virtual machine, the emulator's under
  // an emulator; its own elsewhere. (An unverified machine, as in a user
  // namespace or a container's /dev, may be any of them.)
  const std::string kind = json.at("machine").at("kind");
  if (kind != "unverified") {
    EXPECT_EQ(kind == "virtual"    ? "host-dependent"
              : kind == "emulated" ? "emulated"
                                   : "stable",
              json["devices"][1].at("stability"));
  }
  for (const auto &device : json["devices"]) {
    EXPECT_FALSE(device.at("source").get<std::string>().empty());
    EXPECT_TRUE(device.at("stability") == "stable" || device.at("stability") == "unstable" ||
                device.at("stability") == "absent" || device.at("stability") == "host-dependent" ||
                device.at("stability") == "emulated" || device.at("stability") == "unverified");
  }
  CSISection probed;
  ProbedDescription(json, &probed);

  TempDir dir;
  ProcessResult run = Inspector({"--name", "PC", "--output", dir.Path("pc.si")});
  ASSERT_EQ(0, run.Status) << run.Err;
  CSISection sealed;
  ASSERT_TRUE(OpenFile(ReadFile(dir.Path("pc.si")), &sealed));
  EXPECT_EQ(Describe(sealed), Describe(probed));
  // The key is not needed, and not shown.
  EXPECT_EQ(std::string::npos, probe.Out.find(kKey));
  EXPECT_EQ(0u, RunProcess({VELMORA_INSPECTOR, "--probe"}, {"LC_ALL=C.UTF-8"}).Status);

  // The text form names the same records.
  ProcessResult text = Inspector({"--probe"});
  ASSERT_EQ(0, text.Status);
  for (const auto &device : json["devices"])
    for (const auto &record : device.at("records").items())
      EXPECT_NE(std::string::npos,
                text.Out.find("  " + record.key() + "=" + record.value().get<std::string>() + "\n"))
          << text.Out;
}

TEST(Probe, OverlayRootIsUnstableAndTheBatchRunWarns) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting an overlay needs root";
#ifdef VELMORA_TEST_EMULATOR
  GTEST_SKIP() << "the overlay root has the program, not " VELMORA_TEST_EMULATOR;
#endif
  std::string program = VELMORA_INSPECTOR;
  std::string folder = program.substr(0, program.rfind('/'));
  TempDir probeBase, runBase;
  ProcessResult probe =
      Inspector({"--probe", "--json"}, [&] { return EnterOverlayRoot(probeBase.Root(), folder); });
  if (probe.Status == kSetupFailed) GTEST_SKIP() << "an overlay root cannot be set up here";
  ASSERT_EQ(0, probe.Status) << probe.Err;
  nlohmann::ordered_json json = nlohmann::ordered_json::parse(probe.Out);
  const nlohmann::ordered_json &hdd = json.at("devices").at(0);
  EXPECT_EQ("HDD", hdd.at("device"));
  EXPECT_EQ("unstable", hdd.at("stability"));
  EXPECT_EQ("statfs f_fsid", hdd.at("source"));
  EXPECT_EQ("overlay", hdd.at("detail"));

  // The batch run still writes the file, and says it will not last.
  ProcessResult run = Inspector({"--name", "PC", "--output", "-"},
                                [&] { return EnterOverlayRoot(runBase.Root(), folder); });
  ASSERT_EQ(0, run.Status) << run.Err;
  EXPECT_NE(std::string::npos, run.Err.find(kWarning)) << run.Err;
  EXPECT_NE(std::string::npos, run.Err.find("Пуснете инспектора на хоста")) << run.Err;
  CSISection sealed;
  ASSERT_TRUE(OpenFile(run.Out, &sealed));
  EXPECT_FALSE(sealed.GetSection("HDD")->GetRecord("SerialNumber")->IsNull());

  // On the real root nothing is said, unless that is an overlay too.
  TempDir dir;
  ProcessResult host = Inspector({"--name", "PC", "--output", dir.Path("pc.si")});
  ProcessResult hostProbe = Inspector({"--probe", "--json"});
  bool hostUnstable =
      nlohmann::ordered_json::parse(hostProbe.Out)["devices"][0]["stability"] == "unstable";
  EXPECT_EQ(hostUnstable, host.Err.find(kWarning) != std::string::npos) << host.Err;
}

// In a user namespace of one's own (unshare -Urm) any user can lay out /dev:
// the honest layout and a planted link to the real disk are both
// unverified, and the planted serial is not what is sealed where the
// kernel reads the volume itself (ext2/3/4).
TEST(Probe, UserNamespaceCannotForgeTheVolume) {
#ifdef VELMORA_TEST_EMULATOR
  GTEST_SKIP() << "the namespace runs the program, not " VELMORA_TEST_EMULATOR;
#endif
  uid_t uid = geteuid();
  gid_t gid = getegid();
  auto honest = [&] { return EnterUserNamespace(uid, gid); };
  ProcessResult probe = Inspector({"--probe", "--json"}, honest);
  if (probe.Status == kSetupFailed)
    GTEST_SKIP() << "no user namespace can be made here (unprivileged user namespaces are off)";
  ASSERT_EQ(0, probe.Status) << probe.Err;
  ProcessResult outside = Inspector({"--probe", "--json"});
  ASSERT_EQ(0, outside.Status) << outside.Err;
  const std::string serial =
      nlohmann::ordered_json::parse(outside.Out)["devices"][0]["records"].value("SerialNumber", "");

  nlohmann::ordered_json json = nlohmann::ordered_json::parse(probe.Out);
  EXPECT_EQ("unverified", json["machine"]["kind"]);
  ASSERT_FALSE(json["machine"]["unverified"].empty());
  EXPECT_EQ("user-namespace", json["machine"]["unverified"][0]["cause"]);
  EXPECT_EQ("/proc/self/uid_map: 0 " + std::to_string(uid) + " 1",
            json["machine"]["unverified"][0]["detail"]);
  if (json["devices"][0]["stability"] != "absent") {
    EXPECT_EQ("unverified", json["devices"][0]["stability"]);
    EXPECT_EQ(serial, json["devices"][0]["records"].value("SerialNumber", ""));
  }

  // The first namespace's map bound over its own: read through the mount,
  // it would say the first namespace. Kernels before 5.6 (no openat2)
  // cannot tell.
  auto forgedMap = [&] {
    return EnterUserNamespace(uid, gid) &&
           mount("/proc/1/uid_map", "/proc/self/uid_map", nullptr, MS_BIND, nullptr) == 0;
  };
  ProcessResult forged = Inspector({"--probe", "--json"}, forgedMap);
  if (forged.Status != kSetupFailed && syscall(SYS_openat2, -1, "", nullptr, 0) == -1 &&
      errno != ENOSYS) {
    ASSERT_EQ(0, forged.Status) << forged.Err;
    json = nlohmann::ordered_json::parse(forged.Out);
    EXPECT_EQ("unverified", json["machine"]["kind"]);
    EXPECT_EQ("uid-map-unreadable", json["machine"]["unverified"][0]["cause"]) << forged.Out;
  }

  std::string node = RootDiskNode();
  if (node.empty()) GTEST_SKIP() << "the root is on no block device in /dev to plant a link to";
  struct statfs fs;
  bool ext = statfs("/", &fs) == 0 && fs.f_type == 0xEF53;
  TempDir dir;
  std::string realDev = dir.Path("dev");
  ASSERT_EQ(0, mkdir(realDev.c_str(), 0755));
  auto planted = [&] { return EnterUserNamespace(uid, gid) && PlantLink(realDev, node); };
  ProcessResult plantedProbe = Inspector({"--probe", "--json"}, planted);
  ASSERT_EQ(0, plantedProbe.Status) << plantedProbe.Err;
  json = nlohmann::ordered_json::parse(plantedProbe.Out);
  const auto &hdd = json["devices"][0];
  EXPECT_EQ("/dev/disk/by-uuid/0BADC0DE", hdd["detail"]) << plantedProbe.Out;
  EXPECT_EQ("unverified", hdd["stability"]);
  EXPECT_EQ("unverified", json["machine"]["kind"]);
  EXPECT_EQ(
      nlohmann::ordered_json::parse(R"({"cause": "dev-not-devtmpfs", "detail": "/dev: tmpfs"})"),
      json["machine"]["unverified"].back());

  ProcessResult run = Inspector({"--name", "PC", "--output", "-"}, planted);
  ASSERT_EQ(0, run.Status) << run.Err;
  EXPECT_NE(std::string::npos, run.Err.find("не са потвърдени")) << run.Err;
  CSISection sealed;
  ASSERT_TRUE(OpenFile(run.Out, &sealed));
  std::string sealedSerial = sealed.GetSection("HDD")->GetRecord("SerialNumber")->ValueRef().Get();
  if (ext) {
    EXPECT_EQ(serial, sealedSerial);
    EXPECT_EQ("BADC0DE", hdd["contradicted"]["value"]);
    EXPECT_EQ(serial, hdd["contradicted"]["kernel_value"]);
    EXPECT_NE(std::string::npos, run.Err.find("е BADC0DE, а според ядрото (statfs f_fsid) е " +
                                              serial + "; запечатан е " + serial))
        << run.Err;
  }
  WriteFile(dir.Path("pc.si"), run.Out);
  ProcessResult check = Inspector({"--check", dir.Path("pc.si")}, planted);
  EXPECT_EQ(0, check.Status) << check.Err;
  EXPECT_NE(
      std::string::npos,
      check.Out.find("Машината съвпада с файла.\n  Стойностите на машината не са потвърдени: "))
      << check.Out;
}
#endif
