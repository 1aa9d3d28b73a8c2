/*
 * Makes and checks the secrets of accounts: digests, random hex text, UUIDs and password hashes.
 * hashPassword draws a salt, runs pbkdf2 and packs the method, iteration count, salt and result
 * into one text; passwordMatches unpacks that text and runs pbkdf2 again with the values found
 * there. No state is kept between calls. A failure of the random source or of EVP_Digest throws,
 * so no caller gets a partly filled result.
 */
#include "devserver/crypto.hpp"

// The password hash runs on SHA-256's own block function (sha.h), deprecated in OpenSSL 3
// but kept there; see pbkdf2 below.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstring>

#include <stdexcept>
#include <vector>

namespace oblar::devserver {

namespace {

// The count is written into each new hash, so a change here leaves older hashes verifiable with
// their own count.
constexpr int kPasswordIterations = 100'000;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kPasswordHashBytes = 32;

std::string toHex(const unsigned char* data, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 0xf];
  }
  return out;
}

std::vector<unsigned char> randomBytes(std::size_t n) {
  std::vector<unsigned char> bytes(n);
  if (RAND_bytes(bytes.data(), static_cast<int>(n)) != 1) throw std::runtime_error("no secure random bytes");
  return bytes;
}

// One HMAC-SHA-256 key: the hash states after its inner and outer padded blocks.
struct HmacKey {
  SHA256_CTX inner, outer;

  explicit HmacKey(std::string_view key) {
    unsigned char block[SHA256_CBLOCK] = {};
    // A key over 64 bytes is replaced by its 32-byte digest, a shorter one is copied; either way
    // the rest of the block stays zero, as HMAC defines.
    if (key.size() > sizeof block) {
      SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), block);
    } else {
      std::memcpy(block, key.data(), key.size());
    }
    unsigned char pad[SHA256_CBLOCK];
    for (std::size_t i = 0; i < sizeof pad; ++i) pad[i] = block[i] ^ 0x36;
    SHA256_Init(&inner);
    SHA256_Update(&inner, pad, sizeof pad);
    for (std::size_t i = 0; i < sizeof pad; ++i) pad[i] = block[i] ^ 0x5c;
    SHA256_Init(&outer);
    SHA256_Update(&outer, pad, sizeof pad);
    // Both buffers reveal the key, so they are wiped; a plain memset here could be optimised away.
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(pad, sizeof pad);
  }
  ~HmacKey() {
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
  }
  HmacKey(const HmacKey&) = delete;
  HmacKey& operator=(const HmacKey&) = delete;

  // out = HMAC(key, a || b).
  void mac(const void* a, std::size_t na, const void* b, std::size_t nb, unsigned char out[SHA256_DIGEST_LENGTH]) const {
    // Works on a copy, so the saved states serve any number of calls. out may be the same buffer
    // as a, since the input is fully absorbed before SHA256_Final writes; pbkdf2 relies on that.
    SHA256_CTX c = inner;
    SHA256_Update(&c, a, na);
    if (nb > 0) SHA256_Update(&c, b, nb);
    SHA256_Final(out, &c);
    c = outer;
    SHA256_Update(&c, out, SHA256_DIGEST_LENGTH);
    SHA256_Final(out, &c);
    OPENSSL_cleanse(&c, sizeof c);
  }
};

// PBKDF2-HMAC-SHA-256, one output block (32 bytes). The same hash as PKCS5_PBKDF2_HMAC, which
// copies, clears and frees an HMAC context every round; here a round copies two plain hash
// states, about a third of the time for the same iterations.
std::string pbkdf2(std::string_view password, std::string_view salt, int iterations) {
  static_assert(kPasswordHashBytes == SHA256_DIGEST_LENGTH);
  const HmacKey key(password);
  const unsigned char blockIndex[4] = {0, 0, 0, 1};
  unsigned char u[SHA256_DIGEST_LENGTH], out[SHA256_DIGEST_LENGTH];
  // This is the first iteration, so the loop starts at 1 and does not run when iterations is 1.
  key.mac(salt.data(), salt.size(), blockIndex, sizeof blockIndex, u);
  std::memcpy(out, u, sizeof out);
  for (int i = 1; i < iterations; ++i) {
    key.mac(u, sizeof u, nullptr, 0, u);
    for (std::size_t j = 0; j < sizeof out; ++j) out[j] ^= u[j];
  }
  std::string hex = toHex(out, sizeof out);
  OPENSSL_cleanse(u, sizeof u);
  OPENSSL_cleanse(out, sizeof out);
  return hex;
}

}  // namespace

std::string sha256(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("sha-256 failed");
  }
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string sha256Hex(std::string_view bytes) {
  std::string digest = sha256(bytes);
  return toHex(reinterpret_cast<const unsigned char*>(digest.data()), digest.size());
}

std::string randomHex(std::size_t n) {
  auto bytes = randomBytes(n);
  return toHex(bytes.data(), n);
}

std::string newUuid() {
  auto b = randomBytes(16);
  // Sets the version digit to 4 and the top two bits of byte 8 to binary 10: 0xab becomes 0x4b
  // here, and 0xff becomes 0xbf below.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  std::string hex = toHex(b.data(), b.size());
  return fmt::format("{}-{}-{}-{}-{}", hex.substr(0, 8), hex.substr(8, 4), hex.substr(12, 4),
                     hex.substr(16, 4), hex.substr(20));
}

std::string hashPassword(std::string_view password) {
  // The salt goes into pbkdf2 as its 32 hex characters, not as the 16 bytes behind them;
  // passwordMatches passes the same text.
  std::string salt = randomHex(kSaltBytes);
  return fmt::format("pbkdf2-sha256${}${}${}", kPasswordIterations, salt,
                     pbkdf2(password, salt, kPasswordIterations));
}

bool passwordMatches(std::string_view password, std::string_view stored) {
  constexpr std::string_view kPrefix = "pbkdf2-sha256$";
  if (!stored.starts_with(kPrefix)) return false;
  std::string_view rest = stored.substr(kPrefix.size());
  const auto a = rest.find('$');
  const auto b = a == std::string_view::npos ? a : rest.find('$', a + 1);
  if (b == std::string_view::npos) return false;
  const std::string iterations(rest.substr(0, a));
  // At most seven digits, so the value is at most 9,999,999 and std::stoi cannot overflow.
  if (iterations.empty() || iterations.size() > 7 || iterations.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const int n = std::stoi(iterations);
  if (n < 1) return false;
  return sameSecret(pbkdf2(password, rest.substr(a + 1, b - a - 1), n), rest.substr(b + 1));
}

std::string base64Encode(std::string_view bytes) {
  // Four characters for each started group of three bytes, plus the NUL that EVP_EncodeBlock
  // writes: 4 bytes need 4 * 2 + 1 = 9, and resize then cuts the text to 8.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

bool sameSecret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace oblar::devserver
