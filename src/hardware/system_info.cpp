/*
 * Builds the processor and memory report from text files under the proc and sys roots plus a brand
 * string. The online CPU list comes first: its length is the logical count, and its numbers tell
 * physical_cores which per-CPU folders to read, so an unreadable list also leaves the core count
 * unknown and skips the brand. The parsing helpers turn bad input into an empty or zero result;
 * detect_system then fills in the fallbacks and logs the finished record once.
 */
#include "hardware/system_info.hpp"

#include <charconv>
#include <set>
#include <vector>

#include "base/log.hpp"
#include "base/read_file.hpp"
#include "hardware/cpu_brand.hpp"

namespace zarvo::hardware {
namespace {

// Takes decimal digits only and needs the whole text consumed: "12" gives 12, while "", "-1", "
// 12", "12x" and a value past 64 bits give none.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string_view trim_ascii(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// The kernel numbers at most this many CPUs (its largest NR_CPUS); a list
// beyond it is no kernel's, and a range up to 2^64 - 1 would never end.
constexpr std::uint64_t kMaxCpus = 8192;

// A kernel CPU list such as "0-3,6,8-9"; none when malformed.
std::optional<std::vector<std::uint64_t>> parse_cpu_list(std::string_view list) {
  std::vector<std::uint64_t> cpus;
  list = trim_ascii(list);
  while (!list.empty()) {
    const auto comma = list.find(',');
    const auto item = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    const auto dash = item.find('-');
    const auto first = parse_number(item.substr(0, dash));
    // An item without a dash is a range of one, so "6" gives 6 for both ends.
    const auto last = dash == std::string_view::npos ? first : parse_number(item.substr(dash + 1));
    if (!first || !last || *first > *last || *last >= kMaxCpus) return std::nullopt;
    // Bounds the total before the vector grows, since overlapping ranges could each pass the check
    // above. A range adds last - first + 1 entries: with 8190 held, "0-1" still fits (8190 + 1 <
    // 8192), but "0-2" is refused.
    if (cpus.size() + (*last - *first) >= kMaxCpus) return std::nullopt;
    for (auto cpu = *first; cpu <= *last; ++cpu) cpus.push_back(cpu);
  }
  return cpus;
}

std::filesystem::path cpu_folder(const SystemSources& sources) { return sources.sys / "devices/system/cpu"; }

// A missing file and a malformed list both end as an empty vector, which detect_system takes as no
// known processor.
std::vector<std::uint64_t> online_cpus(const SystemSources& sources) {
  const auto text = read_regular_file(cpu_folder(sources) / "online");
  const auto cpus = text ? parse_cpu_list(*text) : std::nullopt;
  return cpus.value_or(std::vector<std::uint64_t>{});
}

// Logical processors that share a core list the same siblings; a core the
// kernel does not describe leaves the count unknown.
std::optional<std::uint32_t> physical_cores(const SystemSources& sources, const std::vector<std::uint64_t>& cpus) {
  // The set collapses equal sibling lists: four CPUs that read "0,2", "1,3", "0,2" and "1,3" make
  // two cores.
  std::set<std::string> cores;
  for (const auto cpu : cpus) {
    const auto siblings =
        read_regular_file(cpu_folder(sources) / ("cpu" + std::to_string(cpu)) / "topology/core_cpus_list");
    if (!siblings) return std::nullopt;
    cores.insert(std::string(trim_ascii(*siblings)));
  }
  // Without CPUs nothing was read, so the count is unknown rather than 0.
  if (cores.empty()) return std::nullopt;
  return static_cast<std::uint32_t>(cores.size());
}

// A "Name:   12345 kB" line of /proc/meminfo, in MiB; 0 when absent.
std::uint64_t meminfo_mb(std::string_view meminfo, std::string_view name) {
  while (!meminfo.empty()) {
    const auto end = meminfo.find('\n');
    auto line = meminfo.substr(0, end);
    meminfo = end == std::string_view::npos ? std::string_view{} : meminfo.substr(end + 1);
    // The colon must follow the name at once, or a longer field name with the same beginning would
    // match.
    if (!line.starts_with(name) || !line.substr(name.size()).starts_with(':')) continue;
    line = trim_ascii(line.substr(name.size() + 1));
    if (!line.ends_with(" kB")) return 0;
    const auto kib = parse_number(trim_ascii(line.substr(0, line.size() - 3)));
    // Rounds down to whole MiB: 2047 kB gives 1, 16384000 kB gives 16000.
    return kib ? (*kib * 1024) >> 20 : 0;
  }
  return 0;
}

void log_system(const SystemInfo& info) {
  if (info.physical_cores) {
    log::info(kSystemLogTarget, "Rechner erkannt",
              {{"cpu", info.cpu},
               {"kerne", *info.physical_cores},
               {"threads", info.logical_cores},
               {"ram_mb", info.total_ram_mb}});
  } else {
    log::info(kSystemLogTarget, "Rechner erkannt",
              {{"cpu", info.cpu}, {"threads", info.logical_cores}, {"ram_mb", info.total_ram_mb}});
  }
}

}  // namespace

SystemInfo detect_system(const SystemSources& sources) {
  SystemInfo info;
  const auto meminfo = read_regular_file(sources.proc / "meminfo").value_or("");
  info.total_ram_mb = meminfo_mb(meminfo, "MemTotal");
  info.available_ram_mb = meminfo_mb(meminfo, "MemAvailable");
  const auto cpus = online_cpus(sources);
  info.logical_cores = cpus.empty() ? 1 : static_cast<std::uint32_t>(cpus.size());
  info.physical_cores = physical_cores(sources, cpus);
  // A system that knows of no logical processor is not trusted to name one.
  const auto read_brand = sources.cpu_brand_bytes != nullptr ? sources.cpu_brand_bytes : cpuid_brand_bytes;
  const auto brand = cpus.empty() ? std::string() : cpu_brand_from_bytes(read_brand());
  info.cpu = brand.empty() ? std::string(kUnknownProcessor) : brand;
  log_system(info);
  return info;
}

}  // namespace zarvo::hardware
