#pragma once
// One request on one easy handle: sets it up, runs it to its end on the
// calling thread and tells how it went.

#include <curl/curl.h>

#include <expected>

#include "base/cancel_token.hpp"
#include "base/http/body_sink.hpp"
#include "base/http/client_options.hpp"
#include "base/http/http_error.hpp"
#include "base/http/request.hpp"
#include "base/http/response.hpp"

namespace zarvo::http {

std::expected<ResponseHead, HttpError> run_transfer(CURL* handle, const ClientOptions& options, const Request& request,
                                                    BodySink& sink, const CancelToken& cancel);

}  // namespace zarvo::http
