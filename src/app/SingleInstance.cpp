#include "app/SingleInstance.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/Text.h"

namespace deskwand {

namespace {

// FNV-1a: short, stable across runs and builds, and enough to tell settings files apart.
uint64_t Fnv1a(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// `rest` ("/a/./b/../c") appended to the resolved `base` one name at a time,
// "." dropped and ".." taking back the name before it.
std::string Appended(std::string base, std::string_view rest) {
  if (base == "/") base.clear();
  while (!rest.empty()) {
    const size_t slash = rest.find('/', 1);
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    if (part == "/" || part == "/.") continue;
    if (part == "/..") {
      const size_t last = base.rfind('/');
      base.resize(last == std::string::npos ? 0 : last);
      continue;
    }
    base += part;
  }
  return base.empty() ? "/" : base;
}

// The file's absolute path with links, "." and ".." resolved as far as it
// exists (the settings file itself may not, before the first start). By
// realpath, not std::filesystem: the library's path code would be 0.1 MB of
// the program's resident memory for this one call.
std::string ResolvedPath(const std::string& path) {
  std::string whole = path;
  if (whole.empty() || whole[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return path;
    whole = std::string(cwd) + "/" + whole;
  }
  for (size_t end = whole.size(); end > 0; end = whole.rfind('/', end - 1)) {
    const std::unique_ptr<char, decltype(&std::free)> real(
        realpath(whole.substr(0, end).c_str(), nullptr), &std::free);
    if (real) return Appended(real.get(), std::string_view(whole).substr(end));
  }
  return Appended({}, whole);
}

}  // namespace

std::string InstanceSocketPath(const std::string& folder, const std::string& settingsPath) {
  char name[32];
  std::snprintf(name, sizeof name, "instance-%016llx",
                static_cast<unsigned long long>(Fnv1a(ResolvedPath(settingsPath))));
  return folder + "/" + name;
}

std::string HandOverLine(const HandOver& handOver) {
  if (!handOver.connectTo) return "raise\n";
  return "connect " + IpToText(*handOver.connectTo) + "\n";
}

std::optional<HandOver> ParseHandOverLine(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line == "raise") return HandOver{};
  constexpr std::string_view kConnect = "connect ";
  if (!line.starts_with(kConnect)) return std::nullopt;
  const auto address = ParseIpv4(line.substr(kConnect.size()));
  if (!address) return std::nullopt;
  return HandOver{address};
}

}  // namespace deskwand
