// A loopback HTTP listener that records the update requests posted to it and answers
// each with HTTP 500, and the decoding of a recorded request back into the document
// the notifier composed. For tests that read what a check sends.
#pragma once

#include <winsock2.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/json_value.h"

struct recorded_request {
    std::string head;  // request line and headers
    std::string body;
};

class request_recorder {
public:
    // Listens on a free loopback port; throws std::runtime_error when it cannot.
    request_recorder();
    ~request_recorder();
    request_recorder(const request_recorder&) = delete;
    request_recorder& operator=(const request_recorder&) = delete;

    unsigned port() const { return m_port; }
    // The requests received so far, in order. Any thread.
    std::vector<recorded_request> requests();

private:
    void serve();

    SOCKET m_listener = INVALID_SOCKET;
    unsigned m_port = 0;
    std::mutex m_lock;
    std::vector<recorded_request> m_requests;
    std::thread m_thread;
};

// The request document: the multipart field "d" of the body, raw-inflated and parsed.
// Throws std::runtime_error when the request holds no such field.
JSONValuePtr request_document(const recorded_request& request);
