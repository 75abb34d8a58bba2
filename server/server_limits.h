// Every limit of the update server in one place. The server faces the internet:
// each input it reads is bounded before it is read, so a hostile client cannot make
// it allocate, wait or work without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace server_limits {

// HTTP body of one POST (the multipart envelope with the compressed field). A check
// of a few hundred components compresses to a few KiB.
constexpr size_t max_request_body_bytes = 256 * 1024;

// Request text after inflation. Inflation stops here, so a compressed bomb costs at
// most this much memory.
constexpr size_t max_inflated_bytes = 1024 * 1024;

// Components listed in one request ("c").
constexpr size_t max_components = 2000;

// Each of file name, component name and version text of one component.
constexpr size_t max_component_text_bytes = 1024;

// Replay key digits: a 64-bit file time has at most 20.
constexpr size_t max_key_digits = 20;

// Protocol version text ("v"), e.g. "1.1".
constexpr size_t max_protocol_version_bytes = 16;

// JSON nesting is bounded by the parser itself (126 open containers).

// Buffers a worker thread keeps from one check to the next (the request text, the
// answer text, the compressed answer). A check that needs larger ones (texts full of
// control bytes, each written as six, make an answer of several MiB) frees them when
// it is answered, so that no thread holds more than this much of each.
constexpr size_t max_kept_buffer_bytes = 1024 * 1024;

// HTTP. Connections are served by a few threads, each running an event loop: a
// connection costs a socket and a small buffer, never a thread, so slow peers cannot
// take the threads away from the checks. Each check (about 1 ms of CPU) runs on them.
constexpr size_t io_threads = 4;

// Open connections in total and from one peer address; beyond either cap a new
// connection is closed at once (and counted). A proxy in front of the server reaches
// it from one address: its connections per server must stay below the per-address cap.
constexpr size_t max_connections = 1024;
constexpr size_t max_connections_per_address = 128;

// The whole of one request, header and body, must arrive within this time from its
// first byte; a peer that drips it is answered 408 and cut at the deadline.
constexpr time_t request_deadline_seconds = 10;
// An answer must be taken by the peer within this time.
constexpr time_t write_timeout_seconds = 5;

// After an answer that ends a connection, input still arriving is read and discarded
// for at most this long, so that closing does not reset the connection under the answer.
constexpr time_t close_linger_seconds = 2;

// Request header (request line and fields together).
constexpr size_t max_request_header_bytes = 8 * 1024;

// Keep-alive: time a connection may wait for the first byte of its next request (the
// first one included), and requests served on one connection.
constexpr time_t keep_alive_timeout_seconds = 5;
constexpr size_t keep_alive_max_requests = 100;

// Statistics ("s" of a check). What one record may hold: a statistics object beyond
// these bounds is refused whole (statistics_filter.h), never cut.
// Each text: processor and Windows descriptions, screen sizes, providers' texts.
constexpr size_t max_statistics_text_bytes = 256;
// Providers in "cust", and values of one provider.
constexpr size_t max_statistics_providers = 16;
constexpr size_t max_statistics_provider_values = 32;
// The kept record as stored (compact JSON). A full record of the known members with
// one small provider takes about 750 bytes.
constexpr size_t max_statistics_record_bytes = 8 * 1024;

// The statistics store. Counts per day (records, and per distribution and label) are
// the store of record: their size does not grow with the number of clients, and they
// are kept a settable number of days (`serve --statistics-count-days`), never evicted
// by volume. Raw records are kept as a uniform sample of each day (the records with
// the day's smallest random keys), within a record and a byte bound per day, so that
// no day's records (a flood's included) can push out another day's. A full day's
// sample of average records (about 750 bytes) takes about the byte bound.
constexpr int64_t statistics_sample_days = 90;
constexpr int64_t statistics_count_days = 400;
constexpr int64_t max_statistics_count_days = 100 * 366;
constexpr size_t statistics_sample_records_per_day = 10000;
constexpr size_t statistics_sample_bytes_per_day = size_t(8) << 20;
// Days the public page covers (its chart has a column per day).
constexpr int64_t statistics_page_days = 90;

// Records waiting for the writer thread. A check never waits for the store: when the
// queue is full, the record is dropped and counted.
constexpr size_t statistics_queue_records = 4096;
// Records written per transaction at most, and how long the writer, once a record
// has arrived, waits for more: under load a transaction then carries many records
// instead of one (each commit writes whole pages).
constexpr size_t statistics_batch_records = 512;
constexpr int statistics_batch_wait_ms = 250;

// A batch that PostgreSQL could not take because it is unreachable (restarting, say)
// is tried again after a pause that doubles from the first to the last figure, while
// new records queue (within the bound above). At SIGTERM the writer keeps trying for
// at most the stop wait; what is still unwritten then is counted as failed and logged.
constexpr int statistics_retry_first_ms = 100;
constexpr int statistics_retry_last_ms = 2000;
constexpr int statistics_stop_wait_ms = 10000;

// PostgreSQL: the wait for a connection (libpq's connect_timeout, 2 at least).
constexpr int postgres_connect_timeout_seconds = 3;
// The connection that listens for catalogue changes is made again after a pause that
// doubles from the first to the last figure while PostgreSQL is away; it wakes at
// least every slice to see whether the server is stopping.
constexpr int catalogue_listen_retry_first_ms = 250;
constexpr int catalogue_listen_retry_last_ms = 2000;
constexpr int catalogue_listen_slice_ms = 250;
// The readiness probe (SELECT 1) gives up after the timeout; its answer is kept for
// the cache time, so frequent health checks cost the database one query a second.
constexpr int readiness_probe_timeout_ms = 1000;
constexpr int readiness_cache_ms = 1000;

// The public page (/stats, /stats.json) is rebuilt in the background at most this
// often; requests are served the last one built.
constexpr time_t statistics_page_refresh_seconds = 60;
// Label slots of one open distribution (versions, vendors, screen sizes) per day:
// candidates chosen by frequency (heavy_hitters.h), four times the labels a day could
// show, so that the labels shown are the day's most frequent with exact or nearly
// exact counts. The page shows the most frequent ones and counts the rest as "other".
constexpr size_t statistics_label_slots = 256;
constexpr size_t statistics_labels_shown = 12;

}  // namespace server_limits
