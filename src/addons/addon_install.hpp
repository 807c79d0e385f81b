#pragma once
// Putting an add-on into the add-on folder from its source, replacing an
// installed version, and taking it out again. The caller holds the host's
// installation lock, so two of these never share the temporaries.

#include <asio.hpp>

#include <filesystem>
#include <memory>
#include <string>

#include "addons/addon_host.hpp"
#include "addons/addon_manifest.hpp"
#include "base/result.hpp"

namespace zarvo::addons {

inline constexpr std::string_view kDownloadName = ".download";
inline constexpr std::string_view kUnpackName = ".entpackt";

struct InstalledAddon {
  AddonManifest manifest;
  std::string source_text;
  std::string package_sha256;
};

// Downloads, unpacks and checks the package, stops the add-on of its id and
// moves it into place. The previous version stays until the new one is in
// place and is put back when the move fails.
asio::awaitable<Result<InstalledAddon>> install_from_source(std::shared_ptr<AddonHost> host, std::string source);
// An update that ended between moving the old version aside and the new one
// in left the old one beside its place: it goes back there, or goes when a
// complete add-on stands in its place already.
void recover_interrupted_updates(const std::filesystem::path& folder);

asio::awaitable<Result<void>> remove_addon(std::shared_ptr<AddonHost> host, std::string id);

}  // namespace zarvo::addons
