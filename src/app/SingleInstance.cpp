#include "app/SingleInstance.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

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

}  // namespace

std::string InstanceSocketPath(const std::string& folder, const std::string& settingsPath) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(settingsPath, error);
  if (error) path = std::filesystem::absolute(settingsPath, error).lexically_normal();
  char name[32];
  std::snprintf(name, sizeof name, "instance-%016llx",
                static_cast<unsigned long long>(Fnv1a(path.string())));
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
