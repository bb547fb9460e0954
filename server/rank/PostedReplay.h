#pragma once
// The replay fields of a score post: the replay's bytes in base64 and the player key that
// claims the name, of which the service keeps only a hash.
#include <optional>
#include <string>

namespace mossbell::server {

// Standard-alphabet base64 with its padding, nothing else (no line breaks, no spaces); empty
// when `text` is not that.
std::optional<std::string> decodeBase64(const std::string& text);

// Whether `key` is a player key as the game writes it: 64 lowercase hex digits.
bool isPlayerKey(const std::string& key);

// The SHA-256 of the key's 32 bytes, in lowercase hex: what the store keeps instead of the key.
std::string playerKeyHash(const std::string& key);

}  // namespace mossbell::server
