// --probe and --check on the real machine, run as the installed program is
// run; and a root run inside an overlay, as in a container.
#include <cryptopp/rc2.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "si/SISection.h"
#include "tests/support/Process.h"
#include "tests/support/SIText.h"
#include "tests/support/TempDir.h"

namespace {

const char kKey[] = "TestKey12345678";
const char kWarning[] = "Файлът ще престане да съответства на машината, когато контейнерът";

std::vector<std::string> Env() {
  return {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", std::string("HARDWARE_SEAL_KEY=") + kKey};
}

ProcessResult Inspector(std::vector<std::string> args,
                        const std::function<bool()> &setup = nullptr) {
  args.insert(args.begin(), VELMORA_INSPECTOR);
  return RunProcess(args, Env(), "", setup);
}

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

}  // namespace

// Every file the probes read is read to a bound: with /dev/zero bound over
// it, --probe still ends, under a memory limit, says what it found, and
// never held much of the endless file (a reading that only fails at the
// limit would, and then still succeed).
TEST(Probe, EndlessSourcesAreReadToABound) {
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
  // an emulator; its own elsewhere.
  const std::string kind = json.at("machine").at("kind");
  EXPECT_EQ(kind == "virtual"    ? "host-dependent"
            : kind == "emulated" ? "emulated"
                                 : "stable",
            json["devices"][1].at("stability"));
  for (const auto &device : json["devices"]) {
    EXPECT_FALSE(device.at("source").get<std::string>().empty());
    EXPECT_TRUE(device.at("stability") == "stable" || device.at("stability") == "unstable" ||
                device.at("stability") == "absent" || device.at("stability") == "host-dependent" ||
                device.at("stability") == "emulated");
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

TEST(Check, FileJustWrittenMatches) {
  TempDir dir;
  ASSERT_EQ(0, Inspector({"--name", "PC", "--output", dir.Path("pc.si")}).Status);
  ProcessResult check = Inspector({"--check", dir.Path("pc.si")});
  EXPECT_EQ(0, check.Status) << check.Err;
  EXPECT_NE(std::string::npos, check.Out.find("Машината съвпада с файла.")) << check.Out;

  ProcessResult json = Inspector({"--check", dir.Path("pc.si"), "--json"});
  ASSERT_EQ(0, json.Status) << json.Err;
  nlohmann::ordered_json result = nlohmann::ordered_json::parse(json.Out);
  EXPECT_TRUE(result.at("match").get<bool>());
  EXPECT_TRUE(result.at("differing").empty());
  ASSERT_GE(result.at("records").size(), 3u);
  for (const auto &record : result["records"]) {
    EXPECT_TRUE(record.at("match").get<bool>());
    EXPECT_EQ(record.at("file"), record.at("machine"));
  }
  EXPECT_EQ(std::string::npos, (check.Out + check.Err + json.Out + json.Err).find(kKey));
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
