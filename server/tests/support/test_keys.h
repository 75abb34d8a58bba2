// The committed development key pairs (RSA and strong) and signers over them, for the tests.
#pragma once

#include <string>

#include "server/exchange/answer_signer.h"
#include "server/exchange/rsa_keys.h"
#include "server/exchange/strong_signer.h"

std::string dev_key_path(const char* suffix);  // e.g. "private.pem"
const answer_signer& dev_signer();
const EVP_PKEY& dev_public_key();
const strong_signer& dev_strong_signer();
const EVP_PKEY& dev_strong_public_key();
