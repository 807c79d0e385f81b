/*
 * Checks how an update package is verified, and how it is then written to disk. verify_minisign
 * takes the signature as plain minisign text and a key from parse_public_key, while verify_package
 * takes signature and key file wrapped in base64 and turns a rejection into the update error and a
 * log line. A test signer makes the keys and signatures, so no fixed key is needed. The base64
 * decoder that the wrapping relies on has its own test.
 */
#include "core/update/minisign.hpp"

#include <gtest/gtest.h>

#include "base/base64.hpp"
#include "base/log.hpp"
#include "base/read_file.hpp"
#include "core/update/package_staging.hpp"
#include "support/minisign_signer.hpp"
#include "support/temp_dir.hpp"

namespace zarvo::core::update {
namespace {

using testing::base64;
using TestSigner = testing::MinisignSigner;

const std::string kPackage = "#!/bin/sh\necho installiert\n";

std::string replace_line(const std::string& text, std::size_t index, const std::string& line) {
  std::vector<std::string> lines;
  std::string current;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  lines[index] = line;
  std::string joined;
  for (const auto& l : lines) joined += l + "\n";
  return joined;
}

TEST(Minisign, GoodSignaturesPass) {
  const TestSigner signer;
  const auto key = parse_public_key(signer.public_key_file());
  ASSERT_TRUE(key);
  EXPECT_TRUE(verify_minisign(kPackage, signer.sign(kPackage, true), *key));
  EXPECT_TRUE(verify_minisign(kPackage, signer.sign(kPackage, false), *key));
  EXPECT_TRUE(verify_package(kPackage, base64(signer.sign(kPackage)), base64(signer.public_key_file())));
}

TEST(Minisign, EveryAlterationIsRejected) {
  const TestSigner signer;
  const TestSigner other("87654321");
  // Has the same key id as signer but a key pair of its own, so a verifier that compared only the
  // ids would let its signature pass.
  const TestSigner same_id_other_key;
  const auto key = parse_public_key(signer.public_key_file()).value();
  const std::string good = signer.sign(kPackage);
  const std::string tampered_comment = replace_line(good, 2, "trusted comment: timestamp:2 file:pkg");
  // 64 bytes are the right length for an Ed25519 signature, so this line decodes and the check of
  // the signature itself has to fail.
  const std::string swapped_global = replace_line(good, 3, base64(std::string(64, 'x')));
  // In the last case, two bytes of algorithm, eight of key id and 64 of signature make up the full
  // 74 bytes, so the case is not turned down for its length.
  const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> cases{
      {"tampered file", {kPackage + " ", good}},
      {"empty file", {"", good}},
      {"wrong key id", {kPackage, other.sign(kPackage)}},
      {"other key, same id", {kPackage, same_id_other_key.sign(kPackage)}},
      {"tampered trusted comment", {kPackage, tampered_comment}},
      {"bad global signature", {kPackage, swapped_global}},
      {"not minisign", {kPackage, "hello"}},
      {"bad base64", {kPackage, replace_line(good, 1, "!!!!")}},
      {"unknown algorithm", {kPackage, replace_line(good, 1, base64("Xx12345678" + std::string(64, 'a')))}},
  };
  for (const auto& [name, input] : cases) {
    EXPECT_FALSE(verify_minisign(input.first, input.second, key)) << name;
  }
}

TEST(Minisign, RejectedPackageIsTheUpdateErrorAndLogged) {
  log::LogCapture capture;
  const TestSigner signer;
  const TestSigner stranger;
  const auto verified = verify_package(kPackage, base64(stranger.sign(kPackage)), base64(signer.public_key_file()));
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error(), AppError(ErrorKind::update, std::string(kSignatureInvalidText)));
  EXPECT_EQ(capture.with_message("Signatur des Aktualisierungspakets nicht gültig", "zarvo_voice_lib::commands::update")
                .size(),
            1u);
  // Text that cannot be decoded, whether signature or key, comes back as a failed result, just
  // like a wrong signature.
  EXPECT_FALSE(verify_package(kPackage, "not base64", base64(signer.public_key_file())));
  EXPECT_FALSE(verify_package(kPackage, base64(signer.sign(kPackage)), "not a key"));
}

// Five bytes need seven characters and one "=" to reach a multiple of four; without it the same
// text is refused. So is "-", which belongs to the URL alphabet and not the standard one.
TEST(Base64, DecodesOnlyPaddedStandardText) {
  EXPECT_EQ(base64_decode("aGFsbG8="), "hallo");
  EXPECT_EQ(base64_decode("aGFsbG8h"), "hallo!");
  EXPECT_EQ(base64_decode("aGE="), "ha");
  EXPECT_EQ(base64_decode("aA=="), "h");
  EXPECT_EQ(base64_decode("aGFsbG8"), std::nullopt);
  EXPECT_EQ(base64_decode("aG-sbG8="), std::nullopt);
  EXPECT_EQ(base64_decode(""), std::nullopt);
}

TEST(PrivatePackage, WrittenIntoAFreshOwnerOnlyFolder) {
  testing::TempDir temp;
  const auto first = write_private_package(temp.path(), kPackage);
  const auto second = write_private_package(temp.path(), kPackage);
  ASSERT_TRUE(first && second);
  // Each write gets a folder of its own, so the same package written twice does not replace the
  // first copy.
  EXPECT_NE(first->parent_path(), second->parent_path());
  EXPECT_EQ(first->parent_path().parent_path(), temp.path());
  EXPECT_EQ(std::filesystem::status(first->parent_path()).permissions(), std::filesystem::perms::owner_all);
  // The file has the owner's execute bit as well, which a package that is a script, like kPackage,
  // needs in order to be started.
  EXPECT_EQ(std::filesystem::status(*first).permissions(), std::filesystem::perms::owner_all);
  EXPECT_EQ(read_file_bytes(*first).value(), kPackage);
}

}  // namespace
}  // namespace zarvo::core::update
