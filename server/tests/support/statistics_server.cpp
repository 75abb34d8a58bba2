/*
 * Builds an in-process update server whose statistics side runs on one SQLite file in a temporary
 * folder. The recorder and the publisher each open their own store over that same file, and the
 * loopback HTTP server is wired to both. `post_check` sends a check shaped as the client sends it.
 * `get_after_rebuild` flushes the recorder and rebuilds the pages before its GET, so the page
 * includes every record posted before the call.
 */
#include "statistics_server.h"

#include <stdexcept>

#include "client_request.h"

// Members are built in declaration order: `m_folder` exists before `m_database` asks it for a file
// path.
statistics_server::statistics_server(statistics_bounds bounds) : m_database(m_folder.file("statistics.db")) {
    m_recorder = std::make_unique<statistics_recorder>(open_sqlite_statistics_store(m_database, bounds));
    // The lambda reads `m_recorder`, which is set on the line above. The recorder must therefore
    // be built before the publisher, and it must outlive the publisher.
    m_publisher = std::make_unique<statistics_publisher>(open_sqlite_statistics_store(m_database, bounds),
                                                         [this] { return m_recorder->counts(); });
    // The routes get raw pointers. The unique_ptr members are destroyed in reverse declaration
    // order: `m_http` goes first, so the server stops before the recorder and publisher it points
    // to are freed.
    m_http = std::make_unique<loopback_server>(test_settings(), sample_catalogue(),
                                               statistics_endpoints{m_recorder.get(), m_publisher.get()});
}

int statistics_server::post_check(const JSONValuePtr& statistics, const std::vector<installed_component>& components,
                                  const std::string& key) {
    httplib::Result result = m_http->post_body(client_multipart_body(
        client_field(client_request_text(*client_request_document(components, key, 1, statistics)))));
    // Only a transport failure throws; an HTTP error status is returned to the caller to check.
    if (!result) throw std::runtime_error("no answer: " + httplib::to_string(result.error()));
    return result->status;
}

std::string statistics_server::get_after_rebuild(const char* path) {
    // The flush comes first so the rebuild reads every record the recorder has accepted so far.
    m_recorder->flush();
    m_publisher->rebuild();
    httplib::Result result = m_http->client().Get(path);
    if (!result || result->status != 200) throw std::runtime_error(std::string("GET ") + path + " failed");
    return result->body;
}
