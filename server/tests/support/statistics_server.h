// The update server in this process with its statistics side as `serve` sets it up:
// a SQLite store in a temporary folder, the recorder, the page publisher (rebuilt on
// demand here, not on a timer) and the HTTP routes.
#pragma once

#include <memory>
#include <string>

#include "loopback_server.h"
#include "protocol/update_request_document.h"
#include "server/statistics/statistics_publisher.h"
#include "server/statistics/statistics_recorder.h"
#include "server_process.h"

class statistics_server {
public:
    explicit statistics_server(statistics_bounds bounds = {});

    const std::string& database_path() const { return m_database; }
    statistics_recorder& recorder() { return *m_recorder; }
    const loopback_server& http() const { return *m_http; }

    // Posts a check of `components` with `statistics` ("s"; none when null) as the
    // client does; answers the HTTP status.
    int post_check(const JSONValuePtr& statistics,
                   const std::vector<installed_component>& components = {{"vel_upkeep.dll", "Tendwell", "1"}},
                   const std::string& key = "133790000000000001");
    // Waits for the writer, rebuilds the pages and answers GET `path`'s body.
    std::string get_after_rebuild(const char* path);

private:
    temporary_folder m_folder;
    std::string m_database;
    std::unique_ptr<statistics_recorder> m_recorder;
    std::unique_ptr<statistics_publisher> m_publisher;
    std::unique_ptr<loopback_server> m_http;
};
