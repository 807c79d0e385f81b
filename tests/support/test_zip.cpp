/*
 * Writes a ZIP file from entries in memory; libzip reads their bytes only in zip_close, so
 * `entries` must stay unchanged until then.
 */
#include "support/test_zip.hpp"

#include <sys/stat.h>
#include <zip.h>

#include <stdexcept>

namespace zarvo::testing {

void write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (archive == nullptr) throw std::runtime_error("zip_open failed for " + path.string());
  for (const auto& entry : entries) {
    zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    const auto index = zip_file_add(archive, entry.path.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // A source belongs to the archive only after a successful add.
      zip_source_free(source);
      zip_discard(archive);
      throw std::runtime_error("zip_file_add failed for " + entry.path);
    }
    if (entry.link) {
      // The Unix mode sits in the upper 16 bits: 0120777 is 0xA1FF, giving 0xA1FF0000.
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       (S_IFLNK | 0777u) << 16);
    }
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed for " + path.string());
}

}  // namespace zarvo::testing
