// Taking the CUDA runtime libraries out of a downloaded .tar.xz archive. The
// first byte picks how the rest is read: as the downloaded file itself, for
// the decoders, or as a list of entries that the target packs into a .tar.xz
// first, so that inputs get past the compression's and the tar headers'
// checksums to the entry rules. For a packed list the outcome is known and
// checked: the first entry of each wanted name must be a regular file for
// the extraction to succeed, the placed files hold its bytes, and nothing
// else ever lands in the folder, neither a link nor a file under another
// name.

#include <archive.h>
#include <archive_entry.h>
#include <lzma.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/read_file.hpp"
#include "fuzz_input.hpp"
#include "speech/cuda/extract_runtime.hpp"

namespace fs = std::filesystem;
using zarvo::speech::cuda::RuntimeArchive;

namespace {

const RuntimeArchive kArchive{
    "/archive.tar.xz",
    std::string(64, '0'),
    0,
    {{"a/lib/libcublas.so.1", "libcublas.so.1"}, {"a/lib/libcublasLt.so.1", "libcublasLt.so.1"}}};

// Names an entry may carry: the wanted ones, near misses, and a way out of
// the folder.
constexpr std::array<const char*, 6> kNames{"a/lib/libcublas.so.1",   "a/lib/libcublasLt.so.1",
                                            "./a/lib/libcublas.so.1", "a/lib/libcublas.so.1/x",
                                            "../libcublas.so.1",      "libcublasLt.so.1"};

struct Entry {
  std::string name;
  unsigned kind;  // 0 a file, 1 a symbolic link, 2 a hard link, 3 a folder
  std::string data;
};

// More entries than the wanted ones and their near misses add nothing but
// time.
constexpr std::size_t kMaxEntries = 32;

// Each entry: a kind byte, a name byte, a length byte, then that many bytes
// of data (a file's content, or a link's target).
std::vector<Entry> entries_of(std::string_view input) {
  std::vector<Entry> entries;
  while (input.size() >= 3 && entries.size() < kMaxEntries) {
    Entry entry{kNames[std::uint8_t(input[1]) % kNames.size()], std::uint8_t(input[0]) % 4u, {}};
    const std::size_t length = std::min<std::size_t>(std::uint8_t(input[2]), input.size() - 3);
    entry.data = input.substr(3, length);
    input.remove_prefix(3 + length);
    entries.push_back(std::move(entry));
  }
  return entries;
}

la_ssize_t append(archive*, void* out, const void* bytes, std::size_t size) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
  return la_ssize_t(size);
}

// A link needs a target to be written as one; the target ends at its first
// zero byte.
std::string link_target(const Entry& e) {
  const std::string target = e.data.c_str();
  return target.empty() ? kNames[0] : target;
}

// The tar stream in xz with the smallest dictionary: the decoder's
// allocations then cost little, where libarchive's own xz writer would take
// most of each input's time.
std::string compressed(const std::string& tar) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 0);
  options.dict_size = LZMA_DICT_SIZE_MIN;
  std::array<lzma_filter, 2> filters{{{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}}};
  std::string out(lzma_stream_buffer_bound(tar.size()), '\0');
  std::size_t used = 0;
  if (lzma_stream_buffer_encode(filters.data(), LZMA_CHECK_CRC32, nullptr,
                                reinterpret_cast<const std::uint8_t*>(tar.data()), tar.size(),
                                reinterpret_cast<std::uint8_t*>(out.data()), &used, out.size()) != LZMA_OK) {
    zarvo::fuzz::finding("the test archive could not be compressed");
  }
  out.resize(used);
  return out;
}

std::string packed(const std::vector<Entry>& entries) {
  std::string tar;
  archive* writer = archive_write_new();
  archive_write_set_format_pax_restricted(writer);
  if (archive_write_open2(writer, &tar, nullptr, append, nullptr, nullptr) != ARCHIVE_OK) {
    zarvo::fuzz::finding("the test archive could not be opened for writing");
  }
  for (const auto& e : entries) {
    archive_entry* header = archive_entry_new();
    archive_entry_set_pathname(header, e.name.c_str());
    archive_entry_set_perm(header, 0644);
    archive_entry_set_filetype(header, e.kind == 1 ? AE_IFLNK : e.kind == 3 ? AE_IFDIR : AE_IFREG);
    if (e.kind == 1) archive_entry_set_symlink(header, link_target(e).c_str());
    if (e.kind == 2) archive_entry_set_hardlink(header, link_target(e).c_str());
    archive_entry_set_size(header, e.kind == 0 ? std::int64_t(e.data.size()) : 0);
    archive_write_header(writer, header);
    if (e.kind == 0) archive_write_data(writer, e.data.data(), e.data.size());
    archive_entry_free(header);
  }
  if (archive_write_close(writer) != ARCHIVE_OK) zarvo::fuzz::finding("the test archive could not be written");
  archive_write_free(writer);
  return compressed(tar);
}

// What a wanted file must hold after the extraction: the first entry of its
// name when that is a file, else nothing (and the extraction fails). A
// folder's name is written with a slash at its end, so it never matches.
std::optional<std::string> expected_content(const std::vector<Entry>& entries, const std::string& wanted) {
  for (const auto& e : entries) {
    if (e.name == wanted && e.kind != 3) return e.kind == 0 ? std::optional(e.data) : std::nullopt;
  }
  return std::nullopt;
}

void check_outcome(const std::vector<Entry>& entries, const fs::path& shared, bool extracted) {
  std::vector<std::optional<std::string>> expected;
  for (const auto& file : kArchive.files) expected.push_back(expected_content(entries, file.entry));
  if (extracted != std::ranges::all_of(expected, [](const auto& content) { return content.has_value(); })) {
    zarvo::fuzz::finding("the extraction's outcome is not the archive's");
  }
  for (std::size_t i = 0; extracted && i < expected.size(); ++i) {
    const auto placed = shared / kArchive.files[i].name;
    if (fs::is_symlink(placed) || !fs::is_regular_file(placed)) zarvo::fuzz::finding("a wanted file is not a file");
    if (zarvo::read_file_bytes(placed) != *expected[i]) zarvo::fuzz::finding("a placed file differs from its entry");
  }
  for (const auto& item : fs::directory_iterator(shared)) {
    const auto name = item.path().filename().string();
    const bool ours = std::ranges::any_of(
        kArchive.files, [&](const auto& file) { return name == file.name || name == file.name + ".part"; });
    if (!ours || item.is_symlink()) zarvo::fuzz::finding("the extraction placed something it should not");
  }
  if (fs::exists(shared.parent_path() / "libcublas.so.1")) zarvo::fuzz::finding("an entry left the folder");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto shared = zarvo::fuzz::scratch_folder() / "shared";
  fs::create_directories(shared);
  const auto input = zarvo::fuzz::as_text(data + 1, size - 1);
  const bool as_entries = data[0] % 2 == 1;
  const auto entries = as_entries ? entries_of(input) : std::vector<Entry>{};
  const auto path = zarvo::fuzz::write_input("archive.tar.xz", as_entries ? packed(entries) : std::string(input));
  const bool extracted = static_cast<bool>(zarvo::speech::cuda::extract_cuda_files(kArchive, shared, path));
  if (as_entries) check_outcome(entries, shared, extracted);
  fs::remove_all(shared);
  return 0;
}
