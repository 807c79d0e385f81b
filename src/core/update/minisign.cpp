/*
 * Parses minisign key and signature texts and checks a file against them with OpenSSL. Both texts
 * are cut into lines, decoded from base64 and taken apart at fixed offsets: 2 bytes of algorithm,
 * 8 of key id, then the key or signature itself. verify_minisign compares the key ids, hashes the
 * data if the algorithm asks for it, and then runs two Ed25519 checks, one for the file and one
 * for the trusted comment. The first step that fails decides the reason reported.
 */
#include "core/update/minisign.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/base64.hpp"
#include "base/result.hpp"

namespace zarvo::core::update {
namespace {

// Why a key or a signature is refused; the caller logs it and tells the user
// that the package is not trusted.
std::unexpected<AppError> refused(const char* reason) { return fail(AppError(ErrorKind::update, reason)); }

constexpr std::size_t kSignatureBytes = 64;
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// signature and global_signature hold the 64 raw bytes, already decoded; trusted_comment is the
// text after its prefix, which is the form the global signature covers.
struct ParsedSignature {
  bool prehashed = false;
  std::array<std::uint8_t, 8> key_id{};
  std::string signature;
  std::string trusted_comment;
  std::string global_signature;
};

// The lines are views into `text` and live no longer than it does. A final newline adds no empty
// line, so "a\nb\n" gives two, but blank lines in between are kept; CRLF endings are accepted.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool ed25519_verify(const MinisignKey& key, std::string_view signature, std::string_view message) {
  using PkeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
  using ContextPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
  PkeyPtr pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.public_key.data(), key.public_key.size()),
               &EVP_PKEY_free);
  ContextPtr context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // The digest argument is null because Ed25519 does its own hashing; OpenSSL takes such a message
  // only whole, through the one-shot EVP_DigestVerify.
  if (!pkey || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
    return false;
  }
  // Only 1 means valid: a mismatch gives 0 and other errors may be negative, so a plain truth test
  // would accept an error.
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::optional<std::string> blake2b512(std::string_view data) {
  std::string digest(EVP_MAX_MD_SIZE, '\0');
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(digest.data()), &length, EVP_blake2b512(),
                 nullptr) != 1) {
    return std::nullopt;
  }
  // The buffer has room for the largest digest OpenSSL knows; it is cut to the length actually
  // written, since the signature covers exactly those bytes.
  digest.resize(length);
  return digest;
}

Result<ParsedSignature> parse_signature(std::string_view text) {
  const auto lines = lines_of(text);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix)) {
    return refused("Die Signatur ist nicht im minisign-Format.");
  }
  const auto signature = base64_decode(lines[1]);
  const auto global = base64_decode(lines[3]);
  // 2 + 8 + 64 = 74 bytes for the signature line, 64 for the global one. The exact sizes make the
  // fixed offsets below valid.
  if (!signature || signature->size() != 2 + 8 + kSignatureBytes || !global || global->size() != kSignatureBytes) {
    return refused("Die Signatur lässt sich nicht dekodieren.");
  }
  ParsedSignature parsed;
  const std::string_view algorithm = std::string_view(*signature).substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") return refused("Unbekanntes Signaturverfahren.");
  parsed.prehashed = algorithm == "ED";
  std::copy_n(signature->begin() + 2, 8, parsed.key_id.begin());
  parsed.signature = signature->substr(10);
  parsed.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  parsed.global_signature = *global;
  return parsed;
}

}  // namespace

Result<MinisignKey> parse_public_key(std::string_view text) {
  const auto lines = lines_of(text);
  std::string_view key_line;
  for (const auto line : lines) {
    // The last line that is neither empty nor an untrusted comment wins, which lets a whole key
    // file and a bare key line take the same path.
    if (!line.empty() && !line.starts_with(kUntrustedPrefix)) key_line = line;
  }
  const auto decoded = base64_decode(key_line);
  // The key blob is 2 + 8 + 32 = 42 bytes. Its algorithm is "Ed" even when signatures made with it
  // use "ED".
  if (!decoded || decoded->size() != 2 + 8 + 32 || !decoded->starts_with("Ed")) {
    return refused("Der öffentliche Schlüssel ist nicht lesbar.");
  }
  MinisignKey key;
  std::copy_n(decoded->begin() + 2, 8, key.key_id.begin());
  std::copy_n(decoded->begin() + 10, 32, key.public_key.begin());
  return key;
}

Result<void> verify_minisign(std::string_view data, std::string_view signature_text, const MinisignKey& key) {
  auto parsed = parse_signature(signature_text);
  TRY(parsed);
  // The id only tells keys apart and gives a clearer reason; the proof lies in the two checks
  // below.
  if (parsed->key_id != key.key_id) return refused("Die Signatur stammt von einem anderen Schlüssel.");
  std::optional<std::string> digest;
  if (parsed->prehashed && !(digest = blake2b512(data))) return refused("BLAKE2b ist nicht verfügbar.");
  if (!ed25519_verify(key, parsed->signature, digest ? std::string_view(*digest) : data)) {
    return refused("Die Signatur passt nicht zur Datei.");
  }
  // The signed message is the 64 signature bytes followed directly by the comment, which ties the
  // comment to this one signature.
  if (!ed25519_verify(key, parsed->global_signature, parsed->signature + parsed->trusted_comment)) {
    return refused("Die Signatur des vertrauenswürdigen Kommentars ist ungültig.");
  }
  return {};
}

}  // namespace zarvo::core::update
