// What the client does with an answer, for the tests: verify the signature header
// against the public key, inflate the body and parse it with the strict parser.
#pragma once

#include <openssl/evp.h>

#include <optional>
#include <string>

#include "protocol/json_value.h"

// The signature bytes of a header value, when it is standard Base64 without blanks.
std::optional<std::string> decode_base64(const std::string& text);

// True when `signature_header` is a valid RSA PKCS #1 v1.5 SHA-1 signature of `body`.
bool signature_verifies(const std::string& body, const std::string& signature_header, const EVP_PKEY& public_key);

// True when `signature_header` is standard Base64 of exactly 64 bytes r||s (each 32
// bytes, most significant first) that are a valid ECDSA signature of `body`'s SHA-256
// hash under the P-256 `public_key`: what the client checks in the strong header.
bool strong_signature_verifies(const std::string& body, const std::string& signature_header,
                               const EVP_PKEY& public_key);

// The inflated text; throws when the body is not one raw deflate stream.
std::string inflate_answer(const std::string& body);

// Inflates and parses with the parser's default (strict) options; throws on failure.
JSONValuePtr open_answer(const std::string& body);
