// One update check from the posted field to the HTTP answer: inflate the field
// (bounded), read and check the request, look its components up, write the answer,
// compress it with raw deflate and sign the compressed bytes (with the RSA key, and
// with the strong key too when the settings give one); and for an answered
// check with statistics, the record to keep of them (statistics_filter.h). Never
// throws for bad input: every malformed request becomes a 4xx result with a reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/catalogue/catalogue.h"
#include "server/exchange/answer_signer.h"
#include "server/exchange/strong_signer.h"
#include "server/exchange/test_faults.h"
#include "server/exchange/update_answer.h"
#include "server/statistics/statistics_filter.h"

struct exchange_settings {
    answer_settings answer;
    // Makes the strong signature beside the RSA one when set (serve --strong-key); not
    // owned, must outlive every check. Without it answers carry the RSA signature only.
    const strong_signer* strong = nullptr;
    test_fault fault = test_fault::none;  // tests only
};

struct exchange_result {
    int status = 0;
    std::string content_type;
    std::string body;
    std::optional<std::string> signature;         // the signature header's value, when one is sent
    std::optional<std::string> strong_signature;  // the strong signature header's value, when one is sent
    size_t components = 0;                        // components in an accepted request
    std::string reason;                           // why a request was refused
    // What to keep of "s", for a request answered with 200 that has one.
    std::optional<kept_statistics> statistics;
};

// `field` is the content of the post field "d": the compressed request text.
exchange_result answer_update_field(std::string_view field, const catalogue_index& catalogue,
                                    const answer_signer& signer, const exchange_settings& settings);

// The result for a request refused before its field was read (HTTP layer).
exchange_result refusal_result(int status, const std::string& reason);
