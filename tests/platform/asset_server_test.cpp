/*
 * Checks how the embedded pages get from the generated table to an answer. AssetServer looks up
 * the request path, falls back to the main page for unknown paths and unpacks the stored Brotli
 * data; the tests compare the result with the fixture files on disk. The table itself, the choice
 * of content type and the tool that generates such tables are tested separately.
 */
#include "platform/asset_server.hpp"
#include "support/build_paths.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/content_type.hpp"
#include "platform/fixture_assets.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::platform {
namespace {

// Expects a path with a leading slash, as in the table. Binary mode keeps the bytes exact for the
// comparison; a file that cannot be opened gives an empty string.
std::string fixture_file(const std::string& path) {
  std::ifstream in(std::string(zarvo::testing::paths::source_dir) + "/tests/platform/fixtures/dist" + path,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AssetServer, ServesTheEmbeddedFilesWithTheirContentTypes) {
  const AssetServer server(testing::fixture_assets());
  struct Case {
    const char* request;
    const char* answered_by;
    const char* content_type;
  };
  // The lookup respects case, so "/INDEX.HTML" is answered by the fallback, not by a direct match.
  // A missing script also gets the main page, with the type of HTML.
  const Case cases[] = {
      {"/", "/index.html", "text/html; charset=utf-8"},
      {"/index.html", "/index.html", "text/html; charset=utf-8"},
      {"/voicebar.html", "/voicebar.html", "text/html; charset=utf-8"},
      {"/bearbeiten.html", "/bearbeiten.html", "text/html; charset=utf-8"},
      {"/assets/probe.js", "/assets/probe.js", "text/javascript; charset=utf-8"},
      {"/assets/style.css", "/assets/style.css", "text/css; charset=utf-8"},
      {"/assets/logo.png", "/assets/logo.png", "image/png"},
      // Page routes and anything else not in the table load the main page.
      {"/einstellungen", "/index.html", "text/html; charset=utf-8"},
      {"/assets/fehlt.js", "/index.html", "text/html; charset=utf-8"},
      {"/INDEX.HTML", "/index.html", "text/html; charset=utf-8"},
  };
  for (const auto& c : cases) {
    const auto served = server.serve(c.request);
    ASSERT_TRUE(served) << c.request;
    EXPECT_EQ(served->path, c.answered_by) << c.request;
    EXPECT_EQ(served->content_type, c.content_type) << c.request;
    EXPECT_EQ(served->body, fixture_file(c.answered_by)) << c.request;
  }
  // A fixed size, so that two equally empty bodies cannot pass for a match.
  EXPECT_EQ(server.serve("/assets/logo.png")->body.size(), 76u);
}

TEST(AssetServer, GeneratedTableIsSortedCompressedAndComplete) {
  const auto table = testing::fixture_assets();
  ASSERT_EQ(table.size(), 6u);
  // Compares the paths alone. Two equal neighbours would pass this check, which is why the number
  // of entries is checked too.
  EXPECT_TRUE(std::ranges::is_sorted(table, {}, &EmbeddedAsset::path));
  for (const auto& asset : table) {
    EXPECT_EQ(asset.content_type, content_type_for(asset.path)) << asset.path;
    // original_size is the length after unpacking, so it has to equal the file on disk.
    EXPECT_EQ(asset.original_size, fixture_file(std::string(asset.path)).size()) << asset.path;
  }
}

TEST(AssetServer, FailsWithoutAMainPageOrOnADamagedStream) {
  // The fallback needs "/index.html" in the table; with an empty table there is nothing left to
  // serve.
  EXPECT_FALSE(AssetServer({}).serve("/"));

  const unsigned char damaged[] = {0xff, 0x00, 0x13};
  // The path is found, so the failure comes from unpacking. It is reported as an internal error
  // and not covered up by a fallback.
  const EmbeddedAsset table[] = {{"/index.html", "text/html; charset=utf-8", damaged, 100}};
  const auto served = AssetServer(table).serve("/index.html");
  ASSERT_FALSE(served);
  EXPECT_EQ(served.error().kind(), ErrorKind::internal);
}

TEST(ContentType, FollowsTheExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  // Only a dot in the last path segment starts an extension, so "/ordner.x/ohne" has none. Case
  // matters as well: ".HTML" gets the general binary type.
  const Case cases[] = {
      {"/a.html", "text/html; charset=utf-8"},
      {"/assets/m-1.js", "text/javascript; charset=utf-8"},
      {"/x.mjs", "text/javascript; charset=utf-8"},
      {"/s.css", "text/css; charset=utf-8"},
      {"/logo.png", "image/png"},
      {"/i.svg", "image/svg+xml"},
      {"/f.woff2", "font/woff2"},
      {"/d.json", "application/json"},
      {"/ohne", "application/octet-stream"},
      {"/ordner.x/ohne", "application/octet-stream"},
      {"/a.HTML", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

TEST(EmbedTool, MissingPageFolderGivesAnEmptyTable) {
  testing::TempDir dir;
  const auto output = dir.path() / "leer.cpp";
  // The arguments are the page folder, the output file and the qualified name of the function to
  // generate, whose namespace part must turn up in the output.
  const auto command = std::string(zarvo::testing::paths::build_dir) + "/tools/zarvo_embed_assets " +
                       (dir.path() / "fehlt").string() + " " + output.string() + " zarvo::leer::assets";
  // A missing folder is not an error for the tool: it exits with 0 and still writes a source file,
  // with a span of length 0.
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(output);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("namespace zarvo::leer {"), std::string::npos);
  EXPECT_NE(text.find("std::span(kAssets, 0)"), std::string::npos);
}

}  // namespace
}  // namespace zarvo::platform
