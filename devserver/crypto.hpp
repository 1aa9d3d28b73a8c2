// Hashes and random identifiers for accounts (OpenSSL's libcrypto).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace oblar::devserver {

// SHA-256 of the bytes: the 32 bytes, or 64 lower-case hex digits.
std::string sha256(std::string_view bytes);
std::string sha256Hex(std::string_view bytes);

// Hex text of n bytes from the system's secure random source.
std::string randomHex(std::size_t n);

// A random (version 4) UUID text, 36 characters.
std::string newUuid();

// A salted, slow password hash: "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
std::string hashPassword(std::string_view password);
// Whether the password gives the stored hash; false for a stored text of another form.
bool passwordMatches(std::string_view password, std::string_view stored);

std::string base64Encode(std::string_view bytes);

// Equality in time that does not depend on where the texts differ.
bool sameSecret(std::string_view a, std::string_view b);

}  // namespace oblar::devserver
